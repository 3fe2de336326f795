// The main flow in the browser: scan, summary, send, done and publication, with the screen-test
// hand-over, the drive-health reading and the payload drawer.
import { PUBLISHED, SUBMITTED, scan } from "./fixtures.mjs";
import { assert, equal, invoked, snap, test, view_is } from "./harness.mjs";

const WAITING = { state: "waiting", certificateUrl: null, publicId: null };
const START = "شروع بررسی";

test("main flow: scan, summary, send, done, published", async (page, errors) => {
  await page.getByRole("button", { name: START }).click();
  await view_is(page, "scanning");
  await page.clock.runFor(520 * 3);
  equal(await page.getByTestId("scan-percent").getAttribute("data-value"), "43", "percent after three steps");
  await page.clock.runFor(520 * 4 + 700);
  await view_is(page, "summary");
  await snap(page, "tmp-summary");
  await page.getByTestId("send-button").click();
  await view_is(page, "sending");
  await page.clock.runFor(1800);
  await view_is(page, "done");
  await snap(page, "tmp-done");
  equal((await invoked(page, "poll_status")).length, 1, "first poll at once");
  await page.clock.runFor(3000);
  await page.getByTestId("certificate-url").waitFor();
  await snap(page, "tmp-published");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }, { ok: PUBLISHED }],
  },
});
