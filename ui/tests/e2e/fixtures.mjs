// Command answers for the scripted host: a complete scan report and the server-side answers of
// the flows. Tests override the parts they look at.

export function smart(over = {}) {
  return {
    percentageUsed: null,
    remainingLifePct: null,
    bytesWritten: null,
    powerOnHours: null,
    unsafeShutdowns: null,
    mediaErrors: null,
    criticalWarning: null,
    reallocatedSectors: null,
    pendingSectors: null,
    temperatureC: null,
    ...over,
  };
}

export function drive(over = {}) {
  return {
    status: "ok",
    model: "Samsung SSD 980 1TB",
    serial: "S6B0NL0W123456",
    bus: "nvme",
    mediaType: "ssd",
    capacityBytes: 1_000_204_886_016,
    isSystemDisk: true,
    removable: false,
    smart: smart({ percentageUsed: 3, powerOnHours: 1200, bytesWritten: "12000000000000" }),
    ...over,
  };
}

/** A SATA hard disk whose health needs the elevated reading. */
export function locked_hdd(over = {}) {
  return drive({
    model: "ST1000LM035-1RK172",
    serial: "WL1234567",
    bus: "sata",
    mediaType: "hdd",
    capacityBytes: 1_000_204_886_016,
    isSystemDisk: false,
    smart: null,
    ...over,
  });
}

export function battery(over = {}) {
  return { status: "ok", present: true, designMwh: 57000, fullChargeMwh: 48450, cycleCount: 210, serial: "1234", ...over };
}

export function scan(over = {}) {
  return {
    schemaVersion: 1,
    app: { version: "0.3.4", buildHash: "d6ca4aa3d3cc", elevated: false },
    session: { id: "6f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f", nonce: "preview" },
    os: { name: "Windows 11 Pro", version: "10.0", build: "22631", arch: "x86_64" },
    identity: {
      status: "ok",
      manufacturer: "LENOVO",
      model: "ThinkPad_T14_Gen_2i",
      smbiosUuid: "4C4C4544-0042-3510-8050-B4C04F4D4E32",
      boardSerial: "L1HF12345AB",
      biosSerial: "PF3ABCDE",
    },
    cpu: { status: "ok", name: "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", cores: 4, threads: 8, baseMhz: 2800, maxMhz: 4700 },
    memory: {
      status: "ok",
      installedBytes: 16 * 1024 ** 3,
      osVisibleBytes: 16 * 1024 ** 3 - 300 * 1024 ** 2,
      slotsTotal: 2,
      modules: [
        { status: "ok", slot: "DIMM A", bytes: 8 * 1024 ** 3, type: "DDR4", speedMhz: 3200, serial: "12AB34CD" },
        { status: "ok", slot: "DIMM B", bytes: 8 * 1024 ** 3, type: "DDR4", speedMhz: 3200, serial: "00000000" },
      ],
    },
    gpus: [{ status: "ok", name: "Intel(R) Iris(R) Xe Graphics", kind: "integrated", pciVendorId: "8086", vramBytes: 134217728 }],
    display: { status: "ok", width: 1920, height: 1080, refreshHz: 60, panelManufacturer: "BOE", panelId: "NV140FHM", panelSerial: null },
    battery: battery(),
    storage: [drive()],
    rawSmbios: null,
    rawEdid: null,
    rawSmart: null,
    ...over,
  };
}

export const SUBMITTED = {
  claimCode: "K7M2Q9",
  claimUrl: "https://example.test/claim/K7M2Q9",
  claimExpiresAt: "2025-03-20T14:30:00Z",
  gradeLetter: "A",
  gradeScore: 88,
  gradePartial: false,
  viaProxy: false,
};

export const PUBLISHED = { state: "published", certificateUrl: "https://example.test/c/8F3KQ2WX9", publicId: "8F3KQ2WX9" };

export const TARGET = { publicId: "8F3KQ2WX9", model: "ThinkPad T14 Gen 2i", testedAt: "2025-03-01T09:15:00Z" };

const side = (label, serial, extra = {}) => ({ label, serial, bytes: null, ...extra });

export const CHECK_RESULTS = {
  match: {
    verdict: "match",
    parts: [
      { kind: "device", status: "same", before: side("ThinkPad T14", "PF3ABCDE"), after: side("ThinkPad T14", "PF3ABCDE") },
      { kind: "storage", status: "same", before: side("Samsung SSD 980", "S6B0"), after: side("Samsung SSD 980", "S6B0") },
    ],
    health: [
      { kind: "battery", beforePct: 88, afterPct: 85, samePart: true },
      { kind: "storage", beforePct: 97, afterPct: 96, samePart: true },
    ],
  },
  changed: {
    verdict: "changed",
    parts: [
      { kind: "device", status: "same", before: side("ThinkPad T14", "PF3ABCDE"), after: side("ThinkPad T14", "PF3ABCDE") },
      {
        kind: "memory",
        status: "removed",
        before: side("DDR4", null, { modules: [8 * 1024 ** 3, 8 * 1024 ** 3] }),
        after: side("DDR4", null, { modules: [8 * 1024 ** 3] }),
      },
      { kind: "display", status: "unknown", before: null, after: null },
    ],
    health: [{ kind: "battery", beforePct: 90, afterPct: 80, samePart: true }],
  },
  changedCalm: {
    verdict: "changed",
    parts: [
      { kind: "device", status: "same", before: side("ThinkPad T14", "PF3ABCDE"), after: side("ThinkPad T14", "PF3ABCDE") },
      {
        kind: "storage",
        status: "replaced",
        before: side("Samsung SSD 980", "S6B0NL0W1", { bytes: 512_110_190_592 }),
        after: side("WD SN570", "21234A800", { bytes: 1_000_204_886_016 }),
      },
    ],
    health: [
      { kind: "storage", beforePct: 97, afterPct: 100, samePart: false },
      { kind: "battery", beforePct: 90, afterPct: 80, samePart: true },
    ],
  },
  different_device: {
    verdict: "different_device",
    parts: [{ kind: "device", status: "replaced", before: side("ThinkPad T14", "PF3ABCDE"), after: side("ThinkPad E14", "PF9ZZZZZ") }],
    health: [{ kind: "battery", beforePct: 90, afterPct: 60, samePart: false }],
  },
  uncertain: {
    verdict: "uncertain",
    parts: [{ kind: "device", status: "unknown", before: side("ThinkPad T14", null), after: side("ThinkPad T14", null) }],
    health: [],
  },
};
