// A summary of the machine's specifications for the summary screen.
import { clean_serial } from "./serial";
import type { ScanReport } from "./scan_report";

export type Availability = "ok" | "unreadable";

export interface SpecsSummary {
  cpu: {
    availability: Availability;
    name: string | null;
    cores: number | null;
    threads: number | null;
    baseMhz: number | null;
    maxMhz: number | null;
  };
  memory: {
    availability: Availability;
    installedBytes: number | null;
    type: string | null;
    speedMhz: number | null;
    slotsUsed: number | null;
    slotsTotal: number | null;
    modules: Array<{ slot: string | null; bytes: number | null; serial: string | null }>;
  };
  gpus: Array<{ name: string | null; kind: string | null; vramBytes: number | null }>;
  display: {
    availability: Availability;
    width: number | null;
    height: number | null;
    refreshHz: number | null;
    panel: string | null;
    panelSerial: string | null;
  };
  os: { name: string | null; build: string | null };
}

export function availability_of(status: string): Availability {
  return status === "ok" ? "ok" : "unreadable";
}

/** The most frequent non-null value; a tie goes to the value seen first. */
export function most_common<T>(values: ReadonlyArray<T | null | undefined>): T | null {
  // A Map keeps first-seen order, so a strict comparison leaves a tie with the earliest value.
  const counts = new Map<T, number>();
  for (const value of values) {
    if (value !== null && value !== undefined) counts.set(value, (counts.get(value) ?? 0) + 1);
  }
  let best: T | null = null;
  let bestCount = 0;
  for (const [value, count] of counts) {
    if (count > bestCount) {
      best = value;
      bestCount = count;
    }
  }
  return best;
}

export function summarize_specs(scan: ScanReport): SpecsSummary {
  const { cpu, memory, display } = scan;
  const modules = memory.modules;
  const gpus = scan.gpus.filter((g) => g.status === "ok");
  const ordered = [...gpus.filter((g) => g.kind === "dedicated"), ...gpus.filter((g) => g.kind !== "dedicated")];
  const panel = [display.panelManufacturer, display.panelId].filter((p): p is string => !!p).join(" ");
  return {
    cpu: {
      availability: availability_of(cpu.status),
      name: cpu.name ?? null,
      cores: cpu.cores ?? null,
      threads: cpu.threads ?? null,
      baseMhz: cpu.baseMhz ?? null,
      maxMhz: cpu.maxMhz ?? null,
    },
    memory: {
      availability: availability_of(memory.status),
      installedBytes: memory.installedBytes ?? null,
      type: most_common(modules.map((m) => m.type)),
      speedMhz: most_common(modules.map((m) => m.speedMhz)),
      slotsUsed: modules.length > 0 ? modules.length : null,
      slotsTotal: memory.slotsTotal ?? null,
      modules: modules.map((m) => ({ slot: m.slot ?? null, bytes: m.bytes ?? null, serial: clean_serial(m.serial) })),
    },
    gpus: ordered.map((g) => ({ name: g.name ?? null, kind: g.kind ?? null, vramBytes: g.vramBytes ?? null })),
    display: {
      availability: availability_of(display.status),
      width: display.width ?? null,
      height: display.height ?? null,
      refreshHz: display.refreshHz ?? null,
      panel: panel === "" ? null : panel,
      panelSerial: clean_serial(display.panelSerial),
    },
    os: { name: scan.os?.name ?? null, build: scan.os?.build ?? null },
  };
}
