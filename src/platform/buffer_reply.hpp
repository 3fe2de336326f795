#pragma once
// The probe-then-copy step of the Windows calls that answer into a buffer the caller offers:
// a reply is written only when it fits whole, and the size it needs is told either way, so the
// caller can ask again with a buffer of that size. Each call family tells a short buffer in
// its own way; one function per family below, all on the same step.
#include <cstdint>
#include <span>
#include <string_view>

namespace zorvan::win {

enum class ReplyFit {
    Copied,    // the whole reply was written
    TooSmall,  // nothing was written; the size was told
    TooLarge,  // nothing was written: the size does not fit the 32-bit size field
};

// The shared step: writes reply into buffer when it fits whole, and tells its size through
// *size (when given) unless it is TooLarge.
ReplyFit offer_reply(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer, std::uint32_t* size);

// Calls that return a status (RegGetValueW, RegQueryValueExW). *data_size holds the buffer's
// size on entry and the reply's on return. A null data pointer only asks for the size and
// succeeds; a buffer that is too small gives ERROR_MORE_DATA; without data_size there is
// nothing to tell and the call succeeds. Returns 0, ERROR_MORE_DATA or ERROR_INVALID_DATA.
std::int32_t reply_with_status(std::span<const std::uint8_t> reply, std::uint8_t* data, std::uint32_t* data_size);

// Calls that return TRUE or FALSE (GetTokenInformation, GetLogicalProcessorInformationEx,
// SetupDiGetDeviceRegistryPropertyW, ...): the size goes to *required (when given) either
// way; a buffer that is too small gives false with last error ERROR_INSUFFICIENT_BUFFER.
bool reply_or_insufficient_buffer(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer,
                                  std::uint32_t* required);

// Calls that return the size itself (GetSystemFirmwareTable): written only when it fits; the
// caller compares. 0 with last error ERROR_INVALID_DATA when the size cannot be told.
std::uint32_t reply_with_size(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer);

// Calls that cut the reply to the buffer (DeviceIoControl on a buffered driver, ReadFile):
// as much as fits is written; returns how much.
std::uint32_t reply_cut(std::span<const std::uint8_t> reply, std::span<std::uint8_t> buffer);

// Calls that answer a name in units (RegEnumKeyExW): *length holds the buffer's size in units,
// room for the 0 unit included. The name and a 0 unit are written when they fit, and *length
// becomes the name's length; otherwise nothing is written and the call gives ERROR_MORE_DATA.
// Returns 0, ERROR_MORE_DATA or ERROR_INVALID_PARAMETER (no buffer or length).
std::int32_t reply_name(std::u16string_view name, char16_t* buffer, std::uint32_t* length);

}  // namespace zorvan::win
