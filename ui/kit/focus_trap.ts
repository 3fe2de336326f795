// Keeps the keyboard inside an open dialog. Tab and Shift+Tab go round the dialog's controls and
// those of a menu opened over it (an element marked `data-focus-layer` while it is open, as the
// title bar's theme menu); focus that lands anywhere else (the menu's button once the menu
// closes, a control the dialog covers) is sent back to where it last was in the dialog. Tab is
// the page's own move here, so the page says that a key moved the focus (its ring shows even
// when a click opened the dialog).
import { useEffect, type RefObject } from "react";
import { focus_marked } from "./focus_mark";

/** Marks an element that may hold the focus above an open dialog, while it is open. */
export const FOCUS_LAYER_ATTRIBUTE = "data-focus-layer";

const FOCUSABLE = "button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

/** Controls inside `root` that Tab reaches: not disabled, not hidden, not inside something inert. */
function tab_stops(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !el.closest("[inert]") && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden",
  );
}

/**
 * Where Tab (or Shift+Tab, `back`) goes from `active` in a ring of stops given in document order:
 * the next stop, round from the last to the first; from outside the ring, the first (or the last).
 */
export function next_stop<T>(stops: readonly T[], active: T | null, back: boolean): T | null {
  if (stops.length === 0) return null;
  const at = active === null ? -1 : stops.indexOf(active);
  if (at < 0) return back ? stops[stops.length - 1] : stops[0];
  return stops[(at + (back ? -1 : 1) + stops.length) % stops.length];
}

/**
 * Whether a key press is Tab. Under X, WebKitGTK delivers Shift+Tab (the ISO_Left_Tab key) with
 * `key` "Unidentified" and `code` "Tab": the physical key says it.
 */
export function is_tab_key(event: Pick<KeyboardEvent, "key" | "code">): boolean {
  return event.key === "Tab" || event.code === "Tab";
}

const in_document_order = (a: Node, b: Node) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);

/**
 * While `active`, holds the keyboard inside `dialog` and the focus layers over it. `initial` takes
 * the focus when the dialog had none of it yet.
 */
export function use_focus_trap(active: boolean, dialog: RefObject<HTMLElement | null>, initial: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    if (!active) return;
    const doc = document;
    let last: HTMLElement | null = null;
    const layers = () => [...doc.querySelectorAll(`[${FOCUS_LAYER_ATTRIBUTE}]`)];
    const allowed = (node: Node | null) =>
      node !== null && (dialog.current?.contains(node) === true || layers().some((layer) => layer.contains(node)));
    const back_inside = () => {
      const target = last && dialog.current?.contains(last) && last.isConnected ? last : initial.current;
      if (target) focus_marked(target);
    };

    const onFocusIn = (event: FocusEvent) => {
      const target = event.target as Node;
      if (dialog.current?.contains(target)) last = target as HTMLElement;
      else if (!allowed(target)) back_inside();
    };
    const onKey = (event: KeyboardEvent) => {
      if (!is_tab_key(event) || event.defaultPrevented || !dialog.current) return;
      const stops = [...layers(), dialog.current].flatMap(tab_stops).sort(in_document_order);
      const active_element = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;
      const next = next_stop(stops, active_element, event.shiftKey);
      if (!next) return;
      event.preventDefault();
      focus_marked(next, "keyboard");
    };
    doc.addEventListener("focusin", onFocusIn);
    doc.addEventListener("keydown", onKey);
    return () => {
      doc.removeEventListener("focusin", onFocusIn);
      doc.removeEventListener("keydown", onKey);
    };
  }, [active, dialog, initial]);
}
