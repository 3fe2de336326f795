// The history screen in the browser: empty, pending, published and expired entries, the
// refresh on entering, copying and opening, removing one entry and clearing the list, each after
// one question.
import { advance, settle } from "./flow_steps.mjs";
import { assert, equal, invoked, test, view_is, wait_for, whole_in_view } from "./harness.mjs";

const FUTURE = "2099-03-20T14:30:00Z";
const PAST = "2001-03-20T14:30:00Z";

function entry(sessionId, over = {}) {
  return {
    sessionId,
    sentAt: Date.parse("2025-03-01T09:15:00Z"),
    manufacturer: "LENOVO",
    model: "ThinkPad T14 Gen 2i",
    gradeLetter: "A",
    gradeScore: 88,
    claimCode: "K7M2Q9",
    claimUrl: `https://example.test/claim/${sessionId}`,
    claimExpiresAt: FUTURE,
    certificateUrl: null,
    publicId: null,
    expired: false,
    ...over,
  };
}

const PUBLISHED = entry("published", { certificateUrl: "https://example.test/c/ZV-1", publicId: "ZV-1", claimCode: null, claimUrl: null });
const WAITING = entry("waiting", { gradeLetter: "C" });
const EXPIRED = entry("expired", { expired: true, claimCode: null, claimUrl: null, gradeLetter: "B" });
const LAPSED = entry("lapsed", { claimExpiresAt: PAST, manufacturer: null, model: null, gradeLetter: null });

const states = (page) =>
  page.getByTestId("history-entry").evaluateAll((els) => els.map((e) => `${e.dataset.session}:${e.dataset.state}`));

async function open_history(page) {
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).click();
  await view_is(page, "history");
}

test("history: every state of an entry, one refresh on entering, copying and opening", async (page, errors) => {
  await open_history(page);
  await page.getByTestId("history-refreshing").waitFor();
  equal(await states(page), ["published:published", "waiting:waiting", "expired:expired", "lapsed:expired"], "states before the refresh");
  equal(await page.getByTestId("step-bar").count(), 0, "no step bar");

  const waiting = page.locator("[data-session=waiting]");
  equal(await waiting.getByTestId("history-code").innerText(), "K7M2Q9", "claim code");
  assert((await waiting.getByTestId("history-details").innerText()).includes("معتبر تا"), "claim expiry");
  assert((await waiting.getByTestId("history-grade").getAttribute("class")).includes("text-warning-foreground"), "C in warning colours");
  equal(await waiting.getByTestId("history-state").innerText(), "منتظر انتشار", "waiting badge");
  equal(await page.locator("[data-session=published]").getByTestId("history-certificate").innerText(), "example.test/c/ZV-1", "address without scheme");
  assert((await page.locator("[data-session=expired]").innerText()).includes("مهلت انتشار این گزارش تمام شده است."), "expired note");
  equal(await page.locator("[data-session=lapsed]").getByTestId("history-device").innerText(), "—", "no device name");
  equal(await page.locator("[data-session=lapsed]").getByTestId("history-grade").innerText(), "?", "no grade");
  equal(await page.locator("[data-session=lapsed]").getByRole("button").count(), 1, "a lapsed claim offers only removal");

  // The refresh answers the waiting entry as published: the list is replaced.
  equal((await invoked(page, "history_refresh")).length, 1, "one refresh");
  await page.evaluate(() => window.__release("history_refresh", { ok: { list: window.__refreshed, asked: 1, unanswered: 0 } }));
  await page.getByTestId("history-refreshing").waitFor({ state: "detached" });
  equal(await states(page), ["published:published", "waiting:published", "expired:expired", "lapsed:expired"], "states after the refresh");

  const published = page.locator("[data-session=published]");
  await published.getByRole("button", { name: "کپی لینک" }).click();
  await published.getByRole("button", { name: "کپی شد" }).waitFor();
  equal(await page.evaluate(() => navigator.clipboard.readText()), "https://example.test/c/ZV-1", "copied address");
  await advance(page, 1500);
  equal(await published.getByRole("button", { name: "کپی شد" }).count(), 1, "still copied at 1500 ms");
  await advance(page, 200);
  await published.getByRole("button", { name: "کپی لینک" }).waitFor();
  await published.getByRole("button", { name: "دیدن گواهی" }).click();
  await wait_for(page, () => window.__calls.some((c) => c.name === "open_link"), null, "open_link");
  equal((await invoked(page, "open_link")).map((c) => c.args.url), ["https://example.test/c/ZV-1"], "certificate opened");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED, WAITING, EXPIRED, LAPSED] }],
    history_refresh: [{ hold: true }],
  },
  init: `window.__refreshed = ${JSON.stringify([
    PUBLISHED,
    { ...WAITING, certificateUrl: "https://example.test/c/ZV-2", publicId: "ZV-2" },
    EXPIRED,
    LAPSED,
  ])};`,
});

test("history: a waiting claim is copied and published on the site; only settled entries ask no refresh", async (page) => {
  await open_history(page);
  const waiting = page.locator("[data-session=waiting]");
  await waiting.getByRole("button", { name: "کپی کد" }).click();
  await waiting.getByRole("button", { name: "کپی شد" }).waitFor();
  equal(await page.evaluate(() => navigator.clipboard.readText()), "K7M2Q9", "copied code");
  await waiting.getByRole("button", { name: "انتشار در سایت" }).click();
  await wait_for(page, () => window.__calls.some((c) => c.name === "open_link"), null, "open_link");
  equal((await invoked(page, "open_link"))[0].args.url, "https://example.test/claim/waiting", "claim page opened");
  // The refresh failed: the loaded list stays.
  await page.getByTestId("history-refreshing").waitFor({ state: "detached" });
  equal(await states(page), ["waiting:waiting"], "list kept");

  await page.getByTestId("brand-button").click();
  await page.evaluate(() => window.__answer("history_list", [{ ok: window.__settled }]));
  await open_history(page);
  await settle(page);
  equal(await states(page), ["published:published", "expired:expired"], "settled list");
  equal((await invoked(page, "history_refresh")).length, 1, "no refresh for settled entries");
  equal(await page.getByTestId("history-refreshing").count(), 0, "no refresh line");
}, {
  clock: true,
  host: { history_list: [{ ok: [WAITING] }], history_refresh: [{ err: "no data folder" }] },
  init: `window.__settled = ${JSON.stringify([PUBLISHED, EXPIRED])};`,
});

