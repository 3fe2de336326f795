// Elements marked with data-drag-region move the window: pressing there and moving the pointer
// starts the host's window move, a double press toggles maximise. Presses on buttons inside a
// region are the buttons' own.
//
// The move starts only once the pointer has moved with the button held. A move started on the
// press itself hands the pointer to the window manager, which then swallows the second press of
// a double click.
import { CommandBridge } from "./command_bridge";

export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

/** How far, in pixels along either axis, the pointer moves with the button held before the window follows. */
export const DRAG_THRESHOLD_PX = 4;

export function in_drag_region(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("button, a, input, textarea, select, [role=menu]")) return false;
  return target.closest(`[${DRAG_REGION_ATTRIBUTE}]`) !== null;
}

export function install_drag_regions(doc: Document = document): void {
  // Where the primary button went down in a region, until the move starts or the button is let go.
  let pressed: { x: number; y: number } | null = null;
  doc.addEventListener("mousedown", (event) => {
    pressed = null;
    if (event.button !== 0 || !in_drag_region(event.target)) return;
    event.preventDefault();
    if (event.detail === 2) CommandBridge.startDrag(true);
    else pressed = { x: event.clientX, y: event.clientY };
  });
  doc.addEventListener("mousemove", (event) => {
    if (!pressed) return;
    if ((event.buttons & 1) === 0) {
      pressed = null;
      return;
    }
    if (Math.abs(event.clientX - pressed.x) < DRAG_THRESHOLD_PX && Math.abs(event.clientY - pressed.y) < DRAG_THRESHOLD_PX) return;
    pressed = null;
    CommandBridge.startDrag(false);
  });
  doc.addEventListener("mouseup", () => {
    pressed = null;
  });
}
