#pragma once
// The stand-in for the Windows services the program uses. Each virtual function mirrors one
// Windows call at the level the program uses it: same sizes, flags, control codes, same
// result and last-error code. Every decision (size probes, offsets, error texts) stays in the
// portable code above this layer, where tests reach it.
//
// Conventions: UTF-16 exists only at this boundary (char16_t); handles are opaque tokens;
// nothing throws across the interface. A call that reports failure through its result sets the
// calling thread's last error (set_last_error), exactly as the Windows call would.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/record_layout.hpp"
#include "platform/win_core.hpp"
#include "platform/win_devices.hpp"
#include "platform/win_pipes.hpp"
#include "platform/win_system.hpp"
#include "platform/win_threads.hpp"

namespace zorvan::win {

// ---- registry --------------------------------------------------------------------------------
using RegKey = std::uint64_t;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002;

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRrfRtRegNone = 0x00000001;
inline constexpr std::uint32_t kRrfRtRegSz = 0x00000002;
inline constexpr std::uint32_t kRrfRtRegExpandSz = 0x00000004;
inline constexpr std::uint32_t kRrfRtRegBinary = 0x00000008;
inline constexpr std::uint32_t kRrfRtRegDword = 0x00000010;
inline constexpr std::uint32_t kRrfRtRegMultiSz = 0x00000020;
inline constexpr std::uint32_t kRrfRtRegQword = 0x00000040;
inline constexpr std::uint32_t kRrfRtAny = 0x0000ffff;
inline constexpr std::uint32_t kRrfNoExpand = 0x10000000;
inline constexpr std::uint32_t kKeyRead = 0x20019;

class Registry {
public:
    virtual ~Registry() = default;
    // RegGetValueW: subkey null reads under key itself; data null probes the size. *data_size is
    // the buffer size on entry and the value's size on return. Returns the status (0 success,
    // 2 not found, 234 more data, ...).
    virtual std::int32_t get_value(RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                                   std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) = 0;
    // RegOpenKeyExW.
    virtual std::int32_t open_key(RegKey key, const char16_t* subkey, std::uint32_t options, std::uint32_t sam,
                                  RegKey* result) = 0;
    // RegEnumKeyExW: *name_len is the buffer size in units on entry, the name's length on return.
    virtual std::int32_t enum_key(RegKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_len) = 0;
    // RegCloseKey.
    virtual std::int32_t close_key(RegKey key) = 0;
};

// ---- device-interface lists (SetupAPI) -------------------------------------------------------
using DevInfoSet = std::uint64_t;  // HDEVINFO; kInvalidHandle on failure
inline constexpr std::uint32_t kDigcfPresent = 0x2;
inline constexpr std::uint32_t kDigcfDeviceInterface = 0x10;
inline constexpr std::uint32_t kDeviceInterfaceDataSize = 32;   // SP_DEVICE_INTERFACE_DATA.cbSize
inline constexpr std::uint32_t kDevInfoDataSize = 32;           // SP_DEVINFO_DATA.cbSize
inline constexpr std::uint32_t kDeviceInterfaceDetailSize = 8;  // its cbSize in a 64-bit process
// SP_DEVICE_INTERFACE_DETAIL_DATA_W, passed as bytes: its cbSize field (32 bits, the fixed
// part's size above, not the buffer's), then the device path's 0-terminated UTF-16LE units.
// The fixed part declares one unit of the path and pads it to the 32-bit alignment; the path
// runs on over the padding and past the fixed part.
namespace device_interface_detail_data {
inline constexpr std::size_t kCbSizeAt = 0;
inline constexpr std::size_t kDevicePathAt = 4;
inline constexpr std::size_t kPaddingAt = 6;  // two bytes
static_assert(misplaced_field({{kCbSizeAt, 4}, {kDevicePathAt, sizeof(char16_t)}, {kPaddingAt, 2}},
                              kDeviceInterfaceDetailSize) == kEveryFieldInPlace);
}  // namespace device_interface_detail_data
inline constexpr std::uint32_t kSpdrpDeviceDesc = 0x0;
inline constexpr std::uint32_t kSpdrpHardwareId = 0x1;
inline constexpr std::uint32_t kDicsFlagGlobal = 0x1;
inline constexpr std::uint32_t kDiregDev = 0x1;
inline constexpr std::uint32_t kDiregDrv = 0x2;
// Setup classes and interface classes the scanner lists.
inline constexpr Guid kGuidDevclassDisplay{
    0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
inline constexpr Guid kGuidDevclassBattery{
    0x72631e54, 0x78a4, 0x11d0, {0xbc, 0xf7, 0x00, 0xaa, 0x00, 0xb7, 0xb3, 0x2a}};

// SP_DEVICE_INTERFACE_DATA (32 bytes in a 64-bit process).
struct DeviceInterfaceData {
    std::uint32_t cb_size = 0;
    Guid interface_class_guid;
    std::uint32_t flags = 0;
    std::uint64_t reserved = 0;
};
static_assert(sizeof(DeviceInterfaceData) == kDeviceInterfaceDataSize);

// SP_DEVINFO_DATA (32 bytes in a 64-bit process).
struct DevInfoData {
    std::uint32_t cb_size = 0;
    Guid class_guid;
    std::uint32_t dev_inst = 0;
    std::uint64_t reserved = 0;
};
static_assert(sizeof(DevInfoData) == kDevInfoDataSize);

class DeviceSetup {
public:
    virtual ~DeviceSetup() = default;
    // SetupDiGetClassDevsW.
    virtual DevInfoSet get_class_devs(const Guid* class_guid, const char16_t* enumerator, std::uint32_t flags) = 0;
    // SetupDiEnumDeviceInterfaces (no device filter).
    virtual bool enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                        DeviceInterfaceData* data) = 0;
    // SetupDiGetDeviceInterfaceDetailW: detail is the raw SP_DEVICE_INTERFACE_DETAIL_DATA_W
    // buffer (device_interface_detail_data above).
    virtual bool get_device_interface_detail(DevInfoSet set, const DeviceInterfaceData& data,
                                             std::span<std::uint8_t> detail, std::uint32_t* required_size,
                                             DevInfoData* device) = 0;
    // SetupDiEnumDeviceInfo.
    virtual bool enum_device_info(DevInfoSet set, std::uint32_t index, DevInfoData* device) = 0;
    // SetupDiGetDeviceRegistryPropertyW: raw property bytes.
    virtual bool get_device_registry_property(DevInfoSet set, const DevInfoData& device, std::uint32_t property,
                                              std::uint32_t* type, std::span<std::uint8_t> buffer,
                                              std::uint32_t* required_size) = 0;
    // SetupDiOpenDevRegKey; kInvalidHandle on failure.
    virtual RegKey open_dev_reg_key(DevInfoSet set, const DevInfoData& device, std::uint32_t scope,
                                    std::uint32_t profile, std::uint32_t key_type, std::uint32_t sam) = 0;
    // SetupDiDestroyDeviceInfoList.
    virtual bool destroy_device_info_list(DevInfoSet set) = 0;
};

// ---- process token ---------------------------------------------------------------------------
inline constexpr std::uint32_t kTokenQuery = 0x0008;
inline constexpr std::uint32_t kTokenElevationClass = 20;  // TokenElevation

class ProcessToken {
public:
    virtual ~ProcessToken() = default;
    // OpenProcessToken on the current process.
    virtual bool open_process_token(std::uint32_t access, Handle* token) = 0;
    // GetTokenInformation.
    virtual bool get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                                       std::uint32_t* return_length) = 0;
    // CloseHandle on the token.
    virtual bool close_token(Handle token) = 0;
};

