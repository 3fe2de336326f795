// The keyboard's focus on a screen change: each new screen, and the first at launch, takes it (its
// heading, or its main control), so the next Tab goes on inside the new screen and not from the title bar; the ring
// shows for the keyboard only.
import { CHECK_RESULTS, SUBMITTED, TARGET, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, SENDING_MS, WAITING, advance, open_pickup, scan_to_summary, send, settle, type_code } from "./flow_steps.mjs";
import { assert, equal, test, view_is } from "./harness.mjs";

/** Where the focus stands against the screen area and its first control in Tab order. */
const focus_state = (page) =>
  page.evaluate(() => {
    const screen = document.querySelector("[data-testid=screen]");
    const stops = [...screen.querySelectorAll("button, a[href], input, select, textarea, [tabindex]")].filter(
      (el) => el.tabIndex >= 0 && !el.disabled && !el.closest("[inert]") && el.getClientRects().length > 0,
    );
    const active = document.activeElement;
    const name = (el) => (el ? el.getAttribute("aria-label") || el.innerText?.trim().slice(0, 40) || el.tagName : "nothing");
    return {
      inScreen: screen.contains(active),
      onFirst: stops.length > 0 && active === stops[0],
      hasControls: stops.length > 0,
      active: name(active),
      first: name(stops[0]),
      ring: getComputedStyle(active).outlineStyle !== "none",
    };
  });

/**
 * After a screen change the focus is on the new screen, and the first Tab lands on its first
 * control. `ring`: whether the focus shows its ring (true after a key press, false after a click).
 */
async function tab_starts_in_screen(page, what, ring = false) {
  await settle(page);
  const shown = await focus_state(page);
  assert(shown.inScreen, `${what}: the focus is on ${shown.active}, outside the screen`);
  equal(shown.ring, ring, `${what}: ring on ${shown.active}`);
  if (!shown.hasControls || shown.onFirst) return;
  await page.keyboard.press("Tab");
  const tabbed = await focus_state(page);
  assert(tabbed.onFirst, `${what}: the first Tab went to ${tabbed.active}, not to ${tabbed.first}`);
}

test("screen focus: every screen of the main flow takes the focus, and Tab goes on from there", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await tab_starts_in_screen(page, "scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  await tab_starts_in_screen(page, "scan to summary");

  // The screen test's introduction, its review after the colour pages, and the way back.
  await page.getByRole("button", { name: "شروع تست صفحه" }).click();
  await view_is(page, "screenTest");
  await tab_starts_in_screen(page, "screen-test introduction");
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "شروع", exact: true }).click();
  await page.getByTestId("screen-test-runner").waitFor();
  for (let i = 0; i < 6; i++) await page.keyboard.press("Enter");
  await page.getByTestId("screen-test-review").waitFor();
  // Reached with the keyboard: the ring shows.
  await tab_starts_in_screen(page, "screen-test review", true);
  await page.getByRole("button", { name: "ثبت نتیجه" }).click();
  await view_is(page, "summary");
  await tab_starts_in_screen(page, "the screen test's end");

  await send(page, "done");
  await tab_starts_in_screen(page, "send to done");
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await view_is(page, "summary");
  await tab_starts_in_screen(page, "back to the result");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await tab_starts_in_screen(page, "home");

  // A new screen's heading that the keyboard reached keeps its ring; the title bar's buttons are
  // not where the next Tab starts.
  await page.getByRole("button", { name: "شروع بررسی" }).press("Enter");
  await view_is(page, "scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  await tab_starts_in_screen(page, "summary reached with the keyboard", true);
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }],
    submit_screen_test: [{ ok: null }],
  },
});

