// Compares what the guest sent back with the laptop it was given (tests/guest/laptop.json).
//
//   node check.mjs RESULTS_DIR
//
// RESULTS_DIR holds the guest's results, one file each: facts (what the kernel sees), and when
// they ran report.json/.err/.rc (the scan tool) and helper.json/.err/.rc (the drive-health
// exchange with the program as its helper, the records it returned written as a document).
// Every check belongs to a section. The box's own checks prove the emulated hardware is there;
// the report's and the helper's sections prove the program read it.
// Closing line: "guest: N passed, N failed".
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { isDeepStrictEqual } from "node:util";
import { loadLaptop } from "./machine.mjs";

// ---- reading the results ----

export function readResults(dir) {
  const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name)) : undefined);
  const text = (name) => read(name)?.toString("utf8");
  const facts = new Map();
  for (const line of (text("facts") ?? "").split("\n")) {
    const at = line.indexOf("=");
    if (at > 0) facts.set(line.slice(0, at), line.slice(at + 1));
  }
  return {
    boot: text(".boot")?.trim() ?? "the boot wrote no outcome",
    factsSent: read("facts") !== undefined,
    facts,
    report: tool(text, "report"),
    helper: tool(text, "helper"),
  };
}

function tool(text, name) {
  const rc = text(`${name}.rc`);
  if (rc === undefined) return undefined;
  const out = text(`${name}.json`) ?? "";
  let json;
  let parseError;
  try {
    json = JSON.parse(out);
  } catch (e) {
    parseError = e.message;
  }
  return { rc: Number(rc.trim()), out, err: text(`${name}.err`) ?? "", json, parseError };
}

// ---- the checks ----

// A check: the field it judges, the expected value, and how the reported value is found. A
// check with its own `match` gives a description of what it expects in place of the value.
const c = (field, expected, actual, match) => ({ field, expected, actual, match });
const between = (low, high) => (v) => typeof v === "number" && v > low && v <= high;
const base64Bytes = (v) => (typeof v === "string" ? Buffer.from(v, "base64") : undefined);

const uuidText = (uuid) => uuid.toUpperCase();
const modelsOf = (drive, laptop) =>
  drive.bus === "nvme" ? [laptop.emulator.nvmeModel] : [drive.model, `ATA ${drive.model}`];

// The health values the emulator serves for a drive.
export function expectedHealth(drive, laptop) {
  if (drive.bus === "nvme") return { ...laptop.emulator.nvmeHealth, criticalWarning: drive.criticalWarning };
  const smart = { ...laptop.emulator.ataHealth };
  if (drive.mediaType === "hdd") smart.remainingLifePct = null;
  return smart;
}

const SMART_KEYS = ["percentageUsed", "remainingLifePct", "bytesWritten", "powerOnHours", "unsafeShutdowns",
  "mediaErrors", "criticalWarning", "reallocatedSectors", "pendingSectors", "temperatureC"];

