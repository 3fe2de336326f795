// What a refusal of the history commands means for the person: another copy of the program has
// the list, a report arrived since the list was shown, or something else (said by its reason).

/** The program's refusal of a clear whose list missed a report still waiting for publication. */
export const NEW_REPORT_REFUSAL = "the history holds a report that was not on the list shown; nothing was deleted";

export type HistoryFailureCause = "inUse" | "newReport" | "other";

// Another copy of the program holds the list's lock (a removal or a clearing). A read that met a
// file being written, or another program's lease, is not another copy's doing: said by its reason.
const IN_USE_REASON = "is in use by another copy of the program";

export function history_failure_cause(reason: string): HistoryFailureCause {
  if (reason.includes(NEW_REPORT_REFUSAL)) return "newReport";
  return reason.includes(IN_USE_REASON) ? "inUse" : "other";
}

/** The session ids of a shown list, each once, in list order: what a clear of that list may delete. */
export function shown_session_ids(items: readonly { sessionId: string }[]): string[] {
  return [...new Set(items.map((item) => item.sessionId))];
}
