import type { SVGProps } from "react";

export interface ScaleTicksProps {
  count: number;
  /** Centre of the scale in the drawing's units. */
  centre: number;
  /** Every how many ticks one is long. */
  every: number;
  /** Inner and outer radius of long and of short ticks. */
  long: readonly [number, number];
  short: readonly [number, number];
  /** Angle of the first tick in radians; 0 is at the right, −π/2 at the top. */
  start?: number;
  /** Stroke of tick k. */
  paint: (k: number, isLong: boolean) => SVGProps<SVGLineElement>;
}

/** The radial tick scale of the dials and knobs: evenly spaced lines, every n-th one long. */
export function ScaleTicks({ count, centre, every, long, short, start = 0, paint }: ScaleTicksProps) {
  return (
    <>
      {Array.from({ length: count }, (_, k) => {
        const a = start + (k / count) * 2 * Math.PI;
        const isLong = k % every === 0;
        const [inner, outer] = isLong ? long : short;
        return (
          <line
            key={k}
            x1={centre + inner * Math.cos(a)}
            y1={centre + inner * Math.sin(a)}
            x2={centre + outer * Math.cos(a)}
            y2={centre + outer * Math.sin(a)}
            {...paint(k, isLong)}
          />
        );
      })}
    </>
  );
}
