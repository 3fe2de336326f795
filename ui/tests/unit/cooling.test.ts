import { describe, expect, it } from "vitest";
import type { CoolingSample } from "../../bridge/types";
import { assess_cooling, finite_values, median, rolling_median_peak } from "../../screens/cooling/cooling_assessment";
import { chart_geometry, chart_top } from "../../screens/cooling/cooling_chart";
import { read_cooling_progress } from "../../screens/cooling/use_cooling_test";
import { cooling_progress } from "./cooling_fixture";

// A whole test is 6 samples at rest and 61 under load; the first 2 under load are dropped, so
// load: 60 leaves the 58 the verdict's rules count with.
const full = { load: 60 };

describe("cooling verdict", () => {
  it.each([
    ["good: 96 % on mains, fully loaded", { ...full, pct: 96 }, "good", []],
    ["good: exactly 95 %", { ...full, pct: 95 }, "good", []],
    ["fair: 94.9 %", { ...full, pct: 94.9 }, "fair", []],
    ["fair: 90 %", { ...full, pct: 90 }, "fair", []],
    ["fair: exactly 80 %", { ...full, pct: 80 }, "fair", []],
    ["throttling: 79.9 %", { ...full, pct: 79.9 }, "throttling", []],
    ["limited: 90 % on battery", { ...full, pct: 90, onAc: false }, "limited", ["battery"]],
    ["good on battery at exactly 95 %", { ...full, pct: 95, onAc: false }, "good", ["battery"]],
    ["limited: 94.9 % on battery", { ...full, pct: 94.9, onAc: false }, "limited", ["battery"]],
    ["limited, not throttling: 79.9 % with battery saver", { ...full, pct: 79.9, saver: true }, "limited", ["saver"]],
    ["unknown power source is no battery", { ...full, pct: 90, onAc: null }, "fair", []],
    ["limited: 90 % with battery saver", { ...full, pct: 90, saver: true }, "limited", ["saver"]],
    ["good on battery when it holds 95 %", { ...full, pct: 96, onAc: false, saver: true }, "good", ["battery", "saver"]],
    ["unknown: stopped after 10 load samples", { load: 10, pct: 100, state: "cancelled" as const }, "unknown", ["short"]],
    ["unknown: busy median 69", { ...full, pct: 100, busy: 69 }, "unknown", ["notSaturated"]],
    ["busy median 70 is saturated", { ...full, pct: 100, busy: 70 }, "good", []],
    ["unknown: no clock at all", { ...full, idlePct: null, pct: null, baseMhz: null }, "unknown", []],
    ["unknown: short on battery keeps both notes", { load: 5, pct: 70, onAc: false }, "unknown", ["battery", "short"]],
    ["hot: 60 °C at rest, 96 °C under load", { ...full, pct: 97, idleTemp: 60, temp: 96 }, "good", ["hot"]],
    ["hot: exactly 95 °C under load", { ...full, pct: 97, idleTemp: 60, temp: 95 }, "good", ["hot"]],
    ["not hot: 94.9 °C under load", { ...full, pct: 97, idleTemp: 60, temp: 94.9 }, "good", []],
  ] as const)("%s", (_, options, verdict, notes) => {
    const a = assess_cooling(cooling_progress(options));
    expect(a.verdict).toBe(verdict);
    expect(a.notes).toEqual(notes);
  });

  it.each([
    ["58 load samples: the last 20", 60, 48.5],
    ["10 load samples: the last 5", 12, 8],
    ["1 load sample: that one", 3, 1],
  ])("the tail of %s", (_, load, sustained) => {
    // After the 2 dropped samples the load samples read 1, 2, 3, …
    const a = assess_cooling(cooling_progress({ load, pct: (j) => (j < 2 ? 500 : j - 1) }));
    expect(a.sustainedPct).toBe(sustained);
  });

  it("gives the figures of a whole test", () => {
    const a = assess_cooling(
      cooling_progress({ ...full, pct: (j) => (j < 10 ? 130 : 110), idlePower: 6.5, power: 28, idleTemp: 48, temp: (j) => 70 + j / 10 }),
    );
    expect(a).toMatchObject({ verdict: "good", sustainedPct: 110, sustainedMhz: 2640, peakMhz: 3120, baseMhz: 2400 });
    expect(a.dropPct).toBeCloseTo((1 - 2640 / 3120) * 100, 9);
    expect(a.temp).toEqual({ idle: 48, peak: 75.8 });
    expect(a.power).toEqual({ idle: 6.5, load: 28 });
  });

  it("reports temperature only for a rise of 3 °C, and power without an idle figure", () => {
    const a = assess_cooling(cooling_progress({ ...full, idleTemp: 98, temp: 100, power: 14 }));
    expect(a.temp).toBeNull();
    expect(a.notes).not.toContain("hot");
    expect(a.power).toEqual({ idle: null, load: 14 });
    expect(assess_cooling(cooling_progress(full)).power).toBeNull();
  });

  it("a sustained clock above the peak drops by 0 %", () => {
    // Three load samples after the drop: the rolling peak is the middle one, the tail the last.
    const a = assess_cooling(cooling_progress({ load: 5, pct: (j) => (j < 4 ? 50 : 150) }));
    expect(a).toMatchObject({ peakMhz: 1200, sustainedMhz: 3600, dropPct: 0 });
  });
});