// The box itself: what the guest kernel sees of the hardware on the command line.
export function boxChecks(laptop, facts) {
  const f = (key) => facts.get(key);
  const bat = (key) => f(`power_supply.BAT0.POWER_SUPPLY_${key}`);
  const b = laptop.battery;
  const cpuCount = laptop.cpu.sockets * laptop.cpu.cores * laptop.cpu.threads;
  const zones = [...facts.keys()].filter((k) => /^thermal\.[^.]+\.type$/.test(k) && facts.get(k) === "acpitz");
  const connectors = [...facts.keys()].filter((k) => /^drm\.[^.]+\.edid_bytes$/.test(k));
  const checks = [
    c("DMI table readable", "bytes > 0", Number(f("dmi.bytes") ?? 0), (v) => v > 0),
    c("SMBIOS 64-bit entry point", "_SM3_", f("dmi.anchor")),
    c("BAT0 present", "1", bat("PRESENT")),
    c("BAT0 technology", b.technology, bat("TECHNOLOGY")),
    c("BAT0 energy_full_design (µWh)", String(b.designMwh * 1000), bat("ENERGY_FULL_DESIGN")),
    c("BAT0 energy_full (µWh)", String(b.fullChargeMwh * 1000), bat("ENERGY_FULL")),
    c("BAT0 cycle_count", String(b.cycleCount), bat("CYCLE_COUNT")),
    c("BAT0 model_name", b.model, bat("MODEL_NAME")),
    c("BAT0 serial_number", b.serial, bat("SERIAL_NUMBER")),
    c("BAT0 manufacturer", b.oem, bat("MANUFACTURER")),
    c("AC online", laptop.ac.online ? "1" : "0", f("power_supply.AC.POWER_SUPPLY_ONLINE")),
    c("ACPI thermal zone temperature (m°C)", String(laptop.thermalZone.celsius * 1000),
      zones.length ? f(zones[0].replace(/type$/, "temp")) : undefined),
    c("display connector with an EDID", "a connected connector, EDID of 128 bytes or more",
      connectors.map((k) => `${k.split(".")[1]}: ${f(k.replace(/edid_bytes$/, "status"))}, ${f(k)} bytes`),
      (v) => connectors.some((k) => Number(f(k)) >= 128 && f(k.replace(/edid_bytes$/, "status")) === "connected")),
    c("CPU brand", laptop.cpu.brand, f("cpu.model_name")),
    c("CPU vendor", laptop.cpu.vendor, f("cpu.vendor_id")),
    c("CPU count", String(cpuCount), f("cpu.count")),
    c("program starts (helper mode without a pipe name exits 2)", "2", f("program.helper_without_pipe_name_exit")),
  ];
  for (const d of laptop.drives) {
    if (d.bus === "nvme") {
      const ctrl = [...facts.keys()].find((k) => /^nvme\.[^.]+\.serial$/.test(k) && f(k) === d.serial);
      const at = (key) => (ctrl ? f(ctrl.replace(/serial$/, key)) : undefined);
      checks.push(c(`NVMe ${d.serial} present`, d.serial, ctrl ? f(ctrl) : undefined));
      checks.push(c(`NVMe ${d.serial} namespace bytes`, String(d.sizeBytes), at("bytes")));
    } else {
      const disk = [...facts.keys()].find((k) => /^sata\.[^.]+\.serial$/.test(k) && f(k) === d.serial);
      const at = (key) => (disk ? f(disk.replace(/serial$/, key)) : undefined);
      checks.push(c(`SATA ${d.serial} present with a device node`, "present", at("node")));
      checks.push(c(`SATA ${d.serial} rotational`, d.mediaType === "hdd" ? "1" : "0", at("rotational")));
      checks.push(c(`SATA ${d.serial} bytes`, String(d.sizeBytes), at("bytes")));
    }
  }
  return checks;
}

const driveBySerial = (list, serial) => (Array.isArray(list) ? list.find((e) => e?.serial === serial) : undefined);

