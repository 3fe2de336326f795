// The screen test in the browser: full screen through the host (always on top first), the six
// colour pages, marks in physical pixels, the keys, the guide, the 100-mark limit, the review
// and the record's way to the server from the summary and from the done screen.
import { SUBMITTED, scan } from "../fixtures/scan_report.mjs";
import { WAITING, advance, rescan_from_done, scan_to_summary, send } from "./flow_steps.mjs";
import { assert, equal, invoked, test, view_is, wait_for, whole_in_view } from "./harness.mjs";

const COLORS = ["black", "white", "red", "green", "blue", "gray"];

const runner = (page) => page.getByTestId("screen-test-runner");
const color_now = (page) => runner(page).getAttribute("data-color");
const marks_now = async (page) => Number(await runner(page).getAttribute("data-marks"));
const window_ops = (page) =>
  page.evaluate(() =>
    window.__calls
      .filter((c) => c.kind === "op" && /always_on_top|fullscreen/.test(c.name))
      .map((c) => `${c.name.replace("window.", "")}=${c.args.value}`),
  );

async function start_run(page) {
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "شروع", exact: true }).click();
  await runner(page).waitFor();
}

async function open_from_summary(page) {
  await scan_to_summary(page);
  await page.getByRole("button", { name: "شروع تست صفحه" }).click();
  await view_is(page, "screenTest");
  await page.getByTestId("screen-test-intro").waitFor();
}

test("screen test: colours in order, marks in physical pixels, keys, guide, review and the record sent after the report", async (page, errors) => {
  await open_from_summary(page);
  equal(await page.getByTestId("screen-test-keys").locator("li").count(), 6, "key list in the introduction");
  await start_run(page);
  equal(await window_ops(page), ["set_always_on_top=true", "set_fullscreen=true"], "always on top, then full screen");
  equal(await page.getByTestId("screen-test-intro").count(), 0, "only the runner is shown");
  equal(await color_now(page), "black", "first colour");
  equal(await page.getByTestId("screen-test-label").innerText(), "مشکی · رنگ ۱ از ۶", "colour label");
  await advance(page, 1800);
  equal(await page.getByTestId("screen-test-label").getAttribute("data-shown"), "false", "label fades after 1800 ms");

  // Arrow Left on the first colour stays; a click marks at the physical position.
  await page.keyboard.press("ArrowLeft");
  equal(await color_now(page), "black", "no colour before the first");
  await page.mouse.click(100, 50);
  equal(await marks_now(page), 1, "one mark");
  const ring = await page.getByTestId("screen-test-ring").evaluate((e) => [e.style.left, e.style.top, getComputedStyle(e).borderTopColor]);
  equal(ring, ["100px", "50.4px", "rgb(251, 191, 36)"], "ring at the mark in CSS pixels, amber on black");

  // White: two marks; a right click opens the guide, the next click only closes it.
  await page.keyboard.press("Enter");
  equal(await color_now(page), "white", "second colour");
  equal(await page.getByTestId("screen-test-ring").count(), 0, "black's marks not drawn on white");
  await page.mouse.click(300, 200);
  await page.mouse.click(310, 210);
  await page.mouse.click(320, 220, { button: "right" });
  await page.getByTestId("screen-test-guide").waitFor();
  equal(await page.getByTestId("screen-test-label").getAttribute("data-shown"), "false", "label hidden under the guide");
  equal(await page.evaluate(() => window.__menus.at(-1)), true, "context menu suppressed");
  await page.mouse.click(330, 230);
  await page.getByTestId("screen-test-guide").waitFor({ state: "detached" });
  equal(await marks_now(page), 3, "the closing click adds no mark");
  equal(await page.getByTestId("screen-test-ring").first().evaluate((e) => getComputedStyle(e).borderTopColor), "rgb(194, 65, 12)", "orange on white");

  // The guide closes by itself after 10 s.
  await page.mouse.click(320, 220, { button: "right" });
  await advance(page, 9900);
  equal(await page.getByTestId("screen-test-guide").count(), 1, "guide still open");
  await advance(page, 200);
  equal(await page.getByTestId("screen-test-guide").count(), 0, "guide closed after 10 s");

  // Backspace on red removes nothing; back on white it removes white's last mark.
  await page.keyboard.press("ArrowDown");
  equal(await color_now(page), "red", "third colour");
  await page.keyboard.press("Backspace");
  equal(await marks_now(page), 3, "red has no mark to remove");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Backspace");
  equal(await marks_now(page), 2, "white's last mark removed");
  for (const key of ["ArrowRight", " ", "Enter", "Enter"]) await page.keyboard.press(key);
  equal(await color_now(page), "gray", "last colour");
  await page.mouse.click(700, 500);
  await advance(page, 2000);
  await page.keyboard.press("Enter");

  await page.getByTestId("screen-test-review").waitFor();
  equal(await window_ops(page), ["set_always_on_top=true", "set_fullscreen=true", "set_always_on_top=false", "set_fullscreen=false"], "left full screen, on-top first");
  equal(await page.getByTestId("screen-test-found").innerText(), "۳ نقطه علامت زدید.", "found line");
  equal(await page.getByTestId("screen-test-counts").locator("li").evaluateAll((l) => l.map((e) => e.dataset.color)), ["black", "white", "gray"], "one chip per colour with marks");
  await page.getByRole("button", { name: "ثبت نتیجه" }).click();
  await view_is(page, "summary");

  await send(page, "done");
  await wait_for(page, () => window.__calls.some((c) => c.name === "submit_screen_test"), null, "screen test sent");
  const [call] = await invoked(page, "submit_screen_test");
  const test_record = call.args.test;
  const screen = await page.evaluate(() => [window.screen.width, window.screen.height]);
  equal(Object.keys(test_record), ["version", "screen", "colors", "defects", "durationMs"], "record keys");
  equal(test_record.version, 1, "version");
  equal(test_record.screen, { width: Math.round(screen[0] * 1.25), height: Math.round(screen[1] * 1.25) }, "screen in physical pixels");
  equal(test_record.colors, COLORS, "all six colours");
  equal(test_record.defects, [
    { x: 125, y: 63, color: "black" },
    { x: 375, y: 250, color: "white" },
    { x: 875, y: 625, color: "gray" },
  ], "marks in the order made");
  assert(Number.isInteger(test_record.durationMs) && test_record.durationMs >= 13_900, `duration ${test_record.durationMs}`);
  await wait_for(page, () => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === "sent", null, "sent line");
  equal(errors, [], "console errors");
}, {
  clock: true,
  deviceScaleFactor: 1.25,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: SUBMITTED }], poll_status: [{ ok: WAITING }], submit_screen_test: [{ ok: null }] },
});