const UNCONFIRMED = entry("maybe", { unconfirmed: true, gradeLetter: null, gradeScore: null, model: "ThinkPad X1 Carbon" });
const UNCONFIRMED_LAPSED = entry("maybe-lapsed", { unconfirmed: true, claimExpiresAt: PAST, claimCode: null, claimUrl: null, gradeLetter: null });
const NAMELESS = entry("nameless", { unconfirmed: true, manufacturer: null, model: null, claimCode: "N4M3L5" });
const TIP_WAITING =
  "پاسخ قابل استفاده‌ای از سرور به ارسال این گزارش نرسید؛ شاید سرور آن را داشته باشد. کد گواهی را نگه دارید؛ «به‌روزرسانی فهرست» از سرور می‌پرسد و اگر گزارش را داشته باشد، تأییدش می‌کند.";
const TIP_LAPSED =
  "پاسخ قابل استفاده‌ای از سرور به ارسال این گزارش نرسید و مهلت کد گواهی‌اش هم تمام شده است؛ حتی اگر گزارش به سرور رسیده باشد، دیگر منتشر نمی‌شود. برای گواهی، لپ‌تاپ را دوباره بررسی کنید و گزارش تازه‌ای بفرستید.";
const notes = (page) =>
  page.getByTestId("history-entry").evaluateAll((els) =>
    els.map((e) => [e.dataset.session, e.querySelector("[data-testid=history-unconfirmed]")?.textContent ?? null, e.querySelector("[data-testid=history-unconfirmed-note]")?.textContent ?? null]),
  );

test("history: a not-confirmed record says what holds for it; the refresh button asks the server and says what it settled, or why it failed", async (page) => {
  await open_history(page);
  await page.getByTestId("history-refreshing").waitFor();
  equal(await notes(page), [
    ["maybe", "تأییدنشده", TIP_WAITING],
    ["maybe-lapsed", "تأییدنشده", TIP_LAPSED],
    ["published", null, null],
  ], "each record's chip and tip");
  const button = page.getByTestId("history-refresh");
  equal(await button.getAttribute("aria-disabled"), "true", "busy while the refresh on entering is out");
  await button.click({ force: true });
  // The refresh on entering settled nothing: nothing is said of it.
  await page.evaluate((list) => window.__release("history_refresh", { ok: { list, asked: 2, unanswered: 0 } }), [UNCONFIRMED, UNCONFIRMED_LAPSED, PUBLISHED]);
  await page.getByTestId("history-refreshing").waitFor({ state: "detached" });
  equal(await page.getByTestId("history-refreshed").count(), 0, "no word on a refresh on entering that changed nothing");

  // Asked by the person: busy however fast the answer; then the record the server holds is said
  // by name, its chip goes, and the one whose claim ran out keeps its tip.
  await button.click();
  equal(await button.getAttribute("aria-disabled"), "true", "busy");
  await page.evaluate((list) => window.__release("history_refresh", { ok: { list, asked: 2, unanswered: 0 } }), [{ ...UNCONFIRMED, unconfirmed: false }, UNCONFIRMED_LAPSED, PUBLISHED]);
  await advance(page, 600);
  const done = page.getByTestId("history-refreshed");
  await done.waitFor();
  assert(/^فهرست به‌روز شد، ساعت [۰-۹]{2}:[۰-۹]{2}:[۰-۹]{2}\.$/.test((await done.locator("p").first().innerText()).trim()), `done line: ${await done.innerText()}`);
  equal(await page.getByTestId("history-settled").locator("p").innerText(), "سرور این گزارش را دارد و دیگر تأییدنشده نیست:", "settled line");
  const named = await page.getByTestId("history-settled-entry").innerText();
  assert(named.includes("LENOVO ThinkPad X1 Carbon"), `the settled record named: ${named}`);
  // The count agrees with the marks: the record whose claim ran out is still marked, and said as
  // one that can no longer be published, with no code to keep.
  equal(
    await page.getByTestId("history-still-unconfirmed").innerText(),
    "یک گزارش هنوز تأییدنشده است و مهلت کد گواهی‌اش تمام شده است؛ دیگر منتشر نمی‌شود.",
    "the one still marked",
  );
  equal(await notes(page), [["maybe", null, null], ["maybe-lapsed", "تأییدنشده", TIP_LAPSED], ["published", null, null]], "chips after");
  equal((await invoked(page, "history_refresh")).length, 2, "a click while busy asked nothing");

  // Failed: the list stays, the failure is said in Persian with the way on and the program's words.
  await button.click();
  await advance(page, 600);
  const failed = page.getByTestId("history-refresh-failed");
  await failed.waitFor();
  equal(await page.getByTestId("history-refresh-way-on").innerText(), BUSY, "the list busy");
  equal(await page.getByTestId("history-refresh-reason").innerText(), "history.json is busy with another change; try again in a moment", "the program's words");
  equal(await page.getByTestId("history-refreshed").count(), 0, "the earlier result gone");
  await button.click();
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-refresh-reason]")?.textContent === "no data folder", null, "the second failure");
  equal(await page.getByTestId("history-refresh-way-on").innerText(), "چند لحظه بعد دوباره «به‌روزرسانی فهرست» را بزنید.", "the way on");
  assert((await failed.innerText()).includes("فهرست به‌روز نشد"), "said as not refreshed");
  equal(await notes(page), [["maybe", null, null], ["maybe-lapsed", "تأییدنشده", TIP_LAPSED], ["published", null, null]], "the list kept");

  // Still not confirmed, the claim holding: said, with what to do.
  await page.evaluate((list) => window.__answer("history_refresh", [{ ok: { list, asked: 1, unanswered: 0 } }]), [UNCONFIRMED, PUBLISHED]);
  await button.click();
  await advance(page, 600);
  await page.getByTestId("history-still-unconfirmed").waitFor();
  assert((await page.getByTestId("history-still-unconfirmed").innerText()).startsWith("یک گزارش هنوز تأییدنشده است"), "one still waits");
  equal(await notes(page), [["maybe", "تأییدنشده", TIP_WAITING], ["published", null, null]], "the list as the program read it");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [UNCONFIRMED, UNCONFIRMED_LAPSED, PUBLISHED] }],
    history_refresh: [{ hold: true }, { hold: true }, { err: "history.json is busy with another change; try again in a moment" }, { err: "no data folder" }],
  },
});

