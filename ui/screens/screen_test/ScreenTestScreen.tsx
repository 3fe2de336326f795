// The screen test: what it is and how it goes, the run in full screen, and the review whose
// saved record the root sends with the report (or at once, when the report is already sent).
import { useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { ScreenTestMark, ScreenTestResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { use_screen_focus } from "../../kit/screen_focus";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { UiText } from "../../texts";
import { ScreenTestIllustration } from "../send/ScreenTestIllustration";
import { KeyList } from "./KeyCap";
import { ScreenTestRunner } from "./ScreenTestRunner";
import { build_screen_test_result, marks_per_color, pixel_ratio, screen_test_fills } from "./screen_test";

export interface ScreenTestScreenProps {
  /** Called with the finished record when the seller saves it. */
  onDone: (test: ScreenTestResult) => void;
  /** Leaves without a result; the root returns to where the test was opened from. */
  onCancel: () => void;
}

type Phase = "intro" | "running" | "review";

/** Full screen on or off; a window that refuses runs the test as it is. */
function full_screen(on: boolean): Promise<void> {
  return CommandBridge.setFullscreen(on).catch(() => {});
}

function Intro({ onStart, onCancel }: { onStart: () => void; onCancel: () => void }) {
  return (
    <div className="flex min-h-full items-start justify-center gap-[clamp(1.5rem,4vw,3.5rem)] px-12 py-8" data-testid="screen-test-intro">
      <div className="flex min-w-0 max-w-[36rem] flex-1 flex-col gap-5">
        <p className="flex w-fit animate-rise items-center gap-2 rounded-full bg-primary/8 px-3 py-1 text-sm text-primary" style={stagger_style(0)}>
          <Icon name="file-check-linear" />
          {UiText.screenTest.attached}
          <span className="opacity-60">
            {" · "}
            {UiText.screenTest.attachedLabel}
          </span>
        </p>
        <div>
          <h1 className="animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
            {UiText.screenTest.title}
          </h1>
          <p className="mt-1 animate-rise text-muted-foreground" style={stagger_style(2)}>
            {UiText.screenTest.body}
          </p>
        </div>
        <ul className="flex animate-rise flex-col gap-2" style={stagger_style(3)}>
          {UiText.screenTest.rules.map((rule) => (
            <li key={rule} className="flex items-start gap-2 text-sm">
              <Icon name="check-linear" className="mt-0.5 text-success" />
              {rule}
            </li>
          ))}
        </ul>
        <div className="flex animate-rise flex-wrap items-center gap-3" style={stagger_style(4)}>
          <Button size="lg" onClick={onStart}>
            <Icon name="monitor-linear" />
            {UiText.screenTest.start}
          </Button>
          <Button size="lg" variant="ghost" onClick={onCancel}>
            <Icon name="arrow-right-linear" />
            {UiText.screenTest.back}
          </Button>
        </div>
      </div>
      <div className="flex w-[20rem] shrink-0 animate-rise flex-col items-center gap-5" style={stagger_style(2)}>
        <ScreenTestIllustration className="w-[14rem]" />
        <div className="w-full rounded-3xl bg-muted p-5">
          <p className="mb-3 text-sm font-medium">{UiText.screenTest.keysTitle}</p>
          <KeyList />
        </div>
      </div>
    </div>
  );
}

function Review({
  marks,
  onSave,
  onRedo,
  onSkip,
}: {
  marks: ScreenTestMark[];
  onSave: () => void;
  onRedo: () => void;
  onSkip: () => void;
}) {
  const counts = marks_per_color(marks);
  return (
    <div className="mx-auto flex min-h-full max-w-[40rem] flex-col justify-center gap-5 px-12 py-8" data-testid="screen-test-review">
      <h1 className="animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(0)}>
        {UiText.screenTest.reviewTitle}
      </h1>
      <p className="animate-rise text-lg" style={stagger_style(1)} data-testid="screen-test-found">
        {marks.length > 0 ? UiText.screenTest.found(marks.length) : UiText.screenTest.clean}
      </p>
      {counts.length > 0 && (
        <ul className="flex animate-rise flex-wrap gap-2" style={stagger_style(2)} data-testid="screen-test-counts">
          {counts.map(([color, n]) => (
            <li key={color} className="flex items-center gap-2 rounded-full border bg-card px-3 py-1 text-sm" data-color={color}>
              <span className="size-3 rounded-sm border border-foreground/20" style={{ background: screen_test_fills[color] }} />
              {UiText.screenTest.colors[color]}: {UiText.screenTest.marks(n)}
            </li>
          ))}
        </ul>
      )}
      <p className="animate-rise text-sm text-muted-foreground" style={stagger_style(3)}>
        {UiText.screenTest.honest}
      </p>
      <div className="flex animate-rise flex-wrap items-center gap-3" style={stagger_style(4)}>
        <Button size="lg" onClick={onSave}>
          <Icon name="check-linear" />
          {UiText.screenTest.save}
        </Button>
        <Button size="lg" variant="outline" onClick={onRedo}>
          <Icon name="restart-linear" />
          {UiText.screenTest.redo}
        </Button>
        <Button size="lg" variant="ghost" onClick={onSkip}>
          <Icon name="arrow-right-linear" />
          {UiText.screenTest.skip}
        </Button>
      </div>
    </div>
  );
}

export function ScreenTestScreen({ onDone, onCancel }: ScreenTestScreenProps) {
  const [phase, setPhase] = useState<Phase>("intro");
  const [marks, setMarks] = useState<ScreenTestMark[]>([]);
  const startedAt = useRef(0);
  const duration = useRef(0);
  const switching = useRef(false);
  const live = use_mounted();
  // The introduction and the review are screens of their own: each takes the focus when it comes
  // back (the colour pages take the keys on the window and need none).
  const root = useRef<HTMLDivElement>(null);
  use_screen_focus(root, phase === "running" ? null : phase);

  // Whatever takes the screen away, the window does not stay in full screen.
  useEffect(() => () => void full_screen(false), []);

  const start = async () => {
    if (switching.current) return;
    switching.current = true;
    setMarks([]);
    await full_screen(true);
    switching.current = false;
    if (!live.current) return;
    startedAt.current = performance.now();
    setPhase("running");
  };

  const finish = async (completed: boolean) => {
    duration.current = Math.round(performance.now() - startedAt.current);
    switching.current = true;
    await full_screen(false);
    switching.current = false;
    if (!live.current) return;
    setPhase(completed ? "review" : "intro");
  };

  const save = () => {
    const result = build_screen_test_result(marks, { width: window.screen.width, height: window.screen.height }, pixel_ratio(window.devicePixelRatio), duration.current);
    onDone(result);
  };

  return (
    <div ref={root} className="min-h-full" data-testid="screen-test" data-phase={phase}>
      {phase === "intro" && <Intro onStart={() => void start()} onCancel={onCancel} />}
      {phase === "running" && <ScreenTestRunner onMarks={setMarks} onFinish={(completed) => void finish(completed)} />}
      {phase === "review" && <Review marks={marks} onSave={save} onRedo={() => void start()} onSkip={onCancel} />}
    </div>
  );
}
