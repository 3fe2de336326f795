// The server's verdict on the laptop in front of the buyer: is it the certified device, with
// the certified parts, and how does their health now compare with the certificate's.
import type { ReactNode } from "react";
import type { CheckHealth, CheckPart, CheckResult, PairedTarget, PartSide } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import type { IconName } from "../../kit/icon_names";
import { LtrText } from "../../kit/LtrText";
import { PublicId } from "../../kit/PublicId";
import { stagger_style } from "../../kit/stagger";
import { format_capacity, format_date, format_memory_size, format_number, format_percent } from "../../scoring/format";
import { SiteText, UiText } from "../../texts";
import { health_line, read_check_result, type HeaderKey } from "./check_result";

export interface CheckResultScreenProps {
  target: PairedTarget;
  result: CheckResult;
  onDone: () => void;
  onAgain: () => void;
}

type Tone = "success" | "warning" | "copper";

const HEADERS: Record<HeaderKey, { icon: IconName; tone: Tone }> = {
  match: { icon: "shield-check-linear", tone: "success" },
  changedCalm: { icon: "shield-warning-linear", tone: "warning" },
  changed: { icon: "shield-warning-linear", tone: "copper" },
  different_device: { icon: "shield-cross-linear", tone: "copper" },
  uncertain: { icon: "shield-minimalistic-linear", tone: "warning" },
};

const TEXT: Record<Tone, string> = { success: "text-success", warning: "text-warning-foreground", copper: "text-copper" };
const BADGE: Record<Tone, string> = {
  success: "bg-success/15 text-success ring-success/8",
  warning: "bg-warning/20 text-warning-foreground ring-warning/10",
  copper: "bg-copper/15 text-copper ring-copper/8",
};
const BORDER: Record<Tone, string> = { success: "border-success/35", warning: "border-warning/45", copper: "border-copper/40" };
const CHIP: Record<Tone, string> = { success: "bg-success/15 text-success", warning: "bg-warning/20 text-warning-foreground", copper: "bg-copper/12 text-copper" };

function lookup(table: Record<string, string>, key: string): string {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : key;
}

const kind_name = (kind: string) => lookup(SiteText.check.kinds, kind);

const present = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n);
const text = (t: unknown): t is string => typeof t === "string" && t !== "";

/** The size of a part as the certificate words it: memory in units of 1024, drives in units of 1000. */
export function part_size(kind: string, side: PartSide): string | null {
  if (kind === "memory") {
    const modules = Array.isArray(side.modules) ? side.modules.filter(present) : [];
    if (modules.length > 0) return modules.map(format_memory_size).join(" + ");
    return present(side.bytes) ? format_memory_size(side.bytes) : null;
  }
  if (kind === "storage" && present(side.bytes)) return format_capacity(side.bytes);
  return null;
}

export function describe_part_side(kind: string, side: PartSide | null | undefined): ReactNode {
  if (!side) return SiteText.check.none;
  const label = text(side.label) ? side.label : null;
  const size = part_size(kind, side);
  const serial = text(side.serial) ? side.serial : null;
  if (!label && !size && !serial) return SiteText.check.none;
  return (
    <span className="flex min-w-0 flex-wrap items-center gap-x-2">
      {label && <LtrText className="max-w-full truncate">{label}</LtrText>}
      {size && <span>{size}</span>}
      {serial && <LtrText className="font-mono tracking-wider text-muted-foreground">{serial}</LtrText>}
    </span>
  );
}

function DeviceCard({ title, side, emphasised }: { title: string; side: PartSide | null; emphasised: boolean }) {
  const value = (v: unknown, mono = false) =>
    text(v) ? <LtrText className={`truncate ${mono ? "font-mono tracking-wider" : ""}`}>{v}</LtrText> : SiteText.check.none;
  return (
    <div className={`min-w-0 rounded-2xl border p-4 ${emphasised ? "border-copper/50 bg-copper/5" : "bg-card"}`}>
      <p className={`font-semibold ${emphasised ? "text-copper" : ""}`}>{title}</p>
      <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
        <dt className="text-muted-foreground">{SiteText.check.model}</dt>
        <dd className="min-w-0 truncate">{value(side?.label)}</dd>
        <dt className="text-muted-foreground">{SiteText.check.biosSerial}</dt>
        <dd className="min-w-0 truncate">{value(side?.serial, true)}</dd>
      </dl>
    </div>
  );
}