test("history: a refresh whose questions got no answer says so, for all or for some, and never that the list was brought up to date", async (page) => {
  await open_history(page);
  // On entering: nothing answered, said at once, with the way on.
  const unanswered = page.getByTestId("history-refresh-unanswered");
  await unanswered.waitFor();
  equal(await unanswered.getAttribute("data-all"), "true", "all unanswered");
  assert((await unanswered.innerText()).startsWith("پرسش از سرور بی‌پاسخ ماند"), `said: ${await unanswered.innerText()}`);
  equal(
    await page.getByTestId("history-refresh-unanswered-way-on").innerText(),
    "اینترنت یا فیلترشکن را بررسی کنید و کمی بعد دوباره «به‌روزرسانی فهرست» را بزنید. تا آن وقت کد گواهی گزارش‌های تأییدنشده را نگه دارید.",
    "the way on",
  );
  equal(await page.getByTestId("history-refreshed-at").count(), 0, "not said as brought up to date");
  equal(await notes(page), [["maybe", "تأییدنشده", TIP_WAITING], ["nameless", "تأییدنشده", TIP_WAITING]], "the list as it was");

  // Asked again: one of two answered, and settled; it came from a machine with no model name and
  // is named by its claim code.
  await page.getByTestId("history-refresh").click();
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-refresh-unanswered]")?.dataset.all === "false", null, "the partial answer");
  const partly = await unanswered.innerText();
  assert(partly.startsWith("فهرست فقط تا جایی به‌روز شد که سرور پاسخ داد") && partly.includes("درباره‌ی ۱ گزارش از ۲ گزارش"), `partly: ${partly}`);
  equal(await page.getByTestId("history-refreshed-at").count(), 0, "still not said as brought up to date");
  const named = await page.getByTestId("history-settled-entry").innerText();
  assert(named.startsWith("گزارش با کد") && named.includes("N4M3L5") && !named.includes("—"), `named by its code: ${named}`);
  assert((await page.getByTestId("history-still-unconfirmed").innerText()).startsWith("یک گزارش هنوز تأییدنشده است"), "one still marked");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [UNCONFIRMED, NAMELESS] }],
    history_refresh: [
      { ok: { list: [UNCONFIRMED, NAMELESS], asked: 2, unanswered: 2 } },
      { ok: { list: [UNCONFIRMED, { ...NAMELESS, unconfirmed: false }], asked: 2, unanswered: 1 } },
    ],
  },
});

const NO_NAME = { manufacturer: null, model: null, gradeLetter: null };
const NAMELESS_PUBLISHED = entry("n-published", { ...NO_NAME, claimCode: "P7B1S4", certificateUrl: "https://example.test/c/8F3KQ2WX9", publicId: "8F3KQ2WX9" });
const NAMELESS_WAITING = entry("n-waiting", { ...NO_NAME, claimCode: "W4T9N2" });
const NAMELESS_LAPSED = entry("n-lapsed", { ...NO_NAME, claimCode: null, claimUrl: null, claimExpiresAt: PAST });

// Records from a machine that gave no model name, settled by a refresh: each named as its entry
// in the list shows it, so the person can find it there: a published one by its certificate (its
// claim code is kept but no longer what the list shows), a waiting one by its claim code, one whose
// claim ran out and whose code was cleared as a report without a name, said as never to be
// published although the server holds it.
test("history: settled records without a model name are named as their entries show them; one whose claim ran out is said as never to be published", async (page) => {
  await open_history(page);
  await page.getByTestId("history-settled").waitFor();
  equal(
    await page.getByTestId("history-settled").locator("p").innerText(),
    "سرور این ۳ گزارش را دارد و دیگر تأییدنشده نیستند:",
    "settled line",
  );
  const named = await page.getByTestId("history-settled-entry").evaluateAll((els) =>
    els.map((e) => [e.dataset.state, e.innerText.replace(/[\u2066-\u2069]/g, "")]),
  );
  equal(named.map(([state]) => state), ["published", "waiting", "expired"], "states");
  assert(named[0][1].startsWith("گزارش با گواهی ZV-8F3KQ-2WX9") && !named[0][1].includes("P7B1S4"), `published named: ${named[0][1]}`);
  assert(named[1][1].startsWith("گزارش با کد W4T9N2"), `waiting named: ${named[1][1]}`);
  assert(named[2][1].startsWith("گزارشی بدون نام دستگاه · ارسال") && !named[2][1].includes("—"), `lapsed named: ${named[2][1]}`);
  assert(named[2][1].endsWith("مهلت کد گواهی‌اش تمام شده است؛ دیگر منتشر نمی‌شود."), `lapsed said: ${named[2][1]}`);
  equal(await page.getByTestId("history-settled-lapsed").count(), 1, "only the lapsed one said so");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [NAMELESS_PUBLISHED, NAMELESS_WAITING, NAMELESS_LAPSED].map((e) => ({ ...e, unconfirmed: true, certificateUrl: null, publicId: null })) }],
    // The refresh on entering settles all three; the last one's claim ran out and its code was cleared.
    history_refresh: [{ ok: { list: [NAMELESS_PUBLISHED, NAMELESS_WAITING, NAMELESS_LAPSED], asked: 3, unanswered: 0 } }],
  },
});

