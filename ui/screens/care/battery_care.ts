// Battery advice for this laptop: the tips in the order that matters for how fast its battery
// has worn, the charge limit always first and the same order without a battery, and where the
// maker's own tool keeps the charge-limit setting.
import type { IconName } from "../../kit/icon_names";
import type { BatteryHealth } from "../../scoring/battery";

export type CareTip = "chargeLimit" | "range" | "heat" | "storage" | "charger" | "calibrate" | "replace";

export const care_tip_icons: Record<CareTip, IconName> = {
  chargeLimit: "bolt-linear",
  range: "battery-half-linear",
  heat: "thermometer-linear",
  storage: "moon-linear",
  charger: "plug-linear",
  calibrate: "restart-linear",
  replace: "wrench-linear",
};

export interface ChargeLimitHint {
  app: string;
  path: string;
}

const charge_limit_table: ReadonlyArray<[RegExp, ChargeLimitHint]> = [
  [/lenovo/i, { app: "Lenovo Vantage", path: "Power › Battery › Conservation Mode" }],
  [/asus/i, { app: "MyASUS", path: "Customization › Battery Health Charging" }],
  [/dell|alienware/i, { app: "Dell Power Manager", path: "Battery Settings › Primarily AC Use" }],
  [/\bhp\b|hewlett/i, { app: "HP Power Manager / BIOS", path: "Battery Health Manager" }],
  [/microsoft/i, { app: "Surface", path: "Battery › Smart Charging" }],
  [/acer/i, { app: "Acer Care Center", path: "Battery › Battery Charge Limit" }],
  [/micro-star|\bmsi\b/i, { app: "MSI Center", path: "Battery Master › Best for Battery" }],
  [/samsung/i, { app: "Samsung Settings", path: "Battery › Protect battery" }],
  [/huawei|honor/i, { app: "PC Manager", path: "Smart charging" }],
];

export function charge_limit_for(manufacturer: string | null | undefined): ChargeLimitHint | null {
  if (!manufacturer) return null;
  return charge_limit_table.find(([pattern]) => pattern.test(manufacturer))?.[1] ?? null;
}

/** Health points lost per 100 charge cycles; only meaningful after 100 cycles. */
export function wear_per_100_cycles(battery: Pick<BatteryHealth, "healthPct" | "cycleCount">): number | null {
  const { healthPct, cycleCount } = battery;
  if (healthPct === null || cycleCount === null || cycleCount < 100) return null;
  return ((100 - healthPct) / cycleCount) * 100;
}

/**
 * The tips, most important first, and the charge limit always first: a laptop whose battery could
 * not be read, or that has none fitted now, gets every tip in the same order (the screen says
 * which of them hold without a battery).
 */
export function battery_care_tips(
  battery: Pick<BatteryHealth, "availability" | "healthPct" | "cycleCount" | "reliable">,
  manufacturer: string | null | undefined,
): { tips: CareTip[]; hint: ChargeLimitHint | null } {
  const wear = wear_per_100_cycles(battery);
  // A battery that wears fast gains most from staying in the middle range; otherwise heat leads.
  const tips: CareTip[] = ["chargeLimit", ...(wear !== null && wear > 6 ? (["range", "heat"] as const) : (["heat", "range"] as const)), "storage", "charger"];
  if (!battery.reliable) tips.push("calibrate");
  if (battery.healthPct !== null && battery.healthPct < 70) tips.push("replace");
  return { tips, hint: charge_limit_for(manufacturer) };
}
