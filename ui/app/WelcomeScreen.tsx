import type { CSSProperties } from "react";
import { Icon } from "../kit/Icon";
import { ScaleTicks } from "../kit/ScaleTicks";
import type { IconName } from "../kit/icon_names";
import { stagger_style } from "../kit/stagger";
import { UiText } from "../texts";

export interface WelcomeProps {
  onStart: () => void;
  onCheck: () => void;
  onCare: () => void;
  onCooling: () => void;
  onHistory?: () => void;
}

const RING_TEXT = "ZORVAN · HARDWARE HEALTH CHECK · ZORVAN · HARDWARE HEALTH CHECK ·";

function StartDial({ onStart }: { onStart: () => void }) {
  return (
    <div className="relative grid aspect-square w-[min(19rem,42vh)] animate-seal place-items-center" style={stagger_style(2)}>
      <span className="absolute size-[60%] animate-ring-out rounded-full border-2 border-primary/25" />
      <span className="absolute size-[60%] animate-ring-out rounded-full border-2 border-primary/25 [animation-delay:1.2s] [animation-iteration-count:1]" />
      <svg viewBox="0 0 200 200" className="absolute inset-0 animate-spin-slow" aria-hidden="true" direction="ltr">
        <defs>
          <path id="dial-ring" d="M12 100a88 88 0 1 1 176 0a88 88 0 1 1 -176 0" />
        </defs>
        <circle cx="100" cy="100" r="98" fill="none" stroke="var(--gold)" strokeOpacity="0.45" strokeWidth="0.6" />
        <text fill="var(--gold)" fontSize="8.6" letterSpacing="1.6" fontWeight="500" style={{ fontFamily: "var(--font-brand)" }}>
          <textPath href="#dial-ring" textLength="552.9" lengthAdjust="spacingAndGlyphs">
            {RING_TEXT}
          </textPath>
        </text>
      </svg>
      <svg viewBox="0 0 200 200" className="absolute inset-0 animate-spin-slow-back" aria-hidden="true">
        <circle cx="100" cy="100" r="80" fill="none" stroke="var(--gold)" strokeOpacity="0.3" strokeWidth="0.5" />
        <ScaleTicks
          count={72}
          centre={100}
          every={6}
          long={[74, 79.5]}
          short={[74, 77]}
          paint={(_, long) => ({ stroke: "var(--gold)", strokeOpacity: long ? 0.75 : 0.4, strokeWidth: long ? 1 : 0.6 })}
        />
      </svg>
      <button
        type="button"
        onClick={onStart}
        className={[
          "group relative grid size-[60%] place-items-center rounded-full text-white transition-transform duration-300",
          "hover:scale-[1.045] active:scale-[0.97] focus-visible:outline-none focus-visible:ring-4 focus-visible:ring-gold",
          "bg-[radial-gradient(circle_at_50%_0%,color-mix(in_srgb,var(--dial),white_14%),var(--dial)_52%,var(--frame-deep))]",
        ].join(" ")}
      >
        <span className="absolute inset-[5%] rounded-full border border-gold/55 transition-colors group-hover:border-gold" />
        {/* A sweep of gold light turns twice round the ring when the pointer comes to rest on the button. */}
        <span
          aria-hidden="true"
          className="absolute inset-[5%] rounded-full opacity-0 transition-opacity group-hover:animate-sweep-twice group-hover:opacity-100 bg-[conic-gradient(from_0deg,transparent_0deg,var(--gold)_40deg,transparent_80deg)] [mask:radial-gradient(closest-side,transparent_calc(100%-3px),black_calc(100%-2px))]"
        />
        <span className="flex flex-col items-center gap-1">
          <svg viewBox="7 10 18 12" className="w-[44%]" aria-hidden="true">
            <path
              d="M8.5 16.5h3.2l1.8-4.2 2.6 8 2.2-5.6 1.3 1.8h3.9"
              fill="none"
              stroke="white"
              strokeWidth="1.5"
              strokeLinecap="round"
              strokeLinejoin="round"
              style={{ strokeDasharray: 29, animation: "pulse-draw 2.8s ease-out 1.45 forwards" }}
            />
          </svg>
          <span className="text-lg font-semibold">{UiText.welcome.start}</span>
          <span className="text-[0.7rem] opacity-85">{UiText.welcome.duration}</span>
        </span>
      </button>
    </div>
  );
}