const entries = (page) => page.getByTestId("history-entry").count();
const focused = (page) => page.evaluate(() => document.activeElement?.dataset.testid ?? document.activeElement?.tagName);

test("history: a removal asks first, a double click only asks, Escape and cancel keep the entry, a refused one stays", async (page) => {
  await open_history(page);
  equal(await states(page), ["waiting:waiting", "twin:expired", "published:published", "twin:expired"], "loaded");
  const waiting = page.locator("[data-session=waiting]");

  // A double click on the bin asks once and removes nothing; the question of a waiting entry
  // says that its claim code is kept nowhere else.
  await waiting.getByTestId("history-remove").dblclick();
  const question = waiting.getByTestId("remove-confirm");
  await question.waitFor();
  assert((await question.innerText()).includes("کد گواهی‌اش را جای دیگری نگه نمی‌دارد"), "waiting note");
  await page.locator("[data-session=published]").getByTestId("history-remove").click();
  assert((await page.getByTestId("remove-confirm").innerText()).includes("گواهی منتشرشده سر جایش می‌ماند"), "published note");
  equal(await page.getByTestId("remove-confirm").count(), 1, "one question at a time");
  await page.getByTestId("question-cancel").click();
  await page.getByTestId("remove-confirm").waitFor({ state: "detached" });
  equal(await focused(page), "history-remove", "focus back on the bin");

  // Escape closes the question and nothing larger.
  await waiting.getByTestId("history-remove").click();
  await question.waitFor();
  await page.keyboard.press("Escape");
  await question.waitFor({ state: "detached" });
  await view_is(page, "history");
  equal(await entries(page), 4, "nothing removed by asking");
  equal((await invoked(page, "history_remove")).length, 0, "no remove call yet");

  // The program refuses: the entries stay and the entry says so.
  const twin = page.locator("[data-session=twin]").first();
  await twin.getByTestId("history-remove").click();
  await twin.getByRole("button", { name: "بله، حذف شود" }).click();
  await twin.getByTestId("remove-failed").waitFor();
  equal((await twin.getByTestId("remove-failed").innerText()).trim(), "این گزارش حذف نشد؛ فهرست ذخیره‌شده تغییر نکرد.", "refusal note");
  equal(await entries(page), 4, "a refused removal keeps the entries");

  // Asked again and confirmed with a double click: one call, and only this session goes.
  await twin.getByTestId("history-remove").click();
  equal(await page.getByTestId("remove-failed").count(), 0, "the note goes with a new question");
  await twin.getByRole("button", { name: "بله، حذف شود" }).dblclick();
  await wait_for(page, () => window.__held("history_remove") === 1, null, "held remove");
  assert(await twin.getByRole("button", { name: "بله، حذف شود" }).isDisabled(), "answers wait for the program");
  await page.keyboard.press("Escape");
  equal(await twin.getByTestId("remove-confirm").count(), 1, "Escape does not hide a removal under way");
  await page.evaluate(() => window.__release("history_remove", { ok: null }));
  await wait_for(page, () => document.querySelectorAll("[data-testid=history-entry]").length === 2, null, "two left");
  equal(await states(page), ["waiting:waiting", "published:published"], "both entries of the session removed");
  equal((await invoked(page, "history_remove")).map((c) => c.args), [{ sessionId: "twin" }, { sessionId: "twin" }], "remove calls");
  // The focus goes to the record that took the removed one's place, not to the page's body.
  equal(await page.evaluate(() => document.activeElement?.dataset.session), "published", "focus on the next record");

  // The clear question counts the waiting report whose code only this list holds.
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  const waitingLine = page.getByTestId("clear-waiting");
  equal(
    (await waitingLine.innerText()).trim(),
    "یکی از این گزارش‌ها هنوز منتشر نشده است و برنامه کد گواهی‌اش را جای دیگری نگه نمی‌دارد؛ با پاک کردن فهرست، این کد از دست می‌رود.",
    "clear question on one waiting report",
  );
  assert((await waitingLine.getAttribute("class")).includes("text-copper"), "said in copper");
  await page.getByTestId("question-cancel").click();

  // Removing the last record of the list leaves no record after it: the heading takes the focus.
  await page.locator("[data-session=published]").getByTestId("history-remove").click();
  await page.getByRole("button", { name: "بله، حذف شود" }).press("Enter");
  await page.evaluate(() => window.__release("history_remove", { ok: null }));
  await wait_for(page, () => document.querySelectorAll("[data-testid=history-entry]").length === 1, null, "one left");
  equal(await focused(page), "history-heading", "focus on the heading");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [WAITING, entry("twin", { expired: true }), PUBLISHED, entry("twin", { expired: true })] }],
    history_refresh: [{ err: "offline" }],
    history_remove: [{ err: "history.json could not be read: Input/output error (os error 5)" }, { hold: true }],
  },
});

test("history: clearing asks once, Escape closes the smallest thing first, a refused clear keeps the list", async (page) => {
  await open_history(page);
  equal(await states(page), ["published:published", "expired:expired"], "loaded");

  // A double click on the clear button only asks, also where the confirm comes to stand under the
  // pointer (the button's start side); cancel leaves the list.
  const clearButton = page.getByRole("button", { name: "پاک کردن فهرست" });
  const box = await clearButton.boundingBox();
  await clearButton.dblclick({ position: { x: box.width - 12, y: box.height / 2 } });
  await page.getByTestId("clear-confirm").waitFor();
  equal((await invoked(page, "history_clear")).length, 0, "nothing cleared by a double click");
  await page.getByRole("button", { name: "انصراف" }).click();
  await page.getByRole("button", { name: "پاک کردن فهرست" }).waitFor();

  // With the theme menu open over the question, Escape closes the menu, then the question, and
  // then nothing else.
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "hidden" });
  equal(await page.getByTestId("clear-confirm").count(), 1, "question still open under the closed menu");
  await page.keyboard.press("Escape");
  await page.getByTestId("clear-confirm").waitFor({ state: "detached" });
  await page.keyboard.press("Escape");
  await view_is(page, "history");
  equal(await states(page), ["published:published", "expired:expired"], "Escape removed nothing");

  // Refused: the list stays with a note; then cleared.
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  equal(await page.getByTestId("clear-waiting").count(), 0, "no waiting report to warn about");
  equal(await page.getByTestId("clear-copies").count(), 0, "no copies to speak of");
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("clear-failed").waitFor();
  equal(await states(page), ["published:published", "expired:expired"], "a refused clear keeps the list");
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  equal(await page.getByTestId("clear-failed").count(), 0, "the note goes with a new question");
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  equal((await invoked(page, "history_clear")).length, 2, "cleared once after the refusal");
  equal(await page.getByTestId("clear-history").count(), 0, "no clear control on an empty list");

  // The welcome screen follows the count: no history button once the list is empty.
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button gone");
}, {
  clock: true,
  host: {
    // The count at start, the list on entering, and the program's list once cleared.
    history_list: [{ ok: [PUBLISHED, EXPIRED] }, { ok: [PUBLISHED, EXPIRED] }, { ok: [] }],
    history_clear: [{ err: "Permission denied (os error 13)" }, { ok: null }],
  },
});

