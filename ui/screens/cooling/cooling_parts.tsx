// The three bodies of the cooling screen: what the test does before it starts, the live view
// while it runs, and the verdict when it has ended.
import type { CoolingProgress } from "../../bridge/types";
import { Icon } from "../../kit/Icon";
import type { IconName } from "../../kit/icon_names";
import { NumberedSteps } from "../../kit/NumberedSteps";
import { stagger_style } from "../../kit/stagger";
import { format_degrees, format_mhz, format_number, format_percent, format_watts } from "../../scoring/format";
import { UiText } from "../../texts";
import type { CoolingAssessment, CoolingVerdict } from "./cooling_assessment";
import { CoolingChart } from "./CoolingChart";

const T = UiText.cooling;

export function CoolingIntro() {
  return (
    <div className="grid grid-cols-2 items-start gap-5" data-testid="cooling-intro">
      <section className="animate-rise rounded-3xl border bg-card p-6" style={stagger_style(2)}>
        <p className="leading-relaxed">{T.body}</p>
        <p className="mt-4 flex items-start gap-3 rounded-2xl bg-muted p-3 text-sm text-muted-foreground">
          <Icon name="wind-linear" size={20} className="shrink-0 text-primary" />
          {T.fanNote}
        </p>
      </section>
      <section className="animate-rise rounded-3xl border bg-card p-6" style={stagger_style(3)}>
        <h2 className="mb-3 font-semibold">{T.before}</h2>
        <NumberedSteps steps={T.prep} stagger={4} className="gap-3" />
      </section>
    </div>
  );
}

function PhaseLine({ progress }: { progress: CoolingProgress | null }) {
  const last = progress?.samples.at(-1);
  if (!progress) return <p className="text-sm text-muted-foreground">{T.starting}</p>;
  if (last?.load) {
    return (
      <p className="flex items-center gap-2 text-sm font-medium text-primary" data-phase="load">
        <Icon name="wind-linear" className="animate-spin" />
        {T.loadPhase}
      </p>
    );
  }
  return (
    <p className="text-sm text-muted-foreground" data-phase="idle">
      {T.idlePhase}
    </p>
  );
}

export function CoolingLive({ progress }: { progress: CoolingProgress | null }) {
  const last = progress?.samples.at(-1) ?? null;
  const share = progress && progress.totalMs > 0 ? Math.min(1, progress.elapsedMs / progress.totalMs) : 0;
  const left = progress ? Math.max(0, Math.ceil((progress.totalMs - progress.elapsedMs) / 1000)) : null;
  return (
    <div className="grid grid-cols-[16rem_1fr] items-start gap-6" data-testid="cooling-live">
      <aside className="flex animate-rise flex-col gap-4 rounded-3xl border bg-card p-5" style={stagger_style(2)}>
        <PhaseLine progress={progress} />
        <div>
          <p className="text-xs text-muted-foreground">{T.clock}</p>
          <p className="text-[2.4rem] leading-tight font-semibold tabular-nums" data-testid="cooling-clock">
            {last?.mhz != null ? format_mhz(last.mhz) : "—"}
          </p>
          {last?.performancePct != null && (
            <p className="text-sm text-muted-foreground" data-testid="cooling-of-base">
              {T.ofBase(format_percent(last.performancePct))}
            </p>
          )}
        </div>
        {last?.powerW != null && (
          <p className="flex items-center gap-2 text-sm" data-testid="cooling-power">
            <Icon name="plug-circle-linear" className="text-muted-foreground" />
            {`${T.stats.power}: ${format_watts(last.powerW)}`}
          </p>
        )}
        <div>
          <div className="h-2 overflow-hidden rounded-full bg-muted">
            <div
              className="h-full rounded-full bg-primary transition-[width] duration-500 ease-linear"
              style={{ width: `${share * 100}%` }}
              data-testid="cooling-bar"
            />
          </div>
          <p className="mt-2 text-xs text-muted-foreground" data-testid="cooling-remaining">
            {left !== null ? T.remaining(format_number(left)) : T.starting}
          </p>
        </div>
      </aside>
      <div className="min-w-0 animate-rise rounded-3xl border bg-card p-5" style={stagger_style(3)}>
        <CoolingChart progress={progress} />
      </div>
    </div>
  );
}

