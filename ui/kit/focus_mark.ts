// Whether the focus ring shows when the page itself moves the focus (a new screen's heading, the
// next control of the open drawer on Tab). The browsers' own judgement (`:focus-visible`) of a
// focus a script moves differs: Chromium follows the last key press even when a click came after
// it; WebKit follows how the focus last moved before, so once a click moved it (the click that
// opened the drawer) no focus the page moves rings, Tab or not. The page therefore keeps its own
// record of the last input and marks the element it focuses: `data-focus-by` "keyboard" draws
// the ring, "pointer" hides it (style/index.css), until the element loses the focus.

/** The input that came last: a key press, or a press of the pointer. */
export type InputKind = "keyboard" | "pointer";

let lastInput: InputKind = "pointer";

/** Records on `target` which kind of input came last (listened to before anything can stop it). */
export function install_input_record(target: Window): void {
  target.addEventListener("keydown", () => (lastInput = "keyboard"), true);
  target.addEventListener("pointerdown", () => (lastInput = "pointer"), true);
}

/** Focuses `target` marked with the input that moved it (by default the last one recorded). */
export function focus_marked(target: HTMLElement, by: InputKind = lastInput): void {
  target.setAttribute("data-focus-by", by);
  target.addEventListener("blur", () => target.removeAttribute("data-focus-by"), { once: true });
  target.focus({ preventScroll: true });
}
