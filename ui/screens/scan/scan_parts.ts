// The seven parts of a scan as the progress dial walks through them, and the marks of its rows.
import type { IconName } from "../../kit/icon_names";
import { battery_health } from "../../scoring/battery";
import { summarize_drives } from "../../scoring/drives";
import { section_status, type SectionState } from "../../scoring/identity";
import type { ScanReport } from "../../scoring/scan_report";

export type ScanPartKey = SectionState["key"];

export const scan_parts: ReadonlyArray<{ key: ScanPartKey; icon: IconName }> = [
  { key: "identity", icon: "fingerprint-linear" },
  { key: "cpu", icon: "cpu-linear" },
  { key: "memory", icon: "server-minimalistic-linear" },
  { key: "gpu", icon: "cpu-bolt-linear" },
  { key: "display", icon: "monitor-linear" },
  { key: "battery", icon: "battery-full-linear" },
  { key: "storage", icon: "ssd-round-linear" },
];

/** One part every 520 ms; 700 ms after the last mark the screen hands over. */
export const PART_STEP_MS = 520;
export const HAND_OVER_MS = 700;

export type RowMark = "done" | "failed" | "absent" | "active" | "waiting";

/** What a finished scan tells of a part: read, not read, or not there at all. */
export type PartReading = "read" | "unread" | "absent";

/**
 * Each part's reading, as the summary's cards tell it: the battery by its health (a machine
 * without one has none to read; one whose health could not be worked out was not read);
 * storage by the health of the internal drives, read when at least one drive's health is known,
 * which is also when storage counts in the grade (a drive that was only listed, with its health
 * locked or unreadable, and a machine with no internal drive, were not read); every other part
 * by its section's status.
 */
export function part_readings(report: ScanReport): Map<ScanPartKey, PartReading> {
  const readings = new Map(section_status(report).map((s): [ScanPartKey, PartReading] => [s.key, s.ok ? "read" : "unread"]));
  const battery = battery_health(report.battery).availability;
  readings.set("battery", battery === "ok" ? "read" : battery === "unsupported" ? "absent" : "unread");
  const storage = summarize_drives(report.storage).some((d) => d.availability === "ok");
  readings.set("storage", storage ? "read" : "unread");
  return readings;
}

export interface ScanProgressState {
  /** 0..6 while the scan runs (the storage part is held until the answer), 7 once complete. */
  current: number;
  percent: number;
  complete: boolean;
  rows: RowMark[];
}

export function scan_progress(counter: number, report: ScanReport | null): ScanProgressState {
  const parts = scan_parts.length;
  const current = Math.min(counter, report ? parts : parts - 1);
  // Before the answer every part counts as read; with it each part takes its reading.
  const readings = report ? part_readings(report) : null;
  const rows = scan_parts.map(({ key }, i): RowMark => {
    if (i < current) {
      const reading = readings?.get(key) ?? "read";
      return reading === "unread" ? "failed" : reading === "absent" ? "absent" : "done";
    }
    return i === current ? "active" : "waiting";
  });
  return { current, percent: Math.round((current / parts) * 100), complete: current === parts, rows };
}

/** The parts of a scan that were not read, in the dial's order; a part that is not there is not among them. */
export function unread_parts(report: ScanReport): ScanPartKey[] {
  const readings = part_readings(report);
  return scan_parts.map((p) => p.key).filter((key) => readings.get(key) === "unread");
}
