import { describe, expect, it } from "vitest";
import {
  authenticity_checks,
  band_for,
  battery_health,
  build_local_report,
  check_drive_capacity,
  check_gpu_vendor,
  check_ram_sum,
  clean_serial,
  compute_grade,
  drive_flags,
  drive_health_pct,
  identify_device,
  letter_for,
  most_common,
  section_status,
  size_from_model_name,
  summarize_drive,
  summarize_drives,
  summarize_specs,
  tidy_model_name,
  to_ascii_digits,
  type BatteryInfo,
  type DriveSummary,
  type GpuInfo,
} from "../../scoring";
import { drive, scan, smart } from "../fixtures/scan_report.mjs";

const battery = (over: Partial<BatteryInfo>): BatteryInfo => ({
  status: "ok",
  present: true,
  designMwh: 50000,
  fullChargeMwh: 40000,
  cycleCount: 100,
  chemistry: null,
  manufacturer: null,
  deviceName: null,
  serial: null,
  ...over,
});

const gpu = (over: Partial<GpuInfo>): GpuInfo => ({
  status: "ok",
  name: null,
  kind: "unknown",
  pciVendorId: null,
  pciDeviceId: null,
  vramBytes: null,
  driverVersion: null,
  ...over,
});

describe("clean_serial", () => {
  it.each([
    [null, null],
    ["  to be filled by o.e.m.  ", null],
    ["Default   String", null],
    ["0000-0000", null],
    ["A-B-C", null],
    ["03000200-0400-0500-0006-000700080009", null],
    ["abcd", "ABCD"],
    ["  pf3  abc-de ", "PF3 ABC-DE"],
    ["1234567890", null],
    ["12345678901", "12345678901"],
  ])("%j → %j", (input, expected) => {
    expect(clean_serial(input)).toBe(expected);
  });
});

describe("battery_health", () => {
  it.each([
    ["106 % is not believed", battery({ fullChargeMwh: 53000 }), { availability: "unreadable", healthPct: null, band: null, reliable: false }],
    ["exactly 105 % counts as 100", battery({ fullChargeMwh: 52500 }), { availability: "ok", healthPct: 100, band: "excellent", reliable: true }],
    ["absent battery even with an error", battery({ present: false, status: "error" }), { availability: "unsupported", healthPct: null, reliable: true }],
    ["empty full charge is 0 %", battery({ fullChargeMwh: 0 }), { availability: "ok", healthPct: 0, band: "poor" }],
    ["design capacity 0", battery({ designMwh: 0 }), { availability: "unreadable", healthPct: null, reliable: true }],
    ["no full charge", battery({ fullChargeMwh: null }), { availability: "unreadable", healthPct: null }],
    ["section failed", battery({ status: "error" }), { availability: "unreadable", healthPct: null }],
    ["half rounds up", battery({ designMwh: 1000, fullChargeMwh: 845 }), { healthPct: 85, band: "good" }],
  ])("%s", (_name, input, expected) => {
    expect(battery_health(input)).toMatchObject({ source: "system", ...expected });
  });

  it("copies the capacities and cycles whatever the availability", () => {
    expect(battery_health(battery({ status: "error" }))).toMatchObject({ designMwh: 50000, fullChargeMwh: 40000, cycleCount: 100 });
  });
});

