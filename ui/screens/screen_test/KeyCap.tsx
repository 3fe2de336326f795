// The keys of the screen test drawn as key caps, and the list of keys with what each does.
import type { ReactNode } from "react";
import { Icon } from "../../kit/Icon";
import { UiText } from "../../texts";

/** A mouse outline with its left or right button filled in the primary colour. */
function Mouse({ button, label }: { button: "left" | "right"; label: string }) {
  return (
    <svg viewBox="0 0 16 22" width={12} height={16} role="img" aria-label={label} className="text-foreground">
      <rect x="1" y="1" width="14" height="20" rx="7" fill="none" stroke="currentColor" strokeWidth="1.4" />
      <line x1="8" y1="1" x2="8" y2="9" stroke="currentColor" strokeWidth="1.2" />
      <line x1="1" y1="9" x2="15" y2="9" stroke="currentColor" strokeWidth="1.2" />
      <path
        d={button === "left" ? "M7.3 1.7 A6.3 6.3 0 0 0 1.7 8 V8.3 H7.3 Z" : "M8.7 1.7 A6.3 6.3 0 0 1 14.3 8 V8.3 H8.7 Z"}
        className="fill-primary"
      />
    </svg>
  );
}

function Cap({ children }: { children: ReactNode }) {
  return (
    <span
      dir="ltr"
      className="inline-flex h-7 shrink-0 items-center gap-1 rounded-md border border-b-[3px] border-foreground/20 bg-card px-2 font-mono text-xs text-foreground"
    >
      {children}
    </span>
  );
}

export function KeyCap({ name }: { name: string }) {
  switch (name) {
    case "click":
      return (
        <Cap>
          <Mouse button="left" label="کلیک چپ" />
        </Cap>
      );
    case "rightClick":
      return (
        <Cap>
          <Mouse button="right" label="کلیک راست" />
        </Cap>
      );
    case "next":
      return (
        <Cap>
          <span role="img" aria-label="فلش راست" className="inline-flex">
            <Icon name="arrow-right-linear" size={14} />
          </span>
          <span className="opacity-50">/</span>
          Enter
          <Icon name="undo-left-linear" size={14} />
        </Cap>
      );
    case "previous":
      return (
        <Cap>
          <span role="img" aria-label="فلش چپ" className="inline-flex">
            <Icon name="arrow-left-linear" size={14} />
          </span>
        </Cap>
      );
    case "backspace":
      return (
        <Cap>
          <Icon name="backspace-linear" size={14} />
          Backspace
        </Cap>
      );
    default:
      return <Cap>Esc</Cap>;
  }
}

/** The six keys of the test with what they do, in the order of the texts. */
export function KeyList({ className }: { className?: string }) {
  return (
    <ul className={["flex flex-col gap-2.5", className ?? ""].join(" ")} data-testid="screen-test-keys">
      {UiText.screenTest.keys.map(([name, text]) => (
        <li key={name} className="flex items-center gap-3 text-sm">
          <span className="flex w-28 shrink-0 justify-start">
            <KeyCap name={name} />
          </span>
          <span>{text}</span>
        </li>
      ))}
    </ul>
  );
}
