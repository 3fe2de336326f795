// Advice for keeping this laptop's battery healthy: its health and figures beside the tips, the
// charge limit always first with where the maker's own tool keeps it (without a battery, every
// tip in the same order, with which of them hold now said). Nothing here leaves the machine.
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { RingGauge, band_tone } from "../../kit/RingGauge";
import { stagger_style } from "../../kit/stagger";
import { round_half_up } from "../../scoring/config";
import { format_number, format_percent } from "../../scoring/format";
import type { LocalReport } from "../../scoring/report";
import { SiteText, UiText } from "../../texts";
import { battery_care_tips, care_tip_icons, type CareTip, type ChargeLimitHint } from "./battery_care";

export interface BatteryCareScreenProps {
  report: LocalReport;
  onBack: () => void;
  onAgain: () => void;
}

const WARNING_TIPS: ReadonlySet<CareTip> = new Set<CareTip>(["replace", "calibrate"]);

/** Where the charge limit is set: the maker's own tool when it is known, else a general word. */
function ChargeLimitWhere({ hint }: { hint: ChargeLimitHint | null }) {
  return hint ? (
    <>
      <p className="opacity-85">{UiText.care.where}</p>
      <LtrText className="mt-1 block text-right font-medium">
        {hint.app} <span className="text-gold">›</span> {hint.path}
      </LtrText>
    </>
  ) : (
    <p>{UiText.care.tips.chargeLimit.generic}</p>
  );
}

export function FeaturedTipCard({ id, hint }: { id: CareTip; hint: ChargeLimitHint | null }) {
  const tip = UiText.care.tips[id];
  return (
    <section
      className="relative animate-rise overflow-hidden rounded-3xl bg-[linear-gradient(135deg,var(--primary-deep),color-mix(in_srgb,var(--primary),var(--frame-deep)_55%))] p-6 text-[var(--on-primary-deep)]"
      style={stagger_style(2)}
      data-testid="featured-tip"
      data-tip={id}
    >
      <Icon name={care_tip_icons[id]} size={120} className="absolute -bottom-4 left-2 opacity-10" />
      <span className="inline-block rounded-full bg-gold px-2.5 py-0.5 text-xs font-semibold text-frame-deep">{UiText.care.best}</span>
      <h2 className="mt-3 text-xl font-semibold">{tip.title}</h2>
      <p className="mt-1 text-sm opacity-85">{tip.body}</p>
      {id === "chargeLimit" && (
        <div className="relative mt-4 rounded-2xl bg-white/10 px-4 py-3 text-sm ring-1 ring-white/15" data-testid="charge-limit-hint">
          <ChargeLimitWhere hint={hint} />
        </div>
      )}
    </section>
  );
}

function TipCard({ id, hint, stagger }: { id: CareTip; hint: ChargeLimitHint | null; stagger: number }) {
  const tip = UiText.care.tips[id];
  const warning = WARNING_TIPS.has(id);
  return (
    <li className="min-w-0 animate-rise rounded-2xl border bg-card p-4" style={stagger_style(stagger)} data-tip={id}>
      <span
        className={`grid size-10 place-items-center rounded-xl ${warning ? "bg-warning/20 text-warning-foreground" : "bg-primary/10 text-primary"}`}
      >
        <Icon name={care_tip_icons[id]} size={20} />
      </span>
      <h3 className="mt-3 font-semibold">{tip.title}</h3>
      <p className="mt-1 text-sm text-muted-foreground">{tip.body}</p>
      {id === "chargeLimit" && (
        <div className="mt-3 rounded-xl bg-muted/60 px-3 py-2 text-xs" data-testid="charge-limit-hint">
          <ChargeLimitWhere hint={hint} />
        </div>
      )}
    </li>
  );
}

