// Pieces of the done screen: the claim code boxes, the note for a link the browser did not
// open, the screen-test line, and the copy and open actions with their feedback.
import { useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { ScreenTestRefusal, ScreenTestState } from "../../app/shell_state";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { use_reveal } from "../../kit/reveal";
import { UiText } from "../../texts";
import { claim_code_groups } from "./claim_code";
import { ScreenTestIllustration } from "./ScreenTestIllustration";

export const COPIED_MS = 1800;

/** From this many characters on a code is drawn in smaller boxes, so a long one takes fewer lines. */
export const COMPACT_CODE_FROM = 13;

/**
 * The claim code, one box a character, left to right, its groups apart. A code too long for one
 * line wraps between groups, never inside one, so it stays inside its card however long the
 * program let it be (up to 64 bytes).
 */
export function ClaimCodeDigits({ code }: { code: string }) {
  const compact = [...code].length >= COMPACT_CODE_FROM;
  const box = compact ? "h-9 w-7 rounded-md text-base" : "h-11 w-9 rounded-lg text-xl";
  let at = 0;
  return (
    <div
      dir="ltr"
      role="group"
      aria-label={code}
      className={`selectable flex min-w-0 flex-wrap items-center ${compact ? "gap-x-2.5" : "gap-x-3"} gap-y-2`}
      data-testid="claim-code"
      data-compact={compact || undefined}
    >
      {claim_code_groups(code).map((group, g) => (
        <div key={g} className={`flex ${compact ? "gap-1" : "gap-1.5"}`}>
          {[...group].map((ch, i) => (
            <span
              key={i}
              className={`grid ${box} animate-digit place-items-center border border-primary/20 bg-primary/5 font-brand font-semibold text-primary`}
              // A long code comes in no slower than a twelve-character one.
              style={stagger_style(Math.min(at++, 11))}
              data-group-start={(g > 0 && i === 0) || undefined}
            >
              {ch}
            </span>
          ))}
        </div>
      ))}
    </div>
  );
}

export function OpenFailedNote({ url }: { url: string }) {
  return (
    <div role="status" className="rounded-2xl border border-warning/40 bg-warning/10 px-4 py-3 text-sm" data-testid="open-failed">
      <p className="text-warning-foreground">{UiText.done.openFailed}</p>
      <LtrText className="selectable mt-1 block truncate font-mono text-xs">{url}</LtrText>
    </div>
  );
}

/** Copies a text to the clipboard; the copied mark stays `ms` (1800 ms). Clipboard failures are ignored. */
export function use_copy<K extends string>(ms: number = COPIED_MS): [K | null, (key: K, text: string) => void] {
  const [copied, setCopied] = useState<K | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const live = use_mounted();
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = (key: K, text: string) => {
    let writing: Promise<void>;
    try {
      writing = navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    writing.then(
      () => {
        if (!live.current) return;
        clearTimeout(timer.current);
        setCopied(key);
        timer.current = setTimeout(() => setCopied(null), ms);
      },
      () => {},
    );
  };
  return [copied, copy];
}

/** Opens a link in the system browser; the link that did not open is kept for copying. */
export function use_open_link(): [string | null, (url: string) => void] {
  const [failed, setFailed] = useState<string | null>(null);
  const live = use_mounted();
  const open = (url: string) => {
    CommandBridge.openUrl(url).then(
      (opened) => live.current && setFailed(opened === true ? null : url),
      () => live.current && setFailed(url),
    );
  };
  return [failed, open];
}

/** What a screen test that ended without being added says, and whether it is offered again. */
const REFUSAL_TEXT: Record<ScreenTestRefusal, string> = {
  failed: UiText.screenTest.failed,
  lost: UiText.screenTest.lost,
  serverFailed: UiText.screenTest.serverFailed,
  closed: UiText.screenTest.closed,
  rejected: UiText.screenTest.rejected,
  upgrade: UiText.screenTest.upgrade,
};

/** Refusals that sending again may mend: the connection's, an answer lost, and the server's own errors. */
const OFFERED_AGAIN: ReadonlySet<ScreenTestRefusal> = new Set<ScreenTestRefusal>(["failed", "lost", "serverFailed"]);

/**
 * The screen-test line at the foot of the done screen. On a claim that expired nothing can be
 * added any more: a test already added is not said to be on the certificate, and one that failed
 * is not offered again. A line that asks for something (a refused or failed test), and the
 * confirmation that the test was added, scroll whole into view when they appear: coming back from
 * the screen test the done screen starts at its top, and the line stands below the fold.
 */
export function ScreenTestStatusLine({
  state,
  expired = false,
  onStart,
  onRetry,
  onOpenSite,
}: {
  state: ScreenTestState | null;
  expired?: boolean;
  onStart: () => void;
  onRetry: () => void;
  onOpenSite: () => void;
}) {
  const line = useRef<HTMLDivElement>(null);
  const sent = state?.sent;
  const ended = sent === undefined || sent === "pending" || sent === "sending" || sent === "sent" ? null : sent;
  // On an expired claim a test that failed cannot be sent again: its session is closed.
  const refused = expired && ended !== null && OFFERED_AGAIN.has(ended) ? "closed" : ended;
  const added = sent === "sent" && !expired;
  use_reveal(line, refused ?? (added ? "added" : null));

  if (!state) {
    if (expired) return null;
    return (
      <div className="flex items-center gap-4 rounded-2xl border border-dashed px-4 py-3" data-testid="screen-test-line" data-state="none">
        <ScreenTestIllustration className="w-20 shrink-0" />
        <p className="flex-1 text-sm text-muted-foreground">{UiText.screenTest.offerLater}</p>
        <Button variant="outline" onClick={onStart}>
          <Icon name="monitor-linear" />
          {UiText.screenTest.offerStart}
        </Button>
      </div>
    );
  }
  if (state.sent === "pending" || state.sent === "sending")
    return (
      <p className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="screen-test-line" data-state="sending">
        <Icon name="monitor-linear" className="animate-pulse" />
        {UiText.screenTest.adding}
      </p>
    );
  if (state.sent === "sent") {
    if (expired) return null;
    return (
      <div ref={line} className="flex items-center gap-2 text-sm text-success" data-testid="screen-test-line" data-state="sent">
        <Icon name="check-linear" />
        {UiText.screenTest.added}
      </div>
    );
  }
  const shown = refused ?? "failed";
  return (
    <div
      ref={line}
      className="flex items-center gap-3 rounded-2xl border border-warning/40 bg-warning/10 px-4 py-3 text-sm text-warning-foreground"
      data-testid="screen-test-line"
      data-state={shown}
    >
      <Icon name="monitor-linear" />
      <p className="flex-1">{REFUSAL_TEXT[shown]}</p>
      {OFFERED_AGAIN.has(shown) && (
        <Button variant="outline" onClick={onRetry}>
          <Icon name="restart-linear" />
          {UiText.screenTest.retry}
        </Button>
      )}
      {shown === "upgrade" && (
        <Button variant="outline" onClick={onOpenSite}>
          <Icon name="download-minimalistic-linear" />
          {UiText.failure.download}
        </Button>
      )}
    </div>
  );
}