// The report's sections, each with its checks.
export function reportSections(laptop) {
  const cpuThreads = laptop.cpu.sockets * laptop.cpu.cores * laptop.cpu.threads;
  const s = laptop.system;
  const b = laptop.battery;
  const memoryBytes = laptop.memoryModules.reduce((sum, m) => sum + m.sizeMiB * 1048576, 0);
  const gpu = laptop.emulator.gpu;

  return [
    {
      name: "report",
      checks: [
        c("schemaVersion", 1, (r) => r.schemaVersion),
        c("app.elevated (scanned as root)", true, (r) => r.app?.elevated),
      ],
    },
    {
      name: "identity",
      checks: [
        c("identity.status", "ok", (r) => r.identity.status),
        c("identity.reason", "absent", (r) => r.identity.reason, (v) => v === undefined),
        c("identity.manufacturer", s.manufacturer, (r) => r.identity.manufacturer),
        c("identity.model", s.product, (r) => r.identity.model),
        c("identity.smbiosUuid", uuidText(s.uuid), (r) => r.identity.smbiosUuid),
        c("identity.biosSerial", s.serial, (r) => r.identity.biosSerial),
        c("identity.boardSerial", laptop.baseboard.serial, (r) => r.identity.boardSerial),
        c("identity.rawSmbios", "the firmware's table, SMBIOS 3.x header", (r) => r.identity.rawSmbios, (v) => {
          const raw = base64Bytes(v);
          return raw !== undefined && raw.length > 8 && raw[1] === 3 && 8 + raw.readUInt32LE(4) <= raw.length;
        }),
      ],
    },
    {
      name: "memory",
      checks: [
        c("memory.status", "ok", (r) => r.memory.status),
        c("memory.reason", "absent", (r) => r.memory.reason, (v) => v === undefined),
        c("memory.installedBytes", memoryBytes, (r) => r.memory.installedBytes),
        c("memory.osVisibleBytes", `more than 1 GiB, at most ${laptop.memoryMiB} MiB`, (r) => r.memory.osVisibleBytes,
          between(1 << 30, laptop.memoryMiB * 1048576)),
        c("memory.slotsTotal", laptop.memoryArray.slots, (r) => r.memory.slotsTotal),
        c("memory.modules.length", laptop.memoryModules.length, (r) => r.memory.modules?.length),
        ...laptop.memoryModules.flatMap((m, i) => {
          const at = (r) => r.memory.modules?.[i] ?? {};
          return [
            c(`memory.modules[${i}].slot`, m.locator, (r) => at(r).slot),
            c(`memory.modules[${i}].bytes`, m.sizeMiB * 1048576, (r) => at(r).bytes),
            c(`memory.modules[${i}].type`, m.type, (r) => at(r).type),
            c(`memory.modules[${i}].speedMhz`, m.speedMhz, (r) => at(r).speedMhz),
            c(`memory.modules[${i}].manufacturer`, m.manufacturer, (r) => at(r).manufacturer),
            c(`memory.modules[${i}].partNumber`, m.partNumber, (r) => at(r).partNumber),
            c(`memory.modules[${i}].serial`, m.serialIsPlaceholder ? null : m.serial, (r) => at(r).serial),
          ];
        }),
      ],
    },
    {
      name: "cpu",
      checks: [
        c("cpu.status", "ok", (r) => r.cpu.status),
        c("cpu.reason", "absent", (r) => r.cpu.reason, (v) => v === undefined),
        c("cpu.name", laptop.cpu.brand, (r) => r.cpu.name),
        c("cpu.manufacturer", laptop.cpu.vendor, (r) => r.cpu.manufacturer),
        c("cpu.cores", laptop.cpu.sockets * laptop.cpu.cores, (r) => r.cpu.cores),
        c("cpu.threads", cpuThreads, (r) => r.cpu.threads),
        // The emulated processor tells no clock through CPUID: this is the one the guest kernel measured.
        c("cpu.baseMhz", "a clock above 0 MHz", (r) => r.cpu.baseMhz, (v) => Number.isInteger(v) && v > 0),
      ],
    },
    {
      name: "gpus",
      checks: [
        c("gpus.length", 1, (r) => r.gpus.length),
        c("gpus[0].status", "ok", (r) => r.gpus[0]?.status),
        c("gpus[0].pciVendorId", gpu.pciVendorId, (r) => r.gpus[0]?.pciVendorId),
        c("gpus[0].pciDeviceId", gpu.pciDeviceId, (r) => r.gpus[0]?.pciDeviceId),
        c("gpus[0].kind", gpu.kind, (r) => r.gpus[0]?.kind),
      ],
    },
    {
      // The box's only screen is a virtual output, not a built-in panel.
      name: "display",
      checks: [
        c("display.status", "unavailable", (r) => r.display.status),
        c("display.reason", "no internal panel found", (r) => r.display.reason),
        ...["width", "height", "refreshHz", "panelManufacturer", "panelId", "panelSerial", "rawEdid"].map((k) =>
          c(`display.${k}`, null, (r) => r.display[k])),
      ],
    },
    {
      name: "battery",
      checks: [
        c("battery.status", "ok", (r) => r.battery.status),
        c("battery.reason", "absent", (r) => r.battery.reason, (v) => v === undefined),
        c("battery.present", true, (r) => r.battery.present),
        c("battery.designMwh", b.designMwh, (r) => r.battery.designMwh),
        c("battery.fullChargeMwh", b.fullChargeMwh, (r) => r.battery.fullChargeMwh),
        c("battery.cycleCount", b.cycleCount, (r) => r.battery.cycleCount),
        // The battery's chemistry is the four letters of its ACPI battery type.
        c("battery.chemistry", b.type.slice(0, 4), (r) => r.battery.chemistry),
        c("battery.manufacturer", b.oem, (r) => r.battery.manufacturer),
        c("battery.deviceName", b.model, (r) => r.battery.deviceName),
        c("battery.serial", b.serial, (r) => r.battery.serial),
      ],
    },
    {
      name: "storage",
      checks: [
        c("storage.length", laptop.drives.length, (r) => r.storage.length),
        ...laptop.drives.flatMap((d) => {
          const at = (r) => driveBySerial(r.storage, d.serial) ?? {};
          const checks = [
            c(`storage[${d.serial}] listed`, d.serial, (r) => at(r).serial),
            c(`storage[${d.serial}].status`, "ok", (r) => at(r).status),
            c(`storage[${d.serial}].model`, modelsOf(d, laptop).map((m) => JSON.stringify(m)).join(" or "), (r) => at(r).model,
              (v) => modelsOf(d, laptop).includes(v)),
            c(`storage[${d.serial}].bus`, d.bus, (r) => at(r).bus),
            c(`storage[${d.serial}].mediaType`, d.mediaType, (r) => at(r).mediaType),
            c(`storage[${d.serial}].capacityBytes`, d.sizeBytes, (r) => at(r).capacityBytes),
            // The guest's root file system lives in memory: no drive holds the system.
            c(`storage[${d.serial}].isSystemDisk`, false, (r) => at(r).isSystemDisk),
            c(`storage[${d.serial}].removable`, false, (r) => at(r).removable),
          ];
          if (d.firmware) checks.push(c(`storage[${d.serial}].firmware`, d.firmware, (r) => at(r).firmware));
          return checks;
        }),
      ],
    },
    {
      // The drives' health, read by the scan itself (as root, so no helper is needed).
      name: "drive-health",
      checks: laptop.drives.flatMap((d) => {
        const at = (r) => driveBySerial(r.storage, d.serial) ?? {};
        const health = expectedHealth(d, laptop);
        return [
          c(`storage[${d.serial}].reason`, "absent", (r) => at(r).reason, (v) => v === undefined),
          ...SMART_KEYS.map((k) => c(`storage[${d.serial}].smart.${k}`, health[k] ?? null, (r) => at(r).smart?.[k])),
          c(`storage[${d.serial}].rawSmart`, "512 bytes in base64", (r) => at(r).rawSmart,
            (v) => base64Bytes(v)?.length === 512),
        ];
      }),
    },
  ];
}

