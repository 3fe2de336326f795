// The report went out but its record could not be written: what the person needs from this
// screen (the claim code, or the certificate's link) is kept nowhere else on this computer.
import { useRef } from "react";
import { Icon } from "../../kit/Icon";
import { use_reveal } from "../../kit/reveal";
import { UiText } from "../../texts";
import { history_failure_cause, is_file_cause, refused_file_path } from "../history/history_failure";

// The program's words for a write the system refused this user, and where the folder stands
// (src/app/history/history_refusals.hpp). history_failure's table reads such a reason by its
// system code alone, as a refused read: the note tells the two apart itself.
const WRITE_REFUSED = " could not be written: the system does not let this user write there";
const FOLDER_IS_AT = "; the folder is at ";

// What the person can do about a refusal, on the done screen: the report's own record is lost
// either way, so the way on is for the reports sent after it.
const REFUSAL_TEXTS = {
  deniedWayOn:
    "به حساب کاربری\u200Cای که زوروان با آن باز است اجازه\u200Cی خواندن و نوشتن این فایل را بدهید (در ویژگی\u200Cهای فایل، بخش امنیت)، یا اگر لازمش ندارید آن را به جای دیگری ببرید؛ گزارش\u200Cهایی که بعد از آن بفرستید در فهرست نگه داشته می\u200Cشوند.",
  writeRefused: "ویندوز به زوروان اجازه\u200Cی نوشتن در پوشه\u200Cی فهرست گزارش\u200Cهای ارسال\u200Cشده را نمی\u200Cدهد.",
  writeRefusedWayOn:
    "به حساب کاربری\u200Cای که زوروان با آن باز است اجازه\u200Cی نوشتن در این پوشه را بدهید (در ویژگی\u200Cهای پوشه، بخش امنیت)؛ گزارش\u200Cهایی که بعد از آن بفرستید در فهرست نگه داشته می\u200Cشوند.",
  folder: "پوشه:",
} as const;

/** Where a refusal says its file or folder stands, or null when it says no place. */
function refused_place(reason: string): string | null {
  const at = reason.indexOf(FOLDER_IS_AT);
  return at < 0 ? refused_file_path(reason) : reason.slice(at + FOLDER_IS_AT.length);
}

/**
 * Said on every face of the done screen (waiting, published, expired), each with its own advice,
 * and brought whole into view when it appears: at the default window size it stands below the
 * fold, under a heading that says the report was registered. Why it was not kept is said in
 * Persian when the page knows the program's reason (the history screen's words for it, without
 * its "try again": the program already tried for a while); else the program's own words stand
 * under the advice. A reason about a clear of the list cannot come here and is taken as unknown.
 * A refusal (the system does not let this user read the list's file, or write in its folder)
 * also names the file or folder where it stands and what the person can do, as the history
 * screen does: trying again cannot help until a permission changes.
 */
export function NotKeptNote({ reason, advice }: { reason: string; advice: string }) {
  const note = useRef<HTMLDivElement>(null);
  use_reveal(note, true);
  const writeRefused = reason.includes(WRITE_REFUSED);
  const read = history_failure_cause(reason);
  const why = writeRefused ? REFUSAL_TEXTS.writeRefused : is_file_cause(read) ? UiText.done.notKeptWhy[read] : null;
  const known = why !== null;
  const cause = writeRefused ? "writeRefused" : known ? read : "other";
  const refusal = writeRefused || read === "denied";
  const place = refusal ? refused_place(reason) : null;
  return (
    <div
      ref={note}
      role="alert"
      className="flex gap-3 rounded-2xl border border-copper/35 bg-copper/8 px-4 py-3 text-sm"
      data-testid="history-not-kept"
      data-cause={cause}
    >
      <Icon name="danger-triangle-linear" size={20} className="mt-0.5 text-copper" />
      <div className="min-w-0 flex-1">
        <p className="font-semibold text-copper">{UiText.done.notKept}</p>
        {known && (
          <p className="mt-0.5" data-testid="history-not-kept-why">
            {why}
          </p>
        )}
        <p className="mt-0.5">{advice}</p>
        {refusal && place !== null && (
          <p className="mt-1 flex max-w-full flex-wrap items-center gap-2">
            {reason.includes(FOLDER_IS_AT) ? REFUSAL_TEXTS.folder : UiText.history.deniedFile}
            <span dir="ltr" className="selectable max-w-full break-all font-mono text-xs" data-testid="history-not-kept-file">
              {place}
            </span>
          </p>
        )}
        {refusal && (
          <p className="mt-0.5" data-testid="history-not-kept-way-on">
            {writeRefused ? REFUSAL_TEXTS.writeRefusedWayOn : REFUSAL_TEXTS.deniedWayOn}
          </p>
        )}
        {!known && (
          <p dir="ltr" className="selectable mt-1 break-words text-xs text-muted-foreground" data-testid="history-not-kept-reason">
            {reason}
          </p>
        )}
      </div>
    </div>
  );
}
