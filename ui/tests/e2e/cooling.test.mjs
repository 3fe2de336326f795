// The cooling test in the browser: start, the live view while the host's progress grows, the
// verdict, stopping, starting again, every way the test can fail, and leaving while it runs.
import { cooling_progress } from "../fixtures/cooling_progress.mjs";
import { advance, settle } from "./flow_steps.mjs";
import { assert, equal, invoked, pct, percent_sides, test, view_is } from "./harness.mjs";

const text = (page, id) => page.getByTestId(id).innerText();
const phase = (page) => page.getByTestId("cooling").getAttribute("data-phase");
const polls = async (page) => (await invoked(page, "cooling_progress")).length;

// A run as the host answers it while it is still going.
const running = (options) => cooling_progress({ state: "running", ...options });

async function open_cooling(page) {
  await page.getByRole("button", { name: /تست خنک‌کنندگی/ }).click();
  await view_is(page, "cooling");
  equal(await phase(page), "intro", "first phase");
}

test("cooling: start, watch the clock under load, read a good verdict", async (page, errors) => {
  await open_cooling(page);
  const intro = await text(page, "cooling-intro");
  assert(intro.includes("پیش از شروع") && intro.includes("شارژر را وصل کنید."), "intro with the steps");
  assert((await page.getByTestId("cooling").innerText()).includes("حدود ۳۵ ثانیه"), "duration beside the start");

  await page.getByRole("button", { name: "شروع تست" }).click();
  equal(await phase(page), "starting", "waiting for the start");
  assert(await page.getByRole("button", { name: "توقف تست" }).isDisabled(), "stop disabled while starting");
  equal(await text(page, "cooling-remaining"), "در حال آماده‌سازی…", "no progress yet");
  await page.evaluate(() => window.__release("cooling_start", { ok: null }));
  await settle(page);
  equal(await phase(page), "running", "running");
  equal(await polls(page), 1, "first poll at once");

  // At rest: the idle phase, the clock at 60 % of its nominal 2.4 GHz.
  equal(await page.getByTestId("cooling-live").locator("[data-phase=idle]").count(), 1, "idle phase line");
  equal(await text(page, "cooling-clock"), "۱٫۴ گیگاهرتز", "clock at rest");
  equal(await text(page, "cooling-of-base"), `${pct("۶۰")} سرعت پایه`, "share of the nominal clock");
  equal(await percent_sides(page.getByTestId("cooling-live")), ["left"], "percent sign after the digits at a line start");
  equal(await text(page, "cooling-remaining"), "۳۲ ثانیه مانده", "time left (31.5 s, rounded up)");
  assert(!(await page.getByRole("button", { name: "توقف تست" }).isDisabled()), "stop enabled while running");

  await advance(page, 500);
  equal(await polls(page), 2, "a poll every 500 ms");
  equal(await page.getByTestId("cooling-live").locator("[data-phase=load]").count(), 1, "load phase line");
  equal(await text(page, "cooling-clock"), "۲٫۵ گیگاهرتز", "clock under load");
  assert((await text(page, "cooling-power")).includes("۲۴ وات"), "power under load");
  equal(await page.getByTestId("cooling-chart").locator("[data-part=line]").count(), 1, "the curve is drawn");
  const width = await page.getByTestId("cooling-bar").evaluate((el) => parseFloat(el.style.width));
  assert(Math.abs(width - (10500 / 33000) * 100) < 0.01, `progress bar at ${width} %`);

  await advance(page, 500);
  equal(await phase(page), "result", "result after the done answer");
  equal(await page.getByTestId("cooling-result").getAttribute("data-verdict"), "good", "verdict");
  equal(await text(page, "cooling-title"), "خنک‌کننده خوب کار می‌کند", "verdict title");
  equal(await text(page, "cooling-sustained"), `سرعت پایدار: ${pct("۹۸")} سرعت پایه`, "sustained share");
  equal(await page.getByTestId("cooling-notes").count(), 0, "no notes");
  equal(await page.getByTestId("cooling-tips").count(), 0, "no tips for a good result");
  const stats = await page.getByTestId("cooling-stats").locator("dd").allInnerTexts();
  equal(stats.slice(0, 4), ["۲٫۴ گیگاهرتز", "۲٫۴ گیگاهرتز", "۲٫۴ گیگاهرتز", pct("۰")], "clock figures");
  equal(await percent_sides(page.getByTestId("cooling-result")), ["left", "left"], "percent signs after the digits");
  assert(stats.includes("۲۴ وات") && stats.includes("در حالت آرام ۶٫۵ وات"), `power cell ${stats}`);
  await advance(page, 2000);
  equal(await polls(page), 3, "no poll after the end");
  equal((await invoked(page, "cooling_stop")).length, 0, "nothing to stop");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: {
    cooling_start: [{ hold: true }],
    cooling_progress: [
      { ok: running({ idle: 4, load: 0 }) },
      { ok: running({ load: 16, pct: 104, idlePower: 6.5, power: 24 }) },
      { ok: cooling_progress({ pct: 98, idlePower: 6.5, power: 24 }) },
    ],
  },
});

