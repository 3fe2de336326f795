// The note after the program loaded the page again because the page's process ended: the person
// finds themselves on the first screen and is told why, and that what was sent is kept. It stands
// in the title bar's middle column, where it covers nothing of the screen below nor the window's
// buttons, and comes before those buttons in the page, so that Tab reaches its close button first.
// On a narrow window it wraps to a second line rather than reach over them.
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
      dir="rtl"
      className="col-start-2 flex min-h-8 min-w-0 animate-fade items-center gap-2 rounded-full border border-gold/35 bg-frame-deep/90 py-0.5 ps-3 pe-1 text-xs text-white/80 shadow-lg"
      data-testid="restart-note"
    >
      <Icon name="restart-linear" size={14} stroke={2} className="text-gold" />
      <p className="min-w-0 text-balance leading-4">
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
