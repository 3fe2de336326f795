// A send whose upload went out whole but got no usable answer (none, or one that was not the
// server's word on the report): the server may hold the report. Its claim code and link are shown
// to keep (the record in the list is marked as not confirmed), and the ways on make no second
// report unasked: check again asks the server about this session; send again only after saying
// that it may make a second report.
import { useRef, useState } from "react";
import { what_came, type CommandFailure } from "../../bridge/failure";
import type { SubmitResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { use_escape_layer } from "../../kit/escape_layers";
import { use_focus_return } from "../../kit/focus_return";
import { LtrText } from "../../kit/LtrText";
import { use_keep_in_view, use_reveal } from "../../kit/reveal";
import { format_clock_time } from "../../scoring/format";
import { UiText } from "../../texts";
import { CopyButton } from "./DoneScreen";
import { ClaimCodeDigits, use_copy } from "./done_parts";
import { NotKeptNote } from "./NotKeptNote";

/**
 * What asking the server again found: it holds the report ("sent": the done screen follows), it
 * does not and the send ended as a failure ("ended": the failure screen follows), it answered
 * without saying so ("unknown"), or it could not be asked, and why ("failed").
 */
export type CheckOutcome = { state: "sent" } | { state: "ended" } | { state: "unknown" } | { state: "failed"; failure: CommandFailure };

export interface MaybeSentScreenProps {
  submitted: SubmitResult;
  onCheck: (sessionId: string) => Promise<CheckOutcome>;
  onSendAgain: () => void;
  onHome: () => void;
}

/**
 * Where «بررسی دوباره» stands: never asked, asking, or the last answer with the time it was
 * asked and whether an ask came before it. The time tells a second ask that ended the same from
 * a click that did nothing.
 */
export type CheckState =
  | { state: "idle" }
  | { state: "checking"; again: boolean }
  | { state: "unknown"; at: number; again: boolean }
  | { state: "failed"; at: number; again: boolean; failure: CommandFailure };

/**
 * Why asking failed, in Persian, with the way on: by what came back where a connection was made
 * (never said as one that was not), else by the failure's kind.
 */
export function check_failed_why(failure: CommandFailure): string {
  const why = UiText.maybeSent.checkFailedWhy;
  const came = what_came(failure);
  if (came === "proxyRefused") return why.proxyRefused;
  if (came !== null) return why.noAnswer;
  if (failure.kind === "network") return why.network;
  if (failure.kind === "server" || failure.kind === "badAnswer") return why.server;
  return why.other;
}

/** The line under the card: what the last ask found, and when it was asked. */
export function check_line(check: CheckState): string | null {
  const T = UiText.maybeSent;
  if (check.state === "idle") return null;
  if (check.state === "checking") return T.checking;
  // A command that failed is not an answer: the server was not heard, so nothing is said of the
  // report; only that asking failed, and why.
  const found = check.state === "failed" ? `${T.checkFailed} ${check_failed_why(check.failure)}` : T.stillUnknown;
  const when = format_clock_time(check.at);
  return `${check.again ? T.askedAgainAt(when) : T.askedAt(when)} ${found}`;
}

export function MaybeSentScreen({ submitted, onCheck, onSendAgain, onHome }: MaybeSentScreenProps) {
  const [copied, copy] = use_copy<"code" | "link">();
  const [check, setCheck] = useState<CheckState>({ state: "idle" });
  const [confirming, setConfirming] = useState(false);
  const sendAgainButton = useRef<HTMLButtonElement>(null);
  const confirmPanel = useRef<HTMLDivElement>(null);
  // Escape cancels the warning as its cancel button does; either way the focus goes back to the
  // button that opened it, and the panel, which may open below the fold, is scrolled whole into view.
  use_escape_layer(confirming, () => setConfirming(false));
  use_focus_return(confirming, sendAgainButton);
  use_reveal(confirmPanel, confirming);
  use_keep_in_view(confirmPanel, confirming);
  const ways = useRef<HTMLDivElement>(null);
  const T = UiText.maybeSent;
  const sessionId = submitted.sessionId ?? "";

  const ask = () => {
    const at = Date.now();
    const again = check.state !== "idle";
    setCheck({ state: "checking", again });
    onCheck(sessionId).then((outcome) => {
      if (outcome.state === "unknown") setCheck({ state: "unknown", at, again });
      else if (outcome.state === "failed") setCheck({ state: "failed", at, again, failure: outcome.failure });
    });
  };
  const line = check_line(check);
  // Each new word on the ask (asking, then its answer) brings it and the buttons under it whole
  // into view: on a short window the line would push them, and the button just pressed, below
  // the fold.
  use_reveal(ways, check.state === "idle" ? null : check.state === "checking" ? "checking" : `${check.state}:${check.at}`);

  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-4 p-6" data-testid="maybe-sent">
      <p className="flex items-center gap-2 text-sm font-medium text-copper">
        <Icon name="danger-triangle-linear" />
        {T.eyebrow}
      </p>
      <h1 className="text-2xl font-bold">{T.title}</h1>
      <p className="text-sm text-muted-foreground">{T.body}</p>

      <div className="rounded-3xl border bg-card p-5" data-testid="code-card">
        <p className="font-medium">{T.codeLabel}</p>
        <div className="mt-3 flex flex-wrap items-center justify-between gap-4">
          <ClaimCodeDigits code={submitted.claimCode} />
          <CopyButton copied={copied === "code"} label={UiText.done.copy} copiedLabel={UiText.done.copied} onClick={() => copy("code", submitted.claimCode)} />
        </div>
        <p className="mt-4 font-medium">{T.linkLabel}</p>
        <div className="mt-2 flex flex-wrap items-center justify-between gap-4">
          <LtrText className="selectable min-w-0 flex-1 truncate font-mono text-xs">
            {submitted.claimUrl}
          </LtrText>
          <CopyButton copied={copied === "link"} label={UiText.done.copyLink} copiedLabel={UiText.done.linkCopied} onClick={() => copy("link", submitted.claimUrl)} />
        </div>
        {submitted.historyError && (
          <div className="mt-4">
            <NotKeptNote reason={submitted.historyError} advice={T.notKeptBody} />
          </div>
        )}
      </div>

      <div ref={ways} className="flex flex-col gap-4" data-testid="maybe-sent-ways">
        {line && (
          // Made anew for every answer, so a second one that says the same still rises in.
          <p
            key={check.state === "unknown" || check.state === "failed" ? check.at : "checking"}
            role="status"
            className={`animate-rise text-sm ${check.state === "failed" ? "text-warning-foreground" : ""}`}
            data-testid="maybe-sent-check"
            data-state={check.state}
          >
            {line}
            {check.state === "failed" && check.failure.detail !== "" && (
              // The program's own words, for support, set apart left to right.
              <span className="mt-1 block text-xs text-muted-foreground">
                {T.checkFailedDetail}{" "}
                <bdi dir="ltr" className="selectable break-words" data-testid="maybe-sent-check-detail">
                  {check.failure.detail}
                </bdi>
              </span>
            )}
          </p>
        )}

        {/* The buttons stay while the warning is open (their actions wait), so the focus has the
            button that opened it to come back to; they look as out of reach as they are. */}
        <div
          className={`flex flex-wrap items-center gap-2 transition-opacity ${confirming ? "pointer-events-none opacity-45 saturate-50" : ""}`}
          inert={confirming}
          data-testid="maybe-sent-actions"
        >
          {/* Not disabled while it asks: a disabled button would drop the keyboard's focus. */}
          <Button
            onClick={check.state === "checking" ? undefined : ask}
            aria-disabled={check.state === "checking"}
            className="aria-disabled:cursor-default aria-disabled:opacity-70"
            data-testid="check-again"
          >
            <Icon name="refresh-linear" className={check.state === "checking" ? "animate-spin" : ""} />
            {T.checkAgain}
          </Button>
          <Button ref={sendAgainButton} variant="outline" onClick={() => setConfirming(true)} aria-expanded={confirming} data-testid="send-again">
            {T.sendAgain}
          </Button>
          <Button variant="ghost" onClick={onHome}>
            {UiText.home}
          </Button>
        </div>
      </div>
      {confirming && (
        <div ref={confirmPanel} role="alertdialog" aria-label={T.sendAgain} className="rounded-2xl border border-copper/35 bg-copper/8 p-4" data-testid="send-again-confirm">
          <p className="text-sm">{T.sendAgainWarning}</p>
          <div className="mt-3 flex flex-wrap gap-2">
            <Button variant="outline" onClick={onSendAgain} data-testid="send-again-yes">
              {T.sendAgainConfirm}
            </Button>
            <Button autoFocus onClick={() => setConfirming(false)}>
              {T.cancel}
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}