test("screen focus: the pickup check's code, scanning and result screens, and the way home", async (page) => {
  await open_pickup(page);
  // The code screen's main control is its input, which takes the focus.
  equal(await page.evaluate(() => document.activeElement?.id), "check-code", "the code input focused");
  await type_code(page, "123456");
  await view_is(page, "checkScanning");
  await tab_starts_in_screen(page, "code to scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "checkSending");
  await tab_starts_in_screen(page, "scanning to comparing");
  await advance(page, SENDING_MS);
  await view_is(page, "checkResult");
  await tab_starts_in_screen(page, "comparing to the result");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await tab_starts_in_screen(page, "the end, home");
}, {
  clock: true,
  host: { check_pair: [{ ok: TARGET }], storage_access: [{ ok: "open" }], check_scan: [{ ok: scan() }], check_submit: [{ ok: CHECK_RESULTS.match }] },
});

test("screen focus: a screen that comes while the theme menu is open leaves the focus there; a render of the same screen moves nothing; home from the open drawer closes it", async (page) => {
  // The scan ends while the theme menu is open: the menu keeps the focus.
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  const inside = (selector) => page.evaluate((sel) => document.activeElement?.closest(sel) !== null, selector);
  equal(await inside("[role=menu]"), true, "the menu has the focus");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  equal(await inside("[role=menu]"), true, "the menu keeps the focus after the screen changed");
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "hidden" });

  // The program answers about the drives while the person is on the summary's rescan button: the
  // same screen drawn again keeps the focus where it is.
  const rescan = page.getByRole("button", { name: "بررسی دوباره" });
  await rescan.focus();
  await page.evaluate(() => window.__release("storage_access", { ok: "open" }));
  await settle(page);
  equal(await page.evaluate(() => document.activeElement?.innerText.trim()), "بررسی دوباره", "the focus left where the person put it");

  // The title bar's home button, above the open drawer, leaves the summary: the drawer, which
  // belongs to it, closes, and the start screen takes the focus.
  await page.getByRole("button", { name: "چه چیزی فرستاده می‌شود؟" }).click();
  await page.getByRole("dialog").waitFor();
  await page.getByTestId("title-bar").getByRole("button", { name: "صفحه‌ی اول" }).click();
  await view_is(page, "welcome");
  await page.getByRole("dialog").waitFor({ state: "hidden" });
  await settle(page);
  await tab_starts_in_screen(page, "home from the open drawer");
}, { clock: true, host: { scan: [{ ok: scan() }], storage_access: [{ hold: true }] } });

test("screen focus: the cooling test's start, which replaces its own button, hands the focus to the screen", async (page) => {
  await page.getByRole("button", { name: /تست خنک‌کنندگی/ }).click();
  await view_is(page, "cooling");
  await tab_starts_in_screen(page, "the cooling screen");
  await page.getByRole("button", { name: "شروع تست" }).press("Enter");
  await page.getByTestId("cooling").and(page.locator("[data-phase=starting]")).waitFor();
  await tab_starts_in_screen(page, "the cooling test starting", true);
}, { clock: true, host: { cooling_start: [{ hold: true }] } });

test("screen focus: at launch the start screen has the focus, without a ring, and the first Tab reaches the start button", async (page) => {
  await view_is(page, "welcome");
  await tab_starts_in_screen(page, "launch");
  equal(await page.evaluate(() => document.activeElement?.innerText.trim().split("\n")[0]), "شروع بررسی", "the first Tab");
  await page.keyboard.press("Enter");
  await view_is(page, "scanning");
}, { clock: true, host: { scan: [{ hold: true }] } });

test("screen focus: the summary of a laptop whose maker and model were not read has a heading in words where the focus lands", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).press("Enter");
  await view_is(page, "scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
  await settle(page);
  const heading = await page.evaluate(() => {
    const a = document.activeElement;
    return { tag: a.tagName, text: a.innerText.trim(), dir: getComputedStyle(a).direction };
  });
  equal(heading, { tag: "H1", text: "این لپ‌تاپ", dir: "rtl" }, "the heading the focus is on");
  await tab_starts_in_screen(page, "summary without a name", true);
}, {
  clock: true,
  host: { scan: [{ ok: scan({ identity: { ...scan().identity, manufacturer: null, model: null } }) }], storage_access: [{ ok: "open" }] },
});
