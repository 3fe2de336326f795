#pragma once
// The process-facing groups of the Linux backend (token, environment, clock, processes, known
// folders, threads) and the groups whose devices a Linux machine does not have here (device
// lists, opened devices, display paths, pipes, the user's proxy setting): those answer as a
// Windows machine without such devices would.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxProcessToken final : public ProcessToken {
public:
    bool open_process_token(std::uint32_t access, Handle* token) override;
    // TokenElevation: elevated when the effective user is root.
    bool get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                               std::uint32_t* return_length) override;
    bool close_token(Handle token) override;
    OpenHandles open_handles() const;

private:
    mutable std::mutex mutex_;
    HandleTable<> open_;
};

class LinuxEnvironment final : public Environment {
public:
    std::optional<std::u16string> get_variable(const std::u16string& name) override;
};

class LinuxClock final : public Clock {
public:
    std::int64_t unix_time_ms() override;
    std::uint64_t monotonic_ns() override;
    void sleep_ms(std::uint32_t ms) override;
};

class LinuxUserProxySettings final : public UserProxySettings {
public:
    // There is no per-user Internet Options setting: the call fails with ERROR_FILE_NOT_FOUND.
    bool get_ie_proxy_config_for_current_user(IeProxyConfig* config) override;
};

class LinuxProcesses final : public Processes {
public:
    // Starting the Windows explorer with an address opens it with the desktop's URL opener.
    explicit LinuxProcesses(std::string url_opener = "xdg-open") : opener_(std::move(url_opener)) {}
    bool create_process(const std::u16string& program, const std::u16string& argument) override;
    std::uint32_t current_process_id() override;
    std::optional<std::u16string> module_file_name() override;

private:
    std::string opener_;
};

class LinuxKnownFolders final : public KnownFolders {
public:
    // $XDG_DATA_HOME, else $HOME/.local/share; none when neither is set to an absolute path.
    std::optional<std::u16string> local_app_data() override;
};

class LinuxThreads final : public Threads {
public:
    // POSIX threads, made detached: a handle only waits for the end of its thread's body.
    Handle create_thread(std::size_t stack_size, std::function<void()> body) override;
    std::uint32_t wait_for_thread(Handle thread, std::uint32_t timeout_ms) override;
    bool close_thread(Handle thread) override;
    OpenHandles open_handles() const;

    Handle current_thread() override;
    std::uint32_t current_thread_id() override;
    // Maps the priority to a nice value of the calling thread (raising needs privilege).
    bool set_thread_priority(Handle thread, std::int32_t priority) override;
    // Linux does not throttle a thread's speed: a well-formed power-throttling record succeeds.
    bool set_thread_information(Handle thread, std::uint32_t info_class,
                                std::span<const std::uint8_t> information) override;
    // The kernel keeps at most 15 bytes of a thread name: longer names are cut at a character
    // boundary.
    std::int32_t set_thread_description(Handle thread, const char16_t* description) override;
    std::int32_t get_thread_description(Handle thread, std::u16string* description) override;

    // Whether a started thread's body has returned, shared by the thread and its handle.
    struct ThreadEnd;

private:
    mutable std::mutex mutex_;
    HandleTable<std::shared_ptr<ThreadEnd>> handles_;
};

class LinuxDeviceSetup final : public DeviceSetup {
public:
    DevInfoSet get_class_devs(const Guid* class_guid, const char16_t* enumerator, std::uint32_t flags) override;
    bool enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                DeviceInterfaceData* data) override;
    bool get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData& data, std::span<std::uint8_t> detail,
                                     std::uint32_t* required_size, DevInfoData* device) override;
    bool enum_device_info(DevInfoSet set, std::uint32_t index, DevInfoData* device) override;
    bool get_device_registry_property(DevInfoSet set, const DevInfoData& device, std::uint32_t property,
                                      std::uint32_t* type, std::span<std::uint8_t> buffer,
                                      std::uint32_t* required_size) override;
    RegKey open_dev_reg_key(DevInfoSet set, const DevInfoData& device, std::uint32_t scope, std::uint32_t profile,
                            std::uint32_t key_type, std::uint32_t sam) override;
    bool destroy_device_info_list(DevInfoSet set) override;
    OpenHandles open_handles() const;

private:
    bool known(DevInfoSet set);
    mutable std::mutex mutex_;
    HandleTable<> sets_;
};

class LinuxFiles final : public Files {
public:
    Handle create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                       std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) override;
    bool device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output, std::uint32_t* bytes_returned) override;
    bool read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) override;
    bool write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) override;
    bool close_handle(Handle file) override;
};

class LinuxDisplayConfig final : public DisplayConfig {
public:
    std::int32_t get_display_config_buffer_sizes(std::uint32_t flags, std::uint32_t* num_path_elements,
                                                 std::uint32_t* num_mode_elements) override;
    std::int32_t query_display_config(std::uint32_t flags, std::uint32_t* num_path_elements,
                                      DisplayConfigPathInfo* paths, std::uint32_t* num_mode_elements,
                                      DisplayConfigModeInfo* modes) override;
    std::int32_t display_config_get_device_info(std::span<std::uint8_t> packet) override;
};

class LinuxPipes final : public Pipes {
public:
    // No pipe server or elevated start is provided: creating fails with ERROR_NOT_SUPPORTED.
    Handle create_named_pipe(const char16_t* name, std::uint32_t open_mode, std::uint32_t pipe_mode,
                             std::uint32_t max_instances, std::uint32_t out_buffer_size, std::uint32_t in_buffer_size,
                             std::uint32_t default_timeout_ms) override;
    bool connect_named_pipe(Handle pipe, Overlapped* overlapped) override;
    bool get_named_pipe_client_process_id(Handle pipe, std::uint32_t* process_id) override;
    bool read_file(Handle pipe, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read,
                   Overlapped* overlapped) override;
    bool get_overlapped_result(Handle pipe, Overlapped* overlapped, std::uint32_t* bytes_transferred,
                               bool wait) override;
    bool cancel_io_ex(Handle pipe, Overlapped* overlapped) override;
    Handle create_event(bool manual_reset, bool initial_state, const char16_t* name) override;
    bool set_event(Handle event) override;
    bool reset_event(Handle event) override;
    std::uint32_t wait_for_single_object(Handle object, std::uint32_t timeout_ms) override;
    std::uint32_t wait_for_multiple_objects(std::span<const Handle> objects, bool wait_all,
                                            std::uint32_t timeout_ms) override;
    bool shell_execute_ex(ShellExecuteInfo* info) override;
    std::uint32_t get_process_id(Handle process) override;
    bool get_exit_code_process(Handle process, std::uint32_t* exit_code) override;
    bool close_handle(Handle object) override;
};

}  // namespace zorvan::win::linux_backend
