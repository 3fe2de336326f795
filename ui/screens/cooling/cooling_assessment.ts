// The cooling verdict, computed on this machine from the samples of a finished test and shown
// only: whether the processor kept its nominal clock under sustained full load.
import type { CoolingProgress, CoolingSample } from "../../bridge/types";

export type CoolingVerdict = "good" | "fair" | "limited" | "throttling" | "unknown";
export type CoolingNote = "battery" | "saver" | "short" | "notSaturated" | "hot";

export interface CoolingAssessment {
  verdict: CoolingVerdict;
  notes: CoolingNote[];
  sustainedPct: number | null;
  sustainedMhz: number | null;
  peakMhz: number | null;
  baseMhz: number | null;
  dropPct: number | null;
  temp: { idle: number; peak: number } | null;
  power: { idle: number | null; load: number } | null;
}

export const CoolingRules = {
  droppedLoadSamples: 2, // the first load samples still carry the idle clock
  longestTail: 20,
  fewestLoadSamples: 16,
  saturatedBusyPct: 70,
  leastTempRise: 3,
  hotPeakC: 95,
  goodPct: 95,
  fairPct: 80,
} as const;

type MeasuredField = "performancePct" | "mhz" | "busyPct" | "tempC" | "powerW";

/** The field's values that are finite numbers, in sample order. */
export function finite_values(samples: readonly CoolingSample[], field: MeasuredField): number[] {
  const out: number[] = [];
  for (const s of samples) {
    const v: unknown = s[field];
    if (typeof v === "number" && Number.isFinite(v)) out.push(v);
  }
  return out;
}

export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const m = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
}

/** The largest median of three neighbours: a single spike never becomes the peak. */
export function rolling_median_peak(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  if (values.length < 3) return Math.max(...values);
  let peak = -Infinity;
  for (let i = 1; i < values.length - 1; i++) peak = Math.max(peak, median(values.slice(i - 1, i + 2))!);
  return peak;
}

export function assess_cooling(progress: CoolingProgress): CoolingAssessment {
  const R = CoolingRules;
  const idle = progress.samples.filter((s) => s.load !== true);
  const load = progress.samples.filter((s) => s.load === true).slice(R.droppedLoadSamples);
  const k = Math.min(R.longestTail, Math.max(1, Math.floor(load.length / 2)));
  const tail = load.slice(-k);

  const sustainedPct = median(finite_values(tail, "performancePct"));
  const sustainedMhz = median(finite_values(tail, "mhz"));
  const peakMhz = rolling_median_peak(finite_values(load, "mhz"));
  const dropPct = peakMhz && sustainedMhz ? Math.max(0, (1 - sustainedMhz / peakMhz) * 100) : null;
  const busy = median(finite_values(load, "busyPct"));

  const idleTemp = median(finite_values(idle, "tempC"));
  const peakTemp = rolling_median_peak(finite_values(load, "tempC"));
  const temp = idleTemp !== null && peakTemp !== null && peakTemp - idleTemp >= R.leastTempRise ? { idle: idleTemp, peak: peakTemp } : null;

  const loadPower = median(finite_values(tail, "powerW"));
  const power = loadPower !== null ? { idle: median(finite_values(idle, "powerW")), load: loadPower } : null;

  const notes: CoolingNote[] = [];
  if (progress.onAc === false) notes.push("battery");
  if (progress.saver === true) notes.push("saver");
  if (load.length < R.fewestLoadSamples) notes.push("short");
  if (busy !== null && busy < R.saturatedBusyPct) notes.push("notSaturated");
  if (temp !== null && temp.peak >= R.hotPeakC) notes.push("hot");

  let verdict: CoolingVerdict;
  if (sustainedPct === null || notes.includes("short") || notes.includes("notSaturated")) verdict = "unknown";
  else if (sustainedPct >= R.goodPct) verdict = "good";
  else if (notes.includes("battery") || notes.includes("saver")) verdict = "limited";
  else if (sustainedPct >= R.fairPct) verdict = "fair";
  else verdict = "throttling";

  return { verdict, notes, sustainedPct, sustainedMhz, peakMhz, baseMhz: progress.baseMhz, dropPct, temp, power };
}
