// The send screens after an upload that got no answer, in the browser: what «بررسی دوباره» says
// (a failed ask, a second ask and when), the send-again warning by keyboard and pointer and at
// the window's sizes, a send the server holds whose grade never arrived or whose record is not
// yet marked, and the done screen of a page loaded again during a send.
import { SUBMITTED, scan } from "../fixtures/scan_report.mjs";
import { WAITING, scan_to_summary, send } from "./flow_steps.mjs";
import { assert, equal, invoked, test, view_is, wait_for, whole_in_view } from "./harness.mjs";

const MAYBE = { ...SUBMITTED, gradeLetter: null, gradeScore: null, unconfirmed: true, sessionId: "s-maybe" };
const STILL_UNKNOWN = "سرور هنوز نگفته که این گزارش را دارد";
const ASK_FAILED = "پرسیدن از سرور انجام نشد";

const check_line = (page) => page.getByTestId("maybe-sent-check");
/** The line once the ask is answered: its state and its words. */
async function answered(page) {
  await wait_for(page, () => document.querySelector("[data-testid=maybe-sent-check]")?.dataset.state !== "checking", null, "the ask answered");
  const line = check_line(page);
  return { state: await line.getAttribute("data-state"), said: await line.innerText() };
}
const clock_in = (said) => said.match(/ساعت\s*\u2066?([^\u2069]+)\u2069?/)?.[1] ?? null;

const MAYBE_HOST = (check_send) => ({
  scan: [{ ok: scan() }],
  storage_access: [{ ok: "open" }],
  submit: [{ ok: MAYBE }],
  check_send,
  poll_status: [{ ok: WAITING }],
});

test("check again: a server that could not be asked is said as asking failed and why, never as the server not having said, and a call the host refused never as the server's fault; each answer says when it was asked, again from the second", async (page) => {
  await scan_to_summary(page);
  await send(page, "maybeSent");
  const button = page.getByTestId("check-again");
  const detail = page.getByTestId("maybe-sent-check-detail");

  await button.click();
  let line = await answered(page);
  equal(line.state, "failed", "a command that failed");
  assert(line.said.includes(ASK_FAILED) && !line.said.includes(STILL_UNKNOWN), `failed ask said as: ${line.said}`);
  assert(line.said.includes("به سرور وصل نشد") && line.said.includes("فیلترشکن"), `why and the way on: ${line.said}`);
  equal(await detail.innerText(), "Could not connect to server: Connection refused", "the program's reason");
  equal(await detail.evaluate((e) => getComputedStyle(e).direction), "ltr", "reason left to right");
  assert(line.said.startsWith("پرسیده شد، ساعت"), `first ask's time: ${line.said}`);
  const first = clock_in(line.said);
  assert(first !== null, `no time in: ${line.said}`);
  equal(await button.isEnabled(), true, "the way on is asking again");

  // A gateway's 502 to the status: the server was not heard either.
  await page.clock.runFor(61_000);
  await button.click();
  line = await answered(page);
  equal(line.state, "failed", "a 502 is no answer of the server's");
  assert(line.said.includes(ASK_FAILED) && line.said.includes("پاسخ درستی نداد") && !line.said.includes(STILL_UNKNOWN), `502 said as: ${line.said}`);
  assert(!line.said.includes("فیلترشکن"), `a 502 blamed on the connection: ${line.said}`);
  equal(await detail.innerText(), "Bad Gateway (HTTP 502)", "the program's reason");

  // The host refused the call itself (a plain text, no failure of the command): the server was
  // not asked, so neither it nor the connection is blamed; the host's words are shown.
  await page.clock.runFor(61_000);
  await button.click();
  line = await answered(page);
  equal(line.state, "failed", "a refused call is no answer");
  assert(line.said.includes(ASK_FAILED) && line.said.includes("چند لحظه بعد دوباره بپرسید"), `a refused call said as: ${line.said}`);
  assert(!line.said.includes("پاسخ درستی نداد") && !line.said.includes("فیلترشکن"), `a refused call blamed on the server or the connection: ${line.said}`);
  equal(await detail.innerText(), "check_send: another ask of this session is under way", "the host's words");

  await page.clock.runFor(61_000);
  await button.click();
  line = await answered(page);
  equal(line.state, "unknown", "the server answered");
  assert(line.said.includes(STILL_UNKNOWN) && !line.said.includes(ASK_FAILED), `said: ${line.said}`);
  assert(line.said.startsWith("دوباره پرسیده شد، ساعت"), `a second ask says it asked again: ${line.said}`);
  const second = clock_in(line.said);
  assert(second !== null && second !== first, `the second ask's time (${second}) is not the first's (${first})`);

  // The same answer again still says a new time: the click was not for nothing.
  await page.clock.runFor(61_000);
  await button.click();
  line = await answered(page);
  assert(line.said.startsWith("دوباره پرسیده شد") && line.said.includes(STILL_UNKNOWN), `third: ${line.said}`);
  assert(clock_in(line.said) !== second, `the third ask's time is the second's: ${line.said}`);
  equal(await detail.count(), 0, "no reason once the server answered");
  equal((await invoked(page, "check_send")).length, 5, "one ask a click");
}, {
  clock: true,
  host: MAYBE_HOST([
    { err: { kind: "network", detail: "Could not connect to server: Connection refused", report: null } },
    { err: { kind: "server", detail: "Bad Gateway (HTTP 502)", report: null } },
    { err: "check_send: another ask of this session is under way" },
    { ok: MAYBE },
  ]),
});

