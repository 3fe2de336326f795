#pragma once
// Scripted stand-ins for the small services: process token, environment, clock, the user's
// proxy setting, processes, known folders, firmware table, memory, processor, power status,
// random source and threads. Each has a working default and fields a test changes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeProcessToken final : public ProcessToken {
public:
    std::uint32_t elevation = 0;      // the TokenElevation value answered
    std::uint32_t open_error = 0;     // OpenProcessToken fails with this
    std::uint32_t query_error = 0;    // GetTokenInformation fails with this
    OpenHandles open_handles() const;
    // The access asked for by each open_process_token call, failed ones included.
    std::vector<std::uint32_t> open_accesses() const;

    bool open_process_token(std::uint32_t access, Handle* token) override;
    bool get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                               std::uint32_t* return_length) override;
    bool close_token(Handle token) override;

private:
    mutable std::mutex mutex_;
    HandleTable<> open_;
    std::vector<std::uint32_t> accesses_;
};

class FakeEnvironment final : public Environment {
public:
    // Names match without regard to ASCII case, as on Windows; with case_sensitive_names they
    // match exactly, as on Linux, where HTTP_PROXY and http_proxy are two variables. Set it
    // before setting variables.
    bool case_sensitive_names = false;

    // A value from UTF-8 text (invalid UTF-8 becomes U+FFFD).
    void set(std::string_view name, std::string_view value);
    // A value as raw UTF-16 units, which need not be valid Unicode.
    void set_units(std::string_view name, std::u16string value);
    void unset(std::string_view name);
    std::optional<std::u16string> get_variable(const std::u16string& name) override;

private:
    std::u16string key(std::u16string_view name) const;

    std::mutex mutex_;
    std::map<std::u16string, std::u16string> vars_;  // by key()
};

class FakeClock final : public Clock {
public:
    static constexpr std::int64_t kStartUnixMs = 1714557600000;  // 2024-05-01T10:00:00Z

    void set_unix_time_ms(std::int64_t ms);
    void advance_ms(std::uint64_t ms);  // moves both clocks
    // Each monotonic reading moves the monotonic clock on by step_ns after it answers (0 by
    // default; negative runs it backwards), so timings over a few readings are known.
    void set_monotonic_step_ns(std::int64_t step_ns);
    std::uint64_t total_slept_ms() const;

    std::int64_t unix_time_ms() override;
    std::uint64_t monotonic_ns() override;
    void sleep_ms(std::uint32_t ms) override;  // returns at once, advancing both clocks

private:
    mutable std::mutex mutex_;
    std::int64_t unix_ms_ = kStartUnixMs;
    std::uint64_t mono_ns_ = 1'000'000'000;
    std::int64_t mono_step_ns_ = 0;
    std::uint64_t slept_ = 0;
};

class FakeUserProxySettings final : public UserProxySettings {
public:
    IeProxyConfig config;        // answered while fail_error is 0
    std::uint32_t fail_error = 0;
    // Calls so far, failed ones included.
    std::size_t calls() const;
    bool get_ie_proxy_config_for_current_user(IeProxyConfig* out) override;

private:
    std::atomic<std::size_t> calls_{0};
};

struct ProcessStart {
    std::u16string program;
    std::u16string argument;
};

class FakeProcesses final : public Processes {
public:
    std::uint32_t start_error = 0;  // create_process fails with this
    std::uint32_t pid = 1234;
    std::optional<std::u16string> exe_path = u"C:\\Program Files\\Zorvan\\zorvan.exe";
    std::vector<ProcessStart> starts() const;

    bool create_process(const std::u16string& program, const std::u16string& argument) override;
    std::uint32_t current_process_id() override;
    std::optional<std::u16string> module_file_name() override;

private:
    mutable std::mutex mutex_;
    std::vector<ProcessStart> starts_;
};

class FakeKnownFolders final : public KnownFolders {
public:
    std::optional<std::u16string> local_app_data_path = u"C:\\Users\\user\\AppData\\Local";
    std::optional<std::u16string> local_app_data() override;
};

class FakeFirmware final : public Firmware {
public:
    // Stores the table for (provider, id); set_smbios wraps a structure table in the 8-byte header.
    void set_table(std::uint32_t provider, std::uint32_t id, std::vector<std::uint8_t> bytes);
    void set_smbios(std::uint8_t major, std::uint8_t minor, std::span<const std::uint8_t> structures);
    std::uint32_t fail_error = 0;  // every call fails with this when not 0
    std::size_t calls() const;
    // Runs at the start of every call with its number (0, 1, ...): a test changes the table or
    // fail_error there to mimic a table that changed, or a failure, between the probe and the read.
    void set_before_call(std::function<void(std::size_t call)> hook);

