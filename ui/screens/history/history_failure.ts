// What a refusal of the history commands means for the person. The program refuses in English;
// its texts are declared in src/app/history/history_refusals.hpp, and the texts below are copies
// of them (a unit test reads that header and fails when the two ends differ).

/**
 * Why the program refused:
 * - `inUse`: another copy of the program holds the list;
 * - `busy`: this program is itself saving another change to the list, for a moment;
 * - `newReport`: a clear whose list missed a report the program holds (any record not shown:
 *   one sent after the list was read, or one of a list restored by hand);
 * - `changing`: the list's file was seen to change moments ago, or changed as it was read;
 * - `notReadYet`: the file does not read as a list, and has not stood unchanged long enough for
 *   the program to judge it (once nothing has changed it for a few seconds it is said as
 *   `notAList`: kept as it stands, set aside only by the person's button or a report sent);
 * - `readCut`: a read of the unchanged file ended early;
 * - `notAList`: a file that does not read as a list stands in the list's place, kept as it is;
 * - `lease`: another program holds the file (the system's "try again", os error 11);
 * - `denied`: the system does not let this user read the file or open its folder (os error 13 or
 *   1): reading again will not help until its permissions change;
 * - `writeRefused`: the system does not let this user write the list's new copy, its lock file or
 *   in its folder: the way on is the folder's permissions;
 * - `other`: anything else, said by the program's own words.
 */
export type HistoryFailureCause =
  | "inUse"
  | "busy"
  | "newReport"
  | "changing"
  | "notReadYet"
  | "readCut"
  | "notAList"
  | "lease"
  | "denied"
  | "writeRefused"
  | "other";

/** The program's refusal of a clear whose list missed a report it holds. */
export const NEW_REPORT_REFUSAL = "the history holds a report that was not on the list shown; nothing was deleted";

/**
 * The program's texts, each with its meaning. Those that start with a space follow the file's
 * name ("history.json" + text). One text may be the tail of another (" does not read as a history
 * yet" of " was changed moments ago and does not read as a history yet"): the longest one found
 * in a reason is the one it says.
 */
export const REFUSAL_TEXTS: ReadonlyArray<readonly [string, HistoryFailureCause]> = [
  [" is locked by another process (another copy of the program, or another program holding history.json.lock)", "inUse"],
  [" is busy with another change; try again in a moment", "busy"],
  [" was changed moments ago and does not read as a history yet", "changing"],
  [" does not read as a history yet", "notReadYet"],
  [" changed while it was read", "changing"],
  [" could not be read whole", "readCut"],
  ["; it does not read as a list of sent reports and is kept as it stands: nothing was deleted", "notAList"],
  ["(os error 11)", "lease"],
  ["(os error 13)", "denied"],
  ["(os error 1)", "denied"],
  ["; the file is at ", "denied"],
  ["; the folder is at ", "denied"],
  [" could not be written: the system does not let this user write there", "writeRefused"],
  [NEW_REPORT_REFUSAL, "newReport"],
];

export function history_failure_cause(reason: string): HistoryFailureCause {
  let found: readonly [string, HistoryFailureCause] | null = null;
  for (const entry of REFUSAL_TEXTS) if (reason.includes(entry[0]) && (found === null || entry[0].length > found[0].length)) found = entry;
  return found ? found[1] : "other";
}

/** The name of the file a `notAList` reason is about: the word before its first space. */
export function refused_file_name(reason: string): string {
  const name = reason.split(" ", 1)[0];
  return name === "" ? "history.json" : name;
}

/**
 * The full path a `denied` or `writeRefused` reason gives for the file or its folder, and which
 * of the two it is; null when it gives none.
 */
export function refused_place(reason: string): { path: string; folder: boolean } | null {
  for (const [marker, folder] of [["; the folder is at ", true], ["; the file is at ", false]] as const) {
    const at = reason.indexOf(marker);
    if (at >= 0) return { path: reason.slice(at + marker.length), folder };
  }
  return null;
}

/**
 * The causes about the list's file itself that can stop a read or a change for a while: said in
 * Persian wherever the history is refused or a report's record was not kept. (`notAList` stops
 * no change, which sets such a file aside; the history screen says it on its own.)
 */
export type FileCause = Extract<
  HistoryFailureCause,
  "inUse" | "busy" | "changing" | "notReadYet" | "readCut" | "lease" | "denied" | "writeRefused"
>;

const FILE_CAUSES: ReadonlySet<HistoryFailureCause> = new Set([
  "inUse",
  "busy",
  "changing",
  "notReadYet",
  "readCut",
  "lease",
  "denied",
  "writeRefused",
]);

export const is_file_cause = (cause: HistoryFailureCause): cause is FileCause => FILE_CAUSES.has(cause);

/** The session ids of a shown list, each once, in list order: what a clear of that list may delete. */
export function shown_session_ids(items: readonly { sessionId: string }[]): string[] {
  return [...new Set(items.map((item) => item.sessionId))];
}
