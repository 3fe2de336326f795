// The summary's screen-test card: the offer, or the kept result that goes out with the report.
import type { ScreenTestResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { stagger_style } from "../../kit/stagger";
import { UiText } from "../../texts";
import { ScreenTestIllustration } from "../send/ScreenTestIllustration";

export interface ScreenTestCardProps {
  result: ScreenTestResult | null;
  onStart: () => void;
  onClear: () => void;
  stagger: number;
}

export function ScreenTestCard({ result, onStart, onClear, stagger }: ScreenTestCardProps) {
  if (result)
    return (
      <section
        className="flex animate-rise flex-wrap items-center gap-5 rounded-3xl border border-success/35 bg-success/8 p-5"
        style={stagger_style(stagger)}
        data-testid="screen-test-card"
        data-state="ready"
      >
        <ScreenTestIllustration className="w-36 shrink-0" />
        <div className="min-w-[14rem] flex-1">
          <h2 className="flex items-center gap-2 font-semibold text-success">
            <Icon name="check-circle-linear" />
            {UiText.screenTest.ready(Array.isArray(result.defects) ? result.defects.length : 0)}
          </h2>
          <p className="mt-1 text-sm text-muted-foreground">{UiText.screenTest.readyNote}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" onClick={onStart}>
            <Icon name="restart-linear" />
            {UiText.screenTest.redo}
          </Button>
          <Button variant="ghost" onClick={onClear}>
            <Icon name="close-linear" />
            {UiText.screenTest.remove}
          </Button>
        </div>
      </section>
    );
  return (
    <section
      className="flex animate-rise flex-wrap items-center gap-5 rounded-3xl border bg-card bg-[radial-gradient(ellipse_35%_100%_at_0%_50%,color-mix(in_srgb,var(--gold)_14%,transparent),transparent)] p-5"
      style={stagger_style(stagger)}
      data-testid="screen-test-card"
      data-state="offer"
    >
      <ScreenTestIllustration className="w-36 shrink-0" />
      <div className="min-w-[14rem] flex-1">
        <h2 className="flex items-center gap-2 font-semibold">
          {UiText.screenTest.offerTitle}
          <span className="rounded-full bg-gold/15 px-2 py-0.5 text-[0.7rem] font-medium text-gold-ink">{UiText.screenTest.offerBadge}</span>
        </h2>
        <p className="mt-1 text-sm text-muted-foreground">{UiText.screenTest.offerBody}</p>
      </div>
      <Button variant="outline" size="lg" onClick={onStart}>
        <Icon name="monitor-linear" />
        {UiText.screenTest.offerStart}
      </Button>
    </section>
  );
}
