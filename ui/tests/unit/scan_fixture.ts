// A small, complete scan report; tests override the parts they look at.
import type { DriveInfo, ScanReport, Smart } from "../../scoring/scan_report";

export function smart(over: Partial<Smart> = {}): Smart {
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

export function drive(over: Partial<DriveInfo> = {}): DriveInfo {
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

export function scan(over: Partial<ScanReport> = {}): ScanReport {
  return {
    schemaVersion: 1,
    app: { version: "0.3.4", buildHash: "d6ca4aa3d3cc", elevated: false },
    session: { id: "00000000-0000-4000-8000-000000000000", nonce: "preview" },
    os: { name: "Windows 11 Pro", version: "10.0", build: "22631", arch: "x86_64" },
    identity: {
      status: "ok",
      manufacturer: "LENOVO",
      model: "20XW",
      smbiosUuid: "4C4C4544-0042-3510-8050-B4C04F4D4E32",
      boardSerial: "L1HF12345AB",
      biosSerial: "PF3ABCDE",
    },
    cpu: { status: "ok", name: "Intel Core i7-1165G7", cores: 4, threads: 8, baseMhz: 2800, maxMhz: 4700 },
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
    display: {
      status: "ok",
      width: 1920,
      height: 1080,
      refreshHz: 60,
      panelManufacturer: "BOE",
      panelId: "NV140FHM",
      panelSerial: null,
    },
    battery: { status: "ok", present: true, designMwh: 57000, fullChargeMwh: 48450, cycleCount: 210, serial: "1234" },
    storage: [drive()],
    rawSmbios: null,
    rawEdid: null,
    rawSmart: null,
    ...over,
  };
}