function ToolKnob(props: { icon: IconName; tone: string; label: string; tag?: string; stagger: number; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      className="group relative flex animate-rise flex-col items-center gap-2 focus-visible:outline-none"
      style={{ ...stagger_style(props.stagger), "--tone": props.tone } as CSSProperties}
    >
      <span
        className={[
          "size-1.5 rounded-full transition-all duration-300",
          "bg-[color-mix(in_srgb,var(--tone),var(--foreground)_35%)] opacity-35",
          "group-hover:bg-[var(--tone)] group-hover:opacity-100 group-hover:shadow-[0_0_8px_var(--tone)]",
          "group-focus-visible:bg-[var(--tone)] group-focus-visible:opacity-100 group-focus-visible:shadow-[0_0_8px_var(--tone)]",
        ].join(" ")}
      />
      <span className="relative grid size-[clamp(3.375rem,calc(100vh-42rem),6rem)] place-items-center rounded-full border border-gold/60 bg-card group-focus-visible:ring-2 group-focus-visible:ring-gold group-focus-visible:ring-offset-2 group-focus-visible:ring-offset-background">
        <svg viewBox="0 0 100 100" className="absolute inset-0" aria-hidden="true">
          {/* 40 gold ticks from the top, every fifth one long. */}
          <ScaleTicks
            count={40}
            centre={50}
            every={5}
            long={[42.5, 47]}
            short={[42.5, 45]}
            start={-Math.PI / 2}
            paint={(_, long) => ({ stroke: "var(--gold)", strokeOpacity: long ? 0.75 : 0.32, strokeWidth: long ? 1.3 : 0.8 })}
          />
        </svg>
        <span
          className="relative grid size-[70%] place-items-center overflow-hidden rounded-full ring-1 ring-gold/60 transition-[transform,filter] duration-150 group-active:translate-y-0.5 group-active:brightness-90"
          style={{ background: "radial-gradient(circle at 50% 25%, var(--tone), var(--frame-deep) 85%)" }}
        >
          <span className="absolute inset-x-[18%] top-[6%] h-[30%] rounded-full bg-white/20 blur-[2px]" />
          <span
            className="absolute inset-0 -rotate-[38deg] transition-transform duration-500 ease-[cubic-bezier(0.34,1.56,0.64,1)] group-hover:rotate-0 group-focus-visible:rotate-0"
            aria-hidden="true"
          >
            <span className="absolute left-1/2 top-[5%] h-[14%] w-[3px] -translate-x-1/2 rounded-full bg-gold" />
          </span>
          <Icon name={props.icon} size={22} className="relative size-[38%] text-white" />
        </span>
      </span>
      <span className="text-sm font-medium text-muted-foreground transition-colors group-hover:text-foreground">{props.label}</span>
      {props.tag && <span className="rounded-full bg-gold/15 px-2 text-[0.65rem] text-gold-ink">{props.tag}</span>}
    </button>
  );
}

export function WelcomeScreen({ onStart, onCheck, onCare, onCooling, onHistory }: WelcomeProps) {
  return (
    <div className="flex flex-col items-center gap-4 px-12 pb-[clamp(0.375rem,calc(100vh-44rem),1.5rem)] pt-0">
      <h1 className="animate-rise text-[2rem] leading-tight font-normal tracking-tight">{UiText.welcome.title}</h1>
      <StartDial onStart={onStart} />
      <div role="group" aria-label={UiText.welcome.tools} className="relative grid w-full max-w-[38rem] grid-cols-3">
        <span
          aria-hidden="true"
          className="absolute inset-x-0 top-[calc(0.375rem+0.5rem+clamp(3.375rem,calc(100vh-42rem),6rem)/2)] h-px bg-[linear-gradient(to_right,transparent,color-mix(in_srgb,var(--gold)_55%,transparent)_20%,color-mix(in_srgb,var(--gold)_55%,transparent)_80%,transparent)]"
        />
        <ToolKnob icon="magnifier-linear" tone="var(--gold)" label={UiText.welcome.toolNames.check} tag={UiText.welcome.forBuyer} stagger={5} onClick={onCheck} />
        <ToolKnob icon="battery-charge-linear" tone="var(--success)" label={UiText.welcome.toolNames.care} stagger={6} onClick={onCare} />
        <ToolKnob icon="wind-linear" tone="var(--copper)" label={UiText.welcome.toolNames.cooling} stagger={7} onClick={onCooling} />
      </div>
      {onHistory && (
        <button
          type="button"
          onClick={onHistory}
          className="flex h-8 animate-rise items-center gap-2 rounded-full border border-gold/30 bg-card px-4 text-sm shadow-[inset_0_-1px_0_color-mix(in_srgb,var(--gold)_25%,transparent)]"
          style={stagger_style(8)}
        >
          <Icon name="history-linear" size={16} />
          {UiText.history.open}
        </button>
      )}
    </div>
  );
}
