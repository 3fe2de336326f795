// A tour of every screen in both themes and at the smallest and largest window sizes: each
// screen is checked for layout breaks (nothing wider than the sheet, no clipped button, header
// pieces apart) and kept as a screenshot under build/ui-screens (looked at, never compared).
import { cooling_progress } from "../fixtures/cooling_progress.mjs";
import { CHECK_RESULTS, PUBLISHED, SUBMITTED, TARGET, battery, drive, locked_hdd, no_battery, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, SENDING_MS, WAITING, advance, open_pickup, settle, type_code } from "./flow_steps.mjs";
import { equal, snap, test, view_is } from "./harness.mjs";

/** Layout faults of what is on screen now; an empty list when there are none. */
function layout_faults(page, fits) {
  return page.evaluate((fits) => {
    const faults = [];
    const shown = (el) => !el.closest("[aria-hidden=true], [inert]") && el.getBoundingClientRect().width > 0;
    const sheet = document.querySelector("main").getBoundingClientRect();
    const screen = document.querySelector("[data-testid=screen]");
    if (screen.scrollWidth > screen.clientWidth + 1) faults.push(`screen ${screen.scrollWidth - screen.clientWidth}px too wide`);
    if (fits && screen.scrollHeight > screen.clientHeight + 1) faults.push(`screen ${screen.scrollHeight - screen.clientHeight}px too high`);
    for (const el of screen.querySelectorAll("*")) {
      const style = getComputedStyle(el);
      if (el.tagName !== "PRE" && /auto|scroll/.test(style.overflowX) && el.scrollWidth > el.clientWidth + 1) {
        faults.push(`${el.tagName}.${el.className.split(" ")[0]} scrolls sideways`);
      }
    }
    for (const button of document.querySelectorAll("main button")) {
      if (!shown(button)) continue;
      const r = button.getBoundingClientRect();
      const name = button.innerText.trim() || button.getAttribute("aria-label");
      if (r.left < sheet.left - 1 || r.right > sheet.right + 1) faults.push(`button "${name}" outside the sheet`);
      if (button.scrollWidth > button.clientWidth + 1) faults.push(`button "${name}" clipped`);
    }
    // Focus must never scroll the frame itself: the title bar stays at the top of the window.
    const bar = document.querySelector("[data-testid=title-bar]").getBoundingClientRect();
    if (bar.top !== 0) faults.push(`the frame is shifted by ${-bar.top}px`);
    const brand = document.querySelector("[data-testid=brand-button]").getBoundingClientRect();
    const steps = document.querySelector("[data-testid=step-bar]")?.getBoundingClientRect();
    if (steps && steps.right > brand.left - 8) faults.push("step bar runs into the brand");
    return faults;
  }, fits);
}

const HISTORY_ENTRY = {
  sessionId: "s1", sentAt: Date.parse("2025-03-01T09:15:00Z"), manufacturer: "LENOVO", model: "ThinkPad T14 Gen 2i",
  gradeLetter: "A", gradeScore: 88, claimCode: "K7M2Q9", claimUrl: "https://example.test/claim/K7M2Q9",
  claimExpiresAt: "2099-03-20T14:30:00Z", certificateUrl: null, publicId: null, expired: false,
};
const HISTORY = [
  { ...HISTORY_ENTRY, sessionId: "s3", certificateUrl: "https://example.test/c/ZV-8F3KQ2WX9", publicId: "8F3KQ2WX9" },
  HISTORY_ENTRY,
  // Its upload got no answer: the not-confirmed mark and its tip.
  { ...HISTORY_ENTRY, sessionId: "s2", model: "ThinkPad X1 Carbon", gradeLetter: null, gradeScore: null, unconfirmed: true },
  { ...HISTORY_ENTRY, sessionId: "s0", gradeLetter: "C", manufacturer: "Dell Inc.", model: "Latitude 7420", claimCode: null, claimUrl: null, expired: true },
];

const TOUR_HOST = {
  scan: [{ ok: scan({ storage: [drive(), locked_hdd()] }) }, { ok: scan({ battery: no_battery() }) }, { ok: scan({ battery: battery({ designMwh: 57000, fullChargeMwh: 36000, cycleCount: 420, serial: "1" }) }) }],
  storage_access: [{ ok: "locked" }],
  submit: [{ ok: SUBMITTED }, { err: { kind: "network", detail: "connect: timed out", report: "7d1e9a20c4f3" } }],
  poll_status: [{ ok: WAITING }, { ok: PUBLISHED }, { ok: { state: "expired", certificateUrl: null, publicId: null } }],
  history_list: [{ ok: [] }, { ok: HISTORY }],
  history_refresh: [{ ok: { list: HISTORY, asked: 1, unanswered: 0 } }],
  check_pair: [{ ok: TARGET }],
  check_scan: [{ ok: scan() }],
  check_submit: [{ ok: CHECK_RESULTS.changed }, { ok: CHECK_RESULTS.different_device }, { ok: CHECK_RESULTS.match }],
  cooling_start: [{ ok: null }],
  cooling_progress: [
    { ok: cooling_progress({ state: "running", load: 14, pct: 112, power: 31 }) },
    // Every cell and the tips: a hot, throttling run on battery.
    { ok: cooling_progress({ pct: (j) => (j < 20 ? 120 : 72), idleTemp: 52, temp: 96, idlePower: 7.5, power: 38, onAc: false }) },
  ],
};

