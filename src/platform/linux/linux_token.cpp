/*
 * Issues token handles from open_, guarded by mutex_, and answers the one supported query,
 * TokenElevation, from the effective user id.
 */
#include "platform/linux/linux_token.hpp"

#include <unistd.h>

#include "platform/buffer_reply.hpp"

namespace zorvan::win::linux_backend {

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
        // The lock covers only the handle check, because the answer needs no shared state.
        if (open_.find(token, HandleKind::Token) == nullptr) {
            set_last_error(kErrorInvalidHandle);
            return false;
        }
    }
    // Any other information class is an invalid parameter, checked after the handle.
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

}  // namespace zorvan::win::linux_backend
