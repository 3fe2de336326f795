// How the verdict of a pickup check is read: which parts differ, whether a change is serious,
// and how health now compares with health at certification.
import type { CheckHealth, CheckPart, CheckResult } from "../../bridge/types";

export type Verdict = CheckResult["verdict"];

const DIFFERENCE_STATUSES = new Set(["replaced", "removed", "added"]);

export function is_difference_status(status: string): boolean {
  return DIFFERENCE_STATUSES.has(status);
}

const present = (n: number | null | undefined): n is number => typeof n === "number" && Number.isFinite(n);

/** An entry's own `samePart` when it says so; without it, a part with a certified health counts as the same. */
export function is_same_part(entry: CheckHealth): boolean {
  if (entry.samePart === true || entry.samePart === false) return entry.samePart;
  return present(entry.beforePct);
}

/**
 * A change is serious when a part was taken out, or when a replacement is clearly weaker than the
 * certified part (more than 2 points). Wear of the same part is never serious.
 */
export function is_serious_change(result: CheckResult): boolean {
  if (result.parts.some((p) => p.kind !== "device" && p.status === "removed")) return true;
  return result.health.some(
    (h) => !is_same_part(h) && present(h.beforePct) && present(h.afterPct) && h.afterPct < h.beforePct - 2,
  );
}

export type HeaderKey = Verdict | "changedCalm";

export interface CheckReading {
  verdict: Verdict;
  calm: boolean;
  header: HeaderKey;
  differences: CheckPart[];
  /** Differences other than the device itself. */
  differingCount: number;
  uncomparableCount: number;
}

const VERDICTS: ReadonlySet<string> = new Set(["match", "changed", "different_device", "uncertain"]);

/**
 * The comparison as the screen reads it. The value comes from the server unchanged, so a missing
 * list reads as empty and an unknown verdict as "uncertain" rather than breaking the screen.
 */
export function normalize_check_result(value: unknown): CheckResult {
  const v = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const verdict = typeof v.verdict === "string" && VERDICTS.has(v.verdict) ? (v.verdict as Verdict) : "uncertain";
  const objects = (list: unknown) => (Array.isArray(list) ? list.filter((e) => typeof e === "object" && e !== null) : []);
  return { verdict, parts: objects(v.parts) as CheckPart[], health: objects(v.health) as CheckHealth[] };
}

export function read_check_result(result: CheckResult): CheckReading {
  const calm = result.verdict === "changed" && !is_serious_change(result);
  const differences = result.parts.filter((p) => is_difference_status(p.status));
  return {
    verdict: result.verdict,
    calm,
    header: calm ? "changedCalm" : result.verdict,
    differences,
    differingCount: differences.filter((p) => p.kind !== "device").length,
    uncomparableCount: result.parts.filter((p) => p.status === "unknown").length,
  };
}

export type HealthLine =
  | { kind: "new" }
  | { kind: "drop"; points: number }
  | { kind: "before"; pct: number }
  | { kind: "replaced"; pct: number };

/** The sub-line of a health row. */
export function health_line(entry: CheckHealth): HealthLine {
  if (!present(entry.beforePct)) return { kind: "new" };
  if (!is_same_part(entry)) return { kind: "replaced", pct: entry.beforePct };
  if (present(entry.afterPct)) {
    const drop = Math.round(entry.beforePct - entry.afterPct);
    if (drop >= 5) return { kind: "drop", points: drop };
  }
  return { kind: "before", pct: entry.beforePct };
}
