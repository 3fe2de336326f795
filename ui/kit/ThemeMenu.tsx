import { useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import { UiText } from "../texts";
import { set_theme_choice, use_theme_choice, type ThemeChoice } from "../theme/theme";
import { use_escape_layer } from "./escape_layers";
import { focus_marked } from "./focus_mark";
import { FOCUS_LAYER_ATTRIBUTE } from "./focus_trap";
import { Icon } from "./Icon";
import type { IconName } from "./icon_names";

const OPTIONS: ReadonlyArray<{ choice: ThemeChoice; icon: IconName }> = [
  { choice: "system", icon: "monitor-linear" },
  { choice: "light", icon: "sun-linear" },
  { choice: "dark", icon: "moon-linear" },
];

export function ThemeMenu({ buttonClass }: { buttonClass: string }) {
  const choice = use_theme_choice();
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<Array<HTMLButtonElement | null>>([]);

  useEffect(() => {
    if (!open) return;
    const current = itemRefs.current[OPTIONS.findIndex((o) => o.choice === choice)];
    if (current) focus_marked(current);
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!buttonRef.current?.contains(target) && !menuRef.current?.contains(target)) setOpen(false);
    };
    const onBlur = () => setOpen(false);
    document.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("blur", onBlur);
    return () => {
      document.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("blur", onBlur);
    };
    // Focus goes to the current choice only when the menu opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  use_escape_layer(open, () => {
    setOpen(false);
    if (buttonRef.current) focus_marked(buttonRef.current);
  });

  // Tab (or Shift+Tab) out of the menu, or the open drawer's Tab round from its last item into
  // the drawer, closes it: an open menu the focus has left would still cover what it moved to.
  // Back to the menu's own button it stays, so that button's click closes it and does not reopen
  // it; a focus that goes nowhere (a press on the menu's padding, the window left) is the pointer
  // handler's and the window's to judge.
  const closeOnLeave = (event: FocusEvent<HTMLDivElement>) => {
    const to = event.relatedTarget as Node | null;
    if (to === null || menuRef.current?.contains(to) || buttonRef.current?.contains(to)) return;
    setOpen(false);
  };

  const moveFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const items = itemRefs.current;
    const at = items.findIndex((item) => item === document.activeElement);
    const step = event.key === "ArrowDown" ? 1 : -1;
    const next = items[(at + step + items.length) % items.length];
    if (next) focus_marked(next, "keyboard");
  };

  const buttonIcon: IconName = choice === "system" ? "sun-2-linear" : choice === "light" ? "sun-linear" : "moon-linear";

  return (
    <div className="relative h-full">
      <button
        ref={buttonRef}
        type="button"
        className={`${buttonClass} ${open ? "bg-white/10 text-white" : ""}`}
        aria-label={UiText.theme.label}
        // The tooltip would open over the first item: while the menu is open it has the say.
        title={open ? undefined : UiText.theme.label}
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="theme-button"
        onClick={() => setOpen((o) => !o)}
      >
        <Icon name={buttonIcon} size={16} stroke={2} />
      </button>
      <div
        ref={menuRef}
        role="menu"
        dir="rtl"
        aria-label={UiText.theme.label}
        onKeyDown={moveFocus}
        onBlur={closeOnLeave}
        // While open it may hold the focus above an open dialog (the payload drawer).
        {...(open ? { [FOCUS_LAYER_ATTRIBUTE]: "" } : {})}
        className={[
          "absolute right-0 top-full z-50 mt-1 w-44 origin-top-right rounded-xl bg-frame-deep/95 p-1 text-white/80",
          "shadow-lg ring-1 ring-white/10 backdrop-blur transition duration-150",
          open ? "scale-100 opacity-100" : "pointer-events-none invisible scale-95 opacity-0",
        ].join(" ")}
      >
        {OPTIONS.map((option, i) => (
          <button
            key={option.choice}
            ref={(el) => {
              itemRefs.current[i] = el;
            }}
            type="button"
            role="menuitemradio"
            aria-checked={choice === option.choice}
            tabIndex={open ? 0 : -1}
            data-choice={option.choice}
            className="flex w-full items-center gap-2 rounded-lg px-3 py-2 text-sm hover:bg-white/10 focus-visible:bg-white/10"
            onClick={() => {
              set_theme_choice(option.choice);
              setOpen(false);
              // The chosen item is about to be hidden: the focus goes back to the menu's button, as
              // with Escape, rather than to nowhere (a dialog under the menu then takes it back).
              if (menuRef.current?.contains(document.activeElement)) buttonRef.current?.focus();
            }}
          >
            <Icon name={option.icon} size={16} />
            <span className="flex-1 text-start">{UiText.theme[option.choice]}</span>
            {choice === option.choice && <Icon name="check-linear" size={14} className="text-gold" />}
          </button>
        ))}
      </div>
    </div>
  );
}
