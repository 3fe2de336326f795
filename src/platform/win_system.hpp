#pragma once
// Stand-in groups for the machine itself: firmware table, memory totals, the processor, the
// power status and the system's random source. Included through platform/win.hpp.
#include <array>
#include <cstdint>
#include <span>

#include "platform/win_core.hpp"

namespace zorvan::win {

// ---- firmware table --------------------------------------------------------------------------
// Provider signatures are the four letters read as a big-endian number ('RSMB' = 0x52534D42).
inline constexpr std::uint32_t kFirmwareProviderRsmb = 0x52534D42;
// The header GetSystemFirmwareTable puts before the SMBIOS structure table (RawSMBIOSData) is
// declared in platform/firmware_table_records.hpp.

class Firmware {
public:
    virtual ~Firmware() = default;
    // GetSystemFirmwareTable: returns the table's size. When buffer is smaller than that, nothing
    // is written and the size is still returned (the caller compares); 0 means failure, with the
    // last error set.
    virtual std::uint32_t get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                    std::span<std::uint8_t> buffer) = 0;
};

// ---- memory ----------------------------------------------------------------------------------
// MEMORYSTATUSEX; length must be 64 (its size on Windows) or the call fails with 87.
struct MemoryStatusEx {
    std::uint32_t length = 0;
    std::uint32_t memory_load = 0;
    std::uint64_t total_phys = 0;
    std::uint64_t avail_phys = 0;
    std::uint64_t total_page_file = 0;
    std::uint64_t avail_page_file = 0;
    std::uint64_t total_virtual = 0;
    std::uint64_t avail_virtual = 0;
    std::uint64_t avail_extended_virtual = 0;
};
inline constexpr std::uint32_t kMemoryStatusExSize = 64;

class Memory {
public:
    virtual ~Memory() = default;
    // GlobalMemoryStatusEx.
    virtual bool global_memory_status_ex(MemoryStatusEx* status) = 0;
    // GetPhysicallyInstalledSystemMemory: the installed memory in KiB, as the firmware lists it.
    virtual bool get_physically_installed_system_memory(std::uint64_t* total_kib) = 0;
};

// ---- processor -------------------------------------------------------------------------------
// The registers one CPUID instruction answers.
struct CpuidRegs {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
    bool operator==(const CpuidRegs&) const = default;
};

// LOGICAL_PROCESSOR_RELATIONSHIP values.
inline constexpr std::uint32_t kRelationProcessorCore = 0;
inline constexpr std::uint32_t kRelationNumaNode = 1;
inline constexpr std::uint32_t kRelationCache = 2;
inline constexpr std::uint32_t kRelationProcessorPackage = 3;
inline constexpr std::uint32_t kRelationGroup = 4;
inline constexpr std::uint32_t kRelationAll = 0xFFFF;
// The records the call answers for cores and packages are declared in
// platform/processor_records.hpp. A core running more than one logical processor carries this
// flag in its PROCESSOR_RELATIONSHIP's flags byte (LTP_PC_SMT).
inline constexpr std::uint8_t kLtpPcSmt = 1;

inline constexpr std::uint16_t kAllProcessorGroups = 0xFFFF;
inline constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;

// SYSTEM_INFO (addresses as numbers).
struct SystemInfo {
    std::uint16_t processor_architecture = 0;
    std::uint32_t page_size = 0;
    std::uint64_t minimum_application_address = 0;
    std::uint64_t maximum_application_address = 0;
    std::uint64_t active_processor_mask = 0;
    std::uint32_t number_of_processors = 0;
    std::uint32_t processor_type = 0;
    std::uint32_t allocation_granularity = 0;
    std::uint16_t processor_level = 0;
    std::uint16_t processor_revision = 0;
};

class Processor {
public:
    virtual ~Processor() = default;
    // The CPUID instruction (__cpuidex) with the leaf in EAX and the sub-leaf in ECX.
    virtual CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) = 0;
    // GetLogicalProcessorInformationEx: *length is the buffer size on entry and the bytes needed
    // or written on return. A buffer that is too small gives false with 122 and the needed size.
    virtual bool get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                                      std::uint32_t* length) = 0;
    // GetActiveProcessorCount: one group, or every group with kAllProcessorGroups; 0 on failure.
    virtual std::uint32_t get_active_processor_count(std::uint16_t group) = 0;
    // GetSystemInfo.
    virtual void get_system_info(SystemInfo* info) = 0;
};

// ---- power status ----------------------------------------------------------------------------
inline constexpr std::uint8_t kAcLineOffline = 0;
inline constexpr std::uint8_t kAcLineOnline = 1;
inline constexpr std::uint8_t kAcLineUnknown = 255;
inline constexpr std::uint8_t kBatteryFlagNoSystemBattery = 128;
inline constexpr std::uint8_t kBatteryFlagUnknown = 255;
inline constexpr std::uint8_t kBatteryPercentUnknown = 255;
inline constexpr std::uint32_t kBatteryLifeUnknown = 0xFFFFFFFF;

// SYSTEM_POWER_STATUS.
struct SystemPowerStatus {
    std::uint8_t ac_line_status = 0;
    std::uint8_t battery_flag = 0;
    std::uint8_t battery_life_percent = 0;
    std::uint8_t system_status_flag = 0;  // 1 = battery saver on
    std::uint32_t battery_life_time = 0;
    std::uint32_t battery_full_life_time = 0;
};

class Power {
public:
    virtual ~Power() = default;
    // GetSystemPowerStatus.
    virtual bool get_system_power_status(SystemPowerStatus* status) = 0;
};

// ---- random source ---------------------------------------------------------------------------
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // ProcessPrng: fills the whole buffer with cryptographically strong bytes. Windows documents
    // it as never failing; a stand-in that cannot read its source answers false (last error set).
    virtual bool process_prng(std::span<std::uint8_t> buffer) = 0;
};

}  // namespace zorvan::win
