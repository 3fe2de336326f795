// The first screen of the buyer's pickup check: the six-digit code from the buyer's phone is
// typed (or pasted) and paired; six digits submit on their own.
import { useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import { answer_lost, to_failure, what_came, type CommandFailure } from "../../bridge/failure";
import type { PairedTarget } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { NumberedSteps } from "../../kit/NumberedSteps";
import { Spinner } from "../../kit/Spinner";
import { use_mounted } from "../../kit/use_mounted";
import { stagger_style } from "../../kit/stagger";
import { UiText, failure_text } from "../../texts";
import { CODE_LENGTH, normalize_code } from "./pair_code";

export interface PairCodeScreenProps {
  onPaired: (target: PairedTarget) => void;
  onBack: () => void;
  onOpenSite: () => void;
}

/**
 * The pairing's own wording where the general failure texts would say something untrue here:
 * nothing has been scanned yet (so no result is kept), pairing sends no problem report (so there
 * is no reference to pass on), and the code comes from the buyer's phone (so a retry here makes
 * no new one). Other kinds use the failure texts.
 *
 * A code that reached the server with its answer lost may have been taken, and a code works
 * once: that is said, and the same code refused right after such a try (`afterLost`) is said as
 * most likely used up by it, not as a wrong code. A connection that worked is not said as one that
 * failed: what came back is said instead.
 */
export function pairing_message(failure: CommandFailure, afterLost = false): { title: string; body: string } {
  const came = what_came(failure);
  if (came === "lost") return UiText.check.pairLost;
  if (came !== null) return UiText.came[came];
  switch (failure.kind) {
    case "badCode":
      return { title: UiText.failure.badCode.title, body: afterLost ? UiText.check.codeUsedUp : UiText.check.badCode };
    case "network":
      return { title: UiText.failure.network.title, body: UiText.check.network };
    case "expired":
      return { title: UiText.check.expiredTitle, body: afterLost ? UiText.check.codeUsedUp : UiText.check.expired };
    default: {
      const texts = failure_text(failure.kind);
      // Every kind without texts of its own reads as "server", and so gets its pairing body.
      return texts === UiText.failure.server ? { title: texts.title, body: UiText.check.server } : texts;
    }
  }
}

function CodeCells({ code, active, failed, busy }: { code: string; active: number | null; failed: boolean; busy: boolean }) {
  return (
    <div dir="ltr" className="flex items-center justify-center gap-2" aria-hidden="true">
      {Array.from({ length: CODE_LENGTH }, (_, i) => {
        const isActive = i === active;
        const border = isActive
          ? "border-primary ring-4 ring-primary/12"
          : failed
            ? "border-copper"
            : "border-border";
        return (
          <span
            key={i}
            className={[
              "relative grid h-16 w-12 place-items-center rounded-2xl border-2 bg-card font-brand text-[1.875rem] font-semibold text-primary transition-colors",
              border,
              i === 3 ? "ms-3" : "",
              busy ? "animate-pulse" : "",
            ].join(" ")}
            data-testid="code-cell"
          >
            {code[i] ?? ""}
            {isActive && code[i] === undefined && <span className="absolute h-7 w-0.5 animate-pulse-few rounded-full bg-primary" />}
          </span>
        );
      })}
    </div>
  );
}

export function PairCodeScreen({ onPaired, onBack, onOpenSite }: PairCodeScreenProps) {
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<CommandFailure | null>(null);
  // The failure on show came for the same code as a try just before it whose answer was lost.
  const [afterLost, setAfterLost] = useState(false);
  const lostCode = useRef<string | null>(null);
  const [focused, setFocused] = useState(true);
  const input = useRef<HTMLInputElement>(null);
  const live = use_mounted();
  const onPairedRef = useRef(onPaired);
  onPairedRef.current = onPaired;

  useEffect(() => {
    if (!busy) input.current?.focus({ preventScroll: true });
  }, [busy]);

  const submit = (value: string) => {
    if (busy || value.length !== CODE_LENGTH) return;
    setBusy(true);
    setFailure(null);
    CommandBridge.checkPair(value).then(
      // The root replaces this screen; it stays busy until then.
      (target) => live.current && onPairedRef.current(target),
      (error) => {
        if (!live.current) return;
        const failed = to_failure(error, "server");
        setAfterLost(lostCode.current === value);
        lostCode.current = answer_lost(failed) ? value : null;
        setFailure(failed);
        setBusy(false);
        setCode("");
      },
    );
  };

  const onChange = (raw: string) => {
    const value = normalize_code(raw);
    setCode(value);
    if (value !== "") setFailure(null);
    if (value.length === CODE_LENGTH) submit(value);
  };

  const message = failure ? pairing_message(failure, afterLost) : null;

  return (
    <div className="grid min-h-full grid-cols-2 items-center gap-12 px-12 py-8">
      <div className="min-w-0">
        <p className="flex animate-rise items-center gap-2 text-sm font-medium text-primary" style={stagger_style(0)}>
          <Icon name="smartphone-linear" />
          {UiText.check.eyebrow}
        </p>
        <h1 className="mt-2 animate-rise text-[1.75rem] leading-snug font-semibold tracking-tight" style={stagger_style(1)}>
          {UiText.check.title}
        </h1>
        <p className="mt-2 animate-rise text-muted-foreground" style={stagger_style(2)}>
          {UiText.check.body}
        </p>
        <NumberedSteps steps={UiText.check.steps} stagger={3} className="mt-5 gap-3" />
        <p className="mt-5 flex animate-rise items-start gap-2 text-xs text-muted-foreground" style={stagger_style(6)}>
          <Icon name="shield-check-linear" size={16} className="text-success" />
          {UiText.check.privacy}
        </p>
      </div>

      <form
        className="flex min-w-0 animate-rise flex-col items-center gap-5 rounded-[2rem] border bg-card p-8"
        style={stagger_style(2)}
        onSubmit={(event) => {
          event.preventDefault();
          submit(code);
        }}
      >
        <span className="grid size-14 place-items-center rounded-full bg-primary/10 text-primary">
          <Icon name="key-linear" size={26} />
        </span>
        <label htmlFor="check-code" className="font-medium">
          {UiText.check.codeLabel}
        </label>
        <div className="relative cursor-text" onClick={() => input.current?.focus({ preventScroll: true })}>
          <CodeCells code={code} active={focused && !busy ? Math.min(code.length, CODE_LENGTH - 1) : null} failed={failure !== null} busy={busy} />
          <input
            ref={input}
            id="check-code"
            data-testid="check-code"
            value={code}
            onChange={(event) => onChange(event.target.value)}
            onFocus={() => setFocused(true)}
            onBlur={() => setFocused(false)}
            inputMode="numeric"
            autoComplete="one-time-code"
            maxLength={12}
            readOnly={busy}
            aria-invalid={failure !== null}
            aria-describedby={failure ? "check-error" : undefined}
            className="absolute inset-0 h-full w-full cursor-text bg-transparent text-transparent caret-transparent outline-none selection:bg-transparent"
            dir="ltr"
          />
        </div>
        <div aria-live="polite" className="min-h-12 w-full text-center text-sm">
          {message ? (
            <div id="check-error" role="alert" className="text-copper" data-testid="check-error" data-kind={failure?.kind} data-answer-lost={(failure && answer_lost(failure)) || undefined}>
              <p className="font-semibold">{message.title}</p>
              <p className="mt-0.5">{message.body}</p>
            </div>
          ) : busy ? (
            <p className="flex items-center justify-center gap-2 text-muted-foreground">
              <Spinner size={14} />
              {UiText.check.pairing}
            </p>
          ) : null}
        </div>
        <div className="flex flex-wrap items-center justify-center gap-2">
          {failure?.kind === "upgrade" ? (
            <Button onClick={onOpenSite}>
              <Icon name="download-minimalistic-linear" />
              {UiText.failure.download}
            </Button>
          ) : (
            <Button onClick={() => submit(code)} disabled={busy || code.length !== CODE_LENGTH} data-testid="check-submit">
              {UiText.check.submit}
            </Button>
          )}
          <Button variant="ghost" onClick={onBack} disabled={busy}>
            <Icon name="arrow-right-linear" />
            {UiText.check.back}
          </Button>
        </div>
      </form>
    </div>
  );
}
