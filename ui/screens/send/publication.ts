// Publication polling of the done screen: ask at once, then every 3000 ms while the answer is
// "waiting"; the first other answer is final. Failed calls and "waiting" answers change nothing.
import { useEffect, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { PollResult } from "../../bridge/types";

export const POLL_INTERVAL_MS = 3000;

export const WAITING: PollResult = { state: "waiting", certificateUrl: null, publicId: null };

const FINAL_STATES = new Set(["published", "expired", "unknown"]);

/** A poll answer that ends the polling, or null for one that does not (waiting, malformed). */
export function final_poll(answer: unknown): PollResult | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { state, certificateUrl, publicId } = answer as Record<string, unknown>;
  if (typeof state !== "string" || !FINAL_STATES.has(state)) return null;
  return {
    state: state as PollResult["state"],
    certificateUrl: typeof certificateUrl === "string" && certificateUrl !== "" ? certificateUrl : null,
    publicId: typeof publicId === "string" && publicId !== "" ? publicId : null,
  };
}

export function use_publication(): PollResult {
  const [poll, setPoll] = useState<PollResult>(WAITING);
  useEffect(() => {
    let active = true;
    let timer: ReturnType<typeof setInterval> | undefined;
    // Calls may overlap when one takes longer than the interval; the first final answer wins.
    const ask = () => {
      CommandBridge.pollStatus().then(
        (answer) => {
          const final = active ? final_poll(answer) : null;
          if (!final) return;
          active = false;
          clearInterval(timer);
          setPoll(final);
        },
        () => {},
      );
    };
    ask();
    timer = setInterval(ask, POLL_INTERVAL_MS);
    return () => {
      active = false;
      clearInterval(timer);
    };
  }, []);
  return poll;
}
