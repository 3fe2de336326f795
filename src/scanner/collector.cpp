/*
 * Builds one scan report by running each section step in a fixed order. Every step except the
 * elevation check goes through `run_step`, which times it, catches any throw and puts a failure
 * record in place of the result. The SMBIOS read feeds identity and memory and is then emptied.
 * Storage receives the token's elevation state and any drive records from the helper. The results
 * are then moved into the report. `scan_machine` fills a request from the build constants, and the
 * two blocking entry points differ only in whether raw data is included.
 */
#include "scanner/collector.hpp"

#include "base/runtime.hpp"
#include "base/text.hpp"
#include "build_info.hpp"
#include "scanner/windows/elevation.hpp"

namespace zorvan::scanner {

namespace {

// Runs one step timed and guarded. A throw is the step's panic: its note replaces the result
// through on_panic, and the scan goes on.
template <class T, class Step, class OnPanic>
T run_step(win::Clock& clock, std::vector<SectionTiming>& timings, std::string_view name, Step&& step,
           OnPanic&& on_panic) {
    // Both are optionals, so T needs no default value; after the try exactly one of them is set.
    std::optional<T> result;
    std::optional<std::string> note;
    const std::uint64_t start = clock.monotonic_ns();
    try {
        result.emplace(step());
    } catch (...) {
        // Any exception type lands here; when no message can be recovered, the payload is empty.
        note = panic_note(name, base::current_panic_message().value_or(std::string()));
    }
    const std::uint64_t end = clock.monotonic_ns();
    // The time is recorded whether the step returned or threw; if the clock reads lower at the
    // end, the duration is 0 rather than a wrapped value.
    timings.push_back({std::string(name), std::chrono::nanoseconds(end >= start ? end - start : 0)});
    // Example: a cpu step throwing "boom" yields a `CpuInfo` with status Error and reason from
    // "cpu collector panicked: boom".
    if (!result) return on_panic(*note);
    return std::move(*result);
}

// Needs only a default-constructible record with `status` and `reason` fields.
template <class Record>
Record failed_record(const std::string& note) {
    Record r;
    r.status = ProbeStatus::Error;
    r.reason = note;
    return r;
}

}  // namespace

// The section and payload are joined first, then passed through `make_reason`.
std::string panic_note(std::string_view section, std::string_view payload) {
    std::string note(section);
    note += " collector panicked: ";
    note += payload;
    return make_reason(note);
}

CollectedReport collect_report(win::Platform& platform, ScanRequest request, const SectionSteps& steps) {
    CollectedReport out;
    auto& timings = out.timings;
    auto& clock = platform.clock;
    const bool include_raw = request.include_raw;

    // Not timed and not guarded: a failure here ends the task.
    const bool token_elevated = is_process_elevated(platform.token);

    // An os panic leaves a default `OsInfo`; its note is discarded.
    OsInfo os = run_step<OsInfo>(
        clock, timings, "os", [&] { return steps.os(platform); }, [](const std::string&) { return OsInfo{}; });

    // A panic becomes an error read, so identity and memory still run and report their own
    // failure.
    SmbiosRead smbios = run_step<SmbiosRead>(
        clock, timings, "smbios", [&] { return steps.smbios(platform); },
        [](const std::string&) { return SmbiosRead(base::make_err(std::string("SMBIOS read panicked"))); });

    IdentityInfo identity = run_step<IdentityInfo>(
        clock, timings, "identity", [&] { return steps.identity(platform, smbios, include_raw); },
        failed_record<IdentityInfo>);
    MemoryInfo memory = run_step<MemoryInfo>(
        clock, timings, "memory", [&] { return steps.memory(platform, smbios); }, failed_record<MemoryInfo>);
    // The table is needed by nobody else.
    smbios = SmbiosRead(std::vector<std::uint8_t>{});

    CpuInfo cpu = run_step<CpuInfo>(
        clock, timings, "cpu", [&] { return steps.cpu(platform); }, failed_record<CpuInfo>);
    // A gpus panic becomes a single record of kind Unknown that carries the note.
    std::vector<GpuInfo> gpus = run_step<std::vector<GpuInfo>>(
        clock, timings, "gpus", [&] { return steps.gpus(platform); },
        [](const std::string& note) {
            GpuInfo gpu = failed_record<GpuInfo>(note);
            gpu.kind = GpuKind::Unknown;
            return std::vector<GpuInfo>{gpu};
        });
    DisplayInfo display = run_step<DisplayInfo>(
        clock, timings, "display", [&] { return steps.display(platform, include_raw); }, failed_record<DisplayInfo>);
    BatteryInfo battery = run_step<BatteryInfo>(
        clock, timings, "battery", [&] { return steps.battery(platform); }, failed_record<BatteryInfo>);
    // A storage panic becomes a single drive with bus Other and media Unknown that holds the note;
    // `helper_used` and `locked` keep their defaults.
    StorageScan storage = run_step<StorageScan>(
        clock, timings, "storage", [&] { return steps.storage(platform, include_raw, token_elevated, request.drives); },
        [](const std::string& note) {
            DriveInfo drive = failed_record<DriveInfo>(note);
            drive.bus = DriveBus::Other;
            drive.media_type = MediaType::Unknown;
            StorageScan scan;
            scan.drives.push_back(std::move(drive));
            return scan;
        });

    ScanReport& report = out.report;
    report.schema_version = kSchemaVersion;
    report.app.version = request.version;
    report.app.build_hash = request.build_hash;
    // The helper's elevated reading counts as an elevated scan, even from a plain token.
    report.app.elevated = token_elevated || storage.helper_used;
    report.session = request.session;
    report.os = std::move(os);
    report.identity = std::move(identity);
    report.cpu = std::move(cpu);
    report.memory = std::move(memory);
    report.gpus = std::move(gpus);
    report.display = std::move(display);
    report.battery = std::move(battery);
    report.storage = std::move(storage.drives);
    // The lock state travels beside the report, not inside it.
    out.locked = storage.locked;
    return out;
}

// The version and build hash always come from the build constants, never from the caller.
ScanReport scan_machine(win::Platform& platform, std::string session_id, std::string nonce, bool include_raw,
                        std::vector<DriveSmart> drives) {
    ScanRequest request;
    request.session = ReportSession{std::move(session_id), std::move(nonce)};
    request.version = std::string(kAppVersion);
    request.build_hash = std::string(kBuildHash);
    request.drives = std::move(drives);
    request.include_raw = include_raw;
    return collect_report(platform, std::move(request)).report;
}

ScanReport run_scan_blocking(win::Platform& platform, std::string session_id, std::string nonce,
                             std::vector<DriveSmart> drives) {
    // Full scan: raw data included.
    return scan_machine(platform, std::move(session_id), std::move(nonce), true, std::move(drives));
}

ScanReport run_preview_scan_blocking(win::Platform& platform, std::string session_id, std::string nonce,
                                     std::vector<DriveSmart> drives) {
    // Preview: the same scan without raw data.
    return scan_machine(platform, std::move(session_id), std::move(nonce), false, std::move(drives));
}

}  // namespace zorvan::scanner