describe("drive_health_pct", () => {
  it.each([
    ["NVMe 120 % used", drive({ smart: smart({ percentageUsed: 120 }) }), 0],
    ["NVMe 3 % used", drive({ smart: smart({ percentageUsed: 3, remainingLifePct: 50 }) }), 97],
    ["NVMe without percentage used", drive({ smart: smart({ remainingLifePct: 88 }) }), 88],
    ["NVMe with nothing", drive({ smart: smart() }), null],
    ["SATA SSD", drive({ bus: "sata", smart: smart({ remainingLifePct: 91.5 }) }), 92],
    ["HDD without hours", drive({ bus: "sata", mediaType: "hdd", smart: smart() }), 95],
    ["HDD at 20,001 hours", drive({ bus: "sata", mediaType: "hdd", smart: smart({ powerOnHours: 20_001 }) }), 82],
    ["HDD at exactly 35,000 hours", drive({ bus: "sata", mediaType: "hdd", smart: smart({ powerOnHours: 35_000 }) }), 82],
    ["HDD at 35,001 hours", drive({ bus: "sata", mediaType: "hdd", smart: smart({ powerOnHours: 35_001 }) }), 70],
    ["HDD reallocated", drive({ bus: "sata", mediaType: "hdd", smart: smart({ reallocatedSectors: 1 }) }), 60],
    ["HDD pending, few hours", drive({ bus: "sata", mediaType: "hdd", smart: smart({ pendingSectors: 2, powerOnHours: 10 }) }), 45],
    ["unknown medium", drive({ bus: "sata", mediaType: "unknown", smart: smart({ remainingLifePct: 90 }) }), null],
    ["no health block", drive({ smart: null }), null],
  ])("%s", (_name, input, expected) => {
    expect(drive_health_pct(input)).toBe(expected);
  });
});

describe("drive_flags", () => {
  it("lists the flags in their order, unsafe shutdowns from 200 on", () => {
    const d = drive({
      status: "error",
      smart: smart({ criticalWarning: 4, mediaErrors: 1, reallocatedSectors: 8, pendingSectors: 1, unsafeShutdowns: 200 }),
    });
    expect(drive_flags(d)).toEqual(["critical_warning", "media_errors", "reallocated_sectors", "pending_sectors", "many_unsafe_shutdowns"]);
    expect(drive_flags(drive({ smart: smart({ unsafeShutdowns: 199 }) }))).toEqual([]);
    expect(drive_flags(drive({ smart: null }))).toEqual([]);
  });
});

describe("summarize_drive(s)", () => {
  it("fills the summary and leaves health out of a failed drive", () => {
    expect(summarize_drive(drive({ serial: "ABC123..." }))).toMatchObject({
      availability: "ok",
      serial: "ABC123",
      healthPct: 97,
      band: "excellent",
      powerOnHours: 1200,
      usageMonths: 5,
      bytesWritten: "12000000000000",
      flags: [],
    });
    expect(summarize_drive(drive({ status: "error", serial: "...", smart: smart({ percentageUsed: 1, mediaErrors: 2 }) }))).toMatchObject({
      availability: "unreadable",
      serial: null,
      healthPct: null,
      band: null,
      flags: ["media_errors"],
    });
    expect(summarize_drive(drive({ smart: smart({ powerOnHours: 360 }) })).usageMonths).toBe(2);
  });

  it("leaves out USB and removable drives and puts the system disk first", () => {
    const list = summarize_drives([
      drive({ model: "usb", bus: "usb", isSystemDisk: false }),
      drive({ model: "data", isSystemDisk: false }),
      drive({ model: "card", bus: "other", removable: true, isSystemDisk: false }),
      drive({ model: "data2", isSystemDisk: false }),
      drive({ model: "system", isSystemDisk: true }),
    ]);
    expect(list.map((d) => d.model)).toEqual(["system", "data", "data2"]);
  });
});

const summary = (healthPct: number | null, flags: DriveSummary["flags"] = []): DriveSummary =>
  ({ healthPct, flags }) as DriveSummary;

