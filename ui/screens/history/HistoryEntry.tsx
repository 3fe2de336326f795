// One sent report in the history: its grade, device and publication state, what is needed to
// publish or share it, and a way to take it off the list after one question.
import { useRef, type ReactNode } from "react";
import type { HistoryItem } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { use_focus_return } from "../../kit/focus_return";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { use_reveal } from "../../kit/reveal";
import { stagger_style } from "../../kit/stagger";
import { format_date, format_date_time } from "../../scoring/format";
import { UiText } from "../../texts";
import { use_copy } from "../send/done_parts";
import { grade_tone, history_device_name, is_filled, without_scheme, type HistoryEntryState } from "./history_entry";
import type { HistoryFailureCause } from "./history_failure";
import { AnswerButtons, FailedNote, is_asked, refusal_detail, type QuestionView } from "./QuestionParts";

/** How long a copy button shows that it copied. */
export const HISTORY_COPIED_MS = 1600;

export interface HistoryEntryProps {
  item: HistoryItem;
  state: HistoryEntryState;
  index: number;
  onOpen: (url: string) => void;
  /** This entry's removal: not asked, asked, sent, or refused by the program. */
  removal: QuestionView;
  /** Why the program refused this entry's last removal, while its note shows. */
  refusal: HistoryFailureCause | null;
  onAskRemove: () => void;
  onCancelRemove: () => void;
  onRemove: () => void;
}

/** What the removal question adds for each state: what is lost with the entry, or what stays. */
const REMOVE_NOTE: Record<HistoryEntryState, { text: string; tone: string } | null> = {
  waiting: { text: UiText.history.removeWaiting, tone: "text-copper" },
  published: { text: UiText.history.removePublished, tone: "text-muted-foreground" },
  expired: null,
};

/**
 * What a record kept as not confirmed tells the person: while its claim holds, that a refresh
 * asks the server; once the claim has run out, that the report cannot be published any more,
 * whatever the server holds. A published record needs neither: its certificate shows the server
 * has it.
 */
const UNCONFIRMED_TIP: Record<HistoryEntryState, string | null> = {
  waiting: UiText.history.unconfirmedTip,
  expired: UiText.history.unconfirmedExpiredTip,
  published: null,
};

function StateBadge({ state }: { state: HistoryEntryState }) {
  const tone =
    state === "published"
      ? "bg-success/12 text-success"
      : state === "waiting"
        ? "bg-gold/15 text-gold-ink"
        : "bg-muted text-muted-foreground";
  return (
    <span className={`inline-flex shrink-0 items-center gap-1.5 rounded-full px-2.5 py-0.5 text-xs font-medium ${tone}`} data-testid="history-state">
      {state === "waiting" && (
        <span className="relative flex size-1.5">
          <span className="absolute inset-0 animate-ping-few rounded-full bg-gold/70" />
          <span className="relative size-1.5 rounded-full bg-gold" />
        </span>
      )}
      {UiText.history[state]}
    </span>
  );
}

function Dot() {
  return <span aria-hidden="true">·</span>;
}