test("screen test: at most 100 marks; Esc returns to the introduction and a new run starts empty", async (page) => {
  await open_from_summary(page);
  await start_run(page);
  for (let i = 0; i < 101; i++) await page.mouse.click(20 + (i % 50) * 10, 20 + Math.floor(i / 50) * 30);
  equal(await marks_now(page), 100, "the 101st click adds nothing");
  await page.keyboard.press("Enter");
  await page.mouse.click(600, 400);
  equal(await marks_now(page), 100, "not on another colour either");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Backspace");
  equal(await marks_now(page), 99, "Backspace frees a place");
  await page.keyboard.press("Enter");
  await page.mouse.click(600, 400);
  equal(await marks_now(page), 100, "and a click takes it");

  await page.keyboard.press("Escape");
  await page.getByTestId("screen-test-intro").waitFor();
  await start_run(page);
  equal(await marks_now(page), 0, "a new run starts without marks");
  equal(await color_now(page), "black", "and on the first colour");
  await page.keyboard.press("Escape");
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "بازگشت" }).click();
  await view_is(page, "summary");
  equal(await page.getByText("تست صفحه انجام شد", { exact: false }).count(), 0, "no record kept");
}, { clock: true, host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }] } });

/** From the done screen: opens the test, runs it without marks and saves it. */
async function clean_run_from_done(page) {
  await page.getByTestId("screen-test-line").getByRole("button", { name: "شروع تست صفحه" }).click();
  await view_is(page, "screenTest");
  await start_run(page);
  for (let i = 0; i < COLORS.length; i++) await page.keyboard.press("Enter");
  await page.getByTestId("screen-test-review").waitFor();
  equal(await page.getByTestId("screen-test-found").innerText(), "روی هیچ رنگی نقطه‌ی معیوبی علامت نزدید.", "clean run");
  equal(await page.getByTestId("screen-test-counts").count(), 0, "no chips");
}

test("screen test from the done screen: the line that says it was added is brought whole into view at the default size", async (page) => {
  await scan_to_summary(page);
  await send(page, "done");
  await clean_run_from_done(page);
  await page.getByRole("button", { name: "ثبت نتیجه" }).click();
  await view_is(page, "done");
  // Back from the screen test the done screen starts at its top. With a code of two rows and the
  // proxy's line, the screen-test line stands below the fold at 1120×760.
  await page.getByTestId("screen-test-line").and(page.locator("[data-state=sending]")).waitFor();
  const below = await page.evaluate(() => {
    const screen = document.querySelector("[data-testid=screen]");
    return document.querySelector("[data-testid=screen-test-line]").getBoundingClientRect().bottom - screen.getBoundingClientRect().bottom;
  });
  assert(below > 0, `the line already in view (${below} px from the screen's lower edge)`);
  await page.evaluate(() => window.__release("submit_screen_test", { ok: null }));
  await wait_for(page, () => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === "sent", null, "sent line");
  await whole_in_view(page, "[data-testid=screen-test-line]", "the whole confirmation in view");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: { ...SUBMITTED, claimCode: "K7M2Q9XABCDEFGHJKM", viaProxy: true } }],
    poll_status: [{ ok: WAITING }],
    submit_screen_test: [{ hold: true }],
  },
});