describe("compute_grade", () => {
  it.each([
    ["battery 85, storage 90", 85, [summary(90)], { score: 88, letter: "A", partial: false, capped: false }],
    ["battery only", 77, [summary(null)], { score: 77, letter: "B", partial: true, capped: false }],
    ["lowest drive counts", null, [summary(93), summary(71)], { score: 71, letter: "B", partial: true, capped: false }],
    ["nothing", null, [], { score: null, letter: null, partial: true, capped: false }],
    ["media errors on an unrated drive cap 88", 85, [summary(90), summary(null, ["media_errors"])], { score: 64, letter: "C", capped: true }],
    ["score at the cap stays", 64, [summary(64, ["pending_sectors"])], { score: 64, capped: false }],
    ["unsafe shutdowns do not cap", 95, [summary(95, ["many_unsafe_shutdowns"])], { score: 95, letter: "A+", capped: false }],
    ["half rounds up", 80, [summary(89)], { score: 85 }],
  ] as const)("%s", (_name, batteryPct, drives, expected) => {
    expect(compute_grade({ healthPct: batteryPct }, drives as readonly DriveSummary[])).toMatchObject(expected);
  });
});

describe("bands and letters", () => {
  it.each([
    [100, "excellent", "A+"],
    [90, "excellent", "A+"],
    [89, "good", "A"],
    [80, "good", "A"],
    [79, "fair", "B"],
    [65, "fair", "B"],
    [64, "weak", "C"],
    [50, "weak", "C"],
    [49, "poor", "D"],
    [0, "poor", "D"],
  ])("%d → %s, %s", (n, band, letter) => {
    expect(band_for(n)).toBe(band);
    expect(letter_for(n)).toBe(letter);
  });
});

describe("identify_device", () => {
  const identity = (over: object) => ({ ...scan().identity, smbiosUuid: null, boardSerial: null, biosSerial: null, ...over });
  it.each([
    ["board serial only", { boardSerial: "L1HF12345AB" }, "weak"],
    ["board and BIOS serials", { boardSerial: "L1HF12345AB", biosSerial: "PF3ABCDE" }, "strong"],
  ])("%s is %s", (_name, over, strength) => {
    expect(identify_device(scan({ identity: identity(over) }))?.strength).toBe(strength);
  });

  it("falls back to the first drive's serial, even a USB one, when none is the system disk", () => {
    const s = scan({
      identity: identity({}),
      storage: [drive({ bus: "usb", isSystemDisk: false, serial: "usb-serial-1" }), drive({ isSystemDisk: false, serial: "NVME0001" })],
    });
    expect(identify_device(s)).toEqual({ strength: "weak", parts: ["", "", "", "USB-SERIAL-1", ""] });
    const preview = build_local_report(s);
    expect(preview.report.storage.map((d) => d.serial)).toEqual(["NVME0001"]);
    expect(preview.report.authenticity.filter((c) => c.kind === "storage")).toHaveLength(1);
  });

  it("gives no identity when nothing usable is left; the report still reads weak", () => {
    const s = scan({
      identity: identity({ smbiosUuid: "None", boardSerial: "Default string" }),
      storage: [drive({ serial: "0000000000" })],
      display: { ...scan().display, panelSerial: "" },
    });
    expect(identify_device(s)).toBeNull();
    const preview = build_local_report(s);
    expect(preview.identifiable).toBe(false);
    expect(preview.report.identity.strength).toBe("weak");
  });
});

