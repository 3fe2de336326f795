// The side drawer that says what is sent and what is not, with the scan as JSON. It stays mounted
// while a scan exists, so whether the JSON is shown survives closing and reopening.
import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit/Button";
import { use_escape_layer } from "../../kit/escape_layers";
import { focus_marked } from "../../kit/focus_mark";
import { use_focus_trap } from "../../kit/focus_trap";
import { Icon } from "../../kit/Icon";
import type { ScanReport } from "../../scoring/scan_report";
import { UiText } from "../../texts";

export interface PayloadDrawerProps {
  payload: ScanReport;
  open: boolean;
  onClose: () => void;
}

export function PayloadDrawer({ payload, open, onClose }: PayloadDrawerProps) {
  const [showJson, setShowJson] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    // Focus moves into the dialog and returns to where it was when the drawer closes.
    const before = document.activeElement;
    if (closeButton.current) focus_marked(closeButton.current);
    return () => {
      if (before instanceof HTMLElement && before !== document.body) focus_marked(before);
    };
  }, [open]);
  // While open, Tab stays inside the dialog (and the theme menu opened over it): what it covers
  // must not be reached, nor started, from the keyboard.
  use_focus_trap(open, panel, closeButton);

  use_escape_layer(open, () => onCloseRef.current());

  return (
    <div
      aria-hidden={!open}
      inert={!open}
      className={`absolute inset-0 z-40 overflow-clip rounded-[28px] ${open ? "" : "pointer-events-none"}`}
      data-testid="payload-drawer"
      data-open={open}
    >
      <div
        className={`absolute inset-0 bg-frame-deep/35 backdrop-blur-[2px] transition-opacity duration-300 ${open ? "opacity-100" : "opacity-0"}`}
        onClick={onClose}
        data-testid="payload-backdrop"
      />
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label={UiText.payload.title}
        className={[
          "absolute inset-y-0 left-0 flex w-[min(34rem,62%)] flex-col bg-background shadow-2xl ring-1 ring-border",
          "transition-transform duration-500 ease-[cubic-bezier(0.2,0.8,0.2,1)]",
          open ? "translate-x-0" : "-translate-x-full",
        ].join(" ")}
      >
        <header className="flex items-start gap-3 border-b px-6 py-5">
          <div className="min-w-0 flex-1">
            <h2 className="text-lg font-semibold">{UiText.payload.title}</h2>
            <p className="mt-1 text-sm text-muted-foreground">{UiText.payload.body}</p>
          </div>
          <button
            ref={closeButton}
            type="button"
            aria-label={UiText.payload.close}
            title={UiText.payload.close}
            onClick={onClose}
            className="grid size-9 shrink-0 place-items-center rounded-full text-muted-foreground hover:bg-muted hover:text-foreground"
          >
            <Icon name="close-linear" />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-6 py-5">
          <h3 className="text-sm font-semibold">{UiText.payload.sentTitle}</h3>
          <ul className="mt-2 flex flex-col gap-2 text-sm" data-testid="payload-sent">
            {UiText.payload.sent.map((item) => (
              <li key={item} className="flex items-start gap-2">
                <Icon name="check-linear" className="mt-0.5 text-success" />
                {item}
              </li>
            ))}
          </ul>
          <p className="mt-3 rounded-xl bg-gold/10 px-3 py-2 text-sm text-gold-ink">{UiText.payload.serialsNote}</p>
          <p className="mt-2 text-xs text-muted-foreground">{UiText.payload.rawNote}</p>
          <p className="mt-1 text-xs text-muted-foreground">{UiText.payload.reportNote}</p>
          <h3 className="mt-5 text-sm font-semibold">{UiText.payload.notSentTitle}</h3>
          <ul className="mt-2 flex flex-wrap gap-2 text-sm" data-testid="payload-not-sent">
            {UiText.payload.notSent.map((item) => (
              <li key={item} className="flex items-center gap-1.5 rounded-full bg-muted px-3 py-1 text-muted-foreground">
                <Icon name="close-linear" size={14} />
                {item}
              </li>
            ))}
          </ul>
          <Button variant="outline" className="mt-5" onClick={() => setShowJson((s) => !s)} aria-expanded={showJson}>
            <Icon name="code-linear" />
            {showJson ? UiText.payload.hideJson : UiText.payload.showJson}
          </Button>
          {showJson && (
            <pre
              dir="ltr"
              tabIndex={0}
              className="selectable mt-3 max-h-80 overflow-auto rounded-xl bg-muted p-3 text-left font-mono text-xs leading-relaxed"
              data-testid="payload-json"
            >
              {JSON.stringify(payload, null, 2)}
            </pre>
          )}
        </div>
        <footer className="border-t px-6 py-4">
          <Button variant="outline" className="w-full" onClick={onClose}>
            {UiText.payload.close}
          </Button>
        </footer>
      </div>
    </div>
  );
}
