// The clock curve of the cooling test: the idle band, the nominal clock's line, and the clock in
// per cent of it over the test. Drawn left to right whatever the page's direction.
import { useId } from "react";
import type { CoolingProgress } from "../../bridge/types";
import { UiText } from "../../texts";
import { CHART_HEIGHT, CHART_WIDTH, chart_geometry } from "./cooling_chart";

export function CoolingChart({ progress }: { progress: CoolingProgress | null }) {
  const g = chart_geometry(progress);
  const fill = `cooling-fill-${useId().replace(/:/g, "")}`;
  const idleShare = g.idleX / CHART_WIDTH;
  return (
    <figure className="min-w-0" data-testid="cooling-chart">
      <div className="relative" dir="ltr">
        <svg
          viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
          preserveAspectRatio="none"
          className="block h-[13rem] w-full overflow-visible"
          aria-hidden="true"
        >
          <defs>
            <linearGradient id={fill} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor="var(--primary)" stopOpacity="0.22" />
              <stop offset="1" stopColor="var(--primary)" stopOpacity="0" />
            </linearGradient>
          </defs>
          <rect x="0" y="0" width={g.idleX} height={CHART_HEIGHT} fill="var(--muted)" opacity="0.7" data-part="idle-band" />
          <line
            x1="0"
            x2={CHART_WIDTH}
            y1={g.baseY}
            y2={g.baseY}
            stroke="var(--gold)"
            strokeWidth="1.2"
            strokeDasharray="5 5"
            vectorEffect="non-scaling-stroke"
            data-part="base-line"
          />
          {g.area && <path d={g.area} fill={`url(#${fill})`} data-part="area" />}
          {g.line && (
            <path
              d={g.line}
              fill="none"
              stroke="var(--primary)"
              strokeWidth="2.2"
              strokeLinejoin="round"
              strokeLinecap="round"
              vectorEffect="non-scaling-stroke"
              data-part="line"
            />
          )}
        </svg>
        <span
          className="pointer-events-none absolute right-0 -translate-y-full pb-0.5 text-xs font-medium text-gold-ink"
          style={{ top: `${(g.baseY / CHART_HEIGHT) * 100}%` }}
        >
          {UiText.cooling.chartBase}
        </span>
        <div className="mt-1.5 text-xs text-muted-foreground">
          <span className="relative block h-4">
            <span className="absolute -translate-x-1/2 whitespace-nowrap" style={{ left: `${idleShare * 50}%` }}>
              {UiText.cooling.chartIdle}
            </span>
            <span className="absolute -translate-x-1/2 whitespace-nowrap" style={{ left: `${50 + idleShare * 50}%` }}>
              {UiText.cooling.chartLoad}
            </span>
          </span>
        </div>
      </div>
      <figcaption className="mt-1 text-xs text-muted-foreground">{UiText.cooling.chartCaption}</figcaption>
    </figure>
  );
}
