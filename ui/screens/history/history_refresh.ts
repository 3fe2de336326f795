// What a refresh of the list has to tell the person beyond the list itself: whether the server
// answered every question, which records kept as not confirmed the server now says it holds, and
// how many are still marked not confirmed (the same records the list marks so), and of those how
// many can no longer be published since their claim ran out. Records are matched by session: the
// list read after the refresh may have lost or gained records meanwhile, and a session may stand
// twice.
import type { HistoryItem, HistoryRefreshAnswer } from "../../bridge/types";
import { history_entry_state } from "./history_entry";

/**
 * The program's answer to a refresh, read defensively: null when it is not the list with its two
 * counts, so an answer of another shape is said as unexpected rather than as a list brought up
 * to date.
 */
export function read_refresh_answer(answer: unknown): HistoryRefreshAnswer | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { list, asked, unanswered } = answer as { list?: unknown; asked?: unknown; unanswered?: unknown };
  const count = (n: unknown): n is number => typeof n === "number" && Number.isInteger(n) && n >= 0;
  if (!Array.isArray(list) || !count(asked) || !count(unanswered) || unanswered > asked) return null;
  return { list: list as HistoryItem[], asked, unanswered };
}

export interface RefreshOutcome {
  /** Records that were not confirmed before the refresh and are now, each session once, in list order. */
  settled: HistoryItem[];
  /** Sessions the list still marks as not confirmed, each once: the records the screen marks so. */
  stillUnconfirmed: number;
  /** Of those, the sessions whose claim ran out: no answer can make them publishable again. */
  lapsed: number;
}

export function refresh_outcome(before: readonly HistoryItem[], after: readonly HistoryItem[], now: number): RefreshOutcome {
  const wasUnconfirmed = new Set(before.filter((item) => item.unconfirmed).map((item) => item.sessionId));
  const settled = new Map<string, HistoryItem>();
  const still = new Set<string>();
  const waiting = new Set<string>();
  for (const item of after) {
    if (item.unconfirmed) {
      still.add(item.sessionId);
      if (history_entry_state(item, now) === "waiting") waiting.add(item.sessionId);
    } else if (wasUnconfirmed.has(item.sessionId) && !settled.has(item.sessionId)) {
      settled.set(item.sessionId, item);
    }
  }
  // A session listed twice counts as settled only when none of its records is still unconfirmed,
  // and as lapsed only when none of its unconfirmed records can still be published.
  for (const id of still) settled.delete(id);
  return { settled: [...settled.values()], stillUnconfirmed: still.size, lapsed: still.size - waiting.size };
}