const IN_USE = "برنامه‌ی دیگری روی این کامپیوتر فهرست گزارش‌های ارسال‌شده را قفل کرده است (شاید نسخه‌ی دیگری از زوروان که باز است)؛ اگر زوروان جای دیگری باز است آن را ببندید، یا چند لحظه بعد دوباره امتحان کنید.";
const BUSY = "فهرست گزارش‌های ارسال‌شده درگیر ذخیره‌ی تغییر دیگری است؛ چند لحظه بعد دوباره امتحان کنید.";
const CHANGING = "فایل فهرست گزارش‌های ارسال‌شده همین چند لحظه پیش تغییر کرد و هنوز به شکل فهرست خوانده نمی‌شود؛ چند لحظه بعد دوباره امتحان کنید.";
const LEASE = "برنامه‌ی دیگری فایل فهرست گزارش‌های ارسال‌شده را در دست دارد؛ چند لحظه بعد دوباره امتحان کنید.";
const tried = (page) => page.getByTestId("history-tried");

test("history: a list that cannot be read says so with the reason and reads again, visibly; the start screen keeps its way there", async (page) => {
  // The count failed at start: unknown is not zero, so the way to the list is offered.
  await open_history(page);
  const box = page.getByTestId("history-unreadable");
  await box.waitFor();
  assert((await box.innerText()).includes("فهرست گزارش‌های ارسال‌شده خوانده نشد"), "says the list could not be read");
  const reason = page.getByTestId("history-unreadable-reason");
  equal(await reason.innerText(), "history.json could not be read: Input/output error (os error 5)", "the program's reason");
  equal(await reason.evaluate((e) => getComputedStyle(e).direction), "ltr", "reason left to right");
  equal(await page.getByTestId("history-unreadable-body").innerText(), "برنامه چیزی از این فهرست پاک نکرده است. چند لحظه بعد دوباره امتحان کنید.", "a disk's fault is not blamed on another copy");
  equal(await page.getByTestId("history-empty").count(), 0, "never the empty box");
  equal(await page.getByTestId("clear-history").count(), 0, "no clear control");
  equal(await tried(page).count(), 0, "no try said before any");

  // Read again: busy while it reads, however fast the answer; refused again, now because another
  // copy has the list, which is said in Persian. A new reason is a new failure: no "tried again".
  const reload = page.getByTestId("history-reload");
  await reload.click();
  equal(await reload.innerText(), "در حال خواندن دوباره…", "busy label");
  equal(await reload.getAttribute("aria-disabled"), "true", "busy");
  // Pressed again while busy (the pointer does not wait for a control that says it is disabled).
  await reload.click({ force: true });
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-unreadable-reason]")?.textContent === "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)", null, "the new reason");
  equal(await reason.innerText(), "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)", "new reason");
  equal(await page.getByTestId("history-unreadable-body").innerText(), IN_USE, "another copy named in Persian");
  equal(await reload.innerText(), "خواندن دوباره", "ready again");
  equal(await tried(page).count(), 0, "no 'tried again' when the reason changed");
  equal((await invoked(page, "history_list")).length, 3, "a second click while busy reads nothing more");

  // Refused again for the same reason: the line says when it was tried.
  await reload.click();
  await advance(page, 600);
  await tried(page).waitFor();
  equal(await reason.innerText(), "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)", "the same reason");
  const first = await tried(page).innerText();
  assert(/^دوباره امتحان شد، ساعت [۰-۹]{2}:[۰-۹]{2}:[۰-۹]{2}؛ باز هم خوانده نشد\.$/.test(first), `tried line: ${first}`);

  // Tried again a few seconds later, failing for another reason: said alone, its line gone.
  await advance(page, 2000);
  await reload.click();
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-unreadable-reason]")?.textContent === "history.json changed while it was read", null, "the newer reason");
  equal(await tried(page).count(), 0, "the line of the earlier reason goes");
  // A file that changed as it was read is not blamed on another copy.
  equal(await reason.innerText(), "history.json changed while it was read", "the newer reason");
  equal(await page.getByTestId("history-unreadable-body").innerText(), CHANGING, "the file changed");
  await page.getByTestId("brand-button").click();
  await view_is(page, "welcome");
  await settle(page);
  await open_history(page);

  // Held by another program's lease: said so, with the program's words beside it.
  await box.waitFor();
  equal(await reason.innerText(), "history.json could not be read: Resource temporarily unavailable (os error 11)", "the lease's reason");
  equal(await page.getByTestId("history-unreadable-body").innerText(), LEASE, "another program holds the file");

  // Read again and found missing: a missing file is an empty history.
  await reload.click();
  await advance(page, 600);
  await page.getByTestId("history-empty").waitFor();
  equal(await box.count(), 0, "the failure box goes");
  equal(await page.getByRole("alert").count(), 0, "no alert left");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).waitFor({ state: "detached" });
  equal((await invoked(page, "history_list")).length, 9, "a count each time the start screen was shown, a load per visit and per retry");
}, {
  clock: true,
  host: {
    history_list: [
      { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" },
      { err: "history.json could not be read: Input/output error (os error 5)" },
      { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" },
      { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" },
      { err: "history.json changed while it was read" },
      { err: "history.json was changed moments ago and does not read as a history yet" },
      { err: "history.json could not be read: Resource temporarily unavailable (os error 11)" },
      { ok: [] },
    ],
  },
});

test("history: a removal or a clearing refused because another copy, or this program, has the list says so in Persian", async (page) => {
  await open_history(page);
  const waiting = page.locator("[data-session=waiting]");
  await waiting.getByTestId("history-remove").click();
  await waiting.getByRole("button", { name: "بله، حذف شود" }).click();
  await waiting.getByTestId("remove-failed").waitFor();
  equal(await waiting.getByTestId("remove-failed-text").innerText(), "این گزارش حذف نشد؛ فهرست ذخیره‌شده تغییر نکرد.", "removal refused");
  equal(await waiting.getByTestId("remove-failed-detail").innerText(), IN_USE, "another copy named");

  // This program's own save held the list a moment: busy, never another copy.
  await waiting.getByTestId("history-remove").click();
  await waiting.getByRole("button", { name: "بله، حذف شود" }).click();
  await wait_for(page, () => document.querySelector("[data-testid=remove-failed-detail]")?.textContent?.includes("درگیر"), null, "the busy note");
  equal(await waiting.getByTestId("remove-failed-detail").innerText(), BUSY, "the list is busy");

  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  equal(await waiting.getByTestId("remove-failed").count(), 0, "the removal's note goes with a new question");
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("clear-failed").waitFor();
  equal(await page.getByTestId("clear-failed-detail").innerText(), IN_USE, "another copy named");
  equal(await states(page), ["published:published", "waiting:waiting"], "nothing taken off the list");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED, WAITING] }],
    history_refresh: [{ err: "offline" }],
    history_remove: [{ err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" }, { err: "history.json is busy with another change; try again in a moment" }],
    history_clear: [{ err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" }],
  },
});

const FIVE = [PUBLISHED, WAITING, EXPIRED, entry("older", { expired: true, claimCode: null }), entry("oldest", { certificateUrl: "https://example.test/c/ZV-0" })];
const FRESH = entry("fresh", { sentAt: Date.parse("2025-03-02T09:15:00Z") });

const question_in_view = (page) => whole_in_view(page, "[data-testid=clear-confirm]", "the whole clear question in view");

test("history: clearing five records opens its question in view and names the records shown; one sent since is not deleted, and the question is asked again", async (page) => {
  await open_history(page);
  equal(await entries(page), 5, "five records");
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  await question_in_view(page);
  assert((await page.getByTestId("clear-waiting").innerText()).startsWith("یکی از این گزارش‌ها"), "one waiting report");
  await page.getByRole("button", { name: "بله، پاک شود" }).click();

  // The program holds a report sent after the list was read: it deletes nothing; the list is read
  // again and the question asked again over it, with the new count.
  const changed = page.getByTestId("clear-changed");
  await changed.waitFor();
  equal(await changed.innerText(), "از وقتی این فهرست را دیدید، گزارشی به آن اضافه شده است که در فهرست شما نبود؛ برای همین چیزی پاک نشد.", "why nothing was deleted");
  equal(await entries(page), 6, "the new list shown");
  equal(await page.locator("[data-session=fresh]").getAttribute("data-state"), "waiting", "the new report listed");
  assert((await page.getByTestId("clear-waiting").innerText()).startsWith("۲ گزارش از این فهرست"), "the new count of waiting reports");
  await question_in_view(page);
  equal(await focused(page), "question-cancel", "asked again from the start: the focus on cancel");

  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  equal((await invoked(page, "history_clear")).map((c) => c.args), [
    { sessionIds: ["published", "waiting", "expired", "older", "oldest"] },
    { sessionIds: ["fresh", "published", "waiting", "expired", "older", "oldest"] },
  ], "each clear names the records shown when it was agreed to");
}, {
  clock: true,
  host: {
    history_list: [{ ok: FIVE }, { ok: FIVE }, { ok: [FRESH, ...FIVE] }],
    history_refresh: [{ err: "offline" }],
    history_clear: [{ err: "the history holds a report that was not on the list shown; nothing was deleted" }, { ok: null }],
  },
});

test("history: a clear that found the list's file unreadable shows the list cleared and names the file kept beside it", async (page) => {
  await open_history(page);
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  const note = page.getByTestId("history-kept-aside");
  assert((await note.innerText()).includes("فایل فهرست خوانده نمی‌شد، برای همین پاک نشد"), `kept-aside note: ${await note.innerText()}`);
  const name = page.getByTestId("history-kept-aside-name");
  equal(await name.innerText(), "history.json.invalid.3", "the name it is kept under");
  equal(await name.evaluate((e) => getComputedStyle(e).direction), "ltr", "name left to right");
  equal(await page.getByTestId("clear-failed").count(), 0, "not said as a failure");
  equal(await focused(page), "history-heading", "focus on the heading");

  // The start screen counts the list as empty now.
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button gone");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED, WAITING] }, { ok: [PUBLISHED, WAITING] }, { ok: [] }],
    history_refresh: [{ err: "offline" }],
    history_clear: [{ ok: { keptAs: "history.json.invalid.3" } }],
  },
});

const NOT_A_LIST = "history.json is a link; it does not read as a list of sent reports and is kept as it stands: nothing was deleted";

test("history: a file in the list's place that is not a list is never shown as an empty list; it is named as kept, and setting it aside starts a new list", async (page) => {
  // The start screen's count failed: the way to the list stays.
  await open_history(page);
  const box = page.getByTestId("history-unreadable");
  await box.waitFor();
  equal(await box.getAttribute("data-cause"), "notAList", "the cause");
  equal(await page.getByTestId("history-empty").count(), 0, "never the empty box");
  const body = await page.getByTestId("history-unreadable-body").innerText();
  assert(body.includes("به شکل فهرست خوانده نمی‌شود") && body.includes("همان‌طور که هست نگه داشته") && body.includes("چیزی از آن پاک نشده"), `says it is kept, nothing deleted: ${body}`);
  const file = page.getByTestId("history-unreadable-file");
  equal(await file.innerText(), "history.json", "names the file");
  equal(await file.evaluate((e) => getComputedStyle(e).direction), "ltr", "name left to right");
  assert((await page.getByTestId("history-unreadable-way-on").innerText()).includes("فهرست تازه‌ای شروع می‌شود"), "the way on");
  equal(await page.getByTestId("history-reload").count(), 0, "reading again would find the same file");

  // Set aside by keyboard: the list is new and empty, and the note names the file kept.
  const set_aside = page.getByTestId("history-set-aside");
  await set_aside.focus();
  await page.keyboard.press("Enter");
  await page.getByTestId("history-empty").waitFor();
  equal(await page.getByTestId("history-kept-aside-name").innerText(), "history.json.invalid.1", "the name it is kept under");
  equal(await box.count(), 0, "the failure box goes");
  equal(await focused(page), "history-heading", "focus on the heading");
  equal((await invoked(page, "history_set_aside")).length, 1, "set aside once");
  equal((await invoked(page, "history_clear")).length, 0, "nothing cleared");
}, {
  clock: true,
  host: {
    history_list: [{ err: NOT_A_LIST }, { err: NOT_A_LIST }],
    history_set_aside: [{ ok: { keptAs: "history.json.invalid.1" } }],
  },
});

test("history: when a list has taken the bad file's place by the click, setting aside shows that list and says nothing was moved", async (page) => {
  await open_history(page);
  await page.getByTestId("history-set-aside").click();
  await page.getByTestId("history-entry").first().waitFor();
  equal(await states(page), ["published:published", "expired:expired"], "the list the program read at the click");
  equal(await page.getByTestId("history-still-a-list").getAttribute("data-left"), "list", "a list in the file's place");
  const note = await page.getByTestId("history-still-a-list").innerText();
  assert(note.includes("به شکل فهرست خوانده می‌شود") && note.includes("چیزی کنار گذاشته یا پاک نشد"), `says so: ${note}`);
  equal(await page.getByTestId("history-unreadable").count(), 0, "the failure box goes");
  equal(await page.getByTestId("history-kept-aside").count(), 0, "no file was set aside");
  equal(await page.getByTestId("history-empty").count(), 0, "never the empty box");
}, {
  clock: true,
  host: {
    history_list: [{ err: NOT_A_LIST }, { err: NOT_A_LIST }],
    history_set_aside: [{ ok: { list: [PUBLISHED, EXPIRED] } }],
  },
});

test("history: when the bad file is gone by the click, setting aside says so and that a new list starts, not that a list took its place", async (page) => {
  await open_history(page);
  await page.getByTestId("history-set-aside").click();
  await page.getByTestId("history-empty").waitFor();
  const note = page.getByTestId("history-still-a-list");
  equal(await note.getAttribute("data-left"), "absent", "the file gone");
  const said = await note.innerText();
  assert(said.startsWith("فایل فهرست دیگر آنجا نیست") && said.includes("فهرست تازه‌ای با اولین گزارشی که بفرستید شروع می‌شود"), `says so: ${said}`);
  assert(!said.includes("به شکل فهرست خوانده می‌شود"), `not said as a list: ${said}`);
  equal(await page.getByTestId("history-empty-text").innerText(), EMPTY_SINCE_START, "not 'nothing sent yet'");
  equal(await page.getByTestId("history-kept-aside").count(), 0, "no file was set aside");
}, {
  clock: true,
  host: {
    history_list: [{ err: NOT_A_LIST }, { err: NOT_A_LIST }],
    history_set_aside: [{ ok: { list: [], absent: true } }],
  },
});

const DENIED = "history.json could not be read: Permission denied (os error 13); the file is at /home/seller/.local/share/app.zorvan.desktop/history.json";

test("history: a file the program may not read is said as such, with where it is and what to do; a try that fails for a new reason says no 'tried again'", async (page) => {
  await open_history(page);
  const box = page.getByTestId("history-unreadable");
  await box.waitFor();
  equal(await box.getAttribute("data-cause"), "denied", "the cause");
  const body = await page.getByTestId("history-unreadable-body").innerText();
  assert(body.includes("اجازه‌ی خواندن") && !body.includes("چند لحظه بعد"), `not allowed, no 'in a moment': ${body}`);
  equal(await page.getByTestId("history-unreadable-file").innerText(), "/home/seller/.local/share/app.zorvan.desktop/history.json", "where the file is");
  assert((await page.getByTestId("history-unreadable-way-on").innerText()).includes("اجازه‌ی خواندن و نوشتن"), "what to do");

  // Read again, refused the same way: the try's time is said.
  await page.getByTestId("history-reload").click();
  await advance(page, 600);
  await tried(page).waitFor();
  // Read again, refused now because another copy holds the list: a new reason, said alone.
  await page.getByTestId("history-reload").click();
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-unreadable]")?.getAttribute("data-cause") === "inUse", null, "the new reason");
  equal(await tried(page).count(), 0, "no 'tried again' for a new reason");
}, {
  clock: true,
  host: {
    history_list: [{ err: DENIED }, { err: DENIED }, { err: DENIED }, { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" }],
  },
});

const FOLDER_DENIED = "app.zorvan.desktop could not be opened: Permission denied (os error 13); the folder is at /home/seller/.local/share/app.zorvan.desktop";

test("history: a refused folder is labelled as the folder and a refused file as the file, each with its path", async (page) => {
  await open_history(page);
  await page.getByTestId("history-unreadable").waitFor();
  equal(await page.getByTestId("history-unreadable-place").innerText(), "پوشه:", "the folder's label");
  equal(await page.getByTestId("history-unreadable-file").innerText(), "/home/seller/.local/share/app.zorvan.desktop", "the folder's path");
  await page.getByTestId("history-reload").click();
  await advance(page, 600);
  await wait_for(page, () => document.querySelector("[data-testid=history-unreadable-place]")?.textContent === "فایل:", null, "the file's label");
  equal(await page.getByTestId("history-unreadable-file").innerText(), "/home/seller/.local/share/app.zorvan.desktop/history.json", "the file's path");
}, {
  clock: true,
  // The start screen reads the list first.
  host: { history_list: [{ err: FOLDER_DENIED }, { err: FOLDER_DENIED }, { err: DENIED }] },
});

test("history: a removal that found the list's file was no list shows the new, empty list and names the file kept", async (page) => {
  await open_history(page);
  await page.getByTestId("history-entry").first().waitFor();
  await page.getByRole("button", { name: "حذف از فهرست" }).first().click();
  await page.getByRole("button", { name: "بله، حذف شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  equal(await page.getByTestId("history-kept-aside-name").innerText(), "history.json.invalid.2", "the name it is kept under");
  equal(await page.getByTestId("history-entry").count(), 0, "the other entry is not shown: the list saved is empty");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED, EXPIRED] }, { ok: [PUBLISHED, EXPIRED] }],
    history_remove: [{ ok: { keptAs: "history.json.invalid.2" } }],
  },
});

