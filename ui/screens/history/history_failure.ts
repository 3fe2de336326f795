// What a refusal of the history commands means for the person. The program refuses in English;
// its texts are declared in src/app/history/history_refusals.hpp, and the texts below are copies
// of them (a unit test reads that header and fails when the two ends differ).

/**
 * Why the program refused:
 * - `inUse`: another copy of the program holds the list;
 * - `busy`: this program is itself saving another change to the list, for a moment;
 * - `newReport`: a clear whose list missed a report still waiting for publication;
 * - `beingWritten`: the list's file is being written or changed right now, as it was read;
 * - `lease`: another program holds the file (the system's "try again", os error 11);
 * - `other`: anything else, said by the program's own words.
 */
export type HistoryFailureCause = "inUse" | "busy" | "newReport" | "beingWritten" | "lease" | "other";

/** The program's refusal of a clear whose list missed a report still waiting for publication. */
export const NEW_REPORT_REFUSAL = "the history holds a report that was not on the list shown; nothing was deleted";

/**
 * The program's texts, each with its meaning. Those that start with a space follow the file's
 * name ("history.json" + text). One text may be the tail of another (" does not read as a history
 * yet" of " was changed moments ago and does not read as a history yet"): the longest one found
 * in a reason is the one it says.
 */
export const REFUSAL_TEXTS: ReadonlyArray<readonly [string, HistoryFailureCause]> = [
  [" is in use by another copy of the program", "inUse"],
  [" is busy with another change; try again in a moment", "busy"],
  [" was changed moments ago and does not read as a history yet", "beingWritten"],
  [" does not read as a history yet", "beingWritten"],
  [" changed while it was read", "beingWritten"],
  [" could not be read whole", "beingWritten"],
  [NEW_REPORT_REFUSAL, "newReport"],
];

/** The system's word that another process holds a lease on the file (EAGAIN / EWOULDBLOCK). */
const LEASE_ERROR = "(os error 11)";

export function history_failure_cause(reason: string): HistoryFailureCause {
  let found: readonly [string, HistoryFailureCause] | null = null;
  for (const entry of REFUSAL_TEXTS) if (reason.includes(entry[0]) && (found === null || entry[0].length > found[0].length)) found = entry;
  if (found) return found[1];
  return reason.includes(LEASE_ERROR) ? "lease" : "other";
}

/** The causes about the list's file itself: said in Persian wherever the history is refused or not kept. */
export type FileCause = Extract<HistoryFailureCause, "inUse" | "busy" | "beingWritten" | "lease">;

export const is_file_cause = (cause: HistoryFailureCause): cause is FileCause =>
  cause === "inUse" || cause === "busy" || cause === "beingWritten" || cause === "lease";

/** The session ids of a shown list, each once, in list order: what a clear of that list may delete. */
export function shown_session_ids(items: readonly { sessionId: string }[]): string[] {
  return [...new Set(items.map((item) => item.sessionId))];
}
