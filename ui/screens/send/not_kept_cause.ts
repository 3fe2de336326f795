// Why a report's record was not kept, as the done screen tells it: the history's own refusals
// (their meaning is the history screen's), or a full disk, which the system says in its words.
import { history_failure_cause, is_file_cause, type FileCause } from "../history/history_failure";

/**
 * How the system's error ends when the disk is full (ENOSPC), as the program writes it: its
 * `kDiskFullErrorCode` (src/app/history/history_refusals.hpp), which the unit suite holds this to.
 */
const DISK_FULL_CODE = "(os error 28)";

export type NotKeptCause = FileCause | "diskFull" | "other";

export function not_kept_cause(reason: string): NotKeptCause {
  const found = history_failure_cause(reason);
  if (is_file_cause(found)) return found;
  return reason.includes(DISK_FULL_CODE) ? "diskFull" : "other";
}
