#pragma once
// The records of the scan report. Fields are declared in the order their JSON keys are written;
// an optional that holds no value is written as null, except `reason`, which is left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::scanner {

// Every reason stored in a report is cut to this many characters.
inline constexpr std::size_t kReasonLimit = 500;
// Raw blobs are left out (null) rather than cut when their base64 text would be longer.
inline constexpr std::size_t kRawSmbiosCap = 262'144;
inline constexpr std::size_t kRawEdidCap = 4'096;
inline constexpr std::size_t kRawSmartCap = 65'536;

inline constexpr std::uint32_t kSchemaVersion = 1;
inline constexpr std::size_t kMaxGpus = 8;
inline constexpr std::size_t kMaxDrives = 16;

enum class ProbeStatus { Ok, Unavailable, Error };
enum class GpuKind { Integrated, Dedicated, Unknown };
enum class DriveBus { Nvme, Sata, Usb, Other };
enum class MediaType { Ssd, Hdd, Unknown };

std::string_view to_text(ProbeStatus s);
std::string_view to_text(GpuKind k);
std::string_view to_text(DriveBus b);
// The bus words in the order of DriveBus; the helper's document is read by them.
inline constexpr std::array<std::string_view, 4> kDriveBusWords = {"nvme", "sata", "usb", "other"};
inline std::span<const std::string_view> enum_words(DriveBus) { return kDriveBusWords; }
std::string_view to_text(MediaType m);

// A reason as it is stored: cut to kReasonLimit characters.
std::string make_reason(std::string_view text);

struct ReportApp {
    std::string version;
    std::optional<std::string> build_hash;
    bool elevated = false;
};

struct ReportSession {
    std::string id;
    std::string nonce;
};

struct OsInfo {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> arch;
};

struct IdentityInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<std::string> smbios_uuid;
    std::optional<std::string> bios_serial;
    std::optional<std::string> board_serial;
    std::optional<std::string> raw_smbios;
};

struct CpuInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::string> name;
    std::optional<std::string> manufacturer;
    std::optional<std::uint64_t> cores;
    std::optional<std::uint64_t> threads;
    std::optional<std::uint64_t> base_mhz;
    std::optional<std::uint64_t> max_mhz;
};

struct MemoryModule {
    std::optional<std::string> slot;
    std::optional<std::uint64_t> bytes;
    std::optional<std::string> type;
    std::optional<std::uint64_t> speed_mhz;
    std::optional<std::string> manufacturer;
    std::optional<std::string> part_number;
    std::optional<std::string> serial;
};

struct MemoryInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::uint64_t> installed_bytes;
    std::optional<std::uint64_t> os_visible_bytes;
    std::optional<std::uint64_t> slots_total;
    std::vector<MemoryModule> modules;
};

struct GpuInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::string> name;
    GpuKind kind = GpuKind::Unknown;
    std::optional<std::string> pci_vendor_id;
    std::optional<std::string> pci_device_id;
    std::optional<std::uint64_t> vram_bytes;
    std::optional<std::string> driver_version;
};

struct DisplayInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    std::optional<std::uint64_t> refresh_hz;
    std::optional<std::string> panel_manufacturer;
    std::optional<std::string> panel_id;
    std::optional<std::string> panel_serial;
    std::optional<std::string> raw_edid;
};

struct BatteryInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<bool> present;
    std::optional<std::uint64_t> design_mwh;
    std::optional<std::uint64_t> full_charge_mwh;
    std::optional<std::uint64_t> cycle_count;
    std::optional<std::string> chemistry;
    std::optional<std::string> manufacturer;
    std::optional<std::string> device_name;
    std::optional<std::string> serial;
};

// Drive health values, from an NVMe health log or ATA SMART data.
struct Smart {
    std::optional<std::uint64_t> percentage_used;
    std::optional<std::uint64_t> remaining_life_pct;
    // Decimal digits: the NVMe counter is 128 bits wide, too large for a JSON number.
    std::optional<std::string> bytes_written;
    std::optional<std::uint64_t> power_on_hours;
    std::optional<std::uint64_t> unsafe_shutdowns;
    std::optional<std::uint64_t> media_errors;
    std::optional<std::uint8_t> critical_warning;
    std::optional<std::uint64_t> reallocated_sectors;
    std::optional<std::uint64_t> pending_sectors;
    std::optional<std::int32_t> temperature_c;
};

struct DriveInfo {
    ProbeStatus status = ProbeStatus::Unavailable;
    std::optional<std::string> reason;
    std::optional<std::string> model;
    std::optional<std::string> serial;
    std::optional<std::string> firmware;
    DriveBus bus = DriveBus::Other;
    MediaType media_type = MediaType::Unknown;
    std::optional<std::uint64_t> capacity_bytes;
    bool is_system_disk = false;
    bool removable = false;
    std::optional<Smart> smart;
    std::optional<std::string> raw_smart;
};

// One drive's health as the elevated helper read it.
struct DriveSmart {
    std::uint32_t drive = 0;  // n of \\.\PhysicalDrive{n}
    std::optional<std::string> serial;
    DriveBus bus = DriveBus::Other;
    Smart smart;
    std::vector<std::uint8_t> raw;
};

// The elevated helper's whole answer: its drive records in ascending drive number.
struct AdminSmart {
    std::vector<DriveSmart> drives;
};

struct ScanReport {
    std::uint32_t schema_version = kSchemaVersion;
    ReportApp app;
    ReportSession session;
    OsInfo os;
    IdentityInfo identity;
    CpuInfo cpu;
    MemoryInfo memory;
    std::vector<GpuInfo> gpus;
    DisplayInfo display;
    BatteryInfo battery;
    std::vector<DriveInfo> storage;
};

}  // namespace zorvan::scanner
