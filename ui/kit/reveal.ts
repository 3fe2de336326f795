import { useEffect, type RefObject } from "react";

/**
 * Brings an element whole into the scrolling area around it whenever `cause` becomes or changes
 * to a truthy value: a note or question that appears below the fold, or grows past it, is seen
 * whole without the person scrolling for it. "nearest" scrolls no further than needed, so what
 * is already in view stays put.
 */
export function use_reveal(ref: RefObject<HTMLElement | null>, cause: unknown): void {
  useEffect(() => {
    if (cause) ref.current?.scrollIntoView({ block: "nearest" });
  }, [ref, cause]);
}

/**
 * Keeps an open question whole in view while `open`: when the window is made smaller under it, it
 * is brought back whole, so its answers never end up below the fold. Only while it is open, and
 * only on a resize: a person scrolling away from it is left alone.
 */
export function use_keep_in_view(ref: RefObject<HTMLElement | null>, open: boolean): void {
  useEffect(() => {
    if (!open) return;
    const bring = () => ref.current?.scrollIntoView({ block: "nearest" });
    window.addEventListener("resize", bring);
    return () => window.removeEventListener("resize", bring);
  }, [ref, open]);
}
