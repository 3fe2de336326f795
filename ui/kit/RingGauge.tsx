import type { ReactNode } from "react";
import type { Band } from "../scoring/config";

export type Tone = "good" | "fair" | "bad" | "none";

const TONE_COLOR: Record<Tone, string> = {
  good: "var(--success)",
  fair: "var(--warning)",
  bad: "var(--copper)",
  none: "var(--border)",
};

export function band_tone(band: Band | string | null | undefined): Tone {
  if (!band) return "none";
  if (band === "excellent" || band === "good") return "good";
  if (band === "fair") return "fair";
  return "bad";
}

const STROKE = 9;

/** The dash offset of the arc: null draws nothing, values are clamped to 0..100. */
export function ring_offset(value: number | null, circumference: number): number {
  const v = value === null || Number.isNaN(value) ? 0 : Math.min(100, Math.max(0, value));
  return circumference * (1 - v / 100);
}

export function RingGauge({
  value,
  tone,
  size = 120,
  children,
}: {
  value: number | null;
  tone: Tone;
  size?: number;
  children?: ReactNode;
}) {
  const r = (size - STROKE) / 2;
  const c = 2 * Math.PI * r;
  return (
    <div className="relative inline-grid place-items-center" style={{ width: size, height: size }}>
      <svg width={size} height={size} className="absolute inset-0 -rotate-90" aria-hidden="true">
        <circle cx={size / 2} cy={size / 2} r={r} fill="none" stroke="var(--muted)" strokeWidth={STROKE} />
        <circle
          cx={size / 2}
          cy={size / 2}
          r={r}
          fill="none"
          stroke={TONE_COLOR[tone]}
          strokeWidth={STROKE}
          strokeLinecap="round"
          strokeDasharray={c}
          strokeDashoffset={ring_offset(value, c)}
          style={{ transition: "stroke-dashoffset 1.4s cubic-bezier(0.2, 0.8, 0.2, 1)" }}
        />
      </svg>
      <div className="relative grid place-items-center text-center">{children}</div>
    </div>
  );
}
