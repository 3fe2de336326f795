import { useEffect, useState } from "react";
import { CommandBridge } from "../bridge/command_bridge";
import { DRAG_REGION_ATTRIBUTE } from "../bridge/drag_region";
import { UiText } from "../texts";
import { Icon } from "./Icon";
import { Logo } from "./Logo";
import { ThemeMenu } from "./ThemeMenu";

const BUTTON_BASE = "grid h-full w-12 place-items-center text-white/70 transition-colors hover:text-white";
const BUTTON = `${BUTTON_BASE} hover:bg-white/10`;

/** The window's own title bar: the window has no system frame. */
export function TitleBar({ onHome }: { onHome?: () => void }) {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => CommandBridge.onMaximizedChange(setMaximized), []);
  const drag = { [DRAG_REGION_ATTRIBUTE]: "" };

  // The bar stands above the sheet and whatever covers it (the payload drawer): the theme menu
  // drops from it into the sheet and must be seen and reached there.
  return (
    <header
      {...drag}
      dir="ltr"
      className="relative z-50 flex h-11 shrink-0 items-center justify-between pl-4 text-white/70"
      data-testid="title-bar"
    >
      <div {...drag} className="pointer-events-none flex items-center gap-2">
        <Logo size={20} />
        <span className="font-brand text-[0.95rem] font-medium tracking-tight text-white/85">{UiText.brandLatin}</span>
      </div>
      <div className="flex h-full items-stretch">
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
