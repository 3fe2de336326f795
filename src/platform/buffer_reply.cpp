/*
 * Copies a reply into a caller's buffer under several Windows-style conventions: a status return,
 * a last-error flag, a returned size, a cut copy, or a 0-terminated name. The first three go
 * through offer_reply, which tells the reply's size before checking the room, so a caller can
 * query the size and then call again with enough space.
 */
#include "platform/buffer_reply.hpp"

#include <algorithm>
#include <limits>

#include "platform/win_core.hpp"

namespace zorvan::win {

namespace {
// Sizes are reported through 32-bit counts, so a longer reply cannot be described.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

std::int32_t status(std::uint32_t code) { return static_cast<std::int32_t>(code); }
}  // namespace

ReplyFit offer_reply(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer, std::uint32_t* size) {
    // This check comes before the size is written, so a reply that is too large leaves *size
    // untouched.
    if (std::uint64_t{reply.size()} > kMaxSize) return ReplyFit::TooLarge;
    // The size is told even when the buffer turns out to be too small.
    if (size != nullptr) *size = static_cast<std::uint32_t>(reply.size());
    if (buffer.size() < reply.size()) return ReplyFit::TooSmall;
    std::copy(reply.begin(), reply.end(), buffer.begin());
    return ReplyFit::Copied;
}

std::int32_t reply_with_status(std::span<const std::uint8_t> reply, std::uint8_t* data, std::uint32_t* data_size) {
    // With no size pointer there is nothing to report or compare, and the call succeeds with
    // nothing copied.
    if (data_size == nullptr) return 0;
    // A null data pointer offers no room at all: the reply's size is told and the call succeeds.
    const std::span<std::uint8_t> buffer(data, data == nullptr ? 0 : *data_size);
    switch (offer_reply(reply, buffer, data_size)) {
        case ReplyFit::Copied: return 0;
        case ReplyFit::TooSmall: return data == nullptr ? 0 : status(kErrorMoreData);
        case ReplyFit::TooLarge: return status(kErrorInvalidData);
    }
    return status(kErrorInvalidData);
}

bool reply_or_insufficient_buffer(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer,
                                  std::uint32_t* required) {
    switch (offer_reply(reply, buffer, required)) {
        case ReplyFit::Copied: return true;
        case ReplyFit::TooSmall: set_last_error(kErrorInsufficientBuffer); return false;
        case ReplyFit::TooLarge: set_last_error(kErrorInvalidData); return false;
    }
    return false;
}

std::uint32_t reply_with_size(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer) {
    std::uint32_t size = 0;
    // TooSmall is not an error here: the needed size is returned either way. A 10-byte reply and a
    // 4-byte buffer give 10 with nothing copied, and the caller compares this to its buffer.
    if (offer_reply(reply, buffer, &size) == ReplyFit::TooLarge) {
        set_last_error(kErrorInvalidData);
        return 0;
    }
    return size;
}

std::uint32_t reply_cut(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer) {
    // This copies as much as fits; a 10-byte reply into a 4-byte buffer copies and returns 4.
    const std::size_t n = std::min<std::uint64_t>({reply.size(), buffer.size(), kMaxSize});
    std::copy_n(reply.begin(), n, buffer.begin());
    return static_cast<std::uint32_t>(n);
}

std::int32_t reply_name(std::u16string_view name, char16_t* buffer, std::uint32_t* length) {
    if (buffer == nullptr || length == nullptr) return status(kErrorInvalidParameter);
    // Here *length counts units including the 0; a 5-unit name needs 6, and on success *length
    // becomes 5, without the 0.
    if (std::uint64_t{*length} <= name.size()) return status(kErrorMoreData);  // no room for the 0 unit
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *length = static_cast<std::uint32_t>(name.size());
    return 0;
}

}  // namespace zorvan::win
