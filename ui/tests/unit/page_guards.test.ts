import { describe, expect, it } from "vitest";
import { is_swallowed_key } from "../../app/key_guards";
import { create_escape_layers, install_escape_key } from "../../kit/escape_layers";
import { is_tab_key, next_stop } from "../../kit/focus_trap";
import { build_icon_subset, ICON_SUBSTITUTES } from "../../build/solar_icons";
import { ICON_NAMES } from "../../kit/icon_names";
import { band_tone, ring_offset } from "../../kit/RingGauge";
import { site_base } from "../../app/site";
import solar from "@iconify-json/solar/icons.json";

describe("swallowed keys", () => {
  it.each([
    [{ key: "F5", code: "F5", ctrlKey: false }, true],
    [{ key: "F5", code: "F5", ctrlKey: true }, true],
    [{ key: "Unidentified", code: "F5", ctrlKey: false }, true],
    [{ key: "r", code: "KeyR", ctrlKey: true }, true],
    [{ key: "R", code: "KeyR", ctrlKey: true }, true],
    [{ key: "p", code: "KeyP", ctrlKey: true }, true],
    [{ key: "P", code: "KeyP", ctrlKey: true }, true],
    // A Persian layout names the letters of its own script.
    [{ key: "ق", code: "KeyR", ctrlKey: true }, true],
    [{ key: "ح", code: "KeyP", ctrlKey: true }, true],
    [{ key: "ق", code: "KeyR", ctrlKey: false }, false],
    [{ key: "r", code: "KeyR", ctrlKey: false }, false],
    [{ key: "c", code: "KeyC", ctrlKey: true }, false],
    [{ key: "ز", code: "KeyC", ctrlKey: true }, false],
    [{ key: "F4", code: "F4", ctrlKey: false }, false],
  ])("%j → %j", (event, swallowed) => {
    expect(is_swallowed_key(event)).toBe(swallowed);
  });
});

describe("focus trap", () => {
  it.each([
    [{ key: "Tab", code: "Tab" }, true],
    // Shift+Tab under X in WebKitGTK: ISO_Left_Tab, which it cannot name.
    [{ key: "Unidentified", code: "Tab" }, true],
    [{ key: "Tab", code: "" }, true],
    [{ key: "Unidentified", code: "Escape" }, false],
    [{ key: "Enter", code: "Enter" }, false],
  ])("%j is Tab: %j", (event, tab) => {
    expect(is_tab_key(event)).toBe(tab);
  });

  it.each([
    ["on to the next stop", "b", false, "c"],
    ["round from the last to the first", "d", false, "a"],
    ["back round from the first to the last", "a", true, "d"],
    ["from outside the ring to its first stop", "x", false, "a"],
    ["from outside the ring, backwards, to its last stop", null, true, "d"],
  ] as const)("Tab goes %s", (_name, active, back, next) => {
    expect(next_stop(["a", "b", "c", "d"], active, back)).toBe(next);
  });

  it("has nowhere to go without stops", () => {
    expect(next_stop([], "a", false)).toBeNull();
  });
});

describe("Escape layers", () => {
  it("closes the one opened last, one per press, skipping those closed otherwise", () => {
    const layers = create_escape_layers();
    const closed: string[] = [];
    layers.open(() => closed.push("question"));
    const endDrawer = layers.open(() => closed.push("drawer"));
    layers.open(() => closed.push("menu"));
    expect(layers.escape()).toBe(true);
    expect(closed).toEqual(["menu"]);
    endDrawer();
    expect(layers.escape()).toBe(true);
    expect(closed).toEqual(["menu", "question"]);
    expect(layers.escape()).toBe(false);
    expect(closed).toEqual(["menu", "question"]);
  });

  const press = (target: EventTarget, key: string, alreadyTaken = false, code = key) => {
    const event = Object.assign(new Event("keydown", { cancelable: true }), { key, code });
    if (alreadyTaken) event.preventDefault();
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it("takes an Escape press only when it closed something, and leaves other keys and taken presses alone", () => {
    const layers = create_escape_layers();
    const target = new EventTarget();
    install_escape_key(target as unknown as Document, layers);
    let closes = 0;
    layers.open(() => closes++);
    expect(press(target, "Enter")).toBe(false);
    expect(press(target, "Escape", true)).toBe(true);
    expect(closes).toBe(0);
    expect(press(target, "Escape")).toBe(true);
    expect(closes).toBe(1);
    expect(press(target, "Escape")).toBe(false);
    // An Escape key the web view could not name closes as well.
    layers.open(() => closes++);
    expect(press(target, "Unidentified", false, "Escape")).toBe(true);
    expect(closes).toBe(2);
  });
});

describe("icon subset", () => {
  it("holds every page icon, the missing three drawn by their substitutes", () => {
    const subset = build_icon_subset(solar, ICON_NAMES);
    expect(Object.keys(subset.icons).sort()).toEqual([...ICON_NAMES].sort());
    for (const [name, substitute] of Object.entries(ICON_SUBSTITUTES)) {
      expect(subset.icons[name]).toEqual(solar.icons[substitute as keyof typeof solar.icons]);
    }
  });

  it("stops the build on a name the set does not hold", () => {
    expect(() => build_icon_subset(solar, ["home-2-linear", "no-such-icon-linear"])).toThrow(/no-such-icon-linear/);
  });
});

describe("gauge and site helpers", () => {
  it.each([
    [null, "none"],
    ["excellent", "good"],
    ["good", "good"],
    ["fair", "fair"],
    ["weak", "bad"],
    ["poor", "bad"],
  ])("band %j has tone %s", (band, tone) => {
    expect(band_tone(band)).toBe(tone);
  });

  it("draws null and values below 0 as empty, above 100 as full", () => {
    expect(ring_offset(null, 100)).toBe(100);
    expect(ring_offset(-5, 100)).toBe(100);
    expect(ring_offset(150, 100)).toBe(0);
    expect(ring_offset(25, 100)).toBe(75);
  });

  it("takes the site base from app_info, else the built-in address", () => {
    expect(site_base({ version: "0.3.4", server: "http://127.0.0.1:9/" })).toBe("http://127.0.0.1:9");
    expect(site_base(null)).toBe("https://api.zorvan.app");
  });
});
