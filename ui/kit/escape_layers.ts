// Escape closes the smallest thing open: a menu before the question under it, a question before
// the screen it stands on. Everything Escape can close registers here while it is open, and the
// one key handler closes only the one that opened last; separate handlers would all close at once.
import { useEffect, useRef } from "react";

export interface EscapeLayers {
  /** Registers an open thing; the answer takes it off again (when it closed by other means too). */
  open(close: () => void): () => void;
  /** Closes the layer opened last; false when none is open. */
  escape(): boolean;
}

export function create_escape_layers(): EscapeLayers {
  const stack: Array<{ close: () => void }> = [];
  return {
    open(close) {
      const layer = { close };
      stack.push(layer);
      return () => {
        const at = stack.indexOf(layer);
        if (at >= 0) stack.splice(at, 1);
      };
    },
    escape() {
      const top = stack.pop();
      if (!top) return false;
      top.close();
      return true;
    },
  };
}

/** The page's one stack of open layers. */
export const escape_layers = create_escape_layers();

/** Hands Escape presses on the target to the page's layers; a press nobody wanted stays untouched. */
export function install_escape_key(target: Document, layers: EscapeLayers = escape_layers): void {
  target.addEventListener("keydown", (event) => {
    // The physical key counts too: a key the web view could not name comes as "Unidentified".
    if ((event.key !== "Escape" && event.code !== "Escape") || event.defaultPrevented) return;
    if (layers.escape()) event.preventDefault();
  });
}

/** Keeps `close` on the page's stack for as long as `open` holds. */
export function use_escape_layer(open: boolean, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!open) return;
    return escape_layers.open(() => latest.current());
  }, [open]);
}