const FOLDER = "/home/seller/.local/share/app.zorvan.desktop";
const EMPTY_NEW_LIST = "فهرست تازه خالی است: هنوز گزارشی در آن ثبت نشده است. فهرست پیشین پاک نشده و با نامی که بالا آمده کنار گذاشته شده است.";
const EMPTY_SINCE_START = "این فهرست خالی است: از وقتی فهرست تازه‌ای شروع شد یا پاک شد، گزارشی در آن ثبت نشده است.";

test("history: with copies set aside, the clear question says they stay on the laptop, may hold claim codes, and where they are", async (page) => {
  await open_history(page);
  await page.getByTestId("history-copies").waitFor();
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  const line = page.getByTestId("clear-copies");
  const said = await line.innerText();
  assert(said.startsWith("۲ نسخه‌ی کنارگذاشته‌ی فایل فهرست با این کار پاک نمی‌شوند: روی این لپ‌تاپ می‌مانند و ممکن است کد گواهی"), `the copies: ${said}`);
  assert(said.includes("در این پوشه:") && said.includes(FOLDER), `where: ${said}`);
  equal(await line.locator("bdi").evaluate((e) => getComputedStyle(e).direction), "ltr", "folder left to right");
  await question_in_view(page);
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  equal((await invoked(page, "history_clear")).length, 1, "cleared");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED] }],
    history_copies: [{ ok: { folder: FOLDER, copies: ["history.json.invalid.1", "history.json.invalid.2"] } }],
    history_clear: [{ ok: null }],
  },
});

