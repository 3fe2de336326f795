#pragma once
// The scan collector: one scan request in, one complete scan report out. Each section runs
// timed and guarded, one after another; a section that panics (throws) is reported in its own
// record and never ends the scan.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.hpp"
#include "scanner/model/report.hpp"
#include "scanner/sections/battery.hpp"
#include "scanner/sections/cpu.hpp"
#include "scanner/sections/display.hpp"
#include "scanner/sections/gpus.hpp"
#include "scanner/sections/identity.hpp"
#include "scanner/sections/memory.hpp"
#include "scanner/sections/os.hpp"
#include "scanner/sections/smbios_read.hpp"
#include "scanner/sections/storage.hpp"

namespace zorvan::scanner {

// The nonce of a scan that is only shown, never uploaded.
inline constexpr std::string_view kPreviewNonce = "preview";

struct ScanRequest {
    ReportSession session;
    std::string version;
    std::optional<std::string> build_hash;
    std::vector<DriveSmart> drives;  // the elevated helper's records, a private copy
    bool include_raw = false;
};

struct SectionTiming {
    std::string name;
    std::chrono::nanoseconds duration{0};
};

struct CollectedReport {
    ScanReport report;
    std::vector<SectionTiming> timings;
    bool locked = false;
};

// The steps the collector runs, in order of use. They default to the real sections; tests
// replace single steps (for instance with one that throws).
struct SectionSteps {
    std::function<OsInfo(win::Platform&)> os = collect_os;
    std::function<SmbiosRead(win::Platform&)> smbios = read_smbios_table;
    std::function<IdentityInfo(win::Platform&, const SmbiosRead&, bool)> identity = collect_identity;
    std::function<MemoryInfo(win::Platform&, const SmbiosRead&)> memory = collect_memory;
    std::function<CpuInfo(win::Platform&)> cpu = collect_cpu;
    std::function<std::vector<GpuInfo>(win::Platform&)> gpus = collect_gpus;
    std::function<DisplayInfo(win::Platform&, bool)> display = collect_display;
    std::function<BatteryInfo(win::Platform&)> battery = collect_battery;
    std::function<StorageScan(win::Platform&, bool, bool, const std::vector<DriveSmart>&)> storage = scan_storage;
};

// "{name} collector panicked: {payload}", cut to the reason limit.
std::string panic_note(std::string_view section, std::string_view payload);

CollectedReport collect_report(win::Platform& platform, ScanRequest request, const SectionSteps& steps = {});

// Builds the request with this build's version and hash, collects, and keeps only the report.
ScanReport scan_machine(win::Platform& platform, std::string session_id, std::string nonce, bool include_raw,
                        std::vector<DriveSmart> drives);

// Bodies of the blocking tasks that run scans: with raw data (uploaded scans) and without
// (the preview scan). The platform must outlive the task.
ScanReport run_scan_blocking(win::Platform& platform, std::string session_id, std::string nonce,
                             std::vector<DriveSmart> drives);
ScanReport run_preview_scan_blocking(win::Platform& platform, std::string session_id, std::string nonce,
                                     std::vector<DriveSmart> drives);

}  // namespace zorvan::scanner