// The warning after an ask that left the "still unknown" line: it stands whole in view at the
// default window size and at the least width.
for (const viewport of [{ width: 1120, height: 760 }, { width: 980, height: 700 }]) {
  test(`the send-again warning at ${viewport.width}×${viewport.height}: whole in view, Escape and the cancel button each close it and give the focus back to «ارسال دوباره»`, async (page) => {
    await scan_to_summary(page);
    await send(page, "maybeSent");
    await page.getByTestId("check-again").click();
    equal((await answered(page)).state, "unknown", "the still-unknown line shown");
    const opener = page.getByTestId("send-again");
    const focused_opener = () => page.evaluate(() => document.activeElement?.dataset.testid === "send-again");

    // By keyboard: Enter opens it, the cancel has the focus, Escape closes it.
    await opener.focus();
    await page.keyboard.press("Enter");
    await page.getByTestId("send-again-confirm").waitFor();
    await whole_in_view(page, "[data-testid=send-again-confirm]", "the whole warning in view");
    equal(await page.evaluate(() => document.activeElement?.innerText.trim()), "انصراف", "the cancel has the focus");
    await page.keyboard.press("Escape");
    await page.getByTestId("send-again-confirm").waitFor({ state: "detached" });
    await wait_for(page, () => document.activeElement?.dataset.testid === "send-again", null, "focus back after Escape");

    // By pointer: the cancel button. Behind the open warning the buttons look as out of reach as
    // they are, in both themes: dimmed, and no hover lights them.
    await opener.click();
    await whole_in_view(page, "[data-testid=send-again-confirm]", "the whole warning in view again");
    for (const colorScheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme });
      await wait_for(page, (scheme) => document.documentElement.dataset.theme === scheme, colorScheme, `the ${colorScheme} theme`);
      await page.getByTestId("maybe-sent-actions").evaluate((e) => e.getAnimations({ subtree: true }).forEach((a) => a.finish()));
      const look = () => page.getByTestId("check-again").evaluate((b) => {
        const actions = b.closest("[data-testid=maybe-sent-actions]");
        return { opacity: Number(getComputedStyle(actions).opacity), filter: getComputedStyle(b).filter, background: getComputedStyle(b).backgroundColor };
      });
      const before = await look();
      assert(before.opacity <= 0.5, `${colorScheme}: the covered buttons' opacity is ${before.opacity}`);
      const box = await page.getByTestId("check-again").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      equal(await look(), before, `${colorScheme}: the pointer over a covered button changes it`);
    }
    await page.getByRole("button", { name: "انصراف" }).click();
    await page.getByTestId("send-again-confirm").waitFor({ state: "detached" });
    await wait_for(page, () => document.activeElement?.dataset.testid === "send-again", null, "focus back after the cancel");
    assert(await focused_opener(), "focus on the opener");
    equal((await invoked(page, "submit")).length, 1, "nothing sent again");
    await view_is(page, "maybeSent");
  }, { clock: true, viewport, host: MAYBE_HOST([{ ok: MAYBE }]) });
}