// ---- environment -----------------------------------------------------------------------------
class Environment {
public:
    virtual ~Environment() = default;
    // GetEnvironmentVariableW, decoded: none when the variable is not set.
    virtual std::optional<std::u16string> get_variable(const std::u16string& name) = 0;
};

// ---- clock -----------------------------------------------------------------------------------
class Clock {
public:
    virtual ~Clock() = default;
    // GetSystemTimePreciseAsFileTime as milliseconds since 1970-01-01 UTC (may be before 1970).
    virtual std::int64_t unix_time_ms() = 0;
    // QueryPerformanceCounter as nanoseconds of a monotonic clock.
    virtual std::uint64_t monotonic_ns() = 0;
    // Sleep.
    virtual void sleep_ms(std::uint32_t ms) = 0;
};

// ---- the user's proxy setting ---------------------------------------------------------------
// WINHTTP_CURRENT_USER_IE_PROXY_CONFIG, texts decoded (none for a null pointer).
struct IeProxyConfig {
    bool auto_detect = false;
    std::optional<std::u16string> auto_config_url;
    std::optional<std::u16string> proxy;
    std::optional<std::u16string> proxy_bypass;
};

class UserProxySettings {
public:
    virtual ~UserProxySettings() = default;
    // WinHttpGetIEProxyConfigForCurrentUser; false (last error set) when the call fails.
    virtual bool get_ie_proxy_config_for_current_user(IeProxyConfig* config) = 0;
};

// ---- processes and folders -------------------------------------------------------------------
class Processes {
public:
    virtual ~Processes() = default;
    // CreateProcessW of program with exactly one argument, without a shell and without waiting
    // for it; false (last error set) when it could not be started.
    virtual bool create_process(const std::u16string& program, const std::u16string& argument) = 0;
    // GetCurrentProcessId.
    virtual std::uint32_t current_process_id() = 0;
    // GetModuleFileNameW(NULL): the program's own executable path.
    virtual std::optional<std::u16string> module_file_name() = 0;
};

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // SHGetKnownFolderPath(FOLDERID_LocalAppData); none when it cannot be resolved.
    virtual std::optional<std::u16string> local_app_data() = 0;
};

// The services one running program uses, passed down explicitly (no globals). A backend owns
// one object per group and hands out this bundle of references.
struct Platform {
    Registry& registry;
    DeviceSetup& setup;
    ProcessToken& token;
    Environment& environment;
    Clock& clock;
    UserProxySettings& user_proxy;
    Processes& processes;
    KnownFolders& folders;
    Firmware& firmware;
    Memory& memory;
    Processor& processor;
    Power& power;
    RandomSource& random;
    Files& files;
    DisplayConfig& display;
    PerfCounters& perf;
    Threads& threads;
    Pipes& pipes;
};

}  // namespace zorvan::win
