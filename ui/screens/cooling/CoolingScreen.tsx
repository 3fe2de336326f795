// The cooling load test: about half a minute of full load on every processor while the clock is
// read, then a verdict on whether the cooling keeps up. The verdict is computed here and only
// shown: nothing of the test is sent or kept.
import { useMemo, useRef } from "react";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { use_screen_focus } from "../../kit/screen_focus";
import { stagger_style } from "../../kit/stagger";
import { UiText } from "../../texts";
import { assess_cooling } from "./cooling_assessment";
import { CoolingFailed, CoolingIntro, CoolingLive, CoolingResult } from "./cooling_parts";
import { use_cooling_test } from "./use_cooling_test";

export interface CoolingScreenProps {
  onBack: () => void;
}

const T = UiText.cooling;

export function CoolingScreen({ onBack }: CoolingScreenProps) {
  const { phase, progress, start, stop } = use_cooling_test();
  const assessment = useMemo(() => (phase === "result" && progress ? assess_cooling(progress) : null), [phase, progress]);
  // Each phase replaces the button that started it: the focus, lost with it, goes to the heading.
  const root = useRef<HTMLDivElement>(null);
  use_screen_focus(root, phase);

  return (
    <div ref={root} className="flex h-full flex-col" data-testid="cooling" data-phase={phase}>
      <header className="flex flex-wrap items-end justify-between gap-4 px-12 pt-4 pb-4">
        <div className="min-w-0">
          <p className="flex animate-rise items-center gap-2 text-sm font-medium text-primary" style={stagger_style(0)}>
            <Icon name="wind-linear" />
            {T.eyebrow}
          </p>
          <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)} data-testid="cooling-title">
            {assessment ? T.verdicts[assessment.verdict].title : T.title}
          </h1>
        </div>
        <span className="flex max-w-[24rem] animate-fade items-center gap-2 rounded-full bg-muted px-3 py-1.5 text-xs text-muted-foreground">
          <Icon name="lock-linear" size={14} />
          {T.privateNote}
        </span>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto px-12 pb-6">
        {phase === "intro" && <CoolingIntro />}
        {(phase === "starting" || phase === "running") && <CoolingLive progress={progress} />}
        {phase === "result" && assessment && progress && <CoolingResult assessment={assessment} progress={progress} />}
        {phase === "error" && <CoolingFailed />}
      </div>

      <div className="flex shrink-0 items-center gap-3 border-t px-12 py-4">
        <Button variant="ghost" onClick={onBack}>
          <Icon name="arrow-right-linear" />
          {T.back}
        </Button>
        {phase === "intro" && (
          <>
            <Button onClick={start}>
              <Icon name="play-linear" />
              {T.start}
            </Button>
            <span className="text-xs text-muted-foreground">{T.duration}</span>
          </>
        )}
        {(phase === "starting" || phase === "running") && (
          <Button variant="outline" onClick={stop} disabled={phase === "starting"}>
            <Icon name="stop-linear" />
            {T.stop}
          </Button>
        )}
        {(phase === "result" || phase === "error") && (
          <Button variant="outline" onClick={start}>
            <Icon name="restart-linear" />
            {T.again}
          </Button>
        )}
      </div>
    </div>
  );
}
