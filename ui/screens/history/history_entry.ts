// What the history screen reads from one sent report: how far its publication got, the device
// it was sent from, and the pieces of its lines.
import type { HistoryItem } from "../../bridge/types";
import { tidy_model_name } from "../../scoring/text";

export type HistoryEntryState = "published" | "waiting" | "expired";

const filled = (text: string | null | undefined): text is string => typeof text === "string" && text !== "";

/**
 * Published once a certificate address is known; waiting while the claim code still holds and
 * its time lies ahead; expired otherwise, also when the claim's time cannot be read.
 */
export function history_entry_state(item: HistoryItem, now: number): HistoryEntryState {
  if (filled(item.certificateUrl)) return "published";
  const expires = Date.parse(item.claimExpiresAt);
  if (filled(item.claimCode) && !item.expired && !Number.isNaN(expires) && expires > now) return "waiting";
  return "expired";
}

/**
 * How many reports of the list still wait for publication: their claim code is kept nowhere
 * else, so clearing the list loses it. A session listed twice counts once.
 */
export function waiting_count(items: readonly HistoryItem[], now: number): number {
  return new Set(items.filter((item) => history_entry_state(item, now) === "waiting").map((item) => item.sessionId)).size;
}

/** Entries the server has not yet called published or expired: they are worth a refresh. */
export function needs_refresh(items: readonly HistoryItem[]): boolean {
  return items.some((item) => !filled(item.certificateUrl) && !item.expired);
}

/** Maker and model as one tidy name, or "—" when neither is known. */
export function history_device_name(item: HistoryItem): string {
  const joined = [item.manufacturer, item.model].filter(filled).join(" ");
  return tidy_model_name(joined) ?? "—";
}

/** The address without its web scheme ("https://" or "http://"). */
export function without_scheme(url: string): string {
  return url.replace(/^https?:\/\//i, "");
}

/** The grade circle's colours: by letter while the report can still be published or is. */
export function grade_tone(letter: string | null, state: HistoryEntryState): string {
  if (!letter || state === "expired") return "border-border text-muted-foreground";
  switch (letter) {
    case "A+":
    case "A":
      return "border-success text-success";
    case "B":
      return "border-primary text-primary";
    case "C":
      return "border-warning text-warning-foreground";
    case "D":
      return "border-copper text-copper";
    default:
      return "border-border text-muted-foreground";
  }
}

export { filled as is_filled };