const VERDICT_BADGES: Record<CoolingVerdict, { icon: IconName; tone: string }> = {
  good: { icon: "check-circle-linear", tone: "bg-success/15 text-success" },
  fair: { icon: "danger-triangle-linear", tone: "bg-warning/20 text-warning-foreground" },
  throttling: { icon: "temperature-linear", tone: "bg-destructive/15 text-destructive" },
  limited: { icon: "plug-circle-linear", tone: "bg-warning/20 text-warning-foreground" },
  unknown: { icon: "question-circle-linear", tone: "bg-muted text-muted-foreground" },
};

function StatCell({ label, value, hint }: { label: string; value: string; hint?: string }) {
  return (
    <div className="rounded-2xl border bg-card p-4">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="mt-1 text-lg font-semibold tabular-nums">{value}</dd>
      {hint && <dd className="mt-1 text-xs text-muted-foreground">{hint}</dd>}
    </div>
  );
}

const or_dash = (v: number | null, format: (n: number) => string) => (v === null ? "—" : format(v));

export function CoolingResult({ assessment: a, progress }: { assessment: CoolingAssessment; progress: CoolingProgress }) {
  const badge = VERDICT_BADGES[a.verdict];
  const tips = a.verdict === "fair" || a.verdict === "throttling" || a.notes.includes("hot");
  return (
    <div className="flex flex-col gap-5" data-testid="cooling-result" data-verdict={a.verdict}>
      <section className="flex animate-rise items-start gap-4 rounded-3xl border bg-card p-5" style={stagger_style(2)}>
        <span className={`grid size-12 shrink-0 place-items-center rounded-2xl ${badge.tone}`} data-testid="verdict-badge">
          <Icon name={badge.icon} size={24} />
        </span>
        <div className="min-w-0">
          <p>{T.verdicts[a.verdict].body}</p>
          {a.sustainedPct !== null && (
            <p className="mt-1 text-sm text-muted-foreground" data-testid="cooling-sustained">
              {`${T.stats.sustained}: ${T.ofBase(format_percent(a.sustainedPct))}`}
            </p>
          )}
          {a.notes.length > 0 && (
            <ul className="mt-2 flex flex-col gap-1" data-testid="cooling-notes">
              {a.notes.map((note) => (
                <li key={note} className="flex items-start gap-2 text-sm text-warning-foreground" data-note={note}>
                  <Icon name="danger-triangle-linear" className="mt-0.5 shrink-0" />
                  {T.notes[note]}
                </li>
              ))}
            </ul>
          )}
        </div>
      </section>
      <dl className="grid animate-rise grid-cols-3 gap-3" style={stagger_style(3)} data-testid="cooling-stats">
        <StatCell label={T.stats.sustained} value={or_dash(a.sustainedMhz, format_mhz)} />
        <StatCell label={T.stats.peak} value={or_dash(a.peakMhz, format_mhz)} />
        <StatCell label={T.stats.base} value={or_dash(a.baseMhz, format_mhz)} />
        <StatCell label={T.stats.drop} value={or_dash(a.dropPct, format_percent)} />
        {a.temp && <StatCell label={T.stats.temp} value={format_degrees(a.temp.peak)} hint={T.stats.tempHint} />}
        {a.power && (
          <StatCell
            label={T.stats.power}
            value={format_watts(a.power.load)}
            hint={a.power.idle !== null ? T.stats.powerIdle(format_watts(a.power.idle)) : undefined}
          />
        )}
      </dl>
      <div className="animate-rise rounded-3xl border bg-card p-5" style={stagger_style(4)}>
        <CoolingChart progress={progress} />
      </div>
      {tips && (
        <section className="animate-rise" style={stagger_style(5)} data-testid="cooling-tips">
          <h2 className="font-semibold">{T.tipsTitle}</h2>
          <ul className="mt-3 grid grid-cols-3 gap-3">
            {T.tips.map((tip) => (
              <li key={tip.title} className="rounded-2xl border bg-card p-4">
                <h3 className="font-semibold">{tip.title}</h3>
                <p className="mt-1 text-sm text-muted-foreground">{tip.body}</p>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

export function CoolingFailed() {
  return (
    <p
      className="flex animate-rise items-center gap-3 rounded-2xl bg-warning/15 p-4 text-warning-foreground"
      style={stagger_style(2)}
      data-testid="cooling-failed"
    >
      <Icon name="danger-triangle-linear" size={22} className="shrink-0" />
      {T.failed}
    </p>
  );
}