// The drive records unlock_storage's exchange returned from the helper.
export function helperSection(laptop) {
  return {
    name: "helper",
    checks: [
      c("exchange outcome", "0 (the helper's records returned, every handle closed)",
        (h) => `${h.rc}: ${h.err.trim()}`, (v) => v.startsWith("0:")),
      c("document", "an object with a drives list", (h) => h.parseError ?? h.out.slice(0, 200),
        (_, h) => Array.isArray(h.json?.drives)),
      c("drive numbers", "distinct, ascending", (h) => h.json?.drives?.map((d) => d.drive), (v) =>
        Array.isArray(v) && v.every((n, i) => Number.isInteger(n) && (i === 0 || n > v[i - 1]))),
      ...laptop.drives.flatMap((d) => {
        const at = (h) => driveBySerial(h.json?.drives, d.serial) ?? {};
        const health = expectedHealth(d, laptop);
        return [
          c(`drives[${d.serial}] listed`, d.serial, (h) => at(h).serial),
          c(`drives[${d.serial}].bus`, d.bus, (h) => at(h).bus),
          ...SMART_KEYS.map((k) => c(`drives[${d.serial}].smart.${k}`, health[k] ?? null, (h) => at(h).smart?.[k])),
          c(`drives[${d.serial}].raw`, "512 bytes", (h) => at(h).raw?.length, (v) => v === 512),
        ];
      }),
    ],
  };
}

// ---- running them ----

const show = (v) => (v === undefined ? "nothing" : JSON.stringify(v));

export function runChecks(laptop, results, log = console.log) {
  const tally = { passed: 0, failed: 0 };
  const judge = (section, check, subject) => {
    let actual;
    let ok;
    try {
      actual = typeof check.actual === "function" ? check.actual(subject) : check.actual;
      ok = check.match ? check.match(actual, subject) : isDeepStrictEqual(actual, check.expected);
    } catch (e) {
      actual = `(could not be read: ${e.message})`;
      ok = false;
    }
    if (ok) {
      tally.passed++;
      log(`ok    ${section} ${check.field}`);
    } else {
      tally.failed++;
      const expected = check.match ? check.expected : show(check.expected);
      log(`FAIL  ${section} ${check.field}: expected ${expected}, reported ${show(actual)}`);
    }
  };
  const fail = (section, what) => {
    tally.failed++;
    log(`FAIL  ${section} ${what}`);
  };
  const runSection = (section, subject) => {
    for (const check of section.checks) judge(section.name, check, subject);
  };

  if (results.boot !== "ok") fail("boot", results.boot);
  if (!results.factsSent) fail("box", "the guest sent nothing about its hardware (see the console log)");
  else for (const check of boxChecks(laptop, results.facts)) judge("box", check, results.facts);

  const sections = reportSections(laptop);
  const report = results.report;
  if (report === undefined) {
    fail("report", "the scan tool did not run (see the console log)");
  } else if (report.rc !== 0 || report.json === undefined) {
    fail("report", `scan tool: exit code ${report.rc}, ${report.parseError ?? "valid JSON"}; stderr: ${report.err.trim().slice(0, 500)}`);
  } else {
    for (const s of sections) runSection(s, report.json);
  }

  const helper = helperSection(laptop);
  if (results.helper === undefined) fail("helper", "did not run (see the console log)");
  else runSection(helper, results.helper);
  return tally;
}

const isMain = process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href;
if (isMain) {
  const dir = process.argv[2];
  if (!dir) {
    console.error("usage: node check.mjs RESULTS_DIR");
    process.exit(2);
  }
  const tally = runChecks(loadLaptop(), readResults(dir));
  console.log(`guest: ${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed === 0 ? 0 : 1);
}