// At the least window size, with the note that the record was not kept making the screen taller
// than the window: the line «بررسی دوباره» writes comes above the buttons, and with it the buttons
// and the one just pressed stay whole in view; a warning opened on a larger window stays whole in
// view when the window is made the least size.
const in_view = (page, selector) =>
  page.evaluate((sel) => {
    const screen = document.querySelector("[data-testid=screen]").getBoundingClientRect();
    return [...document.querySelectorAll(sel)].every((e) => {
      const r = e.getBoundingClientRect();
      return r.height > 0 && r.top >= screen.top - 0.5 && r.bottom <= screen.bottom + 0.5;
    });
  }, selector);

test("at 980×700 the line «بررسی دوباره» writes and the buttons under it, the pressed one too, stand whole in view; a warning opened at 1120×760 stays whole in view when the window shrinks to 980×700", async (page) => {
  await scan_to_summary(page);
  await send(page, "maybeSent");
  await page.getByTestId("maybe-sent").evaluate((e) => e.getAnimations({ subtree: true }).forEach((a) => a.finish()));
  const overflow = await page.getByTestId("screen").evaluate((s) => s.scrollHeight - s.clientHeight);
  assert(overflow > 0, "the screen fits the window: nothing to keep in view");
  await page.getByTestId("check-again").click();
  equal((await answered(page)).state, "failed", "the failed ask's line shown");
  await whole_in_view(page, "[data-testid=maybe-sent-check]", "the line");
  for (const selector of ["[data-testid=maybe-sent-actions] button", "[data-testid=check-again]"]) {
    assert(await in_view(page, selector), `${selector} below the fold`);
  }

  // The warning, opened on the default window, then the window made its least size.
  await page.setViewportSize({ width: 1120, height: 760 });
  await page.getByTestId("send-again").click();
  await whole_in_view(page, "[data-testid=send-again-confirm]", "the warning at 1120×760");
  await page.setViewportSize({ width: 980, height: 700 });
  await whole_in_view(page, "[data-testid=send-again-confirm]", "the warning after the window shrank");
  assert(await in_view(page, "[data-testid=send-again-confirm] button"), "the warning's buttons below the fold");
}, {
  clock: true,
  viewport: { width: 980, height: 700 },
  host: {
    ...MAYBE_HOST([{ err: { kind: "network", detail: "Could not connect to server: Connection refused", report: null } }]),
    submit: [{ ok: { ...MAYBE, historyError: "No space left on device (os error 28)" } }],
  },
});

