#include "platform/linux/linux_services.hpp"

#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"

extern char** environ;

namespace zorvan::win::linux_backend {

// ---- token ----
bool LinuxProcessToken::open_process_token(std::uint32_t, Handle* token) {
    std::lock_guard lock(mutex_);
    *token = open_.open(HandleKind::Token);
    return true;
}

OpenHandles LinuxProcessToken::open_handles() const {
    std::lock_guard lock(mutex_);
    return open_.open_handles();
}

bool LinuxProcessToken::get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                                              std::uint32_t* return_length) {
    {
        std::lock_guard lock(mutex_);
        if (open_.find(token, HandleKind::Token) == nullptr) {
            set_last_error(kErrorInvalidHandle);
            return false;
        }
    }
    if (info_class != kTokenElevationClass) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    // TOKEN_ELEVATION: one u32, non-zero when elevated.
    const std::uint8_t elevation[4] = {static_cast<std::uint8_t>(geteuid() == 0 ? 1 : 0), 0, 0, 0};
    return reply_or_insufficient_buffer(elevation, buffer, return_length);
}

bool LinuxProcessToken::close_token(Handle token) {
    std::lock_guard lock(mutex_);
    if (!open_.close(token, HandleKind::Token)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

// ---- environment, clock ----
std::optional<std::u16string> LinuxEnvironment::get_variable(const std::u16string& name) {
    const std::string key = base::from_utf16(name);
    if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return base::to_utf16(value);
}

std::int64_t LinuxClock::unix_time_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint64_t LinuxClock::monotonic_ns() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void LinuxClock::sleep_ms(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool LinuxUserProxySettings::get_ie_proxy_config_for_current_user(IeProxyConfig*) {
    set_last_error(kErrorFileNotFound);
    return false;
}

// ---- processes, folders ----
namespace {
// "C:\Windows\explorer.exe", "explorer.exe" or "explorer", in any letter case.
bool is_explorer(const std::u16string& program) {
    const auto cut = program.find_last_of(u"\\/");
    const std::u16string name = base::ascii_lower(cut == std::u16string::npos ? program : program.substr(cut + 1));
    return name == u"explorer.exe" || name == u"explorer";
}
}  // namespace

bool LinuxProcesses::create_process(const std::u16string& program, const std::u16string& argument) {
    if (!is_explorer(program)) {
        set_last_error(kErrorFileNotFound);  // no other Windows program exists here
        return false;
    }
    const std::string arg = base::from_utf16(argument);
    std::vector<char*> argv{const_cast<char*>(opener_.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    // The address is one argument of its own; no shell sees it.
    const int rc = posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        set_last_error(errno_to_win32(rc));
        return false;
    }
    // Not waited for by the caller; a detached reaper keeps the child from staying a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::uint32_t LinuxProcesses::current_process_id() { return static_cast<std::uint32_t>(getpid()); }

std::optional<std::u16string> LinuxProcesses::module_file_name() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    return base::to_utf16(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::optional<std::u16string> LinuxKnownFolders::local_app_data() {
    // The XDG base directory rules ignore relative paths.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return base::to_utf16(xdg);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return base::to_utf16(std::string(home) + "/.local/share");
    }
    return std::nullopt;
}

// ---- threads ----
Handle LinuxThreads::current_thread() { return kCurrentThread; }

std::uint32_t LinuxThreads::current_thread_id() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

bool LinuxThreads::set_thread_priority(Handle thread, std::int32_t priority) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    int nice = 0;
    switch (priority) {
        case kThreadPriorityIdle: nice = 19; break;
        case kThreadPriorityLowest: nice = 10; break;
        case kThreadPriorityBelowNormal: nice = 5; break;
        case kThreadPriorityNormal: nice = 0; break;
        case kThreadPriorityAboveNormal: nice = -5; break;
        case kThreadPriorityHighest: nice = -10; break;
        case kThreadPriorityTimeCritical: nice = -20; break;
        default: set_last_error(kErrorInvalidParameter); return false;
    }
    // On Linux a nice value set for a thread id applies to that thread alone.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) != 0) {
        set_last_error(errno_to_win32(errno));
        return false;
    }
    return true;
}

bool LinuxThreads::set_thread_information(Handle thread, std::uint32_t info_class,
                                          std::span<const std::uint8_t> information) {
    if (thread != kCurrentThread) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    if (info_class != kThreadPowerThrottling || information.size() != kThreadPowerThrottlingStateSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    std::uint32_t version = 0;
    std::memcpy(&version, information.data(), 4);
    if (version != kThreadPowerThrottlingCurrentVersion) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    return true;
}

std::int32_t LinuxThreads::set_thread_description(Handle thread, const char16_t* description) {
    if (thread != kCurrentThread) return kEHandle;
    if (description == nullptr) return kEInvalidArg;
    std::string name = base::from_utf16(description);
    if (name.size() > 15) {
        std::size_t cut = 15;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
        name.resize(cut);
    }
    const int rc = pthread_setname_np(pthread_self(), name.c_str());
    return rc == 0 ? kSOk : static_cast<std::int32_t>(0x80070000u | errno_to_win32(rc));
}

std::int32_t LinuxThreads::get_thread_description(Handle thread, std::u16string* description) {
    if (thread != kCurrentThread) return kEHandle;
    char buf[32] = {};
    const int rc = pthread_getname_np(pthread_self(), buf, sizeof buf);
    if (rc != 0) return static_cast<std::int32_t>(0x80070000u | errno_to_win32(rc));
    *description = base::to_utf16(buf);
    return kSOk;
}

// ---- device lists: valid sets without members ----
bool LinuxDeviceSetup::known(DevInfoSet set) {
    if (sets_.find(set, HandleKind::DeviceInfoSet) != nullptr) return true;
    set_last_error(kErrorInvalidHandle);
    return false;
}

OpenHandles LinuxDeviceSetup::open_handles() const {
    std::lock_guard lock(mutex_);
    return sets_.open_handles();
}

DevInfoSet LinuxDeviceSetup::get_class_devs(const Guid*, const char16_t*, std::uint32_t) {
    std::lock_guard lock(mutex_);
    return sets_.open(HandleKind::DeviceInfoSet);
}

bool LinuxDeviceSetup::enum_device_interfaces(DevInfoSet set, const Guid&, std::uint32_t, DeviceInterfaceData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorNoMoreItems);
    return false;
}

bool LinuxDeviceSetup::get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData&, std::span<std::uint8_t>,
                                                   std::uint32_t*, DevInfoData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return false;
}

bool LinuxDeviceSetup::enum_device_info(DevInfoSet set, std::uint32_t, DevInfoData*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorNoMoreItems);
    return false;
}

bool LinuxDeviceSetup::get_device_registry_property(DevInfoSet set, const DevInfoData&, std::uint32_t, std::uint32_t*,
                                                    std::span<std::uint8_t>, std::uint32_t*) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return false;
}