    std::uint32_t get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                            std::span<std::uint8_t> buffer) override;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> tables_;
    std::size_t calls_ = 0;
    std::function<void(std::size_t)> before_call_;
};

class FakeMemory final : public Memory {
public:
    FakeMemory();
    MemoryStatusEx status;             // length is checked against the caller's, then copied
    std::uint32_t status_error = 0;
    std::optional<std::uint64_t> installed_kib = 16ull * 1024 * 1024;
    std::uint32_t installed_error = kErrorInvalidData;  // when installed_kib is none

    bool global_memory_status_ex(MemoryStatusEx* out) override;
    bool get_physically_installed_system_memory(std::uint64_t* total_kib) override;
};

class FakeProcessor final : public Processor {
public:
    FakeProcessor();  // a 4-core, 8-thread processor that knows leaves up to 0x16
    void set_cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs regs);
    void set_vendor(std::string_view twelve_bytes);
    void set_brand(std::string_view up_to_48_bytes);
    // cores of threads_per_core logical processors each, numbered in order.
    void set_layout(std::uint32_t cores, std::uint32_t threads_per_core);
    // Records answered for one relation as they are given (malformed ones included).
    void set_records(std::uint32_t relation, std::vector<std::uint8_t> records);
    std::uint32_t topology_error = 0;  // get_logical_processor_information_ex fails with this
    // Logical processors in all groups; group g holds those numbered 64 g to 64 g + 63.
    std::uint32_t active_count = 8;
    SystemInfo info;

    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) override;
    bool get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                              std::uint32_t* length) override;
    std::uint32_t get_active_processor_count(std::uint16_t group) override;
    void get_system_info(SystemInfo* out) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegs> leaves_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> records_;  // relation -> records
};

class FakePower final : public Power {
public:
    SystemPowerStatus status{kAcLineOnline, kBatteryFlagNoSystemBattery, kBatteryPercentUnknown, 0,
                             kBatteryLifeUnknown, kBatteryLifeUnknown};
    std::uint32_t fail_error = 0;
    bool get_system_power_status(SystemPowerStatus* out) override;
};

class FakeRandom final : public RandomSource {
public:
    std::uint32_t fail_error = 0;
    // Deterministic bytes: a counter that runs on across calls.
    bool process_prng(std::span<std::uint8_t> buffer) override;

private:
    std::mutex mutex_;
    std::uint8_t next_ = 1;
};

struct ThreadCall {
    std::uint32_t thread_id = 0;
    std::int32_t priority = 0;
    std::uint32_t info_class = 0;
    std::vector<std::uint8_t> information;
};

// Threads it creates are real threads; a closed handle leaves its thread running, but the fake
// joins every thread it started when it goes, so no body outlives the fakes it uses.
class FakeThreads final : public Threads {
public:
    FakeThreads() = default;
    FakeThreads(const FakeThreads&) = delete;
    FakeThreads& operator=(const FakeThreads&) = delete;
    ~FakeThreads() override;

    std::uint32_t priority_error = 0;
    std::uint32_t information_error = 0;
    // create_thread calls, counted from 0, that fail with creation_error instead of starting.
    std::set<std::size_t> failing_creations;
    std::uint32_t creation_error = kErrorNotEnoughMemory;
    std::vector<ThreadCall> priority_calls() const;
    std::vector<ThreadCall> information_calls() const;
    // The stack size of every create_thread call, failed ones included.
    std::vector<std::size_t> creation_stack_sizes() const;
    // Threads started, and of those the ones whose body has not returned yet.
    std::size_t threads_started() const;
    std::size_t threads_running() const;
    // Every thread description set so far, in order.
    std::vector<std::u16string> descriptions() const;
    // Thread handles not closed yet.
    OpenHandles open_handles() const;

    Handle create_thread(std::size_t stack_size, std::function<void()> body) override;
    std::uint32_t wait_for_thread(Handle thread, std::uint32_t timeout_ms) override;
    bool close_thread(Handle thread) override;
    Handle current_thread() override;
    std::uint32_t current_thread_id() override;
    bool set_thread_priority(Handle thread, std::int32_t priority) override;
    bool set_thread_information(Handle thread, std::uint32_t info_class,
                                std::span<const std::uint8_t> information) override;
    std::int32_t set_thread_description(Handle thread, const char16_t* description) override;
    std::int32_t get_thread_description(Handle thread, std::u16string* description) override;

private:
    struct Started {
        std::thread thread;
        bool ended = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<ThreadCall> priorities_;
    std::vector<ThreadCall> informations_;
    std::map<std::thread::id, std::u16string> names_;
    std::vector<std::u16string> descriptions_;
    std::vector<std::size_t> stack_sizes_;
    std::vector<std::unique_ptr<Started>> started_;
    HandleTable<Started*> handles_;
};

}  // namespace zorvan::win::fake
