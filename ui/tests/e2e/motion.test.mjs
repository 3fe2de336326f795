// Browser tests of motion: an idle window repaints nothing. Decorative loops come to rest after
// their first cycles, at once when the window loses the focus, and never start under reduced
// motion; only progress loops run endlessly, while their work runs.
import { PUBLISHED, SUBMITTED, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, SENDING_MS, advance, settle } from "./flow_steps.mjs";
import { assert, equal, test, view_is, wait_for } from "./harness.mjs";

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

// Under reduced motion nothing may start at all, so there is nothing to wait for: every way
// motion could begin is counted from before the page's first script, and the tally must stay
// empty on load, on hover, on a theme switch and on each screen of the flow.
const COUNT_MOTION = `
  window.__motion = [];
  const note = (what) => window.__motion.push(what);
  document.addEventListener("animationstart", (e) => note("animation " + e.animationName), true);
  document.addEventListener("transitionrun", (e) => note("transition " + e.propertyName), true);
  const animate = Element.prototype.animate;
  Element.prototype.animate = function (...args) {
    note("animate()");
    return animate.apply(this, args);
  };
  const start = document.startViewTransition?.bind(document);
  if (start) document.startViewTransition = (...args) => (note("view transition"), start(...args));
`;

/**
 * Fails unless no animation lives now and none was ever started. getAnimations() brings the
 * style up to date first, so anything the page now shows would be listed without waiting.
 */
async function still(page, where) {
  const motion = await page.evaluate(() => ({
    live: document.getAnimations().map((a) => a.animationName ?? a.transitionProperty ?? a.constructor.name),
    started: window.__motion,
  }));
  equal(motion, { live: [], started: [] }, `motion ${where}`);
}

/** A sent report whose claim still waits: its entry marks that with a pulse. */
const WAITING_ENTRY = {
  sessionId: "s1",
  sentAt: Date.parse("2025-03-01T09:15:00Z"),
  manufacturer: "LENOVO",
  model: "ThinkPad T14 Gen 2i",
  gradeLetter: "A",
  gradeScore: 91,
  claimCode: "K7M2Q9",
  claimUrl: "https://example.test/claim/s1",
  claimExpiresAt: "2099-03-20T14:30:00Z",
  certificateUrl: null,
  publicId: null,
  expired: false,
};

test("under reduced motion nothing starts: on load, hover, theme switch or any screen", async (page) => {
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  await settle(page);
  await still(page, "on the welcome screen");
  await page.getByRole("button", { name: "شروع بررسی" }).hover();
  await settle(page);
  await still(page, "on hover");

  await page.getByTestId("theme-button").click();
  await page.locator('[data-choice="dark"]').click();
  await wait_for(page, () => document.documentElement.dataset.theme === "dark", null, "dark theme");
  await settle(page);
  await still(page, "on a theme switch");

  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await settle(page);
  await still(page, "while the scan runs");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  await still(page, "on the summary");

  await page.getByTestId("send-button").click();
  await view_is(page, "sending");
  await settle(page);
  await still(page, "while sending");
  await advance(page, SENDING_MS);
  await view_is(page, "done");
  await page.getByTestId("certificate-url").waitFor();
  await settle(page);
  await still(page, "on the done screen");
  equal(await page.getByTestId("confetti").isVisible(), false, "confetti shown");

  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).click();
  await view_is(page, "history");
  await page.getByTestId("history-refreshing").waitFor();
  await settle(page);
  await still(page, "on the history, refreshing a waiting claim");
}, {
  reducedMotion: "reduce",
  clock: true,
  init: COUNT_MOTION,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ ok: PUBLISHED }],
    history_list: [{ ok: [] }, { ok: [WAITING_ENTRY] }],
    history_refresh: [{ hold: true }],
  },
});
