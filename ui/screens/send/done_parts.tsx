// Pieces of the done screen: the claim code boxes, the note for a link the browser did not
// open, the screen-test line, and the copy and open actions with their feedback.
import { useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { ScreenTestState } from "../../app/shell_state";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { UiText } from "../../texts";
import { claim_code_groups } from "./claim_code";
import { ScreenTestIllustration } from "./ScreenTestIllustration";

export const COPIED_MS = 1800;

export function ClaimCodeDigits({ code }: { code: string }) {
  // Each box remembers whether it opens a group after the first, which gets the wider gap.
  const boxes = claim_code_groups(code).flatMap((group, g) => [...group].map((ch, i) => ({ ch, gap: g > 0 && i === 0 })));
  return (
    <div dir="ltr" role="group" aria-label={code} className="selectable flex items-center gap-1.5" data-testid="claim-code">
      {boxes.map(({ ch, gap }, i) => (
        <span
          key={i}
          className={`grid h-11 w-9 animate-digit place-items-center rounded-lg border border-primary/20 bg-primary/5 font-brand text-xl font-semibold text-primary ${gap ? "ms-3" : ""}`}
          style={stagger_style(i)}
          data-group-start={gap || undefined}
        >
          {ch}
        </span>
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

export function ScreenTestStatusLine({
  state,
  onStart,
  onRetry,
}: {
  state: ScreenTestState | null;
  onStart: () => void;
  onRetry: () => void;
}) {
  if (!state)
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
  if (state.sent === "pending" || state.sent === "sending")
    return (
      <p className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="screen-test-line" data-state="sending">
        <Icon name="monitor-linear" className="animate-pulse" />
        {UiText.screenTest.adding}
      </p>
    );
  if (state.sent === "sent")
    return (
      <p className="flex items-center gap-2 text-sm text-success" data-testid="screen-test-line" data-state="sent">
        <Icon name="check-linear" />
        {UiText.screenTest.added}
      </p>
    );
  return (
    <div
      className="flex items-center gap-3 rounded-2xl border border-warning/40 bg-warning/10 px-4 py-3 text-sm text-warning-foreground"
      data-testid="screen-test-line"
      data-state={state.sent}
    >
      <Icon name="monitor-linear" />
      <p className="flex-1">{state.sent === "failed" ? UiText.screenTest.failed : UiText.screenTest.closed}</p>
      {state.sent === "failed" && (
        <Button variant="outline" onClick={onRetry}>
          <Icon name="restart-linear" />
          {UiText.screenTest.retry}
        </Button>
      )}
    </div>
  );
}
