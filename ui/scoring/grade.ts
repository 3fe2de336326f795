// The preview grade: battery and storage health weighed together, capped by severe drive flags.
import { ScoringConfig, SEVERE_FLAGS, letter_for, round_half_up, type Letter } from "./config";
import type { BatteryHealth } from "./battery";
import type { DriveSummary } from "./drives";

export interface GradeResult {
  score: number | null;
  letter: Letter | null;
  partial: boolean;
  capped: boolean;
}

export function compute_grade(battery: Pick<BatteryHealth, "healthPct">, drives: readonly DriveSummary[]): GradeResult {
  const healths = drives.map((d) => d.healthPct).filter((h): h is number => h !== null);
  const storage = healths.length > 0 ? Math.min(...healths) : null;
  const parts: Array<[number, number]> = [];
  if (battery.healthPct !== null) parts.push([battery.healthPct, ScoringConfig.weights.battery]);
  if (storage !== null) parts.push([storage, ScoringConfig.weights.storage]);
  if (parts.length === 0) return { score: null, letter: null, partial: true, capped: false };
  const total = parts.reduce((sum, [health, weight]) => sum + health * weight, 0);
  const weights = parts.reduce((sum, [, weight]) => sum + weight, 0);
  let score = round_half_up(total / weights);
  let capped = false;
  const severe = drives.some((d) => d.flags.some((f) => SEVERE_FLAGS.has(f)));
  if (severe && score > ScoringConfig.severeFlagCap) {
    score = ScoringConfig.severeFlagCap;
    capped = true;
  }
  return { score, letter: letter_for(score), partial: parts.length < 2, capped };
}