function DifferenceCard({ part, tone, stagger }: { part: CheckPart; tone: Tone; stagger: number }) {
  const chip = part.kind === "device" ? SiteText.check.deviceStatus.replaced : lookup(SiteText.check.status, part.status);
  return (
    <li className={`min-w-0 animate-rise rounded-2xl border bg-card p-4 ${BORDER[tone]}`} style={stagger_style(stagger)} data-kind={part.kind}>
      <div className="flex items-center justify-between gap-2">
        <span className="font-semibold">{kind_name(part.kind)}</span>
        <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${CHIP[tone]}`}>{chip}</span>
      </div>
      <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
        <dt className="text-muted-foreground">{SiteText.check.before}</dt>
        <dd className="min-w-0">{describe_part_side(part.kind, part.before)}</dd>
        <dt className={TEXT[tone]}>{SiteText.check.after}</dt>
        <dd className="min-w-0">{describe_part_side(part.kind, part.after)}</dd>
      </dl>
    </li>
  );
}

function HealthRow({ entry }: { entry: CheckHealth }) {
  const line = health_line(entry);
  const sub =
    line.kind === "new" ? (
      SiteText.check.healthNew
    ) : line.kind === "replaced" ? (
      SiteText.check.healthReplaced(format_percent(line.pct))
    ) : line.kind === "drop" ? (
      <span className="text-warning-foreground">{SiteText.check.healthDrop(line.points)}</span>
    ) : (
      `${SiteText.check.before} ${format_percent(line.pct)}`
    );
  return (
    <li className="flex items-center gap-3 py-2.5" data-kind={entry.kind} data-line={line.kind}>
      <span className="grid size-9 place-items-center rounded-xl bg-muted text-muted-foreground">
        <Icon name={entry.kind === "battery" ? "battery-full-linear" : "ssd-round-linear"} />
      </span>
      <div className="min-w-0 flex-1">
        <p className="font-medium">{kind_name(entry.kind)}</p>
        <p className="text-xs text-muted-foreground">{sub}</p>
      </div>
      <span className="text-lg font-semibold tabular-nums">{present(entry.afterPct) ? format_percent(entry.afterPct) : "—"}</span>
    </li>
  );
}

export function CheckResultScreen({ target, result, onDone, onAgain }: CheckResultScreenProps) {
  const reading = read_check_result(result);
  const { verdict, calm } = reading;
  const header = HEADERS[reading.header];
  const otherTone: Tone = calm ? "warning" : "copper";
  const differentDevice = verdict === "different_device";
  const device = result.parts.find((p) => p.kind === "device");
  const title = verdict === "changed" ? SiteText.check.changedCount(reading.differingCount) : SiteText.check.verdict[verdict];
  const body = calm ? SiteText.check.verdictBodyCalm : SiteText.check.verdictBody[verdict];

  return (
    <div className="flex h-full flex-col" data-testid="check-result" data-verdict={verdict} data-calm={calm}>
      <header className="flex items-start gap-5 px-12 pt-4 pb-4">
        <span className={`grid size-20 shrink-0 animate-seal place-items-center rounded-full ring-8 ${BADGE[header.tone]}`}>
          <Icon name={header.icon} size={36} stroke={1.6} />
        </span>
        <div className="min-w-0 flex-1">
          <p className={`animate-rise text-sm font-medium ${TEXT[header.tone]}`} style={stagger_style(0)}>
            {SiteText.check.resultEyebrow}
          </p>
          <h1 className="mt-1 animate-rise text-[1.6rem] leading-snug font-semibold tracking-tight" style={stagger_style(1)} data-testid="check-title">
            {title}
          </h1>
          <p className="mt-1 animate-rise text-muted-foreground" style={stagger_style(2)} data-testid="check-body">
            {body}
          </p>
          <p className="mt-2 animate-rise text-sm text-muted-foreground" style={stagger_style(3)}>
            {UiText.check.target} <PublicId id={target.publicId} /> · {UiText.check.tested(format_date(target.testedAt))}
          </p>
        </div>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto px-12 pb-6">
        {differentDevice ? (
          <div className="animate-rise rounded-3xl border border-copper/40 bg-copper/5 p-5" style={stagger_style(4)} data-testid="check-advice">
            <p className="flex items-center gap-2 font-semibold text-copper">
              <Icon name="danger-triangle-linear" />
              {SiteText.check.adviceTitle}
            </p>
            <p className="mt-1 text-sm">{SiteText.check.advice.different_device}</p>
            <div className="mt-4 grid grid-cols-2 gap-3">
              <DeviceCard title={SiteText.check.certifiedDevice} side={device?.before ?? null} emphasised={false} />
              <DeviceCard title={SiteText.check.thisDevice} side={device?.after ?? null} emphasised />
            </div>
          </div>
        ) : reading.differences.length > 0 ? (
          <section data-testid="check-differences">
            <h2 className={`animate-rise font-semibold ${TEXT[otherTone]}`} style={stagger_style(4)}>
              {UiText.check.differences}
            </h2>
            <ul className="mt-3 grid grid-cols-2 gap-3">
              {reading.differences.map((part, i) => (
                <DifferenceCard key={i} part={part} tone={otherTone} stagger={5 + i} />
              ))}
            </ul>
          </section>
        ) : (
          <p className="flex animate-rise items-center gap-2 font-medium text-success" style={stagger_style(4)} data-testid="check-all-same">
            <Icon name="check-linear" />
            {UiText.check.allSame}
          </p>
        )}

        {!differentDevice && result.health.length > 0 && (
          <section className="mt-6 animate-rise rounded-3xl border bg-card px-5 py-4" style={stagger_style(6)} data-testid="check-health">
            <h2 className="font-semibold">{SiteText.check.healthTitle}</h2>
            <p className="text-xs text-muted-foreground">{SiteText.check.healthSubtitle}</p>
            <ul className="mt-2 divide-y">
              {result.health.map((entry, i) => (
                <HealthRow key={i} entry={entry} />
              ))}
            </ul>
          </section>
        )}

        {!differentDevice && reading.uncomparableCount > 0 && (
          <p className="mt-4 text-sm text-muted-foreground" data-testid="check-unknown">
            {UiText.check.unknownParts(format_number(reading.uncomparableCount))}
          </p>
        )}
      </div>

      <div className="flex shrink-0 flex-wrap items-center gap-3 border-t px-12 py-4">
        <Button onClick={onDone}>
          <Icon name="home-linear" />
          {UiText.check.done}
        </Button>
        <Button variant="outline" onClick={onAgain}>
          <Icon name="restart-linear" />
          {UiText.check.again}
        </Button>
      </div>
    </div>
  );
}
