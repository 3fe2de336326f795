// Elements marked with data-drag-region move the window: a press starts the host's window move,
// a double press toggles maximise. Presses on buttons inside a region are the buttons' own.
import { CommandBridge } from "./command_bridge";

export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

export function in_drag_region(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("button, a, input, textarea, select, [role=menu]")) return false;
  return target.closest(`[${DRAG_REGION_ATTRIBUTE}]`) !== null;
}

export function install_drag_regions(doc: Document = document): void {
  doc.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !in_drag_region(event.target)) return;
    event.preventDefault();
    CommandBridge.startDrag(event.detail === 2);
  });
}
