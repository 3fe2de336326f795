// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { CommandBridge } from "../../bridge/command_bridge";
import type { Unlisten } from "../../bridge/host";
import { error_text, is_command_failure, to_failure } from "../../bridge/failure";
import { fake_host, settle } from "./fake_host";

afterEach(() => {
  delete window.__ZORVAN__;
  vi.restoreAllMocks();
});

describe("commands inside the host", () => {
  it("passes the command name and its named arguments", async () => {
    const host = fake_host({ invoke: async (cmd) => (cmd === "app_info" ? { version: "0.3.4", server: "https://s" } : null) });
    window.__ZORVAN__ = host;
    await expect(CommandBridge.appInfo()).resolves.toEqual({ version: "0.3.4", server: "https://s" });
    await CommandBridge.checkPair("123456");
    await CommandBridge.removeHistory("sid-1");
    await CommandBridge.clearHistory(["sid-2", "sid-3"]);
    const test = { version: 1 as const, screen: { width: 1920, height: 1080 }, colors: ["black"], defects: [], durationMs: 5000 };
    await CommandBridge.submitScreenTest(test);
    await CommandBridge.openUrl("https://s/x");
    expect(host.calls).toEqual([
      { kind: "invoke", name: "app_info", args: undefined },
      { kind: "invoke", name: "check_pair", args: { code: "123456" } },
      { kind: "invoke", name: "history_remove", args: { sessionId: "sid-1" } },
      { kind: "invoke", name: "history_clear", args: { sessionIds: ["sid-2", "sid-3"] } },
      { kind: "invoke", name: "submit_screen_test", args: { test } },
      { kind: "invoke", name: "open_link", args: { url: "https://s/x" } },
    ]);
  });

  it.each([
    ["a failure object", { kind: "network", detail: "timed out", report: null }],
    ["a plain text", "poisoned lock: another task failed inside"],
  ])("rejects with %s unchanged", async (_name, failure) => {
    window.__ZORVAN__ = fake_host({ invoke: () => Promise.reject(failure) });
    const rejection = await CommandBridge.submit().catch((e: unknown) => e);
    expect(rejection).toBe(failure);
  });

  it("turns a host that throws synchronously into a rejection", async () => {
    window.__ZORVAN__ = { ...fake_host(), invoke: () => { throw "boom"; } };
    await expect(CommandBridge.scan()).rejects.toBe("boom");
  });
});

describe("window members inside the host", () => {
  it("sets always on top before full screen, in both directions", async () => {
    const order: string[] = [];
    let releaseTop: () => void = () => {};
    const host = fake_host({
      op: (name, args) => {
        order.push(`${name}:${String(args?.value)}`);
        // The full-screen step must wait until the on-top step has answered.
        return name === "window.set_always_on_top" ? new Promise((r) => (releaseTop = () => r(null))) : Promise.resolve(null);
      },
    });
    window.__ZORVAN__ = host;
    const entering = CommandBridge.setFullscreen(true);
    await settle();
    expect(order).toEqual(["window.set_always_on_top:true"]);
    releaseTop();
    await entering;
    const leaving = CommandBridge.setFullscreen(false);
    await settle();
    releaseTop();
    await leaving;
    expect(order).toEqual([
      "window.set_always_on_top:true",
      "window.set_fullscreen:true",
      "window.set_always_on_top:false",
      "window.set_fullscreen:false",
    ]);
  });

  it("sends minimise, toggle maximise and close as their operations", async () => {
    const host = fake_host();
    window.__ZORVAN__ = host;
    await CommandBridge.minimize();
    await CommandBridge.toggleMaximize();
    await CommandBridge.close();
    expect(host.calls.map((c) => c.name)).toEqual(["window.minimize", "window.toggle_maximize", "window.close"]);
  });

  it.each([false, true])("asks for the maximized state at once and after every resize (async unlisten: %s)", async (asyncUnlisten) => {
    let maximized = false;
    let failNext = false;
    const host = fake_host({
      asyncUnlisten,
      op: async (name) => {
        if (name !== "window.is_maximized") return null;
        if (failNext) throw new Error("gone");
        return maximized;
      },
    });
    window.__ZORVAN__ = host;
    const seen: boolean[] = [];
    const stop = CommandBridge.onMaximizedChange((m) => seen.push(m));
    await settle();
    maximized = true;
    host.emit("resized", { width: 1, height: 2 });
    await settle();
    failNext = true;
    host.emit("resized");
    await settle();
    expect(seen).toEqual([false, true]);
    stop();
    failNext = false;
    host.emit("resized");
    await settle();
    expect(seen).toEqual([false, true]);
    expect(host.listeners.get("resized")?.size ?? 0).toBe(0);
  });

  it.each([
    ["onMaximizedChange", "resized"],
    ["onThemeChange", "theme-changed"],
  ] as const)("%s: stopped before the host answered the subscription, it leaves no listener behind", async (member, event) => {
    const base = fake_host({ op: async (name) => (name === "window.theme" ? "dark" : false) });
    const answers: Array<() => void> = [];
    // The host hands the unlisten function back only when the test says so.
    const host = {
      ...base,
      listen(name: string, callback: (payload: unknown) => void) {
        const unlisten = base.listen(name, callback) as Unlisten;
        return new Promise<Unlisten>((resolve) => answers.push(() => resolve(unlisten)));
      },
    };
    window.__ZORVAN__ = host;
    const callback = vi.fn();
    const stop = CommandBridge[member](callback);
    await settle();
    expect(answers).toHaveLength(1);
    callback.mockClear();
    stop();
    host.emit(event, "light");
    await settle();
    expect(callback).not.toHaveBeenCalled();
    answers[0]();
    await settle();
    expect(base.listeners.get(event)?.size ?? 0).toBe(0);
    host.emit(event, "light");
    await settle();
    expect(callback).not.toHaveBeenCalled();
  });

  it("reports the window theme at once and on every theme event", async () => {
    const host = fake_host({ op: async (name) => (name === "window.theme" ? "dark" : null) });
    window.__ZORVAN__ = host;
    const seen: string[] = [];
    const stop = CommandBridge.onThemeChange((t) => seen.push(t));
    await settle();
    host.emit("theme-changed", "light");
    host.emit("theme-changed", { theme: "dark" });
    host.emit("theme-changed", "purple");
    expect(seen).toEqual(["dark", "light", "dark"]);
    stop();
    host.emit("theme-changed", "light");
    expect(seen).toHaveLength(3);
  });

  it("calls nothing when the theme query fails or answers nothing", async () => {
    for (const answer of [() => Promise.reject(new Error("no")), () => Promise.resolve(null)]) {
      window.__ZORVAN__ = fake_host({ op: answer });
      const seen: string[] = [];
      CommandBridge.onThemeChange((t) => seen.push(t));
      await settle();
      expect(seen).toEqual([]);
    }
  });

  it("starts dragging on a press and toggles maximise on a double press", () => {
    const host = fake_host();
    window.__ZORVAN__ = host;
    CommandBridge.startDrag(false);
    CommandBridge.startDrag(true);
    expect(host.calls.map((c) => c.name)).toEqual(["window.start_dragging", "window.toggle_maximize"]);
  });
});

