// The history screen when the list could not be read: that it could not, why (in Persian when the
// page knows the program's reason, and always the program's own words), and reading it again with
// a visible busy state and the time of the last try that failed again. When what stands in the
// list's place is no list at all, the screen names the file kept as it stands and offers the way
// on: setting it aside and starting a new list. When the system does not let this user read the
// file, the screen says so, names the file where it is and what the person can do about it.
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { format_clock_time } from "../../scoring/format";
import { UiText } from "../../texts";
import { history_failure_cause, is_file_cause, refused_file_name, refused_place } from "./history_failure";

export interface UnreadableListProps {
  reason: string;
  /** A read is out: the button says so and ignores a second click. */
  loading: boolean;
  /** When the last "read again" that failed again was tried; null before any. */
  triedAt: number | null;
  onReload: () => void;
  /** Sets aside a file that is not a list and starts a new list. */
  onSetAside: () => void;
}

export function UnreadableList({ reason, loading, triedAt, onReload, onSetAside }: UnreadableListProps) {
  const cause = history_failure_cause(reason);
  const known = is_file_cause(cause);
  const notAList = cause === "notAList";
  const denied = cause === "denied";
  // Reading again would find the same file that is not a list: its way on is to set it aside.
  const action = notAList
    ? {
        run: onSetAside,
        testid: "history-set-aside",
        icon: "file-check-linear" as const,
        busyMotion: "animate-pulse",
        label: UiText.history.setAside,
        busyLabel: UiText.history.settingAside,
      }
    : {
        run: onReload,
        testid: "history-reload",
        icon: "restart-linear" as const,
        busyMotion: "animate-spin",
        label: UiText.history.reload,
        busyLabel: UiText.history.reloading,
      };
  return (
    <div
      role="alert"
      aria-busy={loading}
      className="flex animate-rise flex-col items-center gap-3 rounded-3xl border border-dashed border-warning/50 bg-warning/5 px-8 py-10 text-center"
      data-testid="history-unreadable"
      data-cause={cause}
    >
      <span className="grid size-14 place-items-center rounded-full bg-warning/15 text-warning-foreground">
        <Icon name="danger-triangle-linear" size={24} />
      </span>
      <p className="font-semibold">{UiText.history.unreadable}</p>
      <p className="max-w-[34rem] text-sm text-muted-foreground" data-testid="history-unreadable-body">
        {notAList ? UiText.history.notAList : known ? UiText.history[cause] : UiText.history.unreadableBody}
      </p>
      {notAList && (
        <>
          <p className="flex flex-wrap items-center justify-center gap-2 text-sm">
            {UiText.history.notAListFile}
            <span dir="ltr" className="selectable font-mono text-xs" data-testid="history-unreadable-file">
              {refused_file_name(reason)}
            </span>
          </p>
          <p className="max-w-[34rem] text-sm text-muted-foreground" data-testid="history-unreadable-way-on">
            {UiText.history.notAListWayOn}
          </p>
        </>
      )}
      {denied && (
        <>
          <p className="flex max-w-full flex-wrap items-center justify-center gap-2 text-sm">
            <span data-testid="history-unreadable-place">{refused_place(reason)?.folder ? UiText.history.deniedFolder : UiText.history.deniedFile}</span>
            <span dir="ltr" className="selectable max-w-full break-all font-mono text-xs" data-testid="history-unreadable-file">
              {refused_place(reason)?.path ?? refused_file_name(reason)}
            </span>
          </p>
          <p className="max-w-[34rem] text-sm text-muted-foreground" data-testid="history-unreadable-way-on">
            {UiText.history.deniedWayOn}
          </p>
        </>
      )}
      <p dir="ltr" className="selectable max-w-full break-words text-xs text-muted-foreground" data-testid="history-unreadable-reason">
        {reason}
      </p>
      {/* Not disabled while it works: a disabled button would drop the keyboard's focus. */}
      <Button
        variant="outline"
        className="mt-2 aria-disabled:cursor-default aria-disabled:opacity-70"
        onClick={loading ? undefined : action.run}
        aria-disabled={loading}
        data-testid={action.testid}
      >
        <Icon name={action.icon} className={loading ? action.busyMotion : ""} />
        {loading ? action.busyLabel : action.label}
      </Button>
      {triedAt !== null && !loading && (
        // Made anew for every try, so it rises in again even when the second is the same.
        <p key={triedAt} className="animate-rise text-xs text-warning-foreground" data-testid="history-tried">
          {UiText.history.triedAt(format_clock_time(triedAt))}
        </p>
      )}
    </div>
  );
}
