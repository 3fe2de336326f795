#include "platform/linux/linux_services.hpp"

namespace zorvan::win::linux_backend {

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