const line_state = (page) => page.getByTestId("screen-test-line").getAttribute("data-state");

test("screen test from the done screen: sent at once; each refusal in its own words, only failures offered again and kept in view", async (page) => {
  const outcomes = [
    // failure, line state, what the line says, its button, then a retry that succeeds
    [{ kind: "network", detail: "connect: timed out", report: null }, "failed", "اتصال اینترنت را بررسی کنید", "ارسال دوباره", true],
    // A server error is no closed session: the test is offered again, and the connection is not blamed.
    [{ kind: "server", detail: "unexpected server response (HTTP 500): <html>", report: null }, "serverFailed", "خطای غیرمنتظره‌ای پیش آمد", "ارسال دوباره", true],
    ["task 7 panicked with message boom", "serverFailed", "خطای غیرمنتظره‌ای پیش آمد", "ارسال دوباره", false],
    [{ kind: "expired", detail: "gone (expired, HTTP 410)", report: null }, "closed", "زمان افزودن تست صفحه به این گزارش گذشته است", null, false],
    [{ kind: "rejected", detail: "invalid screen test", report: "ref-3" }, "rejected", "سرور این تست صفحه را نپذیرفت و آن را ثبت نمی‌کند", null, false],
    [{ kind: "upgrade", detail: "426", report: null }, "upgrade", "این نسخه‌ی برنامه دیگر پشتیبانی نمی‌شود", "رفتن به سایت زوروان", false],
  ];
  await scan_to_summary(page);
  for (const [i, [failure, state, words, button, retry]] of outcomes.entries()) {
    if (i > 0) await rescan_from_done(page);
    await send(page, "done");
    await page.evaluate((f) => window.__answer("submit_screen_test", [{ err: f }, { ok: null }]), failure);
    await clean_run_from_done(page);
    await page.getByRole("button", { name: "ثبت نتیجه" }).click();
    await view_is(page, "done");
    await wait_for(page, (s) => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === s, state, `${state} line`);
    const line = page.getByTestId("screen-test-line");
    const said = await line.innerText();
    const what = JSON.stringify(failure);
    assert(said.includes(words), `${what} says: ${said}`);
    if (state !== "failed") assert(!said.includes("اینترنت"), `${what} blames the connection: ${said}`);
    if (state !== "failed") assert(said.includes("گزارش و کد گواهی شما همان‌طور که بود می‌ماند"), `${what} leaves the report's fate unsaid`);
    equal(await line.getByRole("button").allInnerTexts(), button ? [button] : [], `buttons for ${what}`);
    // Back from the screen test the done screen starts at its top; the line and its button are
    // brought into view all the same.
    const inView = await line.evaluate((el) => {
      const screen = document.querySelector("[data-testid=screen]").getBoundingClientRect();
      const r = el.getBoundingClientRect();
      return r.top >= screen.top && r.bottom <= screen.bottom;
    });
    assert(inView, `the ${state} line out of view`);
    if (state === "upgrade") {
      await line.getByRole("button", { name: "رفتن به سایت زوروان" }).click();
      await wait_for(page, () => window.__calls.some((c) => c.name === "open_link"), null, "open_link");
      equal((await invoked(page, "open_link")).map((c) => c.args.url), ["https://example.test"], "site opened");
    }
    if (retry) {
      await line.getByRole("button", { name: "ارسال دوباره" }).click();
      await wait_for(page, () => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === "sent", null, "sent after retry");
    }
  }
  const sent = await invoked(page, "submit_screen_test");
  equal(sent.length, 8, "one send per test and the retries");
  equal(sent[0].args.test.defects, [], "a clean run's record");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }],
  },
});

