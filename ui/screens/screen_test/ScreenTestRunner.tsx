// The running screen test: one plain colour over the whole window, above everything else, and
// the seller clicking every point that shows the wrong colour. Keys move between the colours;
// a right click shows the key guide.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import type { ScreenTestMark } from "../../bridge/types";
import { UiText } from "../../texts";
import { KeyList } from "./KeyCap";
import {
  GUIDE_MS,
  LABEL_MS,
  add_mark,
  physical_point,
  pixel_ratio,
  remove_last_mark,
  screen_test_colors,
  screen_test_fills,
  screen_test_ring,
} from "./screen_test";

export interface ScreenTestRunnerProps {
  /** Called with the whole list of marks after every change. */
  onMarks: (marks: ScreenTestMark[]) => void;
  /** True once the last colour was passed, false when the seller leaves with Esc. */
  onFinish: (completed: boolean) => void;
}

const NEXT_KEYS = new Set([" ", "Enter", "ArrowRight", "ArrowDown"]);
const PREVIOUS_KEYS = new Set(["ArrowLeft", "ArrowUp"]);

export function ScreenTestRunner({ onMarks, onFinish }: ScreenTestRunnerProps) {
  const [index, setIndex] = useState(0);
  const [marks, setMarks] = useState<ScreenTestMark[]>([]);
  const [guide, setGuide] = useState(false);
  const [labelShown, setLabelShown] = useState(true);
  // The handlers run outside React's render: they read the latest values from here.
  const now = useRef({ index, marks, guide, finished: false });
  now.current.index = index;
  now.current.marks = marks;
  now.current.guide = guide;
  const guideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const callbacks = useRef({ onMarks, onFinish });
  callbacks.current = { onMarks, onFinish };

  const color = screen_test_colors[index];

  const change_marks = (next: ScreenTestMark[]) => {
    now.current.marks = next;
    setMarks(next);
    callbacks.current.onMarks(next);
  };

  const close_guide = () => {
    clearTimeout(guideTimer.current);
    now.current.guide = false;
    setGuide(false);
  };

  // The colour's label shows at the start and after each change, then fades.
  useEffect(() => {
    setLabelShown(true);
    const timer = setTimeout(() => setLabelShown(false), LABEL_MS);
    return () => clearTimeout(timer);
  }, [index]);

  useEffect(() => () => clearTimeout(guideTimer.current), []);

  useEffect(() => {
    const finish = (completed: boolean) => {
      if (now.current.finished) return;
      now.current.finished = true;
      callbacks.current.onFinish(completed);
    };
    const on_key = (event: KeyboardEvent) => {
      if (now.current.finished) return;
      const current = now.current.index;
      if (NEXT_KEYS.has(event.key)) {
        event.preventDefault();
        if (current + 1 >= screen_test_colors.length) finish(true);
        else setIndex(current + 1);
      } else if (PREVIOUS_KEYS.has(event.key)) {
        event.preventDefault();
        if (current > 0) setIndex(current - 1);
      } else if (event.key === "Escape") {
        event.preventDefault();
        finish(false);
      } else if (event.key === "Backspace") {
        event.preventDefault();
        const next = remove_last_mark(now.current.marks, screen_test_colors[current]);
        if (next.length !== now.current.marks.length) change_marks(next);
      }
    };
    window.addEventListener("keydown", on_key);
    return () => window.removeEventListener("keydown", on_key);
    // Installed once: the handler reads everything it needs from the refs.
  }, []);

  const on_click = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    if (now.current.guide) {
      close_guide();
      return;
    }
    const ratio = pixel_ratio(window.devicePixelRatio);
    const point = physical_point(event.clientX, event.clientY, ratio);
    const next = add_mark(now.current.marks, { ...point, color: screen_test_colors[now.current.index] });
    if (next.length !== now.current.marks.length) change_marks(next);
  };

  const on_context_menu = (event: MouseEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (now.current.guide) return;  // already shown: its time is not restarted
    now.current.guide = true;
    setGuide(true);
    guideTimer.current = setTimeout(close_guide, GUIDE_MS);
  };

  const ratio = pixel_ratio(window.devicePixelRatio);
  return createPortal(
    <div
      className="fixed inset-0 z-[1000] cursor-crosshair select-none"
      style={{ background: screen_test_fills[color] }}
      onClick={on_click}
      onContextMenu={on_context_menu}
      data-testid="screen-test-runner"
      data-color={color}
      data-marks={marks.length}
      data-guide={guide ? "open" : "closed"}
    >
      {marks
        .filter((m) => m.color === color)
        .map((m, i) => (
          <span
            key={i}
            className="pointer-events-none absolute size-[1.75rem] -translate-x-1/2 -translate-y-1/2 rounded-full border-2"
            style={{ left: m.x / ratio, top: m.y / ratio, borderColor: screen_test_ring[color] }}
            data-testid="screen-test-ring"
          />
        ))}
      <div
        className={`pointer-events-none absolute left-1/2 top-6 -translate-x-1/2 rounded-full bg-black/75 px-4 py-1.5 text-sm text-white transition-opacity duration-500 ${
          labelShown && !guide ? "opacity-100" : "opacity-0"
        }`}
        data-testid="screen-test-label"
        data-shown={labelShown && !guide ? "true" : "false"}
      >
        {UiText.screenTest.colors[color]} · {UiText.screenTest.step(index + 1, screen_test_colors.length)}
      </div>
      {guide && (
        <div
          className="absolute left-1/2 top-1/2 w-[22rem] -translate-x-1/2 -translate-y-1/2 rounded-3xl bg-black/85 p-6 text-white"
          data-testid="screen-test-guide"
        >
          <p className="mb-4 font-semibold">{UiText.screenTest.guideTitle}</p>
          <KeyList />
          <p className="mt-4 text-xs text-white/70">{UiText.screenTest.guideClose}</p>
        </div>
      )}
    </div>,
    document.body,
  );
}
