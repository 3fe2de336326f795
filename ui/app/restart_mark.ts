// The program loads the page again when the page's process ended (a crash of the engine or of a
// graphics driver, or memory pressure), with this fragment on the address. The page then starts
// on its first screen and tells the person why.

export const RESTARTED_MARK = "#restarted";

/**
 * Whether this load is the program's reload after the page's process ended. The mark is taken off
 * the address at once, so a later load of the page does not say it again.
 */
export function take_restart_mark(win: Pick<Window, "location" | "history">): boolean {
  if (win.location.hash !== RESTARTED_MARK) return false;
  try {
    win.history.replaceState(win.history.state, "", win.location.pathname + win.location.search);
  } catch {
    // The note still shows; only a later reload would show it once more.
  }
  return true;
}
