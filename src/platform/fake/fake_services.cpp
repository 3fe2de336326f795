/*
 * Implements scripted versions of the small platform services: each answers from public fields or
 * stored maps that a test sets, records the calls it receives, and reports failure by calling
 * set_last_error with a configured code. The token and thread fakes hand out handles from a
 * HandleTable and check each handle's kind before using it, so a handle that is closed or of the
 * wrong kind fails with kErrorInvalidHandle. Recorded calls and stored tables are guarded by a
 * per-object mutex or an atomic counter. Buffer answers go through the shared
 * reply_or_insufficient_buffer and reply_with_size helpers.
 */
#include "platform/fake/fake_services.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::fake {

// ---- token ----
OpenHandles FakeProcessToken::open_handles() const {
    std::lock_guard lock(mutex_);
    return open_.open_handles();
}

std::vector<std::uint32_t> FakeProcessToken::open_accesses() const {
    std::lock_guard lock(mutex_);
    return accesses_;
}

bool FakeProcessToken::open_process_token(std::uint32_t access, Handle* token) {
    std::lock_guard lock(mutex_);
    // The access is recorded before open_error is checked, so open_accesses also lists failed
    // calls; on failure *token is left untouched.
    accesses_.push_back(access);
    if (open_error != 0) {
        set_last_error(open_error);
        return false;
    }
    *token = open_.open(HandleKind::Token);
    return true;
}

