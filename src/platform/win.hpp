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
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

// The calling thread's last error (GetLastError / SetLastError).
std::uint32_t get_last_error();
void set_last_error(std::uint32_t code);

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
inline constexpr std::uint32_t kRrfRtAny = 0x0000ffff;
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

// SP_DEVICE_INTERFACE_DATA (32 bytes in a 64-bit process).
struct DeviceInterfaceData {
    std::uint32_t cb_size = 0;
    Guid interface_class_guid;
    std::uint32_t flags = 0;
    std::uint64_t reserved = 0;
};

// SP_DEVINFO_DATA (32 bytes in a 64-bit process).
struct DevInfoData {
    std::uint32_t cb_size = 0;
    Guid class_guid;
    std::uint32_t dev_inst = 0;
    std::uint64_t reserved = 0;
};

class DeviceSetup {
public:
    virtual ~DeviceSetup() = default;
    // SetupDiGetClassDevsW.
    virtual DevInfoSet get_class_devs(const Guid* class_guid, const char16_t* enumerator, std::uint32_t flags) = 0;
    // SetupDiEnumDeviceInterfaces (no device filter).
    virtual bool enum_device_interfaces(DevInfoSet set, const Guid& interface_guid, std::uint32_t index,
                                        DeviceInterfaceData* data) = 0;
    // SetupDiGetDeviceInterfaceDetailW: detail is the raw SP_DEVICE_INTERFACE_DETAIL_DATA_W
    // buffer, whose first four bytes hold its cbSize field; the device path follows at offset 4.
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

// The services one running program uses, passed down explicitly (no globals). Further groups
// (firmware table, files and device control, display configuration, processor, memory, power,
// performance counters, threads, pipes and elevated start, the user's proxy setting, ...) are
// added beside these.
struct Platform {
    Registry& registry;
    DeviceSetup& setup;
    ProcessToken& token;
    Environment& environment;
    Clock& clock;
    UserProxySettings& user_proxy;
    Processes& processes;
    KnownFolders& folders;
};

}  // namespace zorvan::win
