// How a drive's bus is said on screen, and whether the drives the elevated reading is for are
// known to be SATA ones, the only case in which the drive-access card names SATA.
import type { DriveSummary } from "../../scoring/drives";
import { UiText } from "../../texts";

/** The bus in the card's words: the technical names of the three named buses, Persian otherwise. */
export function bus_label(bus: string): string {
  const names: Record<string, string> = UiText.summary.bus;
  return Object.prototype.hasOwnProperty.call(names, bus) ? names[bus] : UiText.summary.bus.other;
}

/** True when the internal drives whose health is unread are all on SATA (and there is one). */
export function unread_drives_are_sata(drives: readonly Pick<DriveSummary, "availability" | "bus">[]): boolean {
  const unread = drives.filter((drive) => drive.availability === "unreadable");
  return unread.length > 0 && unread.every((drive) => drive.bus === "sata");
}
