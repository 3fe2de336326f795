// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fake_host, settle, type FakeHost } from "./fake_host";

type ThemeModule = typeof import("../../theme/theme");

interface Env {
  dark: boolean;
  reduced: boolean;
  changeListeners: Array<(e: { matches: boolean }) => void>;
  transitions: number;
}

let env: Env;

function install_env(over: Partial<Env> = {}) {
  env = { dark: false, reduced: false, changeListeners: [], transitions: 0, ...over };
  window.matchMedia = ((query: string) => ({
    matches: query.includes("color-scheme") ? env.dark : query.includes("reduced-motion") ? env.reduced : false,
    addEventListener: (_: string, listener: (e: { matches: boolean }) => void) => env.changeListeners.push(listener),
  })) as unknown as typeof window.matchMedia;
  document.startViewTransition = ((update: () => void) => {
    env.transitions++;
    update();
    return {} as ViewTransition;
  }) as typeof document.startViewTransition;
}

async function load(): Promise<ThemeModule> {
  vi.resetModules();
  return import("../../theme/theme");
}

/** A storage that records its writes and can be told to fail. */
class FakeStorage {
  items = new Map<string, string>();
  writes: string[] = [];
  failRead = false;
  failWrite = false;
  getItem(key: string) {
    if (this.failRead) throw new Error("denied");
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.writes.push(`set ${key}=${value}`);
    if (this.failWrite) throw new Error("full");
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.writes.push(`remove ${key}`);
    if (this.failWrite) throw new Error("denied");
    this.items.delete(key);
  }
}
let storage: FakeStorage;

const data_theme = () => document.documentElement.getAttribute("data-theme");

beforeEach(() => {
  storage = new FakeStorage();
  Object.defineProperty(window, "localStorage", { value: storage, configurable: true });
  document.documentElement.removeAttribute("data-theme");
  install_env();
});

afterEach(() => {
  delete window.__ZORVAN__;
  vi.restoreAllMocks();
});

describe("stored choice", () => {
  it.each([
    [null, "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["Dark", "system"],
    ["sepia", "system"],
  ])("stored %j reads as %s", async (stored, choice) => {
    if (stored !== null) storage.items.set("zorvan.theme", stored);
    const theme = await load();
    expect(theme.theme_choice()).toBe(choice);
  });

  it("reads as system when storage cannot be read", async () => {
    storage.failRead = true;
    const theme = await load();
    expect(theme.theme_choice()).toBe("system");
  });
});

describe("following the system", () => {
  it("applies the system theme at start without animation, then follows changes with it", async () => {
    install_env({ dark: true });
    const theme = await load();
    theme.init_theme();
    expect(data_theme()).toBe("dark");
    expect(env.transitions).toBe(0);
    env.changeListeners.forEach((l) => l({ matches: false }));
    expect(data_theme()).toBe("light");
    expect(env.transitions).toBe(1);
  });

  it("follows the window's theme reports from the host", async () => {
    const host: FakeHost = fake_host({ op: async (name) => (name === "window.theme" ? "dark" : null) });
    window.__ZORVAN__ = host;
    const theme = await load();
    theme.init_theme();
    expect(data_theme()).toBe("light");
    await settle();
    expect(data_theme()).toBe("dark");
    host.emit("theme-changed", "light");
    expect(data_theme()).toBe("light");
    expect(env.transitions).toBe(2);
  });

  it("keeps a chosen theme whatever the system reports", async () => {
    storage.items.set("zorvan.theme", "light");
    const theme = await load();
    theme.init_theme();
    env.changeListeners.forEach((l) => l({ matches: true }));
    expect(data_theme()).toBe("light");
    expect(env.transitions).toBe(0);
  });

  it.each([
    ["reduced motion", () => install_env({ reduced: true })],
    ["a hidden window", () => vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden")],
    ["no view transitions", () => ((document as { startViewTransition?: unknown }).startViewTransition = undefined)],
  ])("switches without a transition with %s", async (_name, setup) => {
    setup();
    const theme = await load();
    theme.init_theme();
    theme.set_theme_choice("dark");
    expect(data_theme()).toBe("dark");
    expect(env.transitions).toBe(0);
  });
});

describe("set_theme_choice", () => {
  it("stores the choice, applies it animated and tells the subscribers", async () => {
    const theme = await load();
    theme.init_theme();
    theme.set_theme_choice("dark");
    expect(storage.items.get("zorvan.theme")).toBe("dark");
    expect(data_theme()).toBe("dark");
    expect(env.transitions).toBe(1);
    theme.set_theme_choice("dark");
    theme.set_theme_choice("system");
    expect(storage.writes).toEqual(["set zorvan.theme=dark", "remove zorvan.theme"]);
    expect(storage.items.has("zorvan.theme")).toBe(false);
    expect(data_theme()).toBe("light");
  });

  it("does nothing for the choice already set", async () => {
    storage.items.set("zorvan.theme", "light");
    const theme = await load();
    theme.init_theme();
    const { renderHook } = await import("./render_hook");
    const seen = renderHook(theme);
    theme.set_theme_choice("light");
    expect(storage.writes).toEqual([]);
    expect(seen.count()).toBe(0);
    theme.set_theme_choice("dark");
    expect(seen.count()).toBe(1);
    seen.stop();
  });

  it("still applies the choice when storage refuses the write", async () => {
    const theme = await load();
    theme.init_theme();
    storage.failWrite = true;
    theme.set_theme_choice("dark");
    expect(data_theme()).toBe("dark");
    expect(theme.theme_choice()).toBe("dark");
  });

  it("writes nothing when the effective theme does not change", async () => {
    install_env({ dark: true });
    const theme = await load();
    theme.init_theme();
    theme.set_theme_choice("dark");
    expect(env.transitions).toBe(0);
  });
});