export function BatteryCareScreen({ report, onBack, onAgain }: BatteryCareScreenProps) {
  const battery = report.battery;
  const { tips, hint } = battery_care_tips(battery, report.identity.manufacturer);
  const [featured, ...others] = tips;
  const health = battery.healthPct;
  const missing = battery.availability === "unsupported";

  return (
    <div className="flex h-full flex-col" data-testid="battery-care">
      <header className="flex flex-wrap items-end justify-between gap-4 px-12 pt-4 pb-4">
        <div>
          <p className="flex animate-rise items-center gap-2 text-sm font-medium text-primary" style={stagger_style(0)}>
            <Icon name="battery-charge-linear" />
            {UiText.care.eyebrow}
          </p>
          <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
            {UiText.care.title}
          </h1>
        </div>
        <span className="flex max-w-[24rem] animate-fade items-center gap-2 rounded-full bg-muted px-3 py-1.5 text-xs text-muted-foreground">
          <Icon name="lock-linear" size={14} />
          {UiText.care.privateNote}
        </span>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto px-12 pb-6">
        <div className="grid grid-cols-[15rem_1fr] items-start gap-6">
          <aside className="sticky top-0 flex animate-rise flex-col items-center gap-3 rounded-3xl border bg-card p-5" style={stagger_style(1)} data-testid="care-panel">
            <RingGauge value={health} tone={band_tone(battery.band)} size={164}>
              <span className="text-3xl font-semibold tabular-nums" data-testid="care-health">
                {health !== null ? format_percent(health) : "—"}
              </span>
              <span className="text-xs text-muted-foreground">{UiText.care.health}</span>
            </RingGauge>
            {battery.band && (
              <span className="rounded-full bg-muted px-3 py-1 text-sm font-medium">{SiteText.bands[battery.band]}</span>
            )}
            {health !== null ? (
              <dl className="grid w-full grid-cols-2 gap-3 text-center" data-testid="care-figures">
                <div className="rounded-2xl bg-muted/60 p-2">
                  <dt className="text-xs text-muted-foreground">{UiText.care.cycles}</dt>
                  <dd className="mt-0.5 font-semibold">{battery.cycleCount ? format_number(battery.cycleCount) : "—"}</dd>
                </div>
                <div className="rounded-2xl bg-muted/60 p-2">
                  <dt className="text-xs text-muted-foreground">{UiText.care.capacity}</dt>
                  <dd className="mt-0.5 font-semibold">
                    {battery.fullChargeMwh !== null ? <LtrText>{`${format_number(round_half_up(battery.fullChargeMwh / 1000))} Wh`}</LtrText> : "—"}
                  </dd>
                </div>
              </dl>
            ) : (
              <div className="text-center text-sm" data-testid="care-no-battery">
                {/* The same statement as the summary's battery card: none found, or found and not read. */}
                <p className="text-muted-foreground" data-testid="care-no-battery-state">
                  {missing ? UiText.care.noBattery : UiText.care.unreadable}
                </p>
                {/* Beside tips written for a battery: which of them hold here. */}
                <p className="mt-2" data-testid="care-no-battery-tips">
                  {missing ? UiText.care.noBatteryTips : UiText.care.unreadableTips}
                </p>
              </div>
            )}
          </aside>
          <div className="min-w-0">
            <FeaturedTipCard id={featured} hint={hint} />
            <h2 className="mt-6 animate-rise font-semibold" style={stagger_style(3)}>
              {UiText.care.tipsTitle}
            </h2>
            <ul className="mt-3 grid grid-cols-2 gap-3" data-testid="care-tips">
              {others.map((id, i) => (
                <TipCard key={id} id={id} hint={hint} stagger={4 + i} />
              ))}
            </ul>
          </div>
        </div>
      </div>

      <div className="flex shrink-0 items-center gap-3 border-t px-12 py-4">
        <Button variant="ghost" onClick={onBack}>
          <Icon name="arrow-right-linear" />
          {UiText.care.back}
        </Button>
        <Button variant="outline" onClick={onAgain}>
          <Icon name="restart-linear" />
          {UiText.care.again}
        </Button>
      </div>
    </div>
  );
}
