// The seven parts of a scan as the progress dial walks through them, and the marks of its rows.
import type { IconName } from "../../kit/icon_names";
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

export type RowMark = "done" | "failed" | "active" | "waiting";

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
  // Before the answer every part counts as read; with it each part takes its section's status.
  const ok = report ? new Map(section_status(report).map((s) => [s.key, s.ok])) : null;
  const rows = scan_parts.map(({ key }, i): RowMark => {
    if (i < current) return ok && ok.get(key) === false ? "failed" : "done";
    return i === current ? "active" : "waiting";
  });
  return { current, percent: Math.round((current / parts) * 100), complete: current === parts, rows };
}

/** The parts of a scan that were not read, in the dial's order. */
export function unread_parts(report: ScanReport): ScanPartKey[] {
  const ok = new Map(section_status(report).map((s) => [s.key, s.ok]));
  return scan_parts.map((p) => p.key).filter((key) => ok.get(key) === false);
}
