// How firmly the scan identifies the machine: by its firmware identity, or only by the serials
// of the system disk and panel.
import { clean_serial } from "./serial";
import type { ScanReport } from "./scan_report";

export interface DeviceIdentity {
  strength: "strong" | "weak";
  parts: string[];
}

export function identify_device(scan: ScanReport): DeviceIdentity | null {
  const { identity } = scan;
  const firmware = [clean_serial(identity.smbiosUuid), clean_serial(identity.boardSerial), clean_serial(identity.biosSerial)];
  if (firmware.filter((p) => p !== null).length >= 2) {
    return { strength: "strong", parts: firmware.map((p) => p ?? "") };
  }
  const disk = scan.storage.find((d) => d.isSystemDisk === true) ?? scan.storage[0];
  const all = [...firmware, clean_serial(disk?.serial), clean_serial(scan.display.panelSerial)];
  if (all.some((p) => p !== null)) return { strength: "weak", parts: all.map((p) => p ?? "") };
  return null;
}

export interface SectionState {
  key: "identity" | "cpu" | "memory" | "gpu" | "display" | "battery" | "storage";
  ok: boolean;
}

export function section_status(scan: ScanReport): SectionState[] {
  const list_ok = (list: ReadonlyArray<{ status: string }>) => list.some((e) => e.status === "ok");
  return [
    { key: "identity", ok: scan.identity.status === "ok" },
    { key: "cpu", ok: scan.cpu.status === "ok" },
    { key: "memory", ok: scan.memory.status === "ok" },
    { key: "gpu", ok: list_ok(scan.gpus) },
    { key: "display", ok: scan.display.status === "ok" },
    { key: "battery", ok: scan.battery.status === "ok" },
    { key: "storage", ok: list_ok(scan.storage) },
  ];
}