describe("authenticity checks", () => {
  it.each([
    [gpu({}), "unknown", "no_pci_id"],
    [gpu({ pciVendorId: "1414", name: "Microsoft Basic Display Adapter" }), "unknown", "generic_driver"],
    [gpu({ pciVendorId: "1AF4" }), "unknown", "unknown_vendor"],
    [gpu({ pciVendorId: "8086", name: "NVIDIA GeForce RTX 3050" }), "warn", "vendor_mismatch"],
    [gpu({ pciVendorId: "10DE", name: "GeForce GTX 1650" }), "pass", "vendor_match"],
    [gpu({ pciVendorId: "1002", name: "Standard VGA Graphics Adapter" }), "pass", "vendor_match"],
    [gpu({ pciVendorId: "10DE", name: "Intel(R) Arc(TM) A370M" }), "warn", "vendor_mismatch"],
    [gpu({ pciVendorId: "10DE", name: "Barcode Adapter" }), "pass", "vendor_match"],
    [gpu({ pciVendorId: "8086", name: "AMD Radeon(TM) Graphics" }), "warn", "vendor_mismatch"],
    [gpu({ pciVendorId: "8086", name: "Ryzen Integrated" }), "pass", "vendor_match"],
    // A letter of any script continues a word: "arcá" is not the word "arc", "éati" not "ati".
    [gpu({ pciVendorId: "1002", name: "Arcá Display" }), "pass", "vendor_match"],
    [gpu({ pciVendorId: "8086", name: "Pantalla éati" }), "pass", "vendor_match"],
    [gpu({ pciVendorId: "1002", name: "Gráficos Intel-Arc" }), "warn", "vendor_mismatch"],
  ])("GPU %j", (input, status, reason) => {
    expect(check_gpu_vendor(input)).toMatchObject({ kind: "gpu", status, reason });
  });

  const GiB = 1024 ** 3;
  const memory = scan().memory;
  it.each([
    ["8 + 8 against 16 GiB", memory, "pass", "module_sum_match"],
    ["OS sees more than installed + 1 %", { ...memory, osVisibleBytes: 16.2 * GiB }, "warn", "module_sum_mismatch"],
    ["modules add up to less", { ...memory, installedBytes: 32 * GiB }, "warn", "module_sum_mismatch"],
    ["a module without a size", { ...memory, modules: [{ ...memory.modules[0], bytes: null }] }, "unknown", "no_module_data"],
    ["no modules", { ...memory, modules: [] }, "unknown", "no_module_data"],
    ["section failed", { ...memory, status: "error" as const }, "unknown", "no_module_data"],
  ])("memory: %s", (_name, input, status, reason) => {
    expect(check_ram_sum(input)).toEqual({ kind: "ram", subject: null, status, reason });
  });

  it.each([
    ["Samsung SSD 980 1TB", 1e12],
    ["WDC PC SN530 SDBPNPZ-512G-1006", 512e9],
    ["KINGSTON SA400S37 240 GB", 240e9],
    ["Crucial 1.5tb", 1.5e12],
    ["SSD 256GBX", null],
    ["SSD 256Gö", null],
    ["SSD 512GB·NVMe", 512e9],
    ["ST1000LM035-1RK172", null],
  ])("size in %j", (model, size) => {
    expect(size_from_model_name(model)).toBe(size);
  });

  it.each([
    ["1 TB name, 1,000,204,886,016 bytes, with health", drive(), "pass", "capacity_consistent"],
    ["1 TB name on a 256 GB drive without health", drive({ capacityBytes: 256e9, smart: null }), "warn", "capacity_mismatch"],
    ["no size in the name, with health", drive({ model: "NVMe disk" }), "pass", "capacity_consistent"],
    ["no size in the name, no health", drive({ model: "NVMe disk", smart: null }), "unknown", "no_smart"],
    ["failed drive", drive({ status: "error" }), "unknown", "no_smart"],
  ])("drive: %s", (_name, input, status, reason) => {
    expect(check_drive_capacity(input)).toMatchObject({ kind: "storage", subject: input.model, status, reason });
  });

  it("runs GPUs of any status, memory, then internal drives", () => {
    const s = scan({
      gpus: [gpu({ status: "error", name: "a" }), gpu({ name: "b", pciVendorId: "10DE" })],
      storage: [drive({ model: "x" }), drive({ model: "y", removable: true })],
    });
    expect(authenticity_checks(s).map((c) => `${c.kind}:${c.subject}`)).toEqual(["gpu:a", "gpu:b", "ram:null", "storage:x"]);
  });
});

