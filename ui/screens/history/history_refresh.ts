// What a refresh of the list has to tell the person beyond the list itself: which records kept as
// not confirmed the server now says it holds, and how many still wait for that word while their
// claim holds. Records are matched by session: the list read after the refresh may have lost or
// gained records meanwhile, and a session may stand twice.
import type { HistoryItem } from "../../bridge/types";
import { history_entry_state } from "./history_entry";

export interface RefreshOutcome {
  /** Records that were not confirmed before the refresh and are now, each session once, in list order. */
  settled: HistoryItem[];
  /** Sessions still not confirmed whose claim still holds: worth keeping the code and asking again. */
  stillUnconfirmed: number;
}

export function refresh_outcome(before: readonly HistoryItem[], after: readonly HistoryItem[], now: number): RefreshOutcome {
  const wasUnconfirmed = new Set(before.filter((item) => item.unconfirmed).map((item) => item.sessionId));
  const settled = new Map<string, HistoryItem>();
  const still = new Set<string>();
  for (const item of after) {
    if (item.unconfirmed) {
      if (history_entry_state(item, now) === "waiting") still.add(item.sessionId);
    } else if (wasUnconfirmed.has(item.sessionId) && !settled.has(item.sessionId)) {
      settled.set(item.sessionId, item);
    }
  }
  // A session listed twice counts as settled only when none of its records is still unconfirmed.
  for (const id of still) settled.delete(id);
  return { settled: [...settled.values()], stillUnconfirmed: still.size };
}
