/*
 * Tests the JSON form of the scan report and of the writers that produce its parts.
 * write_report_json's output for two built reports is compared line for line with committed
 * fixture files, in declared key order. report_to_value builds a JSON value whose written form has
 * every object's keys sorted. write_smart_json, serialize_cooling_samples and json_text are
 * checked while embedded in documents that the caller opens and closes with a JsonWriter. Absent
 * values are written as null, and a reason key appears only where a reason is set.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json_writer.hpp"
#include "base/record_writer.hpp"
#include "scanner/model/cooling_sample.hpp"
#include "scanner/model/report_fields.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::scanner {
namespace {

// A report with every kind of field filled: a drive with health values and one without, a
// section with a reason and sections without, a negative temperature, the largest warning byte
// and a written-bytes count beyond 64 bits.
ScanReport full_report() {
    ScanReport r;
    // These members are brace-initialized in declaration order. The expected value text below
    // shows which position becomes which key.
    r.app = {"0.3.4", "d6ca4aa3d3cc", true};
    // The nonce contains a double quote, so string escaping is exercised; it must come out as
    // "n\"1".
    r.session = {"sess-1", "n\"1"};
    r.os = {"Windows 11 Pro", "23H2", "22631", "x64"};

    r.identity.status = ProbeStatus::Ok;
    r.identity.manufacturer = "ACME";
    r.identity.model = "Book\t14\x1f";
    r.identity.smbios_uuid = "u-1";
    r.identity.bios_serial = "b-1";
    r.identity.board_serial = "s-1";
    r.identity.raw_smbios = "AAEC";

    // The second member is the absent reason, so no reason key is written for the CPU.
    r.cpu = {ProbeStatus::Ok, std::nullopt, "Core i5", "GenuineIntel", 4, 8, 2400, 4200};

    r.memory.status = ProbeStatus::Ok;
    // 17179869184 is 2^34, beyond 32 bits, so sizes must be kept as 64-bit integers.
    r.memory.installed_bytes = 17179869184ULL;
    r.memory.os_visible_bytes = 17000000000ULL;
    r.memory.slots_total = 2;
    r.memory.modules.push_back({"DIMM 0", 8589934592ULL, "DDR4", 3200, "Samsung", "P1", std::nullopt});

    r.gpus.push_back({ProbeStatus::Ok, std::nullopt, "UHD", GpuKind::Integrated, "8086", "9A49", 134217728, "31.0"});

    // An unavailable section with a reason: the reason is written and every display value stays
    // null.
    r.display.status = ProbeStatus::Unavailable;
    r.display.reason = "no internal panel";

    r.battery = {ProbeStatus::Ok, std::nullopt, true, 50000, 45000, 120, "LION", "SMP", "5B10", "123"};

    DriveInfo nvme;
    nvme.status = ProbeStatus::Ok;
    nvme.model = "NVMe X";
    nvme.serial = "SN1";
    nvme.firmware = "1.0";
    nvme.bus = DriveBus::Nvme;
    nvme.media_type = MediaType::Ssd;
    nvme.capacity_bytes = 512110190592ULL;
    nvme.is_system_disk = true;
    Smart smart;
    smart.percentage_used = 3;
    smart.remaining_life_pct = 97;
    // 2^128 − 1, the largest 128-bit count. It is held as decimal text, so no JSON integer type
    // has to carry it.
    smart.bytes_written = "340282366920938463463374607431768211455";
    smart.power_on_hours = 1200;
    smart.unsafe_shutdowns = 7;
    smart.media_errors = 0;
    // 255 is the largest value a warning byte can hold.
    smart.critical_warning = 255;
    // A below-zero temperature checks that the field is written signed.
    smart.temperature_c = -5;
    nvme.smart = smart;
    nvme.raw_smart = "AA==";
    r.storage.push_back(nvme);

    DriveInfo locked;
    // An error entry with only a reason set. Its other fields keep their defaults, which are
    // written as null, false, "other" or "unknown".
    locked.status = ProbeStatus::Error;
    locked.reason = "open drive: Win32 error 5 (access denied)";
    r.storage.push_back(locked);
    return r;
}

// The report with every list holding one entry in which nothing was found: every optional value
// absent, the drive's health block empty.
ScanReport absent_values_report() {
    ScanReport r;
    // Default-constructed entries make each list hold one entry in which every optional value is
    // absent.
    r.memory.modules.emplace_back();
    r.gpus.emplace_back();
    DriveInfo drive;
    // An empty Smart rather than nullopt: the health block is written as an object of nulls, not
    // as null.
    drive.smart = Smart{};
    r.storage.push_back(drive);
    return r;
}

// A report's text as kept in tests/fixtures/reports/, where the page's type check reads it too
// (tests/scan_tool/check_page_type.cmake): the values no fixture machine has (drives, health
// values, every absent value) reach the page's type through these files.
std::string committed_report(const std::string& name) {
    // ZORVAN_TEST_DATA names the test data root. Without it, a relative "tests" directory is used,
    // which resolves against the working directory.
    const char* data = std::getenv("ZORVAN_TEST_DATA");
    std::ifstream in(std::filesystem::path(data != nullptr ? data : "tests") / "fixtures" / "reports" / name);
    // ADD_FAILURE records the failure but lets the test go on; the empty text returned then also
    // fails the comparison.
    if (!in) ADD_FAILURE() << "cannot read tests/fixtures/reports/" << name;
    std::string text;
    // Only the first line is read, so each fixture must hold the whole report on one line.
    std::getline(in, text);
    return text;
}

TEST(ReportJson, FullReportInDeclaredOrder) {
    // The expected text comes from a committed file, so any change to key order or formatting
    // needs that fixture changed too.
    EXPECT_EQ(write_report_json(full_report()), committed_report("full_report.json"));
}

TEST(ReportJson, AbsentValuesAreNullAndNoReasonIsWritten) {
    EXPECT_EQ(write_report_json(absent_values_report()), committed_report("absent_values.json"));
}

TEST(ReportJson, FullReportValueFormSortsEveryObjectByKey) {
    const char* expected =
        R"json({"app":{"buildHash":"d6ca4aa3d3cc","elevated":true,"version":"0.3.4"},)json"
        R"json("battery":{"chemistry":"LION","cycleCount":120,"designMwh":50000,"deviceName":"5B10",)json"
        R"json("fullChargeMwh":45000,"manufacturer":"SMP","present":true,"serial":"123","status":"ok"},)json"
        R"json("cpu":{"baseMhz":2400,"cores":4,"manufacturer":"GenuineIntel","maxMhz":4200,"name":"Core i5",)json"
        R"json("status":"ok","threads":8},)json"
        R"json("display":{"height":null,"panelId":null,"panelManufacturer":null,"panelSerial":null,"rawEdid":null,)json"
        R"json("reason":"no internal panel","refreshHz":null,"status":"unavailable","width":null},)json"
        R"json("gpus":[{"driverVersion":"31.0","kind":"integrated","name":"UHD","pciDeviceId":"9A49",)json"
        R"json("pciVendorId":"8086","status":"ok","vramBytes":134217728}],)json"
        R"json("identity":{"biosSerial":"b-1","boardSerial":"s-1","manufacturer":"ACME","model":"Book\t14\u001f",)json"
        R"json("rawSmbios":"AAEC","smbiosUuid":"u-1","status":"ok"},)json"
        R"json("memory":{"installedBytes":17179869184,"modules":[{"bytes":8589934592,"manufacturer":"Samsung",)json"
        R"json("partNumber":"P1","serial":null,"slot":"DIMM 0","speedMhz":3200,"type":"DDR4"}],)json"
        R"json("osVisibleBytes":17000000000,"slotsTotal":2,"status":"ok"},)json"
        R"json("os":{"arch":"x64","build":"22631","name":"Windows 11 Pro","version":"23H2"},"schemaVersion":1,)json"
        R"json("session":{"id":"sess-1","nonce":"n\"1"},)json"
        R"json("storage":[{"bus":"nvme","capacityBytes":512110190592,"firmware":"1.0","isSystemDisk":true,)json"
        R"json("mediaType":"ssd","model":"NVMe X","rawSmart":"AA==","removable":false,"serial":"SN1",)json"
        R"json("smart":{"bytesWritten":"340282366920938463463374607431768211455","criticalWarning":255,)json"
        R"json("mediaErrors":0,"pendingSectors":null,"percentageUsed":3,"powerOnHours":1200,)json"
        R"json("reallocatedSectors":null,"remainingLifePct":97,"temperatureC":-5,"unsafeShutdowns":7},"status":"ok"},)json"
        R"json({"bus":"other","capacityBytes":null,"firmware":null,"isSystemDisk":false,"mediaType":"unknown",)json"
        R"json("model":null,"rawSmart":null,"reason":"open drive: Win32 error 5 (access denied)","removable":false,)json"
        R"json("serial":null,"smart":null,"status":"error"}]})json";
    // report_to_value yields a nlohmann::json object, which keeps keys in sorted order. The
    // written value therefore orders keys alphabetically, for example schemaVersion between os and
    // session, unlike the declared order of write_report_json.
    const nlohmann::json value = report_to_value(full_report());
    EXPECT_EQ(base::write_value(value), expected);
    // The counter stays a text however large; the temperature stays signed.
    EXPECT_TRUE(value["storage"][0]["smart"]["bytesWritten"].is_string());
    // get<std::int64_t> recovers -5, so the value was stored as a signed integer.
    EXPECT_EQ(value["storage"][0]["smart"]["temperatureC"].get<std::int64_t>(), -5);
}

TEST(ReportJson, EmptyListsAndAbsentOsValues) {
    ScanReport r;
    const std::string text = write_report_json(r);
    // An empty report still writes each list as [] rather than leaving the key out.
    EXPECT_NE(text.find(R"("modules":[])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("gpus":[])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("storage":[])"), std::string::npos) << text;
    // The report writer keeps the declared order name, version, build, arch, while
    // os_info_to_value's written form sorts the same keys.
    EXPECT_NE(text.find(R"("os":{"name":null,"version":null,"build":null,"arch":null})"), std::string::npos);
    EXPECT_EQ(base::write_value(os_info_to_value(OsInfo{})),
              R"({"arch":null,"build":null,"name":null,"version":null})");
}

TEST(ReportJson, SmartWriterIsReusableInsideOtherDocuments) {
    Smart smart;
    smart.critical_warning = 0;
    // The smallest 32-bit value must be written in full as -2147483648.
    smart.temperature_c = std::numeric_limits<std::int32_t>::min();
    base::JsonWriter w;
    w.begin_object();
    w.key("smart");
    // The caller writes the key and write_smart_json writes only the object, so the health block
    // can sit under any key in any document.
    write_smart_json(w, smart);
    w.end_object();
    // A critical warning of 0 is written as 0; only an absent value becomes null.
    EXPECT_EQ(w.text(),
              R"({"smart":{"percentageUsed":null,"remainingLifePct":null,"bytesWritten":null,"powerOnHours":null,)"
              R"("unsafeShutdowns":null,"mediaErrors":null,"criticalWarning":0,"reallocatedSectors":null,)"
              R"("pendingSectors":null,"temperatureC":-2147483648}})");
}

TEST(ReportJson, TheHelpersDocumentListsEachDriveInDeclaredOrder) {
    AdminSmart document;
    // An empty document still writes its drives list as [].
    EXPECT_EQ(base::json_text(document), R"({"drives":[]})");
    DriveSmart drive;
    drive.drive = 1;
    drive.serial = "S3EVNX0K";
    drive.bus = DriveBus::Nvme;
    drive.smart.temperature_c = -5;
    // raw is written as an array of numbers, [0,255], not as encoded text.
    drive.raw = {0, 255};
    document.drives.push_back(drive);
    EXPECT_EQ(base::json_text(document),
              R"({"drives":[{"drive":1,"serial":"S3EVNX0K","bus":"nvme","smart":{"percentageUsed":null,)"
              R"("remainingLifePct":null,"bytesWritten":null,"powerOnHours":null,"unsafeShutdowns":null,)"
              R"("mediaErrors":null,"criticalWarning":null,"reallocatedSectors":null,"pendingSectors":null,)"
              R"("temperatureC":-5},"raw":[0,255]}]})");
}

TEST(CoolingSamples, WrittenAsLastKeyWithNonFiniteAsNull) {
    // Sample 0 sets only t_ms to 0 and keeps its other defaults, which are written as false and
    // nulls.
    std::vector<CoolingSample> samples(2);
    samples[0].t_ms = 0;
    // NaN and infinity have no JSON number form and are written as null. 3100.0 keeps its decimal
    // point when written.
    samples[1] = {500, true, 98.5, 3100.0, 100.0, std::nan(""), std::numeric_limits<double>::infinity()};
    base::JsonWriter w;
    w.begin_object();
    w.key("state");
    w.string("running");
    // serialize_cooling_samples writes its own "samples" key into the object the caller has open.
    // It must therefore be called between begin_object and end_object, after any other keys.
    serialize_cooling_samples(w, samples);
    w.end_object();
    EXPECT_EQ(w.text(),
              R"({"state":"running","samples":[)"
              R"({"tMs":0,"load":false,"performancePct":null,"mhz":null,"busyPct":null,"tempC":null,"powerW":null},)"
              R"({"tMs":500,"load":true,"performancePct":98.5,"mhz":3100.0,"busyPct":100.0,"tempC":null,)"
              R"("powerW":null}]})");

    base::JsonWriter empty;
    empty.begin_object();
    // An empty list still writes "samples":[].
    serialize_cooling_samples(empty, {});
    empty.end_object();
    EXPECT_EQ(empty.text(), R"({"samples":[]})");
}

}  // namespace
}  // namespace zorvan::scanner