describe("summarize_specs", () => {
  it("takes the most common module type and speed, dedicated GPUs first", () => {
    const base = scan();
    const module = base.memory.modules[0];
    const s = scan({
      memory: {
        ...base.memory,
        modules: [
          { ...module, type: "DDR4", speedMhz: 2666 },
          { ...module, type: "DDR5", speedMhz: 3200 },
          { ...module, type: "DDR4", speedMhz: 3200 },
        ],
      },
      gpus: [
        gpu({ name: "iGPU", kind: "integrated", pciVendorId: "8086", vramBytes: 1 }),
        gpu({ status: "error", name: "broken", kind: "dedicated" }),
        gpu({ name: "dGPU", kind: "dedicated", pciVendorId: "10DE", vramBytes: 2 }),
      ],
      display: { ...base.display, panelManufacturer: "", panelId: "NV140FHM", status: "error" },
    });
    const specs = summarize_specs(s);
    expect(specs.memory).toMatchObject({ type: "DDR4", speedMhz: 3200, slotsUsed: 3, slotsTotal: 2 });
    expect(specs.gpus.map((g) => g.name)).toEqual(["dGPU", "iGPU"]);
    expect(specs.display).toMatchObject({ availability: "unreadable", panel: "NV140FHM" });
    expect(summarize_specs(scan({ memory: { ...base.memory, modules: [] } })).memory.slotsUsed).toBeNull();
  });

  it.each([
    [["DDR4", "DDR5"], "DDR4"],
    [["DDR5", "DDR4", "DDR4", "DDR5"], "DDR5"],
    [[null, "LPDDR5", null], "LPDDR5"],
    [[], null],
    [[3200, "3200", "3200"], "3200"],
  ])("most_common %j → %j", (values, expected) => {
    expect(most_common(values as unknown[])).toBe(expected);
  });
});

describe("section_status", () => {
  it("counts a list as read when one entry is", () => {
    const s = scan({ gpus: [], storage: [drive({ status: "error" }), drive()], battery: { ...scan().battery, status: "unavailable" } });
    expect(section_status(s)).toEqual([
      { key: "identity", ok: true },
      { key: "cpu", ok: true },
      { key: "memory", ok: true },
      { key: "gpu", ok: false },
      { key: "display", ok: true },
      { key: "battery", ok: false },
      { key: "storage", ok: true },
    ]);
  });
});

describe("build_local_report", () => {
  it("builds the whole preview without changing the scan", () => {
    const s = scan();
    const copy = structuredClone(s);
    const { report, identifiable } = build_local_report(s);
    expect(s).toEqual(copy);
    expect(identifiable).toBe(true);
    expect(Object.keys(report)).toEqual(["scoringVersion", "grade", "identity", "battery", "storage", "specs", "authenticity"]);
    expect(report.grade).toEqual({ score: 91, letter: "A+", partial: false, capped: false });
    expect(report.identity).toEqual({
      manufacturer: "LENOVO",
      model: "ThinkPad_T14_Gen_2i",
      strength: "strong",
      biosSerial: "PF3ABCDE",
      boardSerial: "L1HF12345AB",
      smbiosUuid: "4C4C4544-0042-3510-8050-B4C04F4D4E32",
    });
    expect(report.battery).toEqual({
      source: "system",
      availability: "ok",
      healthPct: 85,
      designMwh: 57000,
      fullChargeMwh: 48450,
      cycleCount: 210,
      band: "good",
      reliable: true,
      serial: "1234",
    });
    expect(report.specs.memory.modules.map((m) => m.serial)).toEqual(["12AB34CD", null]);
  });
});

describe("tidy_model_name and to_ascii_digits", () => {
  it.each([
    [null, null],
    ["", null],
    ["___", null],
    ["HP_ProBook 450", "HP ProBook 450"],
    ["LENOVO Lenovo  ThinkPad", "LENOVO ThinkPad"],
    ["Dell dell DELL XPS", "Dell XPS"],
  ])("tidy %j → %j", (input, expected) => {
    expect(tidy_model_name(input)).toBe(expected);
  });

  it("turns Persian and Arabic-Indic digits into ASCII digits and keeps the rest", () => {
    expect(to_ascii_digits("۱۲۳۴۵۶۷۸۹۰ ٠١٢٣٤٥٦٧٨٩ ab-9")).toBe("1234567890 0123456789 ab-9");
  });
});
