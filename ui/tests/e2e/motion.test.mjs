// Browser tests of motion: an idle window repaints nothing. Decorative loops come to rest after
// their first cycles, at once when the window loses the focus, and never play under reduced
// motion; only progress loops run endlessly, while their work runs.
import { assert, equal, test, wait_for } from "./harness.mjs";

/** The animations still playing: name, iteration count and the element's classes. */
const running = (page) =>
  page.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a.playState === "running")
      .map((a) => ({
        name: a.animationName ?? a.transitionProperty ?? "?",
        iterations: String(a.effect?.getComputedTiming().iterations),
        target: String(a.effect?.target?.className?.baseVal ?? a.effect?.target?.className ?? ""),
      })),
  );

test("the welcome screen's motion plays, then comes to rest within a few seconds", async (page) => {
  equal(await page.evaluate(() => document.hasFocus()), true, "the page has the focus");
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  const playing = await running(page);
  assert(playing.some((a) => a.name === "spin-slow"), `the dial does not turn: ${JSON.stringify(playing)}`);
  equal(playing.filter((a) => a.iterations === "Infinity"), [], "endless loops on a screen without work");
  await wait_for(page, () => document.getAnimations().every((a) => a.playState !== "running"), null, "motion at rest", 8000);
});

test("decorative motion rests at once when the window loses the focus", async (page) => {
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  assert((await running(page)).length > 0, "nothing plays on the welcome screen");
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  equal(await running(page), [], "still playing after the window lost the focus");
});

test("under reduced motion nothing plays", async (page) => {
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  await wait_for(page, () => document.getAnimations().every((a) => a.playState !== "running"), null, "motion at rest", 500);
}, { reducedMotion: "reduce" });
