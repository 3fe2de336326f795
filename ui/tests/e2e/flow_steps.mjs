// Steps shared by the flow tests: they drive the page through its screens on the fake clock.
import { view_is } from "./harness.mjs";

export const WAITING = { state: "waiting", certificateUrl: null, publicId: null };
// The hand-over timer starts with the render after the last part, up to one clock step late.
export const SCAN_MS = 7 * 520 + 700 + 200;
export const SENDING_MS = 1800;

/** Lets the page commit its render and effects before the clock moves on. */
export const settle = (page) => page.waitForTimeout(40);

/**
 * Moves the fake clock on in small steps, letting the page render between them: timers that a
 * render sets (the next step of a screen) then start from the right moment.
 */
export async function advance(page, ms) {
  await settle(page);
  for (let left = ms; left > 0; left -= 100) {
    await page.clock.runFor(Math.min(100, left));
    await page.waitForTimeout(5);
  }
  await settle(page);
}

/** From the welcome screen through the scan to the summary. */
export async function scan_to_summary(page) {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
}

/** From the done screen through a fresh scan to its summary. */
export async function rescan_from_done(page) {
  await page.getByRole("button", { name: "بررسی تازه" }).click();
  await advance(page, SCAN_MS);
  await view_is(page, "summary");
}

/** From the summary through the sending screen to the done or failure view. */
export async function send(page, expected) {
  await page.getByTestId("send-button").click();
  await view_is(page, "sending");
  await advance(page, SENDING_MS);
  await view_is(page, expected);
}

/** Types a pairing code into the code screen. */
export async function type_code(page, code) {
  await page.getByTestId("check-code").fill(code);
}

/** From the welcome screen to the code screen. */
export async function open_pickup(page) {
  await page.getByRole("button", { name: /بررسی هنگام تحویل/ }).click();
  await view_is(page, "checkCode");
}