export function HistoryEntry({ item, state, index, onOpen, removal, refusal, onAskRemove, onCancelRemove, onRemove }: HistoryEntryProps) {
  const [copied, copy] = use_copy<"link" | "code">(HISTORY_COPIED_MS);
  const removeButton = useRef<HTMLButtonElement>(null);
  const confirm = useRef<HTMLDivElement>(null);
  const asked = is_asked(removal);
  use_focus_return(asked, removeButton);
  // The last record's question opens at the window's lower edge: it is brought whole into view.
  use_reveal(confirm, asked);
  const note = REMOVE_NOTE[state];
  const unconfirmedTip = item.unconfirmed ? UNCONFIRMED_TIP[state] : null;
  const certificate = state === "published" && is_filled(item.certificateUrl) ? item.certificateUrl : null;
  const code = state === "waiting" && is_filled(item.claimCode) ? item.claimCode : null;
  const claim = state === "waiting" && is_filled(item.claimUrl) ? item.claimUrl : null;

  const details: ReactNode[] = [<span key="sent">{UiText.history.sent(format_date(item.sentAt))}</span>];
  if (certificate) {
    details.push(
      <LtrText key="url" className="selectable min-w-0 max-w-[22rem] truncate font-mono">
        <span data-testid="history-certificate">{without_scheme(certificate)}</span>
      </LtrText>,
    );
  } else if (code) {
    details.push(
      <span key="code">
        {UiText.history.code}{" "}
        <LtrText className="selectable font-mono tracking-wider text-foreground">
          <span data-testid="history-code">{code}</span>
        </LtrText>
      </span>,
      <span key="expires">{UiText.history.expires(format_date_time(item.claimExpiresAt))}</span>,
    );
  } else if (state === "expired") {
    details.push(<span key="note">{UiText.history.expiredNote}</span>);
  }

  const copyButton = (key: "link" | "code", text: string, label: string) => (
    <Button variant="outline" onClick={() => copy(key, text)}>
      <Icon name={copied === key ? "check-linear" : "copy-linear"} className={copied === key ? "text-success" : ""} />
      <span aria-live="polite">{copied === key ? UiText.history.copied : label}</span>
    </Button>
  );

  return (
    <li
      className={`flex animate-rise flex-col gap-3 rounded-3xl border p-4 ${state === "expired" ? "bg-card/60" : "bg-card"}`}
      style={stagger_style(Math.min(index, 6) + 2)}
      // Focus lands here when the record before it was removed.
      tabIndex={-1}
      data-testid="history-entry"
      data-state={state}
      data-session={item.sessionId}
    >
      <div className="flex items-center gap-4">
        <span
          className={`grid size-[52px] shrink-0 place-items-center rounded-full border-2 font-brand text-lg font-semibold ${grade_tone(item.gradeLetter, state)}`}
          data-testid="history-grade"
        >
          {item.gradeLetter ? <LtrText>{item.gradeLetter}</LtrText> : "?"}
        </span>
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex min-w-0 items-center gap-3">
            <LtrText className="min-w-0 truncate font-medium">
              <span data-testid="history-device">{history_device_name(item)}</span>
            </LtrText>
            <StateBadge state={state} />
            {unconfirmedTip !== null && (
              <span
                className="inline-flex shrink-0 items-center rounded-full bg-copper/12 px-2.5 py-0.5 text-xs font-medium text-copper"
                data-testid="history-unconfirmed"
              >
                {UiText.history.unconfirmed}
              </span>
            )}
          </div>
          <p className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-1 text-sm text-muted-foreground" data-testid="history-details">
            {details.flatMap((piece, i) => (i === 0 ? [piece] : [<Dot key={`dot-${i}`} />, piece]))}
          </p>
          {unconfirmedTip !== null && (
            <p className="text-xs text-copper" data-testid="history-unconfirmed-note">
              {unconfirmedTip}
            </p>
          )}
        </div>
        <div className="flex shrink-0 items-center gap-2">
          {certificate && (
            <>
              {copyButton("link", certificate, UiText.history.copyLink)}
              <Button onClick={() => onOpen(certificate)}>
                <Icon name="square-share-line-linear" />
                {UiText.history.view}
              </Button>
            </>
          )}
          {code && claim && (
            <>
              {copyButton("code", code, UiText.history.copyCode)}
              <Button onClick={() => onOpen(claim)}>
                <Icon name="square-share-line-linear" />
                {UiText.history.publish}
              </Button>
            </>
          )}
          {/* Asking again while the question is open changes nothing, so a double click only asks. */}
          <button
            ref={removeButton}
            type="button"
            aria-label={UiText.history.remove}
            title={UiText.history.remove}
            aria-expanded={asked}
            onClick={onAskRemove}
            className={`grid size-10 place-items-center rounded-full transition-colors hover:bg-copper/10 hover:text-copper ${asked ? "bg-copper/10 text-copper" : "text-muted-foreground/60"}`}
            data-testid="history-remove"
          >
            <Icon name="trash-bin-minimalistic-linear" />
          </button>
        </div>
      </div>
      {asked && (
        <div ref={confirm} className="flex flex-wrap items-center justify-between gap-3 border-t pt-3" role="group" data-testid="remove-confirm">
          <p className="min-w-0 flex-1 text-sm">
            {UiText.history.removeAsk}
            {note && <span className={`ms-1 ${note.tone}`}>{note.text}</span>}
          </p>
          <AnswerButtons yes={UiText.history.removeYes} view={removal} onConfirm={onRemove} onCancel={onCancelRemove} />
        </div>
      )}
      {removal === "failed" && <FailedNote text={UiText.history.removeFailed} detail={refusal_detail(refusal)} testId="remove-failed" />}
    </li>
  );
}
