// The result of asking the server about the list's records, said under the heading: while it
// asks, that it asks; then when it was done, whether every question got the server's answer (a
// list that comes back as it was because nothing answered is not said as brought up to date),
// which records kept as not confirmed the server now holds (those whose claim ran out said as never
// to be published), and how many are still marked not confirmed; or, when the refresh failed, that the list stands as it was, why and what to do.
import type { HistoryItem } from "../../bridge/types";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { PublicId } from "../../kit/PublicId";
import { format_clock_time, format_date } from "../../scoring/format";
import { UiText } from "../../texts";
import { history_device_name, history_entry_state, is_filled, without_scheme, type HistoryEntryState } from "./history_entry";
import { history_failure_cause, is_file_cause } from "./history_failure";

export type RefreshResult =
  | { kind: "done"; at: number; asked: number; unanswered: number; settled: HistoryItem[]; stillUnconfirmed: number; lapsed: number }
  | { kind: "failed"; at: number; reason: string };

/** What to do after a failed refresh, in Persian, for the program's reason. */
export function refresh_way_on(reason: string): string {
  const cause = history_failure_cause(reason);
  if (cause === "denied") return `${UiText.history.denied} ${UiText.history.refreshDeniedWayOn}`;
  // The file's passing causes each carry "try again in a moment" already.
  if (is_file_cause(cause)) return UiText.history[cause];
  return UiText.history.refreshWayOn;
}

/**
 * How a settled record is named: by its device, or where the machine gave no name, as its entry
 * in the list tells it apart: by its certificate once published, else by the claim code the person
 * kept; with neither (the claim ran out and its code was cleared), as a report without a name,
 * which its send date beside it tells apart.
 */
function SettledName({ item, state }: { item: HistoryItem; state: HistoryEntryState }) {
  const device = history_device_name(item);
  if (device !== "—") return <LtrText className="font-medium text-foreground">{device}</LtrText>;
  if (state === "published" && (is_filled(item.publicId) || is_filled(item.certificateUrl))) {
    return (
      <>
        {UiText.history.namedByCertificate}{" "}
        <span className="font-medium text-foreground" data-testid="history-settled-certificate">
          {is_filled(item.publicId) ? <PublicId id={item.publicId} /> : <LtrText className="font-mono">{without_scheme(item.certificateUrl ?? "")}</LtrText>}
        </span>
      </>
    );
  }
  if (is_filled(item.claimCode)) {
    return (
      <>
        {UiText.history.namedByCode}{" "}
        <LtrText className="font-medium text-foreground">{item.claimCode}</LtrText>
      </>
    );
  }
  return <span className="font-medium text-foreground">{UiText.history.unnamed}</span>;
}

/** That some or all of the questions got no answer the program could use, and what to do. */
function Unanswered({ at, asked, unanswered }: { at: number; asked: number; unanswered: number }) {
  const all = unanswered >= asked;
  return (
    <div className="flex items-start gap-2" data-testid="history-refresh-unanswered" data-all={all}>
      <Icon name="danger-triangle-linear" className="mt-0.5 shrink-0 text-copper" />
      <div className="min-w-0">
        <p className="text-copper">
          {all ? UiText.history.refreshUnanswered(format_clock_time(at)) : UiText.history.refreshPartly(format_clock_time(at), unanswered, asked)}
        </p>
        <p className="mt-0.5" data-testid="history-refresh-unanswered-way-on">
          {UiText.history.refreshUnansweredWayOn}
        </p>
      </div>
    </div>
  );
}

export function RefreshNote({ refreshing, result }: { refreshing: boolean; result: RefreshResult | null }) {
  if (refreshing) {
    return (
      <p className="-my-3 flex items-center gap-2 text-xs text-muted-foreground" data-testid="history-refreshing">
        <Icon name="refresh-linear" className="animate-spin" />
        {UiText.history.refreshing}
      </p>
    );
  }
  if (result === null) return null;
  if (result.kind === "failed") {
    return (
      // Made anew for every try, so a second failure rises in again instead of looking unchanged.
      <div key={result.at} role="alert" className="-my-3 flex animate-rise items-start gap-2 text-sm" data-testid="history-refresh-failed">
        <Icon name="danger-triangle-linear" className="mt-0.5 shrink-0 text-copper" />
        <div className="min-w-0">
          <p className="text-copper">{UiText.history.refreshFailed(format_clock_time(result.at))}</p>
          <p className="mt-0.5" data-testid="history-refresh-way-on">
            {refresh_way_on(result.reason)}
          </p>
          <p dir="ltr" className="selectable mt-0.5 w-fit max-w-full break-words text-xs text-muted-foreground" data-testid="history-refresh-reason">
            {result.reason}
          </p>
        </div>
      </div>
    );
  }
  return (
    <div key={result.at} role="status" className="-my-3 flex animate-rise flex-col gap-1 text-sm" data-testid="history-refreshed">
      {result.unanswered > 0 ? (
        <Unanswered at={result.at} asked={result.asked} unanswered={result.unanswered} />
      ) : (
        <p className="flex items-center gap-2 text-xs text-muted-foreground" data-testid="history-refreshed-at">
          <Icon name="check-linear" className="text-success" />
          {UiText.history.refreshed(format_clock_time(result.at))}
        </p>
      )}
      {result.settled.length > 0 && (
        <div data-testid="history-settled">
          <p>{UiText.history.refreshSettled(result.settled.length)}</p>
          <ul className="mt-0.5 flex flex-col text-muted-foreground">
            {result.settled.map((item) => {
              const state = history_entry_state(item, result.at);
              return (
                <li key={item.sessionId} data-testid="history-settled-entry" data-state={state}>
                  <SettledName item={item} state={state} />
                  {" · "}
                  {UiText.history.sent(format_date(item.sentAt))}
                  {state === "expired" && (
                    <span className="text-copper" data-testid="history-settled-lapsed">
                      {" · "}
                      {UiText.history.settledLapsed}
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        </div>
      )}
      {result.stillUnconfirmed > 0 && (
        <p className="text-copper" data-testid="history-still-unconfirmed">
          {UiText.history.refreshStillUnconfirmed(result.stillUnconfirmed, result.lapsed)}
        </p>
      )}
    </div>
  );
}
