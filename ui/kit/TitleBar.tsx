import { useEffect, useState, type ReactNode } from "react";
import { CommandBridge } from "../bridge/command_bridge";
import { DRAG_REGION_ATTRIBUTE } from "../bridge/drag_region";
import { UiText } from "../texts";
import { Icon } from "./Icon";
import { Logo } from "./Logo";
import { ThemeMenu } from "./ThemeMenu";

const BUTTON_BASE = "grid h-full w-12 place-items-center text-white/70 transition-colors hover:text-white";
const BUTTON = `${BUTTON_BASE} hover:bg-white/10`;

/**
 * The window's own title bar: the window has no system frame. `note` is a short message that
 * stands between the brand and the buttons.
 */
export function TitleBar({ onHome, note }: { onHome?: () => void; note?: ReactNode }) {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => CommandBridge.onMaximizedChange(setMaximized), []);
  const drag = { [DRAG_REGION_ATTRIBUTE]: "" };

  // The bar stands above the sheet and whatever covers it (the payload drawer): the theme menu
  // drops from it into the sheet and must be seen and reached there.
  //
  // Three columns: the two outer ones share what the note leaves, so the note stands in the
  // window's middle while there is room; neither shrinks below its content, so on a narrow window
  // the note moves aside and wraps rather than lie over the window's buttons.
  return (
    <header
      {...drag}
      dir="ltr"
      className="relative z-50 grid h-11 shrink-0 grid-cols-[1fr_auto_1fr] items-center gap-3 pl-4 text-white/70"
      data-testid="title-bar"
    >
      <div {...drag} className="pointer-events-none col-start-1 flex items-center gap-2">
        {/* A percentage cap would let the grid count the image as shrinkable to nothing. */}
        <Logo size={20} className="max-w-none" />
        <span className="font-brand text-[0.95rem] font-medium tracking-tight text-white/85">{UiText.brandLatin}</span>
      </div>
      {note}
      <div className="col-start-3 flex h-full items-stretch justify-self-end">
        {onHome && (
          <button type="button" className={BUTTON} aria-label={UiText.home} title={UiText.home} onClick={onHome}>
            <Icon name="home-2-linear" size={16} stroke={2} />
          </button>
        )}
        <ThemeMenu buttonClass={BUTTON} />
        <button
          type="button"
          className={BUTTON}
          aria-label={UiText.window.minimize}
          title={UiText.window.minimize}
          onClick={() => void CommandBridge.minimize()}
        >
          <Icon name="minus-linear" size={16} stroke={2.25} />
        </button>
        <button
          type="button"
          className={BUTTON}
          aria-label={maximized ? UiText.window.restore : UiText.window.maximize}
          title={maximized ? UiText.window.restore : UiText.window.maximize}
          onClick={() => void CommandBridge.toggleMaximize()}
        >
          {maximized ? (
            <Icon name="copy-linear" size={14} stroke={2} className="-scale-x-100" />
          ) : (
            <Icon name="stop-linear" size={14} stroke={2} />
          )}
        </button>
        <button
          type="button"
          className={`${BUTTON_BASE} hover:bg-[#c42b1c]`}
          aria-label={UiText.window.close}
          title={UiText.window.close}
          onClick={() => void CommandBridge.close()}
        >
          <Icon name="close-linear" size={16} stroke={2.25} />
        </button>
      </div>
    </header>
  );
}
