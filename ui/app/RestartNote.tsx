// The note after the program loaded the page again because the page's process ended: the person
// finds themselves on the first screen and is told why, and that what was sent is kept. It stands
// in the middle of the title bar, where it covers nothing of the screen below, and comes before
// the bar in the page, so that Tab reaches its close button before the window's own buttons.
import { use_escape_layer } from "../kit/escape_layers";
import { Icon } from "../kit/Icon";
import { UiText } from "../texts";

/** `send`: a send the ended page waited for is shown now: the note says that, not that all is in place. */
export function RestartNote({ onClose, send = false }: { onClose: () => void; send?: boolean }) {
  // Escape closes it as it closes any other small thing open.
  use_escape_layer(true, onClose);
  return (
    <div
      role="status"
      className="absolute inset-x-0 top-1.5 z-[60] mx-auto flex h-8 w-fit animate-fade items-center gap-2 rounded-full border border-gold/35 bg-frame-deep/90 ps-3 pe-1 text-xs text-white/80 shadow-lg"
      data-testid="restart-note"
    >
      <Icon name="restart-linear" size={14} stroke={2} className="text-gold" />
      <p className="whitespace-nowrap">
        <span className="font-medium text-gold">{UiText.window.restarted}</span> {send ? UiText.window.restartedSendBody : UiText.window.restartedBody}
      </p>
      <button
        type="button"
        onClick={onClose}
        aria-label={UiText.window.dismiss}
        title={UiText.window.dismiss}
        className="grid size-6 shrink-0 place-items-center rounded-full text-white/60 transition-colors hover:bg-white/10 hover:text-white"
        data-testid="restart-note-close"
      >
        <Icon name="close-linear" size={14} stroke={2} />
      </button>
    </div>
  );
}
