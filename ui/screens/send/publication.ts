// Publication polling of the done screen: ask at once, then every 3000 ms while the answer is
// "waiting"; the first other answer is final. Failed calls and "waiting" answers change nothing.
// One call at a time: the next one goes out 3000 ms after the previous one went out, or when it
// answers if that takes longer, so a slow server never has a queue of polls of one session.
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
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = () => {
      const sent = Date.now();
      const next = () => {
        if (active) timer = setTimeout(ask, Math.max(0, sent + POLL_INTERVAL_MS - Date.now()));
      };
      CommandBridge.pollStatus().then(
        (answer) => {
          const final = active ? final_poll(answer) : null;
          if (!final) return next();
          active = false;
          setPoll(final);
        },
        next,
      );
    };
    ask();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, []);
  return poll;
}