describe("cooling medians", () => {
  it.each([
    [[], null],
    [[7], 7],
    [[3, 1], 2],
    [[5, 1, 3], 3],
    [[4, 1, 3, 2], 2.5],
  ])("median of %j is %s", (values, expected) => {
    expect(median(values)).toBe(expected);
  });

  it.each([
    [[3000, 4500, 3000, 3000], 3000],
    [[3000, 4500], 4500],
    [[2800], 2800],
    [[], null],
    [[1000, 3000, 3100, 2900, 1000], 3000],
  ])("rolling peak of %j is %s", (values, expected) => {
    expect(rolling_median_peak(values)).toBe(expected);
  });

  it("keeps only finite numbers, in order", () => {
    const samples = [4, null, Number.NaN, Infinity, 2, "7"].map((v) => ({ tempC: v }) as unknown as CoolingSample);
    expect(finite_values(samples, "tempC")).toEqual([4, 2]);
  });
});

describe("cooling chart", () => {
  it.each([
    [100, 140],
    [150, 170],
    [171, 190],
    [0, 140],
  ])("a largest value of %s puts the top of the scale at %s", (largest, top) => {
    expect(chart_top(largest)).toBe(top);
    const g = chart_geometry(cooling_progress({ ...full, pct: (j) => (j === 5 ? largest : 50) }));
    expect(g.top).toBe(Math.max(top, 140));
  });

  it("places the 100 % line and the idle band on the scale", () => {
    const g = chart_geometry(cooling_progress({ ...full, pct: 150 }));
    expect(g.baseY).toBeCloseTo(192 - (100 / 170) * 184, 9);
    expect(g.idleX).toBeCloseTo((3000 / 33000) * 600, 9);
  });

  it("draws a line from the first point and an area closed under it", () => {
    const g = chart_geometry(cooling_progress({ idle: 1, load: 1, idlePct: 0, pct: 140 }));
    expect(g.line).toBe("M0.0 192.0 L9.1 20.3"); // 140 % on a scale up to 150 %
    expect(g.area).toBe("M0.0 192.0 L9.1 20.3 L9.1 200 L0.0 200 Z");
  });

  it("without points draws neither; one point gives a line but no area", () => {
    expect(chart_geometry(null)).toMatchObject({ totalMs: 33000, idleMs: 3000, top: 140, line: null, area: null });
    const one = chart_geometry(cooling_progress({ idle: 1, load: 0 }));
    expect(one.line).toMatch(/^M0\.0 /);
    expect(one.area).toBeNull();
  });

  it("samples without a clock are left out; times past the end stay at the edge", () => {
    const p = cooling_progress({ idle: 0, load: 3, pct: (j) => (j === 1 ? null : 100) });
    p.samples[2].tMs = 40000;
    expect(chart_geometry(p).line).toBe(`M0.0 ${(192 - (100 / 140) * 184).toFixed(1)} L600.0 ${(192 - (100 / 140) * 184).toFixed(1)}`);
  });
});

describe("cooling progress answers", () => {
  it("takes a progress record and refuses anything else", () => {
    expect(read_cooling_progress(cooling_progress())).not.toBeNull();
    for (const answer of [null, "done", { state: "paused", samples: [] }, { state: "done" }]) {
      expect(read_cooling_progress(answer)).toBeNull();
    }
  });
});
