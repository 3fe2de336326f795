// What a refusal of the history commands means for the person: another copy of the program has
// the list, a report arrived since the list was shown, or something else (said by its reason).

/** The program's refusal of a clear whose list missed a report still waiting for publication. */
export const NEW_REPORT_REFUSAL = "the history holds a report that was not on the list shown; nothing was deleted";

export type HistoryFailureCause = "inUse" | "newReport" | "other";

// Another copy holds the list (a removal or clearing), or was writing it while this one read it.
const IN_USE_REASONS = [
  "is in use by another copy of the program",
  "Resource temporarily unavailable (os error 11)",
  "changed while it was read",
  "could not be read whole",
  "was changed moments ago",
];

export function history_failure_cause(reason: string): HistoryFailureCause {
  if (reason.includes(NEW_REPORT_REFUSAL)) return "newReport";
  return IN_USE_REASONS.some((text) => reason.includes(text)) ? "inUse" : "other";
}

/** The session ids of a shown list, each once, in list order: what a clear of that list may delete. */
export function shown_session_ids(items: readonly { sessionId: string }[]): string[] {
  return [...new Set(items.map((item) => item.sessionId))];
}
