import { Fragment } from "react";
import { UiText } from "../texts";
import { format_number } from "../scoring/format";

export function StepBar({
  active,
  reachable,
  onSelect,
}: {
  active: number;
  reachable: readonly number[];
  onSelect: (step: number) => void;
}) {
  return (
    <ol className="flex items-center gap-2 text-sm">
      {UiText.steps.map((name, i) => {
        const current = i === active;
        const passed = i < active;
        const pill = current
          ? "bg-primary text-primary-foreground"
          : passed
            ? "bg-accent text-accent-foreground"
            : "text-muted-foreground";
        // The current step's number sits on a disc that sets it off from its pill: darker under the
        // light theme's light ink, lighter under the dark theme's dark one, so it reads either way.
        const number = current
          ? "bg-black/15 dark:bg-white/20"
          : passed
            ? "bg-primary text-primary-foreground"
            : "bg-muted text-muted-foreground";
        const content = (
          <>
            <span className={`grid size-5 place-items-center rounded-full text-xs ${number}`}>{format_number(i + 1)}</span>
            <span>{name}</span>
          </>
        );
        const base = `flex items-center gap-2 rounded-full py-1 ps-1 pe-3 ${pill}`;
        return (
          <Fragment key={name}>
            {i > 0 && <li aria-hidden="true" className={`h-px w-6 ${i <= active ? "bg-primary/40" : "bg-border"}`} />}
            <li>
              {!current && reachable.includes(i) ? (
                <button type="button" className={`${base} transition-colors hover:bg-primary/15`} onClick={() => onSelect(i)}>
                  {content}
                </button>
              ) : (
                <span className={base} aria-current={current ? "step" : undefined}>
                  {content}
                </span>
              )}
            </li>
          </Fragment>
        );
      })}
    </ol>
  );
}
