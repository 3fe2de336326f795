import { useEffect, useRef, type RefObject } from "react";

/**
 * When a small inline thing closes and took the focus with it (its buttons are gone), the focus
 * goes back to the control that opened it. Focus that has moved somewhere else on purpose (another
 * question opened meanwhile) is left where it is.
 */
export function use_focus_return(open: boolean, opener: RefObject<HTMLElement | null>): void {
  const wasOpen = useRef(open);
  useEffect(() => {
    const closed = wasOpen.current && !open;
    wasOpen.current = open;
    if (!closed) return;
    const active = document.activeElement;
    if (active === null || active === document.body) opener.current?.focus({ preventScroll: true });
  }, [open, opener]);
}
