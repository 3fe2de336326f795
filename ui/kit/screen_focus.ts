// When the page shows another screen, the keyboard's focus goes to it: to its heading (made
// focusable for the program, not for Tab), unless the screen focused its main control itself
// (its effects run before the shell's). Without this the focus falls to the page's body with the
// old screen's buttons, and the next Tab starts again from the title bar.
//
// The ring shows only after a key (`focus_marked`).
import { useEffect, useRef, type RefObject } from "react";
import { focus_marked } from "./focus_mark";

/** What may hold the focus above the screens: an open dialog or drawer, a menu, a layer over a dialog. */
const ABOVE_SCREENS = "[role=dialog], [role=menu], [data-focus-layer]";

/** Whether the focus is in something open above the screens (one closing with the screen change does not count). */
function held_above(active: HTMLElement): boolean {
  const layer = active.closest(ABOVE_SCREENS);
  return layer !== null && layer.closest("[inert], [aria-hidden=true]") === null;
}

/** Puts the focus on the screen shown in `screen`, unless it is already there or in something open above it. */
export function focus_screen(screen: HTMLElement): void {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body && (screen.contains(active) || held_above(active))) return;
  const target = screen.querySelector<HTMLElement>("h1");
  if (!target) return;
  if (!target.hasAttribute("tabindex")) target.tabIndex = -1;
  focus_marked(target);
}

/**
 * Moves the focus to what `container` shows each time `screen` changes to another value, and with
 * `atFirstShow` also when it is first shown (never on a render of the same screen); null stands
 * for a screen that keeps the focus its own way (the screen test's colour pages), and moves nothing.
 */
export function use_screen_focus(container: RefObject<HTMLElement | null>, screen: string | null, { atFirstShow = false } = {}): void {
  const shown = useRef<string | null | undefined>(atFirstShow ? undefined : screen);
  useEffect(() => {
    if (shown.current === screen) return;
    shown.current = screen;
    if (screen !== null && container.current) focus_screen(container.current);
  }, [container, screen]);
}
