// Every failure of a flow: what went wrong by its kind, the problem report's reference when one
// was sent, and the way forward (retry, rescan or the site) and back.
import { answer_lost, what_came, type CameBack, type CommandFailure } from "../bridge/failure";
import { Button } from "../kit/Button";
import { Icon } from "../kit/Icon";
import type { IconName } from "../kit/icon_names";
import { LtrText } from "../kit/LtrText";
import { stagger_style } from "../kit/stagger";
import { UiText, failure_text } from "../texts";
import type { FailureFlow } from "./views";

export interface FailureScreenProps {
  failure: CommandFailure;
  flow?: FailureFlow;
  onRetry: () => void;
  onRescan: () => void;
  onBack: () => void;
  hasResult: boolean;
  onOpenSite: () => void;
}

const failure_icons: Record<string, IconName> = {
  network: "cloud-cross-linear",
  upgrade: "download-minimalistic-linear",
  rateLimited: "hourglass-linear",
  expired: "alarm-turn-off-linear",
  rejected: "shield-cross-linear",
  server: "server-2-linear",
  badAnswer: "server-2-linear",
  scan: "scanner-linear",
  badCode: "key-linear",
};

/** The icon of what came back, where it is said instead of the kind. */
const came_icons: Record<CameBack, IconName> = {
  // The connection held and the server may have acted: neither a lost connection nor its error.
  lost: "question-circle-linear",
  cutOff: "cloud-cross-linear",
  proxyRefused: "shield-cross-linear",
  unusable: "question-circle-linear",
  refused: "shield-cross-linear",
};

export function failure_icon(failure: CommandFailure): IconName {
  const came = what_came(failure);
  if (came !== null) return came_icons[came];
  const { kind } = failure;
  return Object.prototype.hasOwnProperty.call(failure_icons, kind) ? failure_icons[kind] : "server-2-linear";
}

export interface FailureWords {
  title: string;
  body: string;
  retry: string;
}

/**
 * What the screen says for a failure of a flow. In the pickup check an expired check (its code ran
 * out, or the server no longer has it) and a refused code are cured only by a new code from the
 * buyer's phone, which is where their retry leads: the texts say so. A request that went out whole
 * and whose answer was lost did reach the server: it is never said as a connection that failed,
 * but as what the server may have done with it and what trying again does. A connection that
 * worked is never said as one that failed either: what came back is said (a connection broken
 * off, a proxy's refusal, an answer that was not the server's). A send the server answered with
 * its own error, and which it does not hold, is said as that, with what sending again does.
 */
export function failure_words(failure: CommandFailure, flow: FailureFlow | undefined): FailureWords {
  const { kind } = failure;
  const came = what_came(failure);
  if (came === "lost") {
    const lost = flow === "check" ? UiText.check.scanLost : UiText.sending.answerLost;
    return { ...lost, retry: UiText.failure.retry };
  }
  if (came !== null) return { ...UiText.came[came], retry: UiText.failure.retry };
  if (flow === undefined && failure.reach === "serverError" && kind === "server") {
    return { ...UiText.sending.serverError, retry: UiText.failure.retry };
  }
  if (flow === "check" && kind === "expired") return { title: UiText.check.goneTitle, body: UiText.check.gone, retry: UiText.check.newCode };
  if (flow === "check" && kind === "badCode") return { ...failure_text(kind), retry: UiText.check.newCode };
  return { ...failure_text(kind), retry: UiText.failure.retry };
}

/** The first 8 characters of a problem report's reference, or nothing without one. */
export function short_reference(report: string | null | undefined): string | null {
  return typeof report === "string" && report !== "" ? [...report].slice(0, 8).join("") : null;
}

export function FailureScreen({ failure, flow, onRetry, onRescan, onBack, hasResult, onOpenSite }: FailureScreenProps) {
  const texts = failure_words(failure, flow);
  const reference = short_reference(failure.report);
  return (
    <div className="flex min-h-full flex-col items-center justify-center gap-6 px-12 py-8 text-center" data-testid="failure" data-kind={failure.kind} data-answer-lost={answer_lost(failure) || undefined}>
      <span className="grid size-24 animate-seal place-items-center rounded-full bg-warning/15 text-warning-foreground ring-8 ring-warning/8">
        <Icon name={failure_icon(failure)} size={40} stroke={1.5} />
      </span>
      <div className="flex max-w-[34rem] flex-col gap-2">
        <h1 className="animate-rise text-[1.6rem] font-semibold tracking-tight" style={stagger_style(0)}>
          {texts.title}
        </h1>
        <p className="animate-rise text-muted-foreground" style={stagger_style(1)}>
          {texts.body}
        </p>
      </div>
      {reference && (
        <p className="animate-rise text-sm text-muted-foreground" style={stagger_style(2)} data-testid="failure-reference">
          {UiText.failure.reported} {UiText.failure.reference}: <LtrText className="selectable font-mono">{reference}</LtrText>
        </p>
      )}
      <div className="flex animate-rise flex-wrap items-center justify-center gap-3" style={stagger_style(3)}>
        {failure.kind === "upgrade" ? (
          <Button size="lg" onClick={onOpenSite}>
            <Icon name="download-minimalistic-linear" />
            {UiText.failure.download}
          </Button>
        ) : failure.kind === "rejected" ? (
          <Button size="lg" onClick={onRescan}>
            <Icon name="restart-linear" />
            {UiText.failure.rescan}
          </Button>
        ) : (
          <Button size="lg" onClick={onRetry}>
            <Icon name="restart-linear" />
            {texts.retry}
          </Button>
        )}
        <Button variant="outline" size="lg" onClick={onBack}>
          <Icon name="arrow-right-linear" />
          {hasResult ? UiText.failure.back : UiText.failure.home}
        </Button>
      </div>
    </div>
  );
}
