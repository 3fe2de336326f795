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
