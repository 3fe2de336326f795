// The progress dial shown while a scan command runs: the main scan, the pickup-check scan and the
// battery-care scan. The caller has already started the scan; this screen waits for its answer
// and walks through the seven parts at a steady pace, so even a fast scan reads as a check.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Icon } from "../../kit/Icon";
import { Logo } from "../../kit/Logo";
import { ScaleTicks } from "../../kit/ScaleTicks";
import { Spinner } from "../../kit/Spinner";
import { stagger_style } from "../../kit/stagger";
import { PERCENT_SIGN, format_number } from "../../scoring/format";
import type { ScanReport } from "../../scoring/scan_report";
import { UiText } from "../../texts";
import { HAND_OVER_MS, PART_STEP_MS, scan_parts, scan_progress, type RowMark } from "./scan_parts";

export interface ScanProgressProps {
  scan: Promise<ScanReport>;
  onDone: (payload: ScanReport) => void;
  onError: (error: unknown) => void;
  context?: ReactNode;
}

const TILE: Record<RowMark, string> = {
  done: "bg-primary text-primary-foreground",
  failed: "bg-warning/20 text-warning-foreground",
  absent: "bg-muted text-muted-foreground",
  active: "bg-muted text-foreground",
  waiting: "bg-muted text-muted-foreground",
};

function RowEnd({ mark }: { mark: RowMark }) {
  if (mark === "active")
    return (
      <span className="flex items-center gap-2 text-sm text-primary">
        <Spinner size={14} />
        {UiText.scanning.reading}
      </span>
    );
  if (mark === "waiting") return <span className="text-sm text-muted-foreground">{UiText.scanning.waiting}</span>;
  if (mark === "absent")
    return (
      <span className="flex items-center gap-1.5 text-sm text-muted-foreground">
        <Icon name="minus-linear" size={16} />
        {UiText.scanning.absent}
      </span>
    );
  if (mark === "failed")
    return (
      <span className="flex items-center gap-1.5 text-sm text-warning-foreground">
        <Icon name="danger-triangle-linear" size={16} />
        {UiText.scanning.failed}
      </span>
    );
  return (
    <span className="flex items-center gap-1.5 text-sm text-success">
      <Icon name="check-linear" size={16} />
      {UiText.scanning.done}
    </span>
  );
}

function Dial({ current, percent, complete }: { current: number; percent: number; complete: boolean }) {
  const parts = scan_parts.length;
  const arc = 2 * Math.PI * 96;
  return (
    <div className="relative grid aspect-square w-[min(21rem,32vw)] shrink-0 place-items-center">
      <div aria-hidden="true" className="instrument-grid absolute -inset-10" />
      {!complete && (
        <div
          aria-hidden="true"
          className="absolute inset-[4%] animate-sweep rounded-full bg-[conic-gradient(from_0deg,transparent_0deg,color-mix(in_srgb,var(--primary)_22%,transparent)_70deg,transparent_100deg)]"
        />
      )}
      <svg viewBox="0 0 200 200" className="absolute inset-0 -rotate-90" aria-hidden="true">
        <circle cx="100" cy="100" r="92" fill="none" stroke="var(--border)" strokeWidth="0.6" />
        <ScaleTicks
          count={60}
          centre={100}
          every={5}
          long={[80, 88]}
          short={[84, 88]}
          paint={(k, long) => ({
            stroke: k / 60 < current / parts ? "var(--primary)" : "var(--border)",
            strokeWidth: long ? 1.6 : 1,
            style: { transition: "stroke 400ms" },
          })}
        />
        <circle
          cx="100"
          cy="100"
          r="96"
          fill="none"
          stroke="var(--gold)"
          strokeWidth="2.5"
          strokeLinecap="round"
          strokeDasharray={`${(arc * percent) / 100} ${arc}`}
          style={{ transition: "stroke-dasharray 500ms" }}
        />
      </svg>
      <div className="absolute inset-[22%] grid place-items-center rounded-full bg-card shadow-[0_10px_40px_-12px_rgb(0_0_0/0.35)] ring-1 ring-border">
        <div className="flex flex-col items-center gap-1">
          <Logo size={44} className={`transition-transform duration-700 ${complete ? "scale-110" : ""}`} />
          {/* Two sizes, so two boxes: a right-to-left row puts the sign after the digits, on their left,
              as format_percent does for text. */}
          <span dir="rtl" className="flex items-baseline font-light tabular-nums" data-testid="scan-percent" data-value={percent}>
            <span className="text-[2.6rem] leading-none">{format_number(percent)}</span>
            <span className="text-lg text-muted-foreground">{PERCENT_SIGN}</span>
          </span>
        </div>
      </div>
    </div>
  );
}

export function ScanProgress({ scan, onDone, onError, context }: ScanProgressProps) {
  const [counter, setCounter] = useState(0);
  const [report, setReport] = useState<ScanReport | null>(null);
  const callbacks = useRef({ onDone, onError });
  callbacks.current = { onDone, onError };

  // An answer or failure that arrives after the screen has gone away is dropped.
  useEffect(() => {
    let live = true;
    scan.then(
      (answer) => {
        if (!live) return;
        // An answer that is no report would hold the dial on its last part for ever.
        if (typeof answer === "object" && answer !== null) setReport(answer);
        else callbacks.current.onError(new Error("the scan answered no report"));
      },
      (error) => live && callbacks.current.onError(error),
    );
    return () => {
      live = false;
    };
  }, [scan]);

  const progress = scan_progress(counter, report);

  useEffect(() => {
    if (progress.complete) return;
    const timer = setInterval(() => setCounter((c) => c + 1), PART_STEP_MS);
    return () => clearInterval(timer);
  }, [progress.complete]);

  useEffect(() => {
    if (!progress.complete || !report) return;
    const timer = setTimeout(() => callbacks.current.onDone(report), HAND_OVER_MS);
    return () => clearTimeout(timer);
  }, [progress.complete, report]);

  return (
    <div className="flex min-h-full items-center justify-center gap-[clamp(2rem,6vw,5rem)] px-12 py-8">
      <div className="flex min-w-0 max-w-[30rem] flex-1 flex-col">
        {context}
        <h1 className="animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(0)}>
          {UiText.scanning.title}
        </h1>
        <p className="mt-1 animate-rise text-sm text-muted-foreground" style={stagger_style(1)}>
          {UiText.scanning.subtitle}
        </p>
        <ol className="mt-5 flex flex-col gap-1.5" aria-live="polite">
          {scan_parts.map((part, i) => {
            const mark = progress.rows[i];
            return (
              <li
                key={part.key}
                data-part={part.key}
                data-mark={mark}
                className={[
                  "flex animate-rise items-center gap-3 rounded-2xl border px-3 py-1.5 transition-[opacity,background-color,border-color] duration-300",
                  mark === "active" ? "border-primary/40 bg-primary/5" : "border-transparent",
                  mark === "waiting" ? "opacity-45" : "",
                ].join(" ")}
                style={stagger_style(i + 2)}
              >
                <span className={`grid size-9 place-items-center rounded-xl transition-colors ${TILE[mark]}`}>
                  <Icon name={part.icon} size={18} />
                </span>
                <span className="flex-1 font-medium">{UiText.parts[part.key]}</span>
                <RowEnd mark={mark} />
              </li>
            );
          })}
        </ol>
      </div>
      <Dial current={progress.current} percent={progress.percent} complete={progress.complete} />
    </div>
  );
}
