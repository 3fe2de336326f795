// The cooling test as the screen runs it: start, poll the progress every 500 ms while the test
// runs, stop on request, and stop the test when the screen is left while it may still run.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { CoolingProgress } from "../../bridge/types";
import { use_mounted } from "../../kit/use_mounted";

export type CoolingPhase = "intro" | "starting" | "running" | "result" | "error";

export const COOLING_POLL_MS = 500;

const STATES = new Set(["running", "done", "cancelled", "error"]);

/** A progress answer the screen can draw, or null for anything else (no run, a malformed answer). */
export function read_cooling_progress(answer: unknown): CoolingProgress | null {
  if (typeof answer !== "object" || answer === null) return null;
  const p = answer as Partial<CoolingProgress>;
  if (typeof p.state !== "string" || !STATES.has(p.state) || !Array.isArray(p.samples)) return null;
  return answer as CoolingProgress;
}

const stop_quietly = () => void CommandBridge.coolingStop().catch(() => {});

export function use_cooling_test() {
  const [phase, setPhase] = useState<CoolingPhase>("intro");
  const [progress, setProgress] = useState<CoolingProgress | null>(null);
  const mounted = use_mounted();
  // Whether a test may still be running: leaving the screen then stops it.
  const mayRun = useRef(false);
  // Each start counts; the answer of an earlier start is dropped.
  const starts = useRef(0);

  const start = useCallback(() => {
    const id = ++starts.current;
    setProgress(null);
    setPhase("starting");
    mayRun.current = true;
    CommandBridge.coolingStart().then(
      () => {
        if (mounted.current && starts.current === id) setPhase("running");
      },
      () => {
        if (!mounted.current || starts.current !== id) return;
        mayRun.current = false;
        setPhase("error");
      },
    );
  }, [mounted]);

  useEffect(() => {
    if (phase !== "running") return;
    let active = true;
    let asked = 0;
    let applied = 0;
    const ask = () => {
      const n = ++asked;
      CommandBridge.coolingProgress()
        .then(read_cooling_progress, () => null)
        .then((answer) => {
          // Answers after the phase has changed, or older than one already shown, are dropped.
          if (!active || n < applied) return;
          applied = n;
          if (!answer) {
            active = false;
            mayRun.current = false;
            setPhase("error");
            return;
          }
          setProgress(answer);
          if (answer.state === "running") return;
          active = false;
          mayRun.current = false;
          // A stopped test is judged on the samples it has.
          setPhase(answer.state === "error" ? "error" : "result");
        });
    };
    ask();
    const timer = setInterval(ask, COOLING_POLL_MS);
    return () => {
      active = false;
      clearInterval(timer);
    };
  }, [phase]);

  useEffect(
    () => () => {
      if (mayRun.current) stop_quietly();
    },
    [],
  );

  return { phase, progress, start, stop: stop_quietly };
}
