// Battery health from the design and full-charge capacities.
import { ScoringConfig, band_for, clamp_pct, type Band } from "./config";
import type { BatteryInfo } from "./scan_report";

export interface BatteryHealth {
  source: "system";
  availability: "ok" | "unreadable" | "unsupported";
  healthPct: number | null;
  designMwh: number | null;
  fullChargeMwh: number | null;
  cycleCount: number | null;
  band: Band | null;
  reliable: boolean;
  serial: string | null;
}

export function battery_health(battery: BatteryInfo): Omit<BatteryHealth, "serial"> {
  const start: Omit<BatteryHealth, "serial"> = {
    source: "system",
    availability: "unreadable",
    healthPct: null,
    designMwh: battery.designMwh ?? null,
    fullChargeMwh: battery.fullChargeMwh ?? null,
    cycleCount: battery.cycleCount ?? null,
    band: null,
    reliable: true,
  };
  if (battery.present === false) return { ...start, availability: "unsupported" };
  const design = battery.designMwh;
  const full = battery.fullChargeMwh;
  if (battery.status !== "ok" || design === null || design === undefined || design === 0) return start;
  if (full === null || full === undefined) return start;
  const pct = (full / design) * 100;
  // A battery reporting far more than it was built for is misreporting, not healthy.
  if (pct > ScoringConfig.batteryPlausibleMaxPct) return { ...start, reliable: false };
  const healthPct = clamp_pct(pct);
  return { ...start, availability: "ok", healthPct, band: band_for(healthPct) };
}
