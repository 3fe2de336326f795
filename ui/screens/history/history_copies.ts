// The program's answer about the copies of the list's file set aside, read defensively: anything
// that is not a list of names counts as none, so a bad answer never hides the list or the screen.
import type { HistoryCopies } from "../../bridge/types";

export const NO_COPIES: HistoryCopies = { folder: "", copies: [] };

export function history_copies(answer: unknown): HistoryCopies {
  if (typeof answer !== "object" || answer === null) return NO_COPIES;
  const { folder, copies } = answer as { folder?: unknown; copies?: unknown };
  if (!Array.isArray(copies)) return NO_COPIES;
  return {
    folder: typeof folder === "string" ? folder : "",
    copies: copies.filter((name): name is string => typeof name === "string" && name !== ""),
  };
}