test("history: copies set aside keep the way to an empty list, and the screen names them, where they are and what they may hold", async (page) => {
  // The list is empty but copies are there: the start screen offers the list.
  await open_history(page);
  await page.getByTestId("history-empty").waitFor();
  await page.getByTestId("history-copies").waitFor();
  equal(await page.getByTestId("history-empty-text").innerText(), `${EMPTY_SINCE_START} گزارش‌های پیش از آن ممکن است در نسخه‌های کنارگذاشته‌ی بالا باشند.`, "empty beside the copies");
  const note = page.getByTestId("history-copies");
  await note.waitFor();
  equal(await page.getByTestId("history-copy-name").allInnerTexts(), ["history.json.invalid.1", "history.json.invalid.4"], "names in number order");
  const body = await page.getByTestId("history-copies-body").innerText();
  assert(body.includes("کد گواهی") && body.includes("پاک نمی‌کند") && body.includes("بازشان کنید") && body.includes("پاکشان کنید"), `what they may hold and the way on: ${body}`);
  const folder = page.getByTestId("history-copies-folder");
  assert((await folder.innerText()).includes(FOLDER), "names the folder");
  for (const ltr of await note.locator("bdi").all()) equal(await ltr.evaluate((e) => getComputedStyle(e).direction), "ltr", "names and folder left to right");
  equal(await note.locator("bdi").count(), 3, "two names and the folder isolated");
  await whole_in_view(page, "[data-testid=history-copies]", "the copies note");

  // The copies gone (deleted by the person): the start screen no longer offers the empty list.
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button gone with the copies");
}, {
  host: {
    history_list: [{ ok: [] }],
    history_copies: [
      { ok: { folder: FOLDER, copies: ["history.json.invalid.1", "history.json.invalid.4"] } },
      { ok: { folder: FOLDER, copies: ["history.json.invalid.1", "history.json.invalid.4"] } },
      { ok: { folder: FOLDER, copies: [] } },
    ],
  },
});

test("history: setting the file aside names the new copy beside the earlier ones, and the start screen keeps the way to the list", async (page) => {
  await open_history(page);
  await page.getByTestId("history-set-aside").click();
  await page.getByTestId("history-empty").waitFor();
  await page.getByTestId("history-copies").waitFor();
  equal(await page.getByTestId("history-copy-name").allInnerTexts(), ["history.json.invalid.1", "history.json.invalid.2"], "the new copy listed");
  equal(await page.getByTestId("history-empty-text").innerText(), EMPTY_NEW_LIST, "the new list is empty, not 'nothing sent yet'");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).waitFor();
}, {
  host: {
    history_list: [{ err: NOT_A_LIST }, { err: NOT_A_LIST }, { ok: [] }],
    history_copies: [
      { ok: { folder: FOLDER, copies: ["history.json.invalid.1"] } },
      { ok: { folder: FOLDER, copies: ["history.json.invalid.1"] } },
      { ok: { folder: FOLDER, copies: ["history.json.invalid.1", "history.json.invalid.2"] } },
    ],
    history_set_aside: [{ ok: { keptAs: "history.json.invalid.2" } }],
  },
});