/** Walks through every screen; `visit` is called on each with its name. */
async function tour(page, visit) {
  const home = async () => {
    await page.getByTestId("brand-button").click();
    await view_is(page, "welcome");
  };
  await visit("welcome");
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await advance(page, 3 * 520);
  await visit("scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  await page.getByTestId("drive-access").waitFor();
  await visit("summary");
  await page.getByRole("button", { name: "چه چیزی فرستاده می‌شود؟" }).click();
  await page.getByRole("button", { name: "نمایش گزارش (JSON)" }).click();
  await visit("payload-drawer");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "شروع تست صفحه" }).click();
  await page.getByTestId("screen-test-intro").waitFor();
  await visit("screen-test");
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "شروع", exact: true }).click();
  await page.getByTestId("screen-test-runner").waitFor();
  await page.mouse.click(200, 150);
  await page.mouse.click(220, 150, { button: "right" });
  await visit("screen-test-run");
  await page.mouse.click(220, 150);
  for (let i = 0; i < 6; i++) await page.keyboard.press("Enter");
  await page.getByTestId("screen-test-review").waitFor();
  await visit("screen-test-review");
  await page.getByRole("button", { name: "بازگشت بدون ثبت" }).click();
  await page.getByTestId("send-button").click();
  await advance(page, 900);
  await visit("sending");
  await advance(page, SENDING_MS);
  await view_is(page, "done");
  await visit("done");
  await advance(page, 3000);
  await page.getByTestId("certificate-url").waitFor();
  await visit("published");
  await page.getByTestId("step-bar").getByRole("button", { name: "بررسی" }).click();
  await page.getByTestId("send-button").click();
  await advance(page, SENDING_MS);
  await view_is(page, "failure");
  await visit("failure");
  await home();
  await visit("welcome-history");
  // The kept claim again, now expired.
  await page.getByTestId("step-bar").getByRole("button", { name: "گواهی" }).click();
  await page.getByTestId("claim-expired").waitFor();
  await visit("done-expired");
  await home();

  await open_pickup(page);
  await visit("check-code");
  await type_code(page, "123456");
  await view_is(page, "checkAccess");
  await visit("check-access");
  await page.getByRole("button", { name: "ادامه بدون آن" }).click();
  await advance(page, 2 * 520);
  await visit("check-scanning");
  await advance(page, SCAN_MS);
  await advance(page, 900);
  await visit("check-sending");
  await advance(page, SENDING_MS);
  await view_is(page, "checkResult");
  await visit("check-result-changed");
  for (const name of ["different-device", "match"]) {
    await page.getByRole("button", { name: "بررسی دوباره" }).click();
    await type_code(page, "123456");
    await advance(page, SCAN_MS);
    await advance(page, SENDING_MS);
    await view_is(page, "checkResult");
    await visit(`check-result-${name}`);
  }
  // The comparison, then the pairing, each reaching the server and losing its answer.
  await page.evaluate(() => window.__answer("check_submit", [{ err: { kind: "network", detail: "reset", report: null, answerLost: true } }]));
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await type_code(page, "123456");
  await advance(page, SCAN_MS);
  await advance(page, SENDING_MS);
  await view_is(page, "failure");
  await visit("check-answer-lost");
  await home();
  await page.evaluate(() => window.__answer("check_pair", [{ err: { kind: "network", detail: "reset", report: null, answerLost: true } }]));
  await open_pickup(page);
  await type_code(page, "123456");
  await page.locator("[data-testid=check-error][data-answer-lost]").waitFor();
  await visit("check-code-answer-lost");
  await home();

  await page.getByRole("button", { name: /مراقبت از باتری/ }).click();
  await advance(page, 2 * 520);
  await visit("care-scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "care");
  await visit("care-no-battery");
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await advance(page, SCAN_MS);
  await view_is(page, "care");
  await visit("care");
  await home();
  await page.getByRole("button", { name: /تست خنک‌کنندگی/ }).click();
  await visit("cooling");
  await page.getByRole("button", { name: "شروع تست" }).click();
  await settle(page);
  await visit("cooling-running");
  await advance(page, 500);
  await page.getByTestId("cooling-result").waitFor();
  await visit("cooling-result");
  await page.getByRole("button", { name: "بازگشت" }).click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).click();
  await visit("history");
  // The list cannot be read any more: the start screen keeps its way there, and the list says why.
  await page.evaluate(() => window.__answer("history_list", [{ err: "history.json could not be read: Input/output error (os error 5)" }]));
  await home();
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).click();
  await page.getByTestId("history-unreadable").waitFor();
  await visit("history-unreadable");
}

const SIZES = [
  ["default", { width: 1120, height: 760 }, ["light", "dark"]],
  ["smallest", { width: 980, height: 700 }, ["light"]],
  ["full-hd", { width: 1920, height: 1080 }, ["dark"]],
];

for (const [size, viewport, themes] of SIZES) {
  for (const theme of themes) {
    test(`every screen at the ${size} window size in the ${theme} theme, without a layout break`, async (page, errors) => {
      let n = 0;
      const faults = [];
      await tour(page, async (name) => {
        n++;
        const shot = `${size}-${theme}/${String(n).padStart(2, "0")}-${name}`;
        await snap(page, shot);
        // The start screen tightens on short windows: all of it fits without scrolling.
        for (const fault of await layout_faults(page, name.startsWith("welcome"))) faults.push(`${name}: ${fault}`);
      });
      equal(faults, [], "layout faults");
      equal(errors, [], "console errors");
    }, { clock: true, viewport, colorScheme: theme, host: TOUR_HOST, reducedMotion: "reduce" });
  }
}