test("a send the server holds whose answer never arrived: the grade is said unknown here and where it is seen, not as a «?» seal; a record not yet marked is said as in the list", async (page, errors) => {
  await scan_to_summary(page);
  await send(page, "maybeSent");
  await page.getByTestId("check-again").click();
  await view_is(page, "done");
  equal(await page.getByTestId("grade-seal").count(), 0, "no seal with an unknown grade");
  const seal = await page.getByTestId("done-seal").innerText();
  assert(seal.includes("نمره اینجا معلوم نیست"), `seal's place: ${seal}`);
  assert(!seal.includes("قابل محاسبه نیست") && !seal.includes("?"), `said as not gradable: ${seal}`);
  // The note names a button the screen has: each face has its own.
  const named_button = async (face) => {
    const where = await page.getByTestId("grade-unknown-where").innerText();
    const name = where.match(/«([^»]+)»/)?.[1];
    assert(name !== undefined, `${face}: no button named in: ${where}`);
    equal(await page.getByTestId("done").getByRole("button", { name, exact: true }).count(), 1, `${face}: a button «${name}» on the screen`);
  };
  await named_button("waiting");

  const note = page.getByTestId("record-not-settled");
  const said = await note.innerText();
  for (const part of ["در فهرست گزارش‌های ارسال‌شده هست", "«تأییدنشده»", "به‌روزرسانی فهرست"]) assert(said.includes(part), `note lacks "${part}": ${said}`);
  const reason = page.getByTestId("record-not-settled-reason");
  equal(await reason.innerText(), "history.json.lock is held by another process", "the program's reason");
  equal(await reason.evaluate((e) => [e.tagName, e.dir]), ["BDI", "ltr"], "set apart left to right");
  equal(await page.getByTestId("history-not-kept").count(), 0, "not said as kept nowhere");
  await page.evaluate(() => window.__answer("poll_status", [{ ok: { state: "published", certificateUrl: "https://example.test/c/ZV-8F3KQ-2WX9", publicId: "ZV-8F3KQ-2WX9" } }]));
  await page.clock.runFor(3000);
  await page.getByTestId("certificate-url").waitFor();
  await named_button("published");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: MAYBE_HOST([
    {
      ok: {
        ...MAYBE,
        unconfirmed: false,
        gradeUnknown: true,
        recordNotSettled: "history.json.lock is held by another process",
      },
    },
  ]),
});

test("a graded send shows its seal, and its done screen leads back to the scan's result", async (page) => {
  await scan_to_summary(page);
  await send(page, "done");
  await page.getByTestId("grade-seal").waitFor();
  equal(await page.getByTestId("grade-unknown").count(), 0, "no unknown-grade note");
  equal(await page.getByTestId("record-not-settled").count(), 0, "no record note");
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await view_is(page, "summary");
  await page.getByTestId("send-button").waitFor();
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: SUBMITTED }], poll_status: [{ ok: WAITING }] },
});

test("reloaded during a send, the done screen holds no scan to go back to: it leads to the start screen, never to an empty result, where the reload's note has gone", async (page) => {
  await view_is(page, "done");
  // The note speaks of this outcome: it stands with it, and goes once the person leaves it.
  await page.getByTestId("restart-note").waitFor();
  equal(await page.getByRole("button", { name: "بازگشت به نتیجه" }).count(), 0, "no way back to a result this page never had");
  await page.getByTestId("done-home").click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "شروع بررسی" }).waitFor();
  equal(await page.getByTestId("restart-note").count(), 0, "the note of the outcome left behind");
}, {
  hash: "#restarted",
  host: {
    history_list: [{ ok: [] }],
    send_outcome: [{ ok: { running: false, outcome: { ok: true, answer: SUBMITTED } } }],
    send_shown: [{ ok: null }],
    poll_status: [{ ok: WAITING }],
  },
});

// The request that starts a send went out whole and its answer was lost: no claim code came, so
// the report was not sent; it is not said as a connection that failed, and trying again starts
// afresh.
test("a send whose first request reached the server but lost its answer says so, and «تلاش دوباره» starts afresh", async (page) => {
  await scan_to_summary(page);
  await send(page, "failure");
  const failure = page.getByTestId("failure");
  equal(await failure.getAttribute("data-answer-lost"), "true", "marked as an answer lost");
  const said = await failure.innerText();
  assert(!said.includes("اتصال به سرور برقرار نشد") && !said.includes("فیلترشکن"), `said as no connection: ${said}`);
  assert(said.includes("به سرور رسید") && said.includes("کد گواهی تازه‌ای"), `what happened and what trying again does: ${said}`);
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "sending");
  await page.clock.runFor(1800);
  await view_is(page, "done");
  equal((await invoked(page, "submit")).length, 2, "one send a click");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ err: { kind: "network", detail: "connection reset after the whole request", report: null, answerLost: true } }, { ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }],
  },
});
