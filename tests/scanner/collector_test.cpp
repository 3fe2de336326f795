/*
 * Exercises collect_report, which runs the section steps in a fixed order, times each one and
 * assembles the report. CountingSteps replaces every step with a stub that counts its runs, so a
 * test can swap one step for a throwing or recording lambda and see that each other step still
 * ran. A throw from a step becomes an Error record carrying a panic note, and the SMBIOS read
 * feeds identity and memory. Elevation combines the process token with the storage step's use of
 * the helper. The blocking entry points are checked for their session and app fields.
 */
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/runtime.hpp"
#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/collector.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::scanner {
namespace {

// The session, version and build hash are fixed; include_raw is passed on to identity, display and
// storage.
ScanRequest request(bool include_raw = false) {
    ScanRequest r;
    r.session = {"id-1", "nonce-1"};
    r.version = "0.3.4";
    r.build_hash = "d6ca4aa3d3cc";
    r.include_raw = include_raw;
    return r;
}

// Steps that answer fixed ok records and count their runs, so a test sees which steps ran.
struct CountingSteps {
    std::map<std::string, int> runs;
    SectionSteps steps;

    // Every stub captures this, so a CountingSteps must stay where it was built: the steps of a
    // copy would still count into the original's runs.
    CountingSteps() {
        steps.os = [this](win::Platform&) {
            ++runs["os"];
            return OsInfo{"Windows 11 Pro", "23H2", "22631", "x64"};
        };
        steps.smbios = [this](win::Platform&) {
            ++runs["smbios"];
            return SmbiosRead(std::vector<std::uint8_t>{1, 2, 3});
        };
        steps.identity = [this](win::Platform&, const SmbiosRead&, bool) {
            ++runs["identity"];
            return IdentityInfo{ProbeStatus::Ok};
        };
        steps.memory = [this](win::Platform&, const SmbiosRead&) {
            ++runs["memory"];
            return MemoryInfo{ProbeStatus::Ok};
        };
        steps.cpu = [this](win::Platform&) {
            ++runs["cpu"];
            return CpuInfo{ProbeStatus::Ok, std::nullopt, "Core"};
        };
        steps.gpus = [this](win::Platform&) {
            ++runs["gpus"];
            return std::vector<GpuInfo>{GpuInfo{ProbeStatus::Ok, std::nullopt, "UHD", GpuKind::Integrated}};
        };
        steps.display = [this](win::Platform&, bool) {
            ++runs["display"];
            return DisplayInfo{ProbeStatus::Ok};
        };
        steps.battery = [this](win::Platform&) {
            ++runs["battery"];
            return BatteryInfo{ProbeStatus::Ok, std::nullopt, true};
        };
        steps.storage = [this](win::Platform&, bool, bool, const std::vector<DriveSmart>&) {
            ++runs["storage"];
            StorageScan scan;
            scan.drives.push_back(DriveInfo{ProbeStatus::Ok, std::nullopt, "Disk"});
            return scan;
        };
    }
};

// This is the order in which collect_report runs and times the steps; timings are compared against
// it index by index.
const std::vector<std::string> kStepNames = {"os",   "smbios",  "identity", "memory", "cpu",
                                             "gpus", "display", "battery",  "storage"};

TEST(CollectReport, FrameTimingsAndTheRealSections) {
    win::fake::FakePlatform machine;
    // A fixed positive step per clock read lets the test predict every duration.
    machine.clock.set_monotonic_step_ns(1000);
    auto platform = machine.platform();
    const CollectedReport out = collect_report(platform, request());

    const ScanReport& r = out.report;
    EXPECT_EQ(r.schema_version, 1u);
    EXPECT_EQ(r.app.version, "0.3.4");
    EXPECT_EQ(r.app.build_hash, "d6ca4aa3d3cc");
    EXPECT_FALSE(r.app.elevated);
    EXPECT_EQ(r.session.id, "id-1");
    EXPECT_EQ(r.session.nonce, "nonce-1");
    EXPECT_EQ(r.os.arch, "x64");
    // The real sections on the fake machine: a processor, memory totals, no firmware table.
    EXPECT_EQ(r.cpu.status, ProbeStatus::Ok);
    EXPECT_EQ(r.cpu.name, "Fake Processor 2.00GHz");
    EXPECT_EQ(r.memory.status, ProbeStatus::Ok);
    EXPECT_EQ(r.identity.status, ProbeStatus::Error);
    EXPECT_EQ(r.identity.reason, "GetSystemFirmwareTable: Win32 error 1168");
    EXPECT_TRUE(r.gpus.empty());
    EXPECT_TRUE(r.storage.empty());
    EXPECT_FALSE(out.locked);
    EXPECT_EQ(machine.open_handles(), "");

    ASSERT_EQ(out.timings.size(), kStepNames.size());
    for (std::size_t i = 0; i < kStepNames.size(); ++i) {
        EXPECT_EQ(out.timings[i].name, kStepNames[i]);
        EXPECT_EQ(out.timings[i].duration, std::chrono::nanoseconds(1000));  // one clock step
    }
}

TEST(CollectReport, ClockGoingBackwardsGivesZeroDurations) {
    win::fake::FakePlatform machine;
    // A negative step puts each end before its start; durations are clamped to zero instead of
    // going negative or wrapping.
    machine.clock.set_monotonic_step_ns(-10);
    auto platform = machine.platform();
    for (const auto& t : collect_report(platform, request()).timings) EXPECT_EQ(t.duration.count(), 0);
}

TEST(CollectReport, PanicPayloadBecomesTheSectionReason) {
    struct Case {
        const char* label;
        std::function<void()> thrower;
        std::string reason;
    };
    const std::string long_message(600, 'm');
    // Only the payload text varies. It is an exception's message, a thrown std::string or string
    // literal, or nothing for other types such as an int. Bytes that are not UTF-8 are replaced.
    // The note is cut at 500 characters: here 24 + 600 = 624 becomes 500, which substr matches
    // because every character is one byte.
    const Case cases[] = {
        {"exception", [] { throw std::runtime_error("msg"); }, "cpu collector panicked: msg"},
        {"owned text", [] { throw std::string("owned"); }, "cpu collector panicked: owned"},
        {"fixed text", [] { throw "fixed"; }, "cpu collector panicked: fixed"},
        {"no text", [] { throw 42; }, "cpu collector panicked: "},
        {"bytes that are not UTF-8", [] { throw std::runtime_error("x\xFFy"); },
         "cpu collector panicked: x\xEF\xBF\xBDy"},
        {"600 characters", [&] { throw std::runtime_error(long_message); },
         ("cpu collector panicked: " + long_message).substr(0, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        win::fake::FakePlatform machine;
        auto platform = machine.platform();
        CountingSteps counting;
        counting.steps.cpu = [&](win::Platform&) -> CpuInfo {
            c.thrower();
            return {};
        };
        const CollectedReport out = collect_report(platform, request(), counting.steps);
        EXPECT_EQ(out.report.cpu.status, ProbeStatus::Error);
        EXPECT_EQ(out.report.cpu.reason, c.reason);
        EXPECT_EQ(out.report.cpu.name, std::nullopt);
        EXPECT_LE(base::count_chars(*out.report.cpu.reason), 500u);
        // Every later step still ran and reports normally.
        for (const char* later : {"gpus", "display", "battery", "storage"}) EXPECT_EQ(counting.runs[later], 1);
        // The gpus result is the stub's own, so a throw in cpu does not spill into later sections.
        ASSERT_EQ(out.report.gpus.size(), 1u);
        EXPECT_EQ(out.report.gpus[0].name, "UHD");
        EXPECT_EQ(out.report.battery.present, true);
        EXPECT_EQ(out.timings.size(), kStepNames.size());
    }
}

TEST(CollectReport, EachSectionPanicLeavesItsOwnRecord) {
    struct Case {
        const char* key;
        std::function<void(SectionSteps&)> make_panic;
        const char* expected;  // the key-sorted value form of the section
    };
    const auto boom = [] { throw std::runtime_error("boom"); };
    // Expected values are the key-sorted JSON of each section. os has no status or reason, so its
    // throw leaves only nulls. gpus and storage become a one-element list holding an error record.
    const Case cases[] = {
        {"os",
         [&](SectionSteps& s) {
             s.os = [&](win::Platform&) -> OsInfo {
                 boom();
                 return {};
             };
         },
         R"({"arch":null,"build":null,"name":null,"version":null})"},
        {"identity",
         [&](SectionSteps& s) {
             s.identity = [&](win::Platform&, const SmbiosRead&, bool) -> IdentityInfo {
                 boom();
                 return {};
             };
         },
         R"({"biosSerial":null,"boardSerial":null,"manufacturer":null,"model":null,"rawSmbios":null,)"
         R"("reason":"identity collector panicked: boom","smbiosUuid":null,"status":"error"})"},
        {"memory",
         [&](SectionSteps& s) {
             s.memory = [&](win::Platform&, const SmbiosRead&) -> MemoryInfo {
                 boom();
                 return {};
             };
         },
         R"({"installedBytes":null,"modules":[],"osVisibleBytes":null,)"
         R"("reason":"memory collector panicked: boom","slotsTotal":null,"status":"error"})"},
        {"gpus",
         [&](SectionSteps& s) {
             s.gpus = [&](win::Platform&) -> std::vector<GpuInfo> {
                 boom();
                 return {};
             };
         },
         R"([{"driverVersion":null,"kind":"unknown","name":null,"pciDeviceId":null,"pciVendorId":null,)"
         R"("reason":"gpus collector panicked: boom","status":"error","vramBytes":null}])"},
        {"display",
         [&](SectionSteps& s) {
             s.display = [&](win::Platform&, bool) -> DisplayInfo {
                 boom();
                 return {};
             };
         },
         R"({"height":null,"panelId":null,"panelManufacturer":null,"panelSerial":null,"rawEdid":null,)"
         R"("reason":"display collector panicked: boom","refreshHz":null,"status":"error","width":null})"},
        {"battery",
         [&](SectionSteps& s) {
             s.battery = [&](win::Platform&) -> BatteryInfo {
                 boom();
                 return {};
             };
         },
         R"({"chemistry":null,"cycleCount":null,"designMwh":null,"deviceName":null,"fullChargeMwh":null,)"
         R"("manufacturer":null,"present":null,"reason":"battery collector panicked: boom","serial":null,)"
         R"("status":"error"})"},
        {"storage",
         [&](SectionSteps& s) {
             s.storage = [&](win::Platform&, bool, bool, const std::vector<DriveSmart>&) -> StorageScan {
                 boom();
                 return {};
             };
         },
         R"([{"bus":"other","capacityBytes":null,"firmware":null,"isSystemDisk":false,"mediaType":"unknown",)"
         R"("model":null,"rawSmart":null,"reason":"storage collector panicked: boom","removable":false,)"
         R"("serial":null,"smart":null,"status":"error"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        win::fake::FakePlatform machine;
        auto platform = machine.platform();
        CountingSteps counting;
        c.make_panic(counting.steps);
        const CollectedReport out = collect_report(platform, request(), counting.steps);
        const nlohmann::json value = report_to_value(out.report);
        // value[c.key] picks the section by its report key, which matches the step name in every
        // case here.
        EXPECT_EQ(base::write_value(value[c.key]), c.expected);
        // Every other step, smbios and cpu included, ran exactly once.
        for (const auto& name : kStepNames) {
            if (name != c.key) {
                EXPECT_EQ(counting.runs[name], 1) << name;
            }
        }
        EXPECT_FALSE(out.locked);
    }
}

TEST(CollectReport, SmbiosPanicReachesIdentityAndMemoryAsAFailedRead) {
    win::fake::FakePlatform machine;
    auto platform = machine.platform();
    CountingSteps counting;
    // A throw while reading SMBIOS does not stop identity and memory; both receive a failed read
    // whose error text is SMBIOS read panicked.
    counting.steps.smbios = [](win::Platform&) -> SmbiosRead { throw std::runtime_error("bad table"); };
    std::vector<std::string> seen;
    counting.steps.identity = [&](win::Platform&, const SmbiosRead& read, bool) {
        seen.push_back(read.ok() ? "ok" : read.error());
        return IdentityInfo{ProbeStatus::Error, read.ok() ? std::nullopt : std::optional(read.error())};
    };
    counting.steps.memory = [&](win::Platform&, const SmbiosRead& read) {
        seen.push_back(read.ok() ? "ok" : read.error());
        return MemoryInfo{ProbeStatus::Error};
    };
    const CollectedReport out = collect_report(platform, request(), counting.steps);
    EXPECT_EQ(seen, (std::vector<std::string>{"SMBIOS read panicked", "SMBIOS read panicked"}));
    EXPECT_EQ(out.report.identity.reason, "SMBIOS read panicked");
    // The smbios step keeps its place and name in the timings even after throwing.
    EXPECT_EQ(out.timings[1].name, "smbios");
}

TEST(CollectReport, StepsReceiveTheRequestAndTokenElevation) {
    win::fake::FakePlatform machine;
    machine.token.elevation = 1;
    auto platform = machine.platform();
    CountingSteps counting;
    std::vector<bool> raw_flags;
    bool storage_elevated = false;
    std::size_t storage_drives = 0;
    counting.steps.identity = [&](win::Platform&, const SmbiosRead& read, bool raw) {
        raw_flags.push_back(raw);
        EXPECT_TRUE(read.ok());
        return IdentityInfo{ProbeStatus::Ok};
    };
    counting.steps.display = [&](win::Platform&, bool raw) {
        raw_flags.push_back(raw);
        return DisplayInfo{ProbeStatus::Ok};
    };
    counting.steps.storage = [&](win::Platform&, bool raw, bool elevated, const std::vector<DriveSmart>& drives) {
        raw_flags.push_back(raw);
        storage_elevated = elevated;
        storage_drives = drives.size();
        StorageScan scan;
        scan.locked = true;
        return scan;
    };
    // include_raw is true, the token is elevated and one drive is passed, so each value must reach
    // the steps that take it.
    ScanRequest req = request(true);
    req.drives.push_back(DriveSmart{3});
    const CollectedReport out = collect_report(platform, req, counting.steps);
    // Identity, display and storage each received the raw flag, in that order.
    EXPECT_EQ(raw_flags, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(storage_elevated);
    EXPECT_EQ(storage_drives, 1u);
    // The locked flag of the storage scan is what the collected report carries out.
    EXPECT_TRUE(out.locked);
    EXPECT_TRUE(out.report.app.elevated);
}

TEST(CollectReport, ElevatedIsTokenOrHelperRecordsUsed) {
    struct Case {
        std::uint32_t token;
        bool helper_used;
        bool storage_panics;
        bool elevated;
    };
    // elevated is the token's elevation or the storage step's helper use. A throwing storage step
    // counts as no helper use, so only the token is left.
    const Case cases[] = {
        {0, false, false, false}, {0, true, false, true},
        {1, false, false, true},  {0, true, true, false},  // a panicking storage step used no helper record
        {1, true, true, true},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        machine.token.elevation = c.token;
        auto platform = machine.platform();
        CountingSteps counting;
        counting.steps.storage = [&](win::Platform&, bool, bool, const std::vector<DriveSmart>&) {
            if (c.storage_panics) throw std::runtime_error("x");
            StorageScan scan;
            scan.helper_used = c.helper_used;
            return scan;
        };
        EXPECT_EQ(collect_report(platform, request(), counting.steps).report.app.elevated, c.elevated)
            << c.token << c.helper_used << c.storage_panics;
    }
}

TEST(ScanMachine, BlockingBodiesRunOnTheBlockingPool) {
    win::fake::FakePlatform machine;
    auto platform = machine.platform();
    // spawn_blocking runs the preview scan on the runtime's blocking pool, and wait hands back its
    // result, which must be a success here.
    auto task = base::Runtime::global().spawn_blocking(
        [&platform] { return run_preview_scan_blocking(platform, "uuid-1", "preview", {}); });
    auto result = task.wait();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->session.id, "uuid-1");
    EXPECT_EQ(result->session.nonce, "preview");
    EXPECT_EQ(result->app.version, "0.3.4");
    EXPECT_EQ(result->app.build_hash, "d6ca4aa3d3cc");

    // The blocking scan returns the report directly; with no firmware table on the fake machine,
    // it carries no raw SMBIOS.
    const ScanReport sent = run_scan_blocking(platform, "sess", "n", {DriveSmart{0}});
    EXPECT_EQ(sent.session.nonce, "n");
    EXPECT_EQ(sent.identity.raw_smbios, std::nullopt);
}

TEST(PanicNote, NameLiteralAndPayload) {
    EXPECT_EQ(panic_note("cpu", "msg"), "cpu collector panicked: msg");
    EXPECT_EQ(panic_note("storage", ""), "storage collector panicked: ");
    // The cut at 500 characters never splits a character: the 500th here is a two-byte one.
    const std::string note = panic_note("gpus", std::string(474, 'x') + "\xD8\xB3\xD8\xB3");
    EXPECT_EQ(note, "gpus collector panicked: " + std::string(474, 'x') + "\xD8\xB3");
}

}  // namespace
}  // namespace zorvan::scanner
