// The report went out but its record could not be written: what the person needs from this
// screen (the claim code, or the certificate's link) is kept nowhere else on this computer.
import { useRef } from "react";
import { Icon } from "../../kit/Icon";
import { use_reveal } from "../../kit/reveal";
import { UiText } from "../../texts";
import { refused_place } from "../history/history_failure";
import { not_kept_cause } from "./not_kept_cause";

/**
 * Said on every face of the done screen (waiting, published, expired), each with its own advice,
 * and brought whole into view when it appears: at the default window size it stands below the
 * fold, under a heading that says the report was registered. Why it was not kept is said in
 * Persian when the page knows the program's reason (the history screen's words for it, without
 * its "try again": the program already tried for a while); else the program's own words stand
 * under the advice. A reason about a clear of the list cannot come here and is taken as unknown.
 * A refusal (the system does not let this user read the list's file, or write in its folder)
 * also names the file or folder where it stands and what the person can do, as the history
 * screen does: trying again cannot help until a permission changes. A full disk is said in
 * Persian with its way on, the system's own words beside it for support.
 */
export function NotKeptNote({ reason, advice }: { reason: string; advice: string }) {
  const note = useRef<HTMLDivElement>(null);
  use_reveal(note, true);
  const cause = not_kept_cause(reason);
  const known = cause !== "other";
  const why = known ? UiText.done.notKeptWhy[cause] : null;
  const diskFull = cause === "diskFull";
  const writeRefused = cause === "writeRefused";
  const refusal = writeRefused || cause === "denied";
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
            {place.folder ? UiText.history.deniedFolder : UiText.history.deniedFile}
            <span dir="ltr" className="selectable max-w-full break-all font-mono text-xs" data-testid="history-not-kept-file">
              {place.path}
            </span>
          </p>
        )}
        {refusal && (
          <p className="mt-0.5" data-testid="history-not-kept-way-on">
            {writeRefused ? UiText.done.notKeptWriteRefusedWayOn : UiText.done.notKeptDeniedWayOn}
          </p>
        )}
        {diskFull && (
          <p className="mt-0.5" data-testid="history-not-kept-way-on">
            {UiText.done.notKeptDiskFullWayOn}
          </p>
        )}
        {(!known || diskFull) && (
          <p dir="ltr" className="selectable mt-1 break-words text-xs text-muted-foreground" data-testid="history-not-kept-reason">
            {reason}
          </p>
        )}
      </div>
    </div>
  );
}
