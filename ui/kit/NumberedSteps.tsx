import { format_number } from "../scoring/format";
import { stagger_style } from "./stagger";

/** A numbered list of steps, each number in a small round badge in Persian digits. */
export function NumberedSteps({ steps, stagger, className }: { steps: readonly string[]; stagger: number; className?: string }) {
  return (
    <ol className={["flex flex-col", className ?? "gap-2"].join(" ")}>
      {steps.map((step, i) => (
        <li key={step} className="flex animate-rise items-start gap-3 text-sm" style={stagger_style(stagger + i)}>
          <span className="grid size-6 shrink-0 place-items-center rounded-full bg-accent text-xs font-semibold text-accent-foreground">
            {format_number(i + 1)}
          </span>
          <span className="pt-0.5">{step}</span>
        </li>
      ))}
    </ol>
  );
}