describe("outside the host", () => {
  it("fails every command with the same message", async () => {
    for (const call of [CommandBridge.appInfo, CommandBridge.scan, CommandBridge.submit, CommandBridge.history, CommandBridge.coolingProgress]) {
      const error = await call().catch((e: unknown) => e);
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).message).toBe("Zorvan must run inside its app");
    }
  });

  it("opens links in a new browser window and tells whether one opened", async () => {
    const open = vi.spyOn(window, "open").mockReturnValueOnce({} as Window).mockReturnValueOnce(null);
    await expect(CommandBridge.openUrl("https://example.test/a")).resolves.toBe(true);
    await expect(CommandBridge.openUrl("https://example.test/b")).resolves.toBe(false);
    expect(open).toHaveBeenCalledWith("https://example.test/a", "_blank");
  });

  it("resolves the window members and subscribes to nothing", async () => {
    await expect(CommandBridge.minimize()).resolves.toBeUndefined();
    await expect(CommandBridge.toggleMaximize()).resolves.toBeUndefined();
    await expect(CommandBridge.close()).resolves.toBeUndefined();
    const callback = vi.fn();
    CommandBridge.onMaximizedChange(callback)();
    CommandBridge.onThemeChange(callback)();
    await settle();
    expect(callback).not.toHaveBeenCalled();
  });

  it("uses the document's full screen and ignores its refusal", async () => {
    const request = vi.fn().mockRejectedValue(new Error("no gesture"));
    document.documentElement.requestFullscreen = request;
    await expect(CommandBridge.setFullscreen(true)).resolves.toBeUndefined();
    expect(request).toHaveBeenCalled();
    const exit = vi.fn().mockResolvedValue(undefined);
    document.exitFullscreen = exit;
    await CommandBridge.setFullscreen(false);
    expect(exit).not.toHaveBeenCalled();
  });
});

describe("failure shape", () => {
  it.each([
    [{ kind: "network", detail: "x", report: null }, true],
    [{ kind: "network", detail: "x" }, true],
    [{ kind: "network" }, false],
    [null, false],
    ["network", false],
  ])("is_command_failure(%j) is %j", (value, expected) => {
    expect(is_command_failure(value)).toBe(expected);
  });

  it("keeps a failure and wraps anything else with the caller's kind", () => {
    const failure = { kind: "badCode", detail: "d", report: "R-1" };
    expect(to_failure(failure, "scan")).toBe(failure);
    expect(to_failure(new Error("Zorvan must run inside its app"), "scan")).toEqual({
      kind: "scan",
      detail: "Zorvan must run inside its app",
      report: null,
    });
    expect(to_failure("task 3 panicked", "server")).toEqual({ kind: "server", detail: "task 3 panicked", report: null });
    expect(error_text({ a: 1 })).toBe('{"a":1}');
  });
});
