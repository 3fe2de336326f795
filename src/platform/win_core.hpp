#pragma once
// The types every group of the Windows stand-in shares: error codes, the thread's last error,
// handles and GUIDs. Included through platform/win.hpp.
#include <array>
#include <cstdint>

namespace zorvan::win {

// ---- error codes the program looks at -------------------------------------------------------
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorPipeBusy = 231;
inline constexpr std::uint32_t kErrorNoData = 232;
inline constexpr std::uint32_t kErrorPipeNotConnected = 233;
inline constexpr std::uint32_t kErrorWaitTimeout = 258;
inline constexpr std::uint32_t kErrorPipeConnected = 535;
inline constexpr std::uint32_t kErrorPipeListening = 536;
inline constexpr std::uint32_t kErrorOperationAborted = 995;
inline constexpr std::uint32_t kErrorIoIncomplete = 996;
inline constexpr std::uint32_t kErrorIoPending = 997;
inline constexpr std::uint32_t kErrorNotFound = 1168;
inline constexpr std::uint32_t kErrorCancelled = 1223;
inline constexpr std::uint32_t kErrorUnsupportedType = 1630;
inline constexpr std::uint32_t kErrorInvalidUserBuffer = 1784;
// SetupAPI's own code for a device without the asked-for registry key.
inline constexpr std::uint32_t kErrorKeyDoesNotExist = 0xE0000208;

// The calling thread's last error (GetLastError / SetLastError).
std::uint32_t get_last_error();
void set_last_error(std::uint32_t code);
// Sets the last error and answers false, as a failed call of the BOOL kind does.
inline bool fail_with(std::uint32_t code) {
    set_last_error(code);
    return false;
}

// Maps an errno value to the Windows code with the same meaning, so error texts keep their form.
std::uint32_t errno_to_win32(int err);

// An opaque handle; 0 is never a valid one. kInvalidHandle mirrors INVALID_HANDLE_VALUE.
using Handle = std::uint64_t;
inline constexpr Handle kInvalidHandle = ~Handle{0};

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    bool operator==(const Guid&) const = default;
};

// What WaitForSingleObject and WaitForMultipleObjects answer, and their endless time-out.
inline constexpr std::uint32_t kWaitObject0 = 0;
inline constexpr std::uint32_t kWaitTimeout = 258;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// The pseudo-handle GetCurrentThread returns.
inline constexpr Handle kCurrentThread = ~Handle{0} - 1;

}  // namespace zorvan::win
