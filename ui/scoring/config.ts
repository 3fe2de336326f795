// The constants of the local preview grade.

export type Band = "excellent" | "good" | "fair" | "weak" | "poor";
export type Letter = "A+" | "A" | "B" | "C" | "D";
export type DriveFlag =
  | "critical_warning"
  | "media_errors"
  | "reallocated_sectors"
  | "pending_sectors"
  | "many_unsafe_shutdowns";

export const ScoringConfig = {
  weights: { battery: 0.5, storage: 0.5 },
  bands: [
    ["excellent", 90],
    ["good", 80],
    ["fair", 65],
    ["weak", 50],
    ["poor", 0],
  ] as ReadonlyArray<readonly [Band, number]>,
  letters: [
    ["A+", 90],
    ["A", 80],
    ["B", 65],
    ["C", 50],
    ["D", 0],
  ] as ReadonlyArray<readonly [Letter, number]>,
  severeFlagCap: 64,
  batteryPlausibleMaxPct: 105,
  manyUnsafeShutdowns: 200,
  normalUseHoursPerMonth: 240,
} as const;

/** Flags that cap the grade (an unsafe-shutdown count alone does not). */
export const SEVERE_FLAGS: ReadonlySet<DriveFlag> = new Set<DriveFlag>([
  "critical_warning",
  "media_errors",
  "reallocated_sectors",
  "pending_sectors",
]);

/** Nearest whole number, a half always going up (2.5 → 3, −2.5 → −2). */
export function round_half_up(n: number): number {
  return Math.floor(n + 0.5);
}

export function clamp_pct(n: number): number {
  return Math.min(100, Math.max(0, round_half_up(n)));
}

export function band_for(pct: number): Band {
  for (const [band, threshold] of ScoringConfig.bands) if (threshold <= pct) return band;
  return "poor";
}

export function letter_for(score: number): Letter {
  for (const [letter, threshold] of ScoringConfig.letters) if (threshold <= score) return letter;
  return "D";
}
