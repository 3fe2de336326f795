#pragma once
// The parts of the device-list calls (SetupAPI) that do not depend on where a backend finds
// its devices: the record size checks and the interface detail record.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win_core.hpp"

namespace zorvan::win {

// The cbSize field at the start of an SP_DEVICE_INTERFACE_DETAIL_DATA_W buffer (0 when the
// buffer holds fewer than four bytes).
std::uint32_t detail_cb_size(std::span<const std::uint8_t> detail);

// SetupDiGetDeviceInterfaceDetailW's answer for a member's path: a buffer whose cbSize is not
// the record's fails with ERROR_INVALID_USER_BUFFER (an empty one only asks for the size);
// otherwise the record (cbSize, then the path with its 0 unit) by probe-then-copy, false with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
bool reply_interface_detail(std::u16string_view path, std::span<std::uint8_t> detail, std::uint32_t* required_size);

// Whether an SP_DEVICE_INTERFACE_DATA / SP_DEVINFO_DATA the caller passed carries its size;
// false with ERROR_INVALID_USER_BUFFER when it is missing or wrong.
template <class Record>
bool check_record_size(const Record* record, std::uint32_t expected) {
    if (record != nullptr && record->cb_size == expected) return true;
    set_last_error(kErrorInvalidUserBuffer);
    return false;
}

}  // namespace zorvan::win
