/*
 * Hands out Token handles from its own table and answers only the TokenElevation class, with
 * elevation as the four-byte reply. Opens are recorded before open_error is checked, so failed
 * opens are listed too; close_token refuses any handle that is not an open token.
 */
#include "platform/fake/fake_token.hpp"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

#include "platform/buffer_reply.hpp"

namespace zorvan::win::fake {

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
    // Checks run in this order, so a closed handle reports ERROR_INVALID_HANDLE even when the
    // class is wrong or query_error is set.
    if (open_.find(token, HandleKind::Token) == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    if (info_class != kTokenElevationClass) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (query_error != 0) {
        set_last_error(query_error);
        return false;
    }
    std::uint8_t value[4];  // TOKEN_ELEVATION
    // Copies elevation in the host's byte order.
    std::memcpy(value, &elevation, 4);
    return reply_or_insufficient_buffer(value, buffer, return_length);
}

bool FakeProcessToken::close_token(Handle token) {
    std::lock_guard lock(mutex_);
    if (!open_.close(token, HandleKind::Token)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace zorvan::win::fake
