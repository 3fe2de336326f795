// The geometry of the cooling chart: the processor's clock in per cent of its nominal clock over
// the test, in a picture of 600 by 200 user units (0 % at y 192, the top of the scale at y 8).
import type { CoolingProgress } from "../../bridge/types";

export const CHART_WIDTH = 600;
export const CHART_HEIGHT = 200;
const BOTTOM = 192;
const SPAN = 184;

export interface ChartGeometry {
  totalMs: number;
  idleMs: number;
  top: number;
  /** x of the end of the idle phase. */
  idleX: number;
  /** y of the 100 % line. */
  baseY: number;
  line: string | null;
  area: string | null;
}

/** The top of the scale: at least 140 %, else the largest value rounded up to 20 plus 10. */
export function chart_top(largest: number): number {
  return Math.max(140, Math.ceil(largest / 20) * 20 + 10);
}

const coordinate = (n: number) => n.toFixed(1);

export function chart_geometry(progress: CoolingProgress | null): ChartGeometry {
  const totalMs = progress?.totalMs ?? 33000;
  const idleMs = progress?.idleMs ?? 3000;
  const points = (progress?.samples ?? []).filter((s) => s.performancePct !== null);
  const top = chart_top(points.reduce((m, s) => Math.max(m, s.performancePct!), 0));
  const x = (t: number) => (Math.min(t, totalMs) / totalMs) * CHART_WIDTH;
  const y = (v: number) => BOTTOM - (Math.min(v, top) / top) * SPAN;

  const xy = points.map((s) => [x(s.tMs), y(s.performancePct!)] as const);
  const line = xy.length > 0 ? xy.map(([px, py], i) => `${i === 0 ? "M" : "L"}${coordinate(px)} ${coordinate(py)}`).join(" ") : null;
  const area =
    xy.length >= 2
      ? `${line} L${coordinate(xy[xy.length - 1][0])} ${CHART_HEIGHT} L${coordinate(xy[0][0])} ${CHART_HEIGHT} Z`
      : null;
  return { totalMs, idleMs, top, idleX: x(idleMs), baseY: y(100), line, area };
}
