// The screen test's rules: the colour pages and their order, where a click lands in physical
// pixels, the 100-mark limit, and the record that is handed on and sent.
import type { ScreenTestMark, ScreenTestResult } from "../../bridge/types";

export const screen_test_colors = ["black", "white", "red", "green", "blue", "gray"] as const;

export type ScreenTestColor = (typeof screen_test_colors)[number];

export const screen_test_fills: Record<ScreenTestColor, string> = {
  black: "#000000",
  white: "#ffffff",
  red: "#ff0000",
  green: "#00ff00",
  blue: "#0000ff",
  gray: "#808080",
};

/** A ring that stands out on each fill: dark orange on the light ones, amber on the dark ones. */
export const screen_test_ring: Record<ScreenTestColor, string> = {
  black: "#fbbf24",
  white: "#c2410c",
  red: "#fbbf24",
  green: "#c2410c",
  blue: "#fbbf24",
  gray: "#c2410c",
};

export const MAX_MARKS = 100;
/** The colour's name stays this long after each change of colour, then fades. */
export const LABEL_MS = 1800;
/** The key guide closes by itself after this long. */
export const GUIDE_MS = 10_000;

/** The device pixel ratio; 1 when the browser gives none. */
export function pixel_ratio(ratio: number | undefined | null): number {
  return typeof ratio === "number" && Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
}

/** A click in viewport pixels as whole physical pixels from the screen's top-left corner. */
export function physical_point(x: number, y: number, ratio: number): { x: number; y: number } {
  return { x: Math.round(x * ratio), y: Math.round(y * ratio) };
}

/** The marks with one more; unchanged once there are 100. */
export function add_mark(marks: readonly ScreenTestMark[], mark: ScreenTestMark): ScreenTestMark[] {
  return marks.length >= MAX_MARKS ? [...marks] : [...marks, mark];
}

/** The marks without the most recent one of this colour (unchanged when it has none). */
export function remove_last_mark(marks: readonly ScreenTestMark[], color: string): ScreenTestMark[] {
  for (let i = marks.length - 1; i >= 0; i--) {
    if (marks[i].color === color) return [...marks.slice(0, i), ...marks.slice(i + 1)];
  }
  return [...marks];
}

/** How many marks each colour has, in colour order, leaving out colours without any. */
export function marks_per_color(marks: readonly ScreenTestMark[]): Array<[ScreenTestColor, number]> {
  return screen_test_colors
    .map((color) => [color, marks.filter((m) => m.color === color).length] as [ScreenTestColor, number])
    .filter(([, n]) => n > 0);
}

/** The record: the screen in physical pixels, all six colours, the marks in the order made. */
export function build_screen_test_result(
  marks: readonly ScreenTestMark[],
  screen: { width: number; height: number },
  ratio: number,
  durationMs: number,
): ScreenTestResult {
  return {
    version: 1,
    screen: { width: Math.round(screen.width * ratio), height: Math.round(screen.height * ratio) },
    colors: [...screen_test_colors],
    defects: marks.map((m) => ({ x: m.x, y: m.y, color: m.color })),
    durationMs: Math.round(durationMs),
  };
}