bool FakeProcessToken::get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                                             std::uint32_t* return_length) {
    std::lock_guard lock(mutex_);
    // The checks run in a fixed order: handle first, then information class, then query_error, so
    // a bad handle wins over a bad class.
    if (open_.find(token, HandleKind::Token) == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // Only the elevation class is supported; any other class fails with kErrorInvalidParameter.
    if (info_class != kTokenElevationClass) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (query_error != 0) {
        set_last_error(query_error);
        return false;
    }
    // The answer is the 4 bytes of elevation in host byte order; the helper decides between
    // copying into buffer and an insufficient-buffer answer, given return_length.
    std::uint8_t value[4];  // TOKEN_ELEVATION
    std::memcpy(value, &elevation, 4);
    return reply_or_insufficient_buffer(value, buffer, return_length);
}

bool FakeProcessToken::close_token(Handle token) {
    std::lock_guard lock(mutex_);
    // Closing a handle that is not open as a token, such as one closed already, fails with
    // kErrorInvalidHandle.
    if (!open_.close(token, HandleKind::Token)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

// ---- environment ----
std::u16string FakeEnvironment::key(std::u16string_view name) const {
    // set, unset and get_variable all look names up through key, so Path and PATH are one entry
    // unless case_sensitive_names is set; changing the flag after storing variables can leave
    // stored keys unreachable under a differently cased name.
    return case_sensitive_names ? std::u16string(name) : base::ascii_lower(name);
}

void FakeEnvironment::set(std::string_view name, std::string_view value) { set_units(name, base::to_utf16(value)); }

void FakeEnvironment::set_units(std::string_view name, std::u16string value) {
    std::lock_guard lock(mutex_);
    // A later set with the same key replaces the earlier value.
    vars_[key(base::to_utf16(name))] = std::move(value);
}

void FakeEnvironment::unset(std::string_view name) {
    std::lock_guard lock(mutex_);
    vars_.erase(key(base::to_utf16(name)));
}

std::optional<std::u16string> FakeEnvironment::get_variable(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto it = vars_.find(key(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

// ---- clock ----
void FakeClock::set_unix_time_ms(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    unix_ms_ = ms;
}

void FakeClock::advance_ms(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    // Both clocks move by the same amount: 5 ms adds 5 to unix_ms_ and 5,000,000 to mono_ns_.
    unix_ms_ += static_cast<std::int64_t>(ms);
    mono_ns_ += ms * 1'000'000;
}

void FakeClock::set_monotonic_step_ns(std::int64_t step_ns) {
    std::lock_guard lock(mutex_);
    mono_step_ns_ = step_ns;
}

std::uint64_t FakeClock::total_slept_ms() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

std::int64_t FakeClock::unix_time_ms() {
    std::lock_guard lock(mutex_);
    return unix_ms_;
}

std::uint64_t FakeClock::monotonic_ns() {
    std::lock_guard lock(mutex_);
    // The value returned is the reading before the step: with a step of 2,000 ns and the starting
    // 1,000,000,000, two readings give 1,000,000,000 and then 1,000,002,000.
    const std::uint64_t now = mono_ns_;
    mono_ns_ += static_cast<std::uint64_t>(mono_step_ns_);  // wraps round for a negative step
    return now;
}

// Sleeping never blocks; it adds ms to slept_ and advances both clocks as advance_ms does.
void FakeClock::sleep_ms(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    slept_ += ms;
    unix_ms_ += ms;
    // ms is widened to 64 bits before multiplying, because in 32 bits any ms above 4294 would
    // overflow when multiplied by 1,000,000.
    mono_ns_ += std::uint64_t{ms} * 1'000'000;
}

// ---- proxy, processes, folders ----
std::size_t FakeUserProxySettings::calls() const { return calls_.load(); }

bool FakeUserProxySettings::get_ie_proxy_config_for_current_user(IeProxyConfig* out) {
    // The counter rises before fail_error is checked, so failed calls are counted too.
    ++calls_;
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    *out = config;
    return true;
}

std::vector<ProcessStart> FakeProcesses::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

bool FakeProcesses::create_process(const std::u16string& program, const std::u16string& argument) {
    std::lock_guard lock(mutex_);
    // Every request is recorded before start_error is applied, and nothing is launched.
    starts_.push_back({program, argument});
    if (start_error != 0) {
        set_last_error(start_error);
        return false;
    }
    return true;
}

std::uint32_t FakeProcesses::current_process_id() { return pid; }
std::optional<std::u16string> FakeProcesses::module_file_name() { return exe_path; }
std::optional<std::u16string> FakeKnownFolders::local_app_data() { return local_app_data_path; }

// ---- firmware ----
void FakeFirmware::set_table(std::uint32_t provider, std::uint32_t id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // A later set for the same (provider, id) pair replaces the stored table.
    tables_[{provider, id}] = std::move(bytes);
}

void FakeFirmware::set_smbios(std::uint8_t major, std::uint8_t minor, std::span<const std::uint8_t> structures) {
    // The structures are stored as the table for provider kFirmwareProviderRsmb, table id 0, after
    // build_raw_smbios wraps them.
    set_table(kFirmwareProviderRsmb, 0, build_raw_smbios(major, minor, 0, structures).value());
}

std::size_t FakeFirmware::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeFirmware::set_before_call(std::function<void(std::size_t)> hook) {
    std::lock_guard lock(mutex_);
    before_call_ = std::move(hook);
}

std::uint32_t FakeFirmware::get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                      std::span<std::uint8_t> buffer) {
    // The hook and this call's number are taken under the lock. The hook then runs with the lock
    // released, so it can call set_table without deadlocking on mutex_. The first call passes 0.
    std::function<void(std::size_t)> hook;
    std::size_t call = 0;
    {
        std::lock_guard lock(mutex_);
        hook = before_call_;
        call = calls_++;
    }
    if (hook) hook(call);
    // The lock is taken again after the hook, so the lookup below sees any table or fail_error the
    // hook changed.
    std::lock_guard lock(mutex_);
    if (fail_error != 0) {
        set_last_error(fail_error);
        return 0;
    }
    auto it = tables_.find({provider, table_id});
    if (it == tables_.end()) {
        set_last_error(kErrorNotFound);
        return 0;
    }
    // Each failure path answers 0 with the last error set; a found table is answered through
    // reply_with_size.
    return reply_with_size(it->second, buffer);
}

// ---- memory ----
FakeMemory::FakeMemory() {
    // The defaults are 16 GiB physical memory with 9 GiB free, a 20 GiB page file with 12 GiB
    // free, and 128 TiB virtual space with 127 TiB free (<< 30 gives GiB, << 40 gives TiB).
    status.length = kMemoryStatusExSize;
    status.memory_load = 40;
    status.total_phys = 16ull << 30;
    status.avail_phys = 9ull << 30;
    status.total_page_file = 20ull << 30;
    status.avail_page_file = 12ull << 30;
    status.total_virtual = 128ull << 40;
    status.avail_virtual = 127ull << 40;
}

bool FakeMemory::global_memory_status_ex(MemoryStatusEx* out) {
    // The caller must preset length to kMemoryStatusExSize; a null pointer or any other length
    // fails with kErrorInvalidParameter before status_error is considered.
    if (out == nullptr || out->length != kMemoryStatusExSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (status_error != 0) {
        set_last_error(status_error);
        return false;
    }
    *out = status;
    // length is rewritten after the copy, so a test that changes status.length still hands the
    // caller the expected length.
    out->length = kMemoryStatusExSize;
    return true;
}

bool FakeMemory::get_physically_installed_system_memory(std::uint64_t* total_kib) {
    // An empty installed_kib makes the call fail with installed_error; the default of 16 * 1024 *
    // 1024 KiB is 16 GiB.
    if (!installed_kib) {
        set_last_error(installed_error);
        return false;
    }
    *total_kib = *installed_kib;
    return true;
}

// ---- processor ----
namespace {
// Lays up to 16 bytes into four 32-bit registers in memory order; shorter input leaves the
// remaining bytes zero, and longer input is cut at 16 bytes.
CpuidRegs regs_of(std::string_view bytes16) {
    std::uint32_t r[4] = {};
    std::memcpy(r, bytes16.data(), std::min<std::size_t>(bytes16.size(), 16));
    return {r[0], r[1], r[2], r[3]};
}
}  // namespace

FakeProcessor::FakeProcessor() {
    // Order matters here: set_vendor rewrites only ebx, edx and ecx of leaf 0, so it must follow
    // this set_cpuid, which sets eax to 0x16 and would otherwise wipe the vendor.
    set_cpuid(0x0, 0, {0x16, 0, 0, 0});
    set_vendor("FakeVendorID");
    set_cpuid(0x80000000, 0, {0x80000008, 0, 0, 0});
    set_brand("Fake Processor 2.00GHz");
    set_cpuid(0x16, 0, {2000, 4000, 100, 0});
    // This builds records for 4 cores of 2 threads each and sets active_count to 8, which matches
    // number_of_processors and the eight bits of the 0xFF mask below.
    set_layout(4, 2);
    info.processor_architecture = kProcessorArchitectureAmd64;
    info.page_size = 4096;
    info.minimum_application_address = 0x10000;
    info.maximum_application_address = 0x7FFFFFFEFFFF;
    info.active_processor_mask = 0xFF;
    info.number_of_processors = 8;
    info.processor_type = 8664;
    info.allocation_granularity = 65536;
    info.processor_level = 6;
}

void FakeProcessor::set_cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs regs) {
    std::lock_guard lock(mutex_);
    // Replaces any registers already stored for this (leaf, subleaf) pair.
    leaves_[{leaf, subleaf}] = regs;
}

void FakeProcessor::set_vendor(std::string_view twelve_bytes) {
    // The vendor is cut or zero-padded to 12 bytes and laid out in ebx, edx, ecx order, as CPUID
    // returns it. If leaf 0 is absent, operator[] creates it with zero registers.
    std::string v(twelve_bytes);
    v.resize(12, '\0');
    std::lock_guard lock(mutex_);
    CpuidRegs& r = leaves_[{0, 0}];
    std::memcpy(&r.ebx, v.data(), 4);
    std::memcpy(&r.edx, v.data() + 4, 4);
    std::memcpy(&r.ecx, v.data() + 8, 4);
}

void FakeProcessor::set_brand(std::string_view up_to_48_bytes) {
    // The brand is cut to 48 bytes and zero-padded, then stored 16 bytes per leaf in 0x80000002,
    // 0x80000003 and 0x80000004; a brand of exactly 48 bytes leaves no terminating zero.
    std::string b(up_to_48_bytes.substr(0, 48));
    b.resize(48, '\0');
    for (std::uint32_t i = 0; i < 3; ++i) set_cpuid(0x80000002 + i, 0, regs_of(std::string_view(b).substr(std::size_t{i} * 16, 16)));
}

void FakeProcessor::set_layout(std::uint32_t cores, std::uint32_t threads_per_core) {
    std::vector<std::vector<std::uint32_t>> units;
    std::vector<std::uint32_t> all;
    // Logical processors are numbered core by core: with 4 cores of 2 threads, core 0 holds 0 and
    // 1, core 3 holds 6 and 7, and the single package holds 0 through 7.
    for (std::uint32_t c = 0; c < cores; ++c) {
        std::vector<std::uint32_t> unit;
        for (std::uint32_t t = 0; t < threads_per_core; ++t) unit.push_back(c * threads_per_core + t);
        all.insert(all.end(), unit.begin(), unit.end());
        units.push_back(std::move(unit));
    }
    // The records are built before the lock is taken; core records get one entry per core, and
    // package records get one entry holding every processor.
    std::lock_guard lock(mutex_);
    records_[kRelationProcessorCore] = build_processor_records(kRelationProcessorCore, units);
    records_[kRelationProcessorPackage] = build_processor_records(kRelationProcessorPackage, {all});
    active_count = cores * threads_per_core;
}

CpuidRegs FakeProcessor::cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    std::lock_guard lock(mutex_);
    auto it = leaves_.find({leaf, subleaf});
    // An unknown leaf or subleaf answers zeroed registers rather than failing.
    return it == leaves_.end() ? CpuidRegs{} : it->second;
}

bool FakeProcessor::get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                                         std::uint32_t* length) {
    std::lock_guard lock(mutex_);
    // *length carries the caller's buffer size on entry and the answer size on return, so a null
    // length fails at once.
    if (length == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (topology_error != 0) {
        set_last_error(topology_error);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // kRelationAll answers the core records followed by the package records. Any other relation
    // answers its own stored records; operator[] gives an unknown relation an empty list.
    if (relation == kRelationAll) {
        bytes = records_[kRelationProcessorCore];
        const auto& pkg = records_[kRelationProcessorPackage];
        bytes.insert(bytes.end(), pkg.begin(), pkg.end());
    } else {
        bytes = records_[relation];
    }
    // The buffer is narrowed to the smaller of *length and its real size, so a caller that claims
    // less room than it has is treated as having only that much.
    return reply_or_insufficient_buffer(bytes, buffer.first(std::min<std::size_t>(*length, buffer.size())), length);
}

std::uint32_t FakeProcessor::get_active_processor_count(std::uint16_t group) {
    // With active_count at 70, group 0 answers 64, group 1 answers 6, and group 2 fails with
    // kErrorInvalidParameter and answers 0.
    if (group == kAllProcessorGroups) return active_count;
    const std::uint64_t first = std::uint64_t{group} * 64;
    if (first < active_count) return static_cast<std::uint32_t>(std::min<std::uint64_t>(64, active_count - first));
    set_last_error(kErrorInvalidParameter);
    return 0;
}

void FakeProcessor::set_records(std::uint32_t relation, std::vector<std::uint8_t> records) {
    std::lock_guard lock(mutex_);
    records_[relation] = std::move(records);
}

void FakeProcessor::get_system_info(SystemInfo* out) { *out = info; }

// ---- power, random ----
bool FakePower::get_system_power_status(SystemPowerStatus* out) {
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    *out = status;
    return true;
}

bool FakeRandom::process_prng(std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (fail_error != 0) {
        set_last_error(fail_error);
        return false;
    }
    // Each byte takes the counter's value, and the counter then advances, wrapping from 255 to 0.
    // From the start value of 1, a 3-byte request gives 1, 2, 3 and the next call begins at 4. A
    // failed call leaves the counter unchanged.
    for (auto& b : buffer) b = next_++;
    return true;
}

// ---- threads ----
FakeThreads::~FakeThreads() {
    // Every started thread is joined, including those whose handle was closed, so destruction
    // blocks until each body returns.
    for (auto& started : started_) {
        if (started->thread.joinable()) started->thread.join();
    }
}

Handle FakeThreads::create_thread(std::size_t stack_size, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // The call number counts earlier create_thread calls, failed ones included, so
    // failing_creations indexes calls rather than threads. A failing call records its stack size,
    // starts nothing and answers handle 0.
    const std::size_t call = stack_sizes_.size();
    stack_sizes_.push_back(stack_size);
    if (failing_creations.count(call) != 0) {
        set_last_error(creation_error);
        return 0;
    }
    // Each record is heap-allocated and owned by started_, so the pointer held by the thread and
    // the handle table stays valid as the vector grows.
    auto started = std::make_unique<Started>();
    Started* record = started.get();
    // The body and what it holds are released before the thread counts as ended, as a waiter
    // may free what the body used once the wait answers.
    record->thread = std::thread([this, record, body = std::move(body)]() mutable {
        body();
        body = nullptr;
        // ended is set and notified under mutex_, so a waiter testing its predicate cannot miss
        // the change.
        std::lock_guard ended_lock(mutex_);
        record->ended = true;
        ended_.notify_all();
    });
    // The new thread's final step needs mutex_, which this call still holds, so a thread cannot
    // mark itself ended before its record and handle are registered.
    started_.push_back(std::move(started));
    return handles_.open(HandleKind::Thread, record);
}

std::uint32_t FakeThreads::wait_for_thread(Handle thread, std::uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    // A closed handle is no longer found, even while its thread still runs.
    Started** found = handles_.find(thread, HandleKind::Thread);
    if (found == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return kWaitFailed;
    }
    Started* record = *found;
    const auto ended = [record] { return record->ended; };
    // kInfinite waits without limit; otherwise the call answers kWaitTimeout only if the body has
    // not ended when the time runs out, and a timeout of 0 just tests whether it has ended.
    if (timeout_ms == kInfinite) {
        ended_.wait(lock, ended);
    } else if (!ended_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended)) {
        return kWaitTimeout;
    }
    return kWaitObject0;
}

bool FakeThreads::close_thread(Handle thread) {
    std::lock_guard lock(mutex_);
    // Closing only removes the handle; the thread keeps running and is joined by the destructor.
    if (!handles_.close(thread, HandleKind::Thread)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

std::vector<std::size_t> FakeThreads::creation_stack_sizes() const {
    std::lock_guard lock(mutex_);
    return stack_sizes_;
}

std::size_t FakeThreads::threads_started() const {
    std::lock_guard lock(mutex_);
    return started_.size();
}

std::size_t FakeThreads::threads_running() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(started_.begin(), started_.end(), [](const auto& s) { return !s->ended; }));
}

std::vector<std::u16string> FakeThreads::descriptions() const {
    std::lock_guard lock(mutex_);
    return descriptions_;
}

OpenHandles FakeThreads::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

std::vector<ThreadCall> FakeThreads::priority_calls() const {
    std::lock_guard lock(mutex_);
    return priorities_;
}

std::vector<ThreadCall> FakeThreads::information_calls() const {
    std::lock_guard lock(mutex_);
    return informations_;
}

Handle FakeThreads::current_thread() { return kCurrentThread; }

std::uint32_t FakeThreads::current_thread_id() {
    // The id is the hash of the std::thread id cut to 32 bits, so it stays the same for a given
    // thread across calls.
    return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

bool FakeThreads::set_thread_priority(Handle thread, std::int32_t priority) {
    // Only the pseudo handle from current_thread is accepted; any other handle, including one from
    // create_thread, fails with kErrorInvalidHandle and records nothing.
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // The call is recorded before priority_error is applied, so failed calls also appear in
        // priority_calls.
        priorities_.push_back({current_thread_id(), priority, 0, {}});
    }
    if (priority_error != 0) {
        set_last_error(priority_error);
        return false;
    }
    return true;
}

bool FakeThreads::set_thread_information(Handle thread, std::uint32_t info_class,
                                         std::span<const std::uint8_t> information) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // The information bytes are copied into the record before information_error is applied.
        informations_.push_back({current_thread_id(), 0, info_class, {information.begin(), information.end()}});
    }
    if (information_error != 0) {
        set_last_error(information_error);
        return false;
    }
    return true;
}

std::int32_t FakeThreads::set_thread_description(Handle thread, const char16_t* description) {
    // A bad handle is checked before a null description. Names are kept per std::thread id, so
    // each thread reads back only its own, while descriptions_ keeps every name set, in order.
    if (thread != kCurrentThread) return kEHandle;
    if (description == nullptr) return kEInvalidArg;
    std::lock_guard lock(mutex_);
    names_[std::this_thread::get_id()] = description;
    descriptions_.push_back(description);
    return kSOk;
}

std::int32_t FakeThreads::get_thread_description(Handle thread, std::u16string* description) {
    if (thread != kCurrentThread) return kEHandle;
    std::lock_guard lock(mutex_);
    auto it = names_.find(std::this_thread::get_id());
    *description = it == names_.end() ? std::u16string() : it->second;
    return kSOk;
}

}  // namespace zorvan::win::fake