test("on a claim that expired the screen-test line never says the test is on the certificate, nor offers to send it again", async (page) => {
  await scan_to_summary(page);
  for (const [i, outcome] of [{ ok: null }, { err: { kind: "network", detail: "", report: null } }].entries()) {
    if (i > 0) await rescan_from_done(page);
    await page.evaluate(() => window.__answer("poll_status", [{ ok: { state: "waiting", certificateUrl: null, publicId: null } }]));
    await send(page, "done");
    await page.evaluate((o) => window.__answer("submit_screen_test", [o]), outcome);
    await clean_run_from_done(page);
    await page.getByRole("button", { name: "ثبت نتیجه" }).click();
    await view_is(page, "done");
    const shown = i === 0 ? "sent" : "failed";
    await wait_for(page, (s) => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === s, shown, `${shown} line`);
    // The site now calls the claim expired.
    await page.evaluate(() => window.__answer("poll_status", [{ ok: { state: "expired", certificateUrl: null, publicId: null } }]));
    await advance(page, 3000);
    await page.getByTestId("claim-expired").waitFor();
    const done = await page.getByTestId("done").innerText();
    assert(!done.includes("تست صفحه به گواهی اضافه شد"), `an expired claim's screen says the test is on the certificate: ${done}`);
    if (i === 0) equal(await page.getByTestId("screen-test-line").count(), 0, "no line for a test added before the claim expired");
    else {
      equal(await line_state(page), "closed", "a failed test is closed with its claim");
      equal(await page.getByTestId("screen-test-line").getByRole("button").count(), 0, "nothing offered again");
    }
  }
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: SUBMITTED }] },
});

const SECOND = { ...SUBMITTED, claimCode: "W4N8P3", claimUrl: "https://example.test/claim/W4N8P3" };
const THIRD = { ...SUBMITTED, claimCode: "H2R5T7", claimUrl: "https://example.test/claim/H2R5T7" };
const FOURTH = { ...SUBMITTED, claimCode: "Q3D6F9", claimUrl: "https://example.test/claim/Q3D6F9" };

/** The screen tests the program was asked to send, counted by the session each went to. */
const tests_per_session = (page) =>
  page.evaluate(() => {
    const counts = {};
    for (const c of window.__calls) if (c.name === "submit_screen_test") counts[c.session] = (counts[c.session] ?? 0) + 1;
    return counts;
  });
const line_is = (page, state) =>
  wait_for(page, (s) => document.querySelector("[data-testid=screen-test-line]")?.dataset.state === s, state, `${state} line`);

test("a screen test belongs to the report it was sent for: every new report sends it for itself and says only what its own server did", async (page) => {
  await scan_to_summary(page);
  await send(page, "done");
  await clean_run_from_done(page);
  await page.getByRole("button", { name: "ثبت نتیجه" }).click();
  await view_is(page, "done");
  await line_is(page, "sent");
  equal(await tests_per_session(page), { K7M2Q9: 1 }, "sent once, for the first report");

  // Back to the result: the summary says the test goes with the report, so the next report sends
  // it, and its done screen says nothing of it before its own server has taken it.
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await view_is(page, "summary");
  assert((await page.getByTestId("screen-test-card").innerText()).includes("نتیجه‌ی تست صفحه همراه گزارش فرستاده می‌شود."), "the summary keeps the test with the report");
  await page.evaluate(() => window.__answer("submit_screen_test", [{ hold: true }]));
  await send(page, "done");
  await line_is(page, "sending");
  assert(!(await page.getByTestId("done").innerText()).includes("تست صفحه به گواهی اضافه شد"), "the new report says the test was added before its server took it");
  equal(await tests_per_session(page), { K7M2Q9: 1, W4N8P3: 1 }, "sent for the second report");

  // Its server refuses it; the report after it sends the test again, for itself, and has it added.
  await page.evaluate(() => window.__release("submit_screen_test", { err: { kind: "rejected", detail: "invalid screen test", report: null } }));
  await line_is(page, "rejected");
  await page.evaluate(() => window.__answer("submit_screen_test", [{ ok: null }]));
  await page.getByTestId("step-bar").getByRole("button", { name: "بررسی" }).click();
  await view_is(page, "summary");
  await send(page, "done");
  await line_is(page, "sent");
  equal(await tests_per_session(page), { K7M2Q9: 1, W4N8P3: 1, H2R5T7: 1 }, "one send for each report");

  // A send that fails makes no report: the last claim's done screen is as it was, nothing more is sent.
  await page.evaluate(() => window.__answer("submit", [{ err: { kind: "network", detail: "connect: timed out", report: null } }]));
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await send(page, "failure");
  await page.getByTestId("step-bar").getByRole("button", { name: "گواهی" }).click();
  await view_is(page, "done");
  await line_is(page, "sent");

  // Taken off on the summary, the test goes with no later report, and its done screen offers one.
  await page.evaluate((r) => window.__answer("submit", [{ ok: r }]), FOURTH);
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await page.getByTestId("screen-test-card").getByRole("button", { name: "حذف" }).click();
  await send(page, "done");
  await line_is(page, "none");
  equal(await tests_per_session(page), { K7M2Q9: 1, W4N8P3: 1, H2R5T7: 1 }, "no send for a report without a test");
  equal((await invoked(page, "submit")).map((c) => c.session), [null, "K7M2Q9", "W4N8P3", "H2R5T7", "H2R5T7"], "the sends, each after the last claim");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }, { ok: SECOND }, { ok: THIRD }],
    poll_status: [{ ok: WAITING }],
    submit_screen_test: [{ ok: null }],
  },
});
