// The reports this computer has sent: how far each one's publication got, the claim code or
// certificate address to share, and removing one or all of them from the list. Published
// certificates are not touched by either.
//
// A removal or a clearing is asked once and then sent to the program at once; nothing waits for
// a later moment that leaving the screen or closing the window could skip. One question is open
// at a time and one command is out at a time, and the list only changes when the program says
// it did: a refused removal or clearing keeps the entries and says so. A clearing names the
// reports it was shown; when the program holds one more (a send that ended after the list was
// read, or a list restored by hand), it deletes nothing, and the list is read again and the
// question asked again over it. A file in the list's place that does not read as a list is never
// shown as an empty list: the screen says it is kept as it stands, and offers to set it aside and
// start a new list. The program decides that at the click: when a list has taken the file's place
// by then (restored by hand, or started by another copy's send), nothing is moved or deleted and
// the screen shows that list and says so. A clear or a removal that found such a file set it
// aside rather than delete it: the list is shown empty, with the name the file is kept under.
//
// The list is asked of the server on entering when a record waits, and whenever the person asks:
// the result is said (which records kept as not confirmed the server now holds, that some or all
// questions got no answer, or why the refresh failed), never only drawn.
import { useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import { error_text } from "../../bridge/failure";
import type { HistoryCopies, HistoryItem } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { use_escape_layer } from "../../kit/escape_layers";
import { Icon } from "../../kit/Icon";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { UiText } from "../../texts";
import { ClearHistoryBar } from "./ClearHistoryBar";
import { HistoryEntry } from "./HistoryEntry";
import { history_entry_state, needs_refresh, waiting_count } from "./history_entry";
import { read_refresh_answer, refresh_outcome } from "./history_refresh";
import { history_failure_cause, shown_session_ids, type HistoryFailureCause } from "./history_failure";
import type { QuestionView } from "./QuestionParts";
import { NO_COPIES, history_copies } from "./history_copies";
import { KeptAsideNote } from "./KeptAsideNote";
import { KeptCopiesNote } from "./KeptCopiesNote";
import { RefreshNote, type RefreshResult } from "./RefreshNote";
import { UnreadableList } from "./UnreadableList";

/** A question of this screen: removing one session's entries, or clearing the list. */
type Question = { kind: "remove"; sessionId: string } | { kind: "clear" };

const same_question = (a: Question | null, b: Question) =>
  a !== null && a.kind === b.kind && (a.kind === "clear" || (b.kind === "remove" && a.sessionId === b.sessionId));

/** A question the program refused, and why. */
interface Refusal {
  question: Question;
  cause: HistoryFailureCause;
}

/** The least time "read again" and "refresh" show that they work: an answer in a few milliseconds would look like no answer. */
export const RELOAD_MIN_MS = 600;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The name a change set the unreadable file aside under, when its answer says so. */
export function kept_aside_as(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const name = (answer as { keptAs?: unknown }).keptAs;
  return typeof name === "string" && name !== "" ? name : null;
}

/** Why the set-aside button left the file's place as it was: a list stood there by the click, or nothing did. */
type LeftInPlace = "list" | "absent";

/**
 * What the empty list says: not "nothing sent yet" where reports may have been sent before it
 * (a file set aside here, copies set aside earlier, a file gone by the click).
 */
function empty_text(keptAs: string | null, copies: number, left: LeftInPlace | null): string {
  if (keptAs !== null) return UiText.history.emptyNewList;
  if (copies > 0) return `${UiText.history.emptySinceStart} ${UiText.history.emptyCopiesHint}`;
  if (left === "absent") return UiText.history.emptySinceStart;
  return UiText.history.empty;
}

export interface HistoryScreenProps {
  onBack: () => void;
  /** Called with the number of entries every time the list is set; null when it could not be read. */
  onChange: (count: number | null) => void;
}

export function HistoryScreen({ onBack, onChange }: HistoryScreenProps) {
  // null until the first answer: nothing is drawn for the list then.
  const [items, setItems] = useState<HistoryItem[] | null>(null);
  // Why the list could not be read (the program's text), whether it is being read, and when the
  // last "read again" that failed again was tried.
  const [unreadable, setUnreadable] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [triedAt, setTriedAt] = useState<number | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const [question, setQuestion] = useState<Question | null>(null);
  // Whether the open question's command is out, the last question the program refused, and
  // whether the clear question is asked again over a list that changed.
  const [working, setWorking] = useState(false);
  const [refused, setRefused] = useState<Refusal | null>(null);
  const [askedAgain, setAskedAgain] = useState(false);
  // The name the last clear kept the unreadable file under, until the next question; and whether
  // the set-aside button found a list in the file's place instead, and left it as it was.
  const [keptAs, setKeptAs] = useState<string | null>(null);
  const [leftInPlace, setLeftInPlace] = useState<LeftInPlace | null>(null);
  // The last refresh's result, said until the next refresh. (A question leaves it: taking it away
  // would move the list under the pointer between the two clicks of a double click.)
  const [refreshResult, setRefreshResult] = useState<RefreshResult | null>(null);
  const refreshOut = useRef(false);
  // The list as last shown, and whether a command is out, for handlers that run before a redraw.
  const shown = useRef<HistoryItem[]>([]);
  const busy = useRef(false);
  const live = use_mounted();
  // Where the focus goes once a removal or clearing has taken its entries (and the button that was
  // pressed) off the screen: the record now at that place in the list, or the heading.
  const focusAt = useRef<number | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    const at = focusAt.current;
    if (at === null) return;
    focusAt.current = null;
    const next = list.current?.children[at];
    (next instanceof HTMLElement ? next : heading.current)?.focus();
  }, [items]);

  const show = (list: HistoryItem[]) => {
    shown.current = list;
    setItems(list);
    onChange(list.length);
  };

  // A list read from the program: shown, then asked of the server when a report still waits.
  const show_read = (loaded: HistoryItem[]) => {
    setUnreadable(null);
    setTriedAt(null);
    show(loaded);
    if (needs_refresh(loaded)) refresh(false);
  };

  // Asks the server about every record neither published nor expired, one refresh at a time. A
  // failure keeps the list as shown and is always said; a refresh the person asked for stays busy
  // a moment however fast, and says when it was done; the one on entering speaks only of records
  // it settled.
  const refresh = (asked: boolean) => {
    if (refreshOut.current) return;
    refreshOut.current = true;
    setRefreshing(true);
    const before = shown.current;
    const least = asked ? delay(RELOAD_MIN_MS) : Promise.resolve();
    const end = (fresh: HistoryItem[] | null, result: RefreshResult | null) =>
      least.then(() => {
        refreshOut.current = false;
        if (!live.current) return;
        setRefreshing(false);
        if (fresh !== null) show(fresh);
        if (result !== null) setRefreshResult(result);
      });
    CommandBridge.refreshHistory().then(
      (answer) => {
        const at = Date.now();
        const read = read_refresh_answer(answer);
        if (read === null) return end(null, { kind: "failed", at, reason: `unexpected answer: ${JSON.stringify(answer)}` });
        const outcome = refresh_outcome(before, read.list, at);
        // Questions that got no answer are said even on entering: the list was not brought up to date.
        const tell = asked || outcome.settled.length > 0 || read.unanswered > 0;
        return end(read.list, tell ? { kind: "done", at, asked: read.asked, unanswered: read.unanswered, ...outcome } : null);
      },
      (error) => end(null, { kind: "failed", at: Date.now(), reason: error_text(error) }),
    );
  };

  // A try that failed again: its time is said ("tried again; still not read") only when it failed
  // for the reason already on screen. A new reason is a new failure, said alone.
  const unreadableNow = useRef<string | null>(null);
  const failed_again = (reason: string) => {
    const before = unreadableNow.current;
    unreadableNow.current = reason;
    setUnreadable(reason);
    const same = before !== null && history_failure_cause(before) === history_failure_cause(reason);
    setTriedAt(same ? Date.now() : null);
  };

  // A list that could not be read is never shown as an empty one: the screen says so, with the
  // program's reason, and reads it again when asked. Read again, it stays busy a moment however
  // fast the answer, and a read that fails again says when it was tried: a click never looks as
  // if nothing happened.
  const load = (again = false) => {
    setLoading(true);
    const least = again ? delay(RELOAD_MIN_MS) : Promise.resolve();
    CommandBridge.history().then(
      (list) =>
        least.then(() => {
          if (!live.current) return;
          setLoading(false);
          unreadableNow.current = null;
          show_read(Array.isArray(list) ? list : []);
        }),
      (error) =>
        least.then(() => {
          if (!live.current) return;
          setLoading(false);
          if (again) failed_again(error_text(error));
          else {
            unreadableNow.current = error_text(error);
            setUnreadable(unreadableNow.current);
          }
          onChange(null);
        }),
    );
  };

  useEffect(() => {
    load(false);
    // The list is loaded once per visit (the screen is made anew for each), and again on request.
  }, []);

  // The copies of the list's file set aside that are in the folder: looked up on entering and
  // again whenever a change here set one more aside. A failed look shows none; nothing else waits.
  const [copies, setCopies] = useState<HistoryCopies | null>(null);
  useEffect(() => {
    CommandBridge.historyCopies().then(
      (answer) => live.current && setCopies(history_copies(answer)),
      () => {},
    );
  }, [keptAs]);

  const ask = (next: Question) => {
    if (busy.current) return;
    setQuestion(next);
    setRefused(null);
    setAskedAgain(false);
    setKeptAs(null);
    setLeftInPlace(null);
  };
  const cancel = () => {
    if (busy.current) return;
    setQuestion(null);
    setAskedAgain(false);
  };
  use_escape_layer(question !== null && !working, cancel);

  // The answered question's command, at most one at a time however often its button is pressed.
  const carry_out = (asked: Question, command: () => Promise<unknown>, done: (list: HistoryItem[]) => HistoryItem[]) => {
    if (busy.current) return;
    busy.current = true;
    setWorking(true);
    command().then(
      () => settle(asked, null, done),
      (error) => {
        const cause = history_failure_cause(error_text(error));
        if (asked.kind === "clear" && cause === "newReport") ask_clear_again();
        else settle(asked, cause, done);
      },
    );
  };
  const settle = (asked: Question, refusal: HistoryFailureCause | null, done: (list: HistoryItem[]) => HistoryItem[]) => {
    busy.current = false;
    if (!live.current) return;
    setWorking(false);
    setQuestion(null);
    setAskedAgain(false);
    if (refusal !== null) {
      setRefused({ question: asked, cause: refusal });
      return;
    }
    const at = asked.kind === "remove" ? shown.current.findIndex((item) => item.sessionId === asked.sessionId) : -1;
    // Clearing leaves no record: the heading takes the focus.
    focusAt.current = at >= 0 ? at : Number.MAX_SAFE_INTEGER;
    show(done(shown.current));
  };
  // The program kept the list: it holds a report the person was not shown. The list is
  // read again and shown, and the question is asked again over it, with its new count of reports
  // whose code would be lost. The command stays "out" until then, so nothing is asked twice.
  const ask_clear_again = () => {
    CommandBridge.history().then(
      (list) => {
        busy.current = false;
        if (!live.current) return;
        const loaded = Array.isArray(list) ? list : [];
        setWorking(false);
        show(loaded);
        setQuestion(loaded.length > 0 ? { kind: "clear" } : null);
        setAskedAgain(loaded.length > 0);
      },
      () => {
        busy.current = false;
        if (!live.current) return;
        setWorking(false);
        setQuestion(null);
        setAskedAgain(false);
        setRefused({ question: { kind: "clear" }, cause: "newReport" });
      },
    );
  };

  // A removal that found a file that was not a list in the list's place set it aside and saved a
  // new, empty list: the screen then says so and shows that list.
  const remove = (sessionId: string) => {
    let setAside: string | null = null;
    carry_out(
      { kind: "remove", sessionId },
      () =>
        CommandBridge.removeHistory(sessionId).then((answer) => {
          setAside = kept_aside_as(answer);
          if (live.current) setKeptAs(setAside);
        }),
      (list) => (setAside !== null ? [] : list.filter((item) => item.sessionId !== sessionId)),
    );
  };
  // The ids are those of the list as drawn when the person said yes.
  const clear = () =>
    carry_out(
      { kind: "clear" },
      () =>
        CommandBridge.clearHistory(shown_session_ids(shown.current)).then((answer) => {
          if (live.current) setKeptAs(kept_aside_as(answer));
        }),
      () => [],
    );

  // A file that is not a list stands in the list's place: the program sets it aside and a new,
  // empty list starts. When the file reads as a list by the click, the program leaves it as it is
  // and answers that list, which is shown with a note; when no file stands there any more, it
  // answers an empty list marked absent, said as such. A refusal is said as the list's new reason.
  const set_aside = () => {
    if (busy.current) return;
    busy.current = true;
    setLoading(true);
    CommandBridge.setAsideHistory().then(
      (answer) => {
        busy.current = false;
        if (!live.current) return;
        setLoading(false);
        unreadableNow.current = null;
        const list = answer !== null && typeof answer === "object" && "list" in answer && Array.isArray(answer.list) ? answer.list : null;
        const absent = list !== null && "absent" in answer && answer.absent === true;
        setKeptAs(list === null ? kept_aside_as(answer) : null);
        setLeftInPlace(list === null ? null : absent ? "absent" : "list");
        show_read(list ?? []);
        heading.current?.focus();
      },
      (error) => {
        busy.current = false;
        if (!live.current) return;
        setLoading(false);
        failed_again(error_text(error));
      },
    );
  };

  /** Where a question stands on screen: asked, sent, refused, or none of these. */
  const view_of = (which: Question): QuestionView => {
    if (same_question(question, which)) return working ? "working" : "asking";
    return same_question(refused?.question ?? null, which) ? "failed" : "none";
  };
  const refusal_of = (which: Question): HistoryFailureCause | null =>
    refused && same_question(refused.question, which) ? refused.cause : null;

  const now = Date.now();
  return (
    <div className="flex min-h-full flex-col gap-7 px-12 py-8" data-testid="history" data-count={items?.length ?? ""}>
      <header className="flex items-start justify-between gap-6">
        <div className="min-w-0">
          <p className="flex animate-rise items-center gap-2 text-sm font-medium text-primary" style={stagger_style(0)}>
            <Icon name="history-linear" />
            {UiText.history.eyebrow}
          </p>
          <h1 ref={heading} tabIndex={-1} className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)} data-testid="history-heading">
            {UiText.history.title}
          </h1>
          <p className="mt-1 max-w-[40rem] animate-rise text-muted-foreground" style={stagger_style(2)}>
            {UiText.history.body}
          </p>
        </div>
        <div className="flex shrink-0 items-center gap-2">
          {items !== null && items.length > 0 && (
            // Not disabled while it works: a disabled button would drop the keyboard's focus.
            <Button
              variant="outline"
              className="aria-disabled:cursor-default aria-disabled:opacity-70"
              onClick={refreshing || working ? undefined : () => refresh(true)}
              aria-disabled={refreshing || working}
              data-testid="history-refresh"
            >
              <Icon name="refresh-linear" className={refreshing ? "animate-spin" : ""} />
              {UiText.history.refresh}
            </Button>
          )}
          <Button variant="ghost" onClick={onBack}>
            <Icon name="arrow-right-linear" />
            {UiText.home}
          </Button>
        </div>
      </header>

      <RefreshNote refreshing={refreshing} result={refreshResult} />

      {items === null && unreadable !== null && (
        <UnreadableList reason={unreadable} loading={loading} triedAt={triedAt} onReload={() => load(true)} onSetAside={set_aside} />
      )}

      {keptAs !== null && <KeptAsideNote text={UiText.history.keptAside} name={keptAs} />}

      {copies !== null && copies.copies.length > 0 && <KeptCopiesNote copies={copies} />}

      {leftInPlace !== null && (
        <p role="status" className="animate-rise rounded-2xl border bg-muted/40 px-5 py-3 text-sm" data-testid="history-still-a-list" data-left={leftInPlace}>
          {leftInPlace === "absent" ? UiText.history.fileGone : UiText.history.stillAList}
        </p>
      )}

      {items !== null && items.length === 0 && (
        <div className="flex animate-rise flex-col items-center gap-4 rounded-3xl border border-dashed px-8 py-12 text-center" style={stagger_style(3)} data-testid="history-empty">
          <span className="grid size-14 place-items-center rounded-full bg-muted text-muted-foreground">
            <Icon name="history-linear" size={24} />
          </span>
          <p className="max-w-[40rem] text-muted-foreground" data-testid="history-empty-text">
            {empty_text(keptAs, copies?.copies.length ?? 0, leftInPlace)}
          </p>
        </div>
      )}

      {items !== null && items.length > 0 && (
        <>
          <ul ref={list} className="flex flex-col gap-3" data-testid="history-list">
            {items.map((item, i) => {
              // A session listed twice is removed as a whole; its question stands at its first entry.
              const earlier = items.slice(0, i).filter((other) => other.sessionId === item.sessionId).length;
              const which: Question = { kind: "remove", sessionId: item.sessionId };
              return (
                <HistoryEntry
                  key={`${item.sessionId}#${earlier}`}
                  item={item}
                  state={history_entry_state(item, now)}
                  index={i}
                  onOpen={(url) => void CommandBridge.openUrl(url).catch(() => {})}
                  removal={earlier === 0 ? view_of(which) : "none"}
                  refusal={earlier === 0 ? refusal_of(which) : null}
                  onAskRemove={() => ask(which)}
                  onCancelRemove={cancel}
                  onRemove={() => remove(item.sessionId)}
                />
              );
            })}
          </ul>
          <ClearHistoryBar
            view={view_of({ kind: "clear" })}
            refusal={refusal_of({ kind: "clear" })}
            askedAgain={askedAgain}
            waiting={waiting_count(items, now)}
            copies={copies ?? NO_COPIES}
            onAsk={() => ask({ kind: "clear" })}
            onCancel={cancel}
            onClear={clear}
          />
        </>
      )}
    </div>
  );
}