test("cooling: a stopped test is judged on its samples, and can run again", async (page) => {
  await open_cooling(page);
  await page.getByRole("button", { name: "شروع تست" }).click();
  await settle(page);
  await page.getByRole("button", { name: "توقف تست" }).click();
  equal((await invoked(page, "cooling_stop")).length, 1, "stop sent");
  await advance(page, 500);
  equal(await phase(page), "result", "result");
  equal(await page.getByTestId("cooling-result").getAttribute("data-verdict"), "unknown", "verdict");
  equal(await page.getByTestId("cooling-notes").locator("li").evaluateAll((l) => l.map((i) => i.dataset.note)), ["short"], "notes");
  equal(await text(page, "cooling-title"), "نتیجه قابل قضاوت نیست", "title");
  equal(await page.getByTestId("verdict-badge").evaluate((el) => el.className.includes("bg-muted")), true, "muted badge");

  await page.getByRole("button", { name: "تست دوباره" }).click();
  await settle(page);
  equal((await invoked(page, "cooling_start")).length, 2, "started again");
  await advance(page, 500);
  equal(await page.getByTestId("cooling-result").getAttribute("data-verdict"), "throttling", "second verdict");
  equal(await page.getByTestId("cooling-tips").locator("li").count(), 3, "tips after throttling");
  const stats = await page.getByTestId("cooling-stats").locator("dd").allInnerTexts();
  // The sensor is the board's, which the hint must say; the tips run fan and vents, paste, stand.
  assert(stats.includes("۹۷°") && stats.some((s) => s.includes("حسگر مادربرد")), `temperature cell ${stats}`);
  const tips = await page.getByTestId("cooling-tips").locator("li").allInnerTexts();
  assert(tips[0].includes("دریچه") && tips[1].includes("خمیر") && tips[2].includes("پایه‌ی خنک‌کننده"), `tips ${tips}`);
  equal(await page.getByTestId("cooling-notes").locator("li").evaluateAll((l) => l.map((i) => i.dataset.note)), ["hot"], "hot note");
}, {
  clock: true,
  host: {
    cooling_start: [{ ok: null }],
    cooling_stop: [{ ok: null }],
    cooling_progress: [
      { ok: running({ load: 6 }) },
      { ok: cooling_progress({ load: 10, state: "cancelled" }) },
      { ok: cooling_progress({ pct: 70, idleTemp: 55, temp: 97 }) },
    ],
  },
});

const FAILURES = [
  ["the start fails", { cooling_start: [{ err: "boom" }] }, 0],
  ["no run answers", { cooling_start: [{ ok: null }], cooling_progress: [{ ok: null }] }, 1],
  ["the progress call fails", { cooling_start: [{ ok: null }], cooling_progress: [{ err: "poisoned lock: another task failed inside" }] }, 1],
  ["the run ends in error", { cooling_start: [{ ok: null }], cooling_progress: [{ ok: cooling_progress({ load: 3, state: "error" }) }] }, 1],
];

for (const [name, host, expected_polls] of FAILURES) {
  test(`cooling: ${name} shows the failure, and again starts over`, async (page) => {
    await open_cooling(page);
    await page.getByRole("button", { name: "شروع تست" }).click();
    await settle(page);
    equal(await phase(page), "error", "phase");
    equal(await text(page, "cooling-failed"), "تست خنک‌کنندگی انجام نشد. دوباره امتحان کنید.", "failure text");
    await advance(page, 1500);
    equal(await polls(page), expected_polls, "no polling after the failure");
    equal((await invoked(page, "cooling_stop")).length, 0, "nothing to stop");
    await page.getByRole("button", { name: "تست دوباره" }).click();
    await settle(page);
    equal((await invoked(page, "cooling_start")).length, 2, "started again");
  }, { clock: true, host });
}

test("cooling: leaving while the test runs stops it and ends the polling", async (page) => {
  await open_cooling(page);
  await page.getByRole("button", { name: "شروع تست" }).click();
  await advance(page, 1000);
  equal(await polls(page), 3, "polling");
  await page.getByRole("button", { name: "بازگشت" }).click();
  await view_is(page, "welcome");
  equal((await invoked(page, "cooling_stop")).length, 1, "stop sent on leaving");
  await advance(page, 2000);
  equal(await polls(page), 3, "no poll after leaving");

  // Leaving after the end sends nothing.
  await open_cooling(page);
  await page.getByRole("button", { name: "بازگشت" }).click();
  await view_is(page, "welcome");
  equal((await invoked(page, "cooling_stop")).length, 1, "nothing more to stop");
}, {
  clock: true,
  host: { cooling_start: [{ ok: null }], cooling_stop: [{ err: "ignored" }], cooling_progress: [{ ok: running({ load: 4 }) }] },
});

test("cooling: a late answer of an earlier phase is dropped", async (page) => {
  await open_cooling(page);
  await page.getByRole("button", { name: "شروع تست" }).click();
  await settle(page);
  // The first poll hangs; the second brings the end; the first then answers "running".
  await advance(page, 500);
  equal(await phase(page), "result", "result");
  await page.evaluate((p) => window.__release("cooling_progress", { ok: p }), running({ load: 2 }));
  await settle(page);
  equal(await phase(page), "result", "still the result");
  equal(await page.getByTestId("cooling-result").getAttribute("data-verdict"), "fair", "verdict of the done answer");
}, {
  clock: true,
  host: {
    cooling_start: [{ ok: null }],
    cooling_progress: [{ hold: true }, { ok: cooling_progress({ pct: 85 }) }],
  },
});
