/*
 * Lists each record's JSON keys by calling the visitor f once per field, in declaration order, so
 * one list serves every writer and, for the helper's records, the reader too. status_and_reason
 * puts status first and hands over reason only when it holds text, which is how reason is left out
 * rather than written as null. The Smart, DriveSmart and AdminSmart lists take the record as a
 * type constrained by base::FieldsOf rather than a const reference, matching their use by both
 * writer and reader. record_name supplies the names used in the reader's messages.
 */
#pragma once
// The key list of every report record, in declaration order (see base/record_fields.hpp).
// Both JSON forms (the text in declared order and the key-sorted value form) are generated
// from these lists, so the two can never disagree about a key. The report is only written:
// `reason` is handed over only when present. The helper's records (`Smart`, `DriveSmart`,
// `AdminSmart`) are also read, from the helper's document, by the same lists.
#include <string_view>

#include "base/record_fields.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

template <class F>
void describe(const ReportApp& r, F&& f) {
    f("version", r.version);
    f("buildHash", r.build_hash);
    f("elevated", r.elevated);
}

template <class F>
void describe(const ReportSession& r, F&& f) {
    f("id", r.id);
    f("nonce", r.nonce);
}

template <class F>
void describe(const OsInfo& r, F&& f) {
    f("name", r.name);
    f("version", r.version);
    f("build", r.build);
    f("arch", r.arch);
}

// The shared opening of every probe record, so status is always its first key.
template <class R, class F>
void status_and_reason(const R& r, F&& f) {
    f("status", r.status);
    // The contained string, not the optional, is handed over, so an absent reason emits no key at
    // all.
    if (r.reason) f("reason", *r.reason);
}

template <class F>
void describe(const IdentityInfo& r, F&& f) {
    status_and_reason(r, f);
    f("manufacturer", r.manufacturer);
    f("model", r.model);
    f("smbiosUuid", r.smbios_uuid);
    f("biosSerial", r.bios_serial);
    f("boardSerial", r.board_serial);
    f("rawSmbios", r.raw_smbios);
}

template <class F>
void describe(const CpuInfo& r, F&& f) {
    status_and_reason(r, f);
    f("name", r.name);
    f("manufacturer", r.manufacturer);
    f("cores", r.cores);
    f("threads", r.threads);
    f("baseMhz", r.base_mhz);
    f("maxMhz", r.max_mhz);
}

template <class F>
void describe(const MemoryModule& r, F&& f) {
    f("slot", r.slot);
    f("bytes", r.bytes);
    f("type", r.type);
    f("speedMhz", r.speed_mhz);
    f("manufacturer", r.manufacturer);
    f("partNumber", r.part_number);
    f("serial", r.serial);
}

template <class F>
void describe(const MemoryInfo& r, F&& f) {
    status_and_reason(r, f);
    f("installedBytes", r.installed_bytes);
    f("osVisibleBytes", r.os_visible_bytes);
    f("slotsTotal", r.slots_total);
    f("modules", r.modules);
}

template <class F>
void describe(const GpuInfo& r, F&& f) {
    status_and_reason(r, f);
    f("name", r.name);
    f("kind", r.kind);
    f("pciVendorId", r.pci_vendor_id);
    f("pciDeviceId", r.pci_device_id);
    f("vramBytes", r.vram_bytes);
    f("driverVersion", r.driver_version);
}

template <class F>
void describe(const DisplayInfo& r, F&& f) {
    status_and_reason(r, f);
    f("width", r.width);
    f("height", r.height);
    f("refreshHz", r.refresh_hz);
    f("panelManufacturer", r.panel_manufacturer);
    f("panelId", r.panel_id);
    f("panelSerial", r.panel_serial);
    f("rawEdid", r.raw_edid);
}

template <class F>
void describe(const BatteryInfo& r, F&& f) {
    status_and_reason(r, f);
    f("present", r.present);
    f("designMwh", r.design_mwh);
    f("fullChargeMwh", r.full_charge_mwh);
    f("cycleCount", r.cycle_count);
    f("chemistry", r.chemistry);
    f("manufacturer", r.manufacturer);
    f("deviceName", r.device_name);
    f("serial", r.serial);
}

// Constrained on base::FieldsOf<Smart> instead of taking const Smart&, because the same key list
// also fills this record when the helper's document is read.
template <base::FieldsOf<Smart> R, class F>
void describe(R& r, F&& f) {
    f("percentageUsed", r.percentage_used);
    f("remainingLifePct", r.remaining_life_pct);
    f("bytesWritten", r.bytes_written);
    f("powerOnHours", r.power_on_hours);
    f("unsafeShutdowns", r.unsafe_shutdowns);
    f("mediaErrors", r.media_errors);
    f("criticalWarning", r.critical_warning);
    f("reallocatedSectors", r.reallocated_sectors);
    f("pendingSectors", r.pending_sectors);
    f("temperatureC", r.temperature_c);
}

template <class F>
void describe(const DriveInfo& r, F&& f) {
    status_and_reason(r, f);
    f("model", r.model);
    f("serial", r.serial);
    f("firmware", r.firmware);
    f("bus", r.bus);
    f("mediaType", r.media_type);
    f("capacityBytes", r.capacity_bytes);
    f("isSystemDisk", r.is_system_disk);
    f("removable", r.removable);
    // An optional Smart: the nested object follows the Smart list when present and is written as
    // null otherwise.
    f("smart", r.smart);
    f("rawSmart", r.raw_smart);
}

// The names of the helper's records in the reader's messages.
inline std::string_view record_name(const Smart&) { return "smart block"; }
inline std::string_view record_name(const DriveSmart&) { return "drive record"; }
inline std::string_view record_name(const AdminSmart&) { return "drive-health document"; }

// When the helper's document is read, the bus text is matched against the words that
// enum_words(DriveBus) lists.
template <base::FieldsOf<DriveSmart> R, class F>
void describe(R& r, F&& f) {
    f("drive", r.drive);
    f("serial", r.serial);
    f("bus", r.bus);
    f("smart", r.smart);
    f("raw", r.raw);
}

// The whole helper document is a single key, "drives", whose records follow the DriveSmart list.
template <base::FieldsOf<AdminSmart> R, class F>
void describe(R& r, F&& f) {
    f("drives", r.drives);
}

// The top-level keys, with schemaVersion first; the nested records and arrays expand through the
// lists above.
template <class F>
void describe(const ScanReport& r, F&& f) {
    f("schemaVersion", r.schema_version);
    f("app", r.app);
    f("session", r.session);
    f("os", r.os);
    f("identity", r.identity);
    f("cpu", r.cpu);
    f("memory", r.memory);
    f("gpus", r.gpus);
    f("display", r.display);
    f("battery", r.battery);
    f("storage", r.storage);
}

}  // namespace zorvan::scanner