RegKey LinuxDeviceSetup::open_dev_reg_key(DevInfoSet set, const DevInfoData&, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t) {
    std::lock_guard lock(mutex_);
    if (known(set)) set_last_error(kErrorInvalidParameter);
    return kInvalidHandle;
}

bool LinuxDeviceSetup::destroy_device_info_list(DevInfoSet set) {
    std::lock_guard lock(mutex_);
    if (!known(set)) return false;
    sets_.close(set, HandleKind::DeviceInfoSet);
    return true;
}

// ---- files: no drives, batteries or pipes to open ----
Handle LinuxFiles::create_file(const char16_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    set_last_error(kErrorFileNotFound);
    return kInvalidHandle;
}

bool LinuxFiles::device_io_control(Handle, std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                                   std::uint32_t* bytes_returned) {
    if (bytes_returned) *bytes_returned = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::read_file(Handle, std::span<std::uint8_t>, std::uint32_t* bytes_read) {
    if (bytes_read) *bytes_read = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::write_file(Handle, std::span<const std::uint8_t>, std::uint32_t* bytes_written) {
    if (bytes_written) *bytes_written = 0;
    set_last_error(kErrorInvalidHandle);
    return false;
}

bool LinuxFiles::close_handle(Handle) {
    set_last_error(kErrorInvalidHandle);
    return false;
}

// ---- display: no paths ----
std::int32_t LinuxDisplayConfig::get_display_config_buffer_sizes(std::uint32_t, std::uint32_t* num_path_elements,
                                                                 std::uint32_t* num_mode_elements) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    *num_path_elements = 0;
    *num_mode_elements = 0;
    return 0;
}

std::int32_t LinuxDisplayConfig::query_display_config(std::uint32_t, std::uint32_t* num_path_elements,
                                                      DisplayConfigPathInfo*, std::uint32_t* num_mode_elements,
                                                      DisplayConfigModeInfo*) {
    if (num_path_elements == nullptr || num_mode_elements == nullptr) return static_cast<std::int32_t>(kErrorInvalidParameter);
    *num_path_elements = 0;
    *num_mode_elements = 0;
    return 0;
}

std::int32_t LinuxDisplayConfig::display_config_get_device_info(std::span<std::uint8_t>) {
    return static_cast<std::int32_t>(kErrorInvalidParameter);  // no adapter or target exists
}

// ---- pipes ----
Handle LinuxPipes::create_named_pipe(const char16_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                     std::uint32_t, std::uint32_t) {
    set_last_error(kErrorNotSupported);
    return kInvalidHandle;
}
bool LinuxPipes::connect_named_pipe(Handle, Overlapped*) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::get_named_pipe_client_process_id(Handle, std::uint32_t*) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::read_file(Handle, std::span<std::uint8_t>, std::uint32_t*, Overlapped*) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::get_overlapped_result(Handle, Overlapped*, std::uint32_t*, bool) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::cancel_io_ex(Handle, Overlapped*) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
Handle LinuxPipes::create_event(bool, bool, const char16_t*) {
    set_last_error(kErrorNotSupported);
    return 0;
}
bool LinuxPipes::set_event(Handle) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::reset_event(Handle) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
std::uint32_t LinuxPipes::wait_for_single_object(Handle, std::uint32_t) {
    set_last_error(kErrorInvalidHandle);
    return kWaitFailed;
}
std::uint32_t LinuxPipes::wait_for_multiple_objects(std::span<const Handle>, bool, std::uint32_t) {
    set_last_error(kErrorInvalidHandle);
    return kWaitFailed;
}
bool LinuxPipes::shell_execute_ex(ShellExecuteInfo* info) {
    info->process = 0;
    info->inst_app = 0;
    set_last_error(kErrorNotSupported);
    return false;
}
std::uint32_t LinuxPipes::get_process_id(Handle) {
    set_last_error(kErrorInvalidHandle);
    return 0;
}
bool LinuxPipes::get_exit_code_process(Handle, std::uint32_t*) {
    set_last_error(kErrorInvalidHandle);
    return false;
}
bool LinuxPipes::close_handle(Handle) {
    set_last_error(kErrorInvalidHandle);
    return false;
}

}  // namespace zorvan::win::linux_backend
