// Steps shared by the flow tests: they drive the page through its screens on the fake clock.
import { PATIENCE_MS, view_is } from "./harness.mjs";

export const WAITING = { state: "waiting", certificateUrl: null, publicId: null };
// The hand-over timer starts in the effects of the last part's render, which run once that clock
// step is over: up to one step late.
export const SCAN_MS = 7 * 520 + 700 + 200;
export const SENDING_MS = 1800;

/**
 * Waits until the page has nothing left to do before its clock moves: the renders, effects and
 * host answers that follow what the test just did have all run. React schedules its work with
 * message-channel tasks, which the fake clock leaves on real time, and one task may post the
 * next (a commit posts its effects, an effect's host answer posts a render), so no fixed wait
 * is enough on a busy machine. A message of our own goes round behind whatever is queued, and
 * again while anything else was posted meanwhile; one round with nothing else posted means the
 * page is at rest. The page's own tasks are counted by wrapping postMessage once per document.
 * What the browser does in its frames (a colour-scheme change, a resize) is not covered: a test
 * waits for what that shows.
 */
export async function settle(page) {
  const rest = page.evaluate(async (rounds) => {
    let count = window.__messages;
    if (!count) {
      count = window.__messages = { posted: 0 };
      const post = MessagePort.prototype.postMessage;
      MessagePort.prototype.postMessage = function (...args) {
        count.posted++;
        return post.apply(this, args);
      };
    }
    // A fresh channel each round: a port reads what is already queued on it in one task, so
    // a message on a port in use could overtake tasks queued elsewhere.
    for (let i = 0; i < rounds; i++) {
      const before = count.posted;
      const { port1, port2 } = new MessageChannel();
      await new Promise((resolve) => {
        port1.onmessage = resolve;
        port2.postMessage(null);
      });
      port1.close();
      if (count.posted === before + 1) return;
    }
    throw new Error(`the page still posted tasks after ${rounds} rounds`);
  }, 1000);
  rest.catch(() => {});
  // A timer in the page may be the paused clock's, so the bound is kept on this side.
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("timed out waiting for the page to come to rest")), PATIENCE_MS);
  });
  try {
    await Promise.race([rest, late]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Moves the fake clock on in steps of 100 ms, letting the page come to rest before each: timers
 * that a render's effects set (the next step of a screen) then start at most one step late.
 */
export async function advance(page, ms) {
  for (let left = ms; left > 0; left -= 100) {
    await settle(page);
    await page.clock.runFor(Math.min(100, left));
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
