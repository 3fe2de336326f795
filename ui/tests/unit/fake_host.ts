// A scripted host object for the bridge: records every call and lets a test fire events.
import type { ZorvanHost } from "../../bridge/host";

export interface FakeHost extends ZorvanHost {
  calls: Array<{ kind: "invoke" | "op"; name: string; args?: Record<string, unknown> }>;
  emit(event: string, payload?: unknown): void;
  listeners: Map<string, Set<(payload: unknown) => void>>;
}

export function fake_host(answers: {
  invoke?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  op?: (name: string, args?: Record<string, unknown>) => Promise<unknown>;
  asyncUnlisten?: boolean;
} = {}): FakeHost {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeHost["calls"] = [];
  return {
    calls,
    listeners,
    invoke(cmd, args) {
      calls.push({ kind: "invoke", name: cmd, args });
      return answers.invoke ? answers.invoke(cmd, args) : Promise.resolve(null);
    },
    op(name, args) {
      calls.push({ kind: "op", name, args });
      return answers.op ? answers.op(name, args) : Promise.resolve(null);
    },
    listen(event, callback) {
      const set = listeners.get(event) ?? new Set();
      set.add(callback);
      listeners.set(event, set);
      const unlisten = () => void set.delete(callback);
      return answers.asyncUnlisten ? Promise.resolve(unlisten) : unlisten;
    },
    emit(event, payload) {
      for (const callback of [...(listeners.get(event) ?? [])]) callback(payload);
    },
  };
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
