// The main flow in the browser: scan, summary, send, done and publication, the send failures of
// every kind, the drive-health reading, the screen-test hand-over and the payload drawer.
import { PUBLISHED, SUBMITTED, drive, locked_hdd, no_battery, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, WAITING, advance, rescan_from_done, scan_to_summary, send, settle } from "./flow_steps.mjs";
import { assert, equal, invoked, percent_sides, snap, test, view_is, wait_for, whole_in_view } from "./harness.mjs";

const text = (page, id) => page.getByTestId(id).innerText();
const HISTORY_ITEM = { sessionId: "s1", sentAt: 0, claimCode: "K7M2Q9" };

test("main flow: scan, summary, send, done, published", async (page, errors) => {
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button on a fresh start");
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  equal(await page.getByRole("button", { name: "صفحه‌ی اول" }).count(), 0, "home button while busy");
  assert(await page.getByTestId("brand-button").isDisabled(), "brand button enabled while busy");
  // A scan that answers at once still walks through the parts.
  await advance(page, 3 * 520);
  equal(await page.getByTestId("scan-percent").getAttribute("data-value"), "43", "percent after three parts");
  equal(await percent_sides(page.getByTestId("scan-percent")), ["left"], "dial's sign after its digits");
  equal(await page.locator("[data-part=memory]").getAttribute("data-mark"), "done", "memory row");
  equal(await page.locator("[data-part=gpu]").getAttribute("data-mark"), "active", "gpu row");
  await advance(page, SCAN_MS - 3 * 520);
  await view_is(page, "summary");

  equal(await text(page, "summary-brand"), "LENOVO", "brand line");
  equal(await text(page, "summary-model"), "ThinkPad T14 Gen 2i", "model");
  assert((await text(page, "summary-facts")).includes("Intel Core i7-1165G7"), "tidied processor in the facts");
  equal(await page.getByTestId("grade-seal").getAttribute("aria-label"), "سلامت کل: عالی، ۹۱ از ۱۰۰", "preview grade");
  equal(await page.getByTestId("drive-card").count(), 1, "one drive card");
  equal(await percent_sides(page.getByTestId("summary-cards")), ["left", "left"], "signs of the battery and the drive");
  equal(await page.getByTestId("drive-access").count(), 0, "no drive panel with open drives");
  equal(await page.getByTestId("summary-warnings").count(), 0, "no warnings");

  await send(page, "done");
  equal(await page.getByTestId("claim-code").getAttribute("aria-label"), "K7M2Q9", "claim code");
  equal(await page.getByTestId("history-not-kept").count(), 0, "a kept record raises no note");
  equal(await page.getByTestId("claim-code").locator("span").count(), 6, "one box per character");
  const starts = await page.getByTestId("claim-code").locator("span").evaluateAll((boxes) => boxes.flatMap((b, i) => (b.dataset.groupStart ? [i] : [])));
  equal(starts, [3], "three and three");
  equal((await invoked(page, "poll_status")).length, 1, "first poll at once");
  equal(await page.locator("[data-testid=screen]").getAttribute("data-view"), "done", "done view");
  await advance(page, 3000);
  await page.getByTestId("certificate-url").waitFor();
  equal(await text(page, "certificate-url"), PUBLISHED.certificateUrl, "certificate link");
  equal(await page.getByTestId("grade-seal").getAttribute("data-public-id"), "8F3KQ2WX9", "seal bound to the id");
  assert((await page.getByTestId("seal-ring-text").textContent()).includes("ZV-8F3KQ-2WX9"), "verified ring text");
  equal(await page.getByTestId("confetti").locator("span").count(), 70, "confetti pieces");
  await advance(page, 6000);
  equal((await invoked(page, "poll_status")).length, 2, "no poll after publication");

  // Home keeps the jumps to the summary and the done screen; the history now has an entry.
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).waitFor();
  await page.getByTestId("step-bar").getByRole("button", { name: "گواهی" }).click();
  await view_is(page, "done");
  await page.getByTestId("step-bar").getByRole("button", { name: "بررسی" }).click();
  await view_is(page, "summary");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }, { ok: PUBLISHED }],
    history_list: [{ ok: [] }, { ok: [HISTORY_ITEM] }],
  },
});

test("done screen: a slow send waits for its answer, copying, a link that does not open, an expired claim", async (page) => {
  await scan_to_summary(page);
  await page.getByTestId("send-button").click();
  await view_is(page, "sending");
  await advance(page, 1800);
  equal(await page.getByTestId("sending-steps").getAttribute("data-current"), "2", "last sending step");
  await advance(page, 3000);
  equal(await page.locator("[data-testid=screen]").getAttribute("data-view"), "sending", "still sending without an answer");
  await page.evaluate(() => window.__release("submit", { ok: { ...window.__submitted, claimCode: "K7M2Q9XA", viaProxy: true } }));
  await view_is(page, "done");
  await page.getByText("اتصال از طریق پراکسی سیستم برقرار شد.").waitFor();
  // Eight characters read as four and four, not three and five.
  const starts = await page.getByTestId("claim-code").locator("span").evaluateAll((boxes) => boxes.flatMap((b, i) => (b.dataset.groupStart ? [i] : [])));
  equal(starts, [4], "four and four");

  await page.getByRole("button", { name: "کپی کد" }).click();
  await page.getByRole("button", { name: "کپی شد" }).waitFor();
  equal(await page.evaluate(() => navigator.clipboard.readText()), "K7M2Q9XA", "copied code");
  await advance(page, 1800);
  await page.getByRole("button", { name: "کپی کد" }).waitFor();

  await page.getByRole("button", { name: "باز کردن در سایت" }).click();
  await page.getByTestId("open-failed").waitFor();
  const note = await text(page, "open-failed");
  assert(note.includes("مرورگر باز نشد") && note.includes("این لینک را کپی کنید"), `open-failed note: ${note}`);
  assert(!note.includes("کد"), `the note sends to a code the screen does not offer there: ${note}`);
  assert(note.includes(SUBMITTED.claimUrl), "link to copy");
  await page.getByRole("button", { name: "باز کردن در سایت" }).click();
  await page.getByTestId("open-failed").waitFor({ state: "detached" });

  // The first poll failed, the second waits, the third says expired: polling ends there.
  await advance(page, 6000);
  equal(await page.getByTestId("done").getAttribute("data-poll"), "expired", "polled state");
  await advance(page, 6000);
  equal((await invoked(page, "poll_status")).length, 3, "no poll after expiry");
  // Header, code card and main action all say the claim expired; nothing offers to publish it.
  const done = await text(page, "done");
  for (const said of ["مهلت کد گواهی تمام شد", "این گزارش دیگر قابل انتشار نیست", "مهلت این کد تمام شد", "این کد منقضی شده"]) {
    assert(done.includes(said), `expired screen lacks "${said}": ${done}`);
  }
  for (const untrue of ["آماده‌ی انتشار", "معتبر تا", "این کد را در سایت زوروان وارد کنید", "منتظر انتشار"]) {
    assert(!done.includes(untrue), `expired screen still says "${untrue}"`);
  }
  equal(await page.getByRole("button", { name: "باز کردن در سایت" }).count(), 0, "no open button");
  equal(await page.getByRole("button", { name: "کپی کد" }).count(), 0, "no copy button");
  equal(await page.getByTestId("screen-test-line").count(), 0, "no screen test offered for an expired claim");
  equal(await page.getByTestId("claim-code").getAttribute("aria-label"), "K7M2Q9XA", "the code still shown");
  await page.getByRole("button", { name: "بررسی تازه" }).click();
  await view_is(page, "scanning");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ hold: true }],
    poll_status: [{ err: "nothing uploaded" }, { ok: WAITING }, { ok: { state: "expired", certificateUrl: null, publicId: null } }],
    open_link: [{ ok: false }, { ok: true }],
  },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

test("done screen: a poll that waits for its answer is never overlapped by the next", async (page) => {
  await scan_to_summary(page);
  await send(page, "done");
  equal((await invoked(page, "poll_status")).length, 1, "first poll at once");
  await advance(page, 9000);
  equal((await invoked(page, "poll_status")).length, 1, "no second poll while the first waits");
  // Its answer comes late: the next poll goes out at once, the one after it 3000 ms later.
  await page.evaluate(() => window.__release("poll_status", { ok: { state: "waiting", certificateUrl: null, publicId: null } }));
  await advance(page, 100);
  equal((await invoked(page, "poll_status")).length, 2, "next poll once the late answer came");
  await advance(page, 2700);
  equal((await invoked(page, "poll_status")).length, 2, "the interval counts from the last call");
  await advance(page, 300);
  equal((await invoked(page, "poll_status")).length, 3, "third poll");
  // A late failure is followed the same way; a final answer ends the polling.
  await advance(page, 6000);
  equal((await invoked(page, "poll_status")).length, 3, "no poll while the third waits");
  await page.evaluate(() => window.__release("poll_status", { err: "task 9 panicked" }));
  await advance(page, 100);
  equal((await invoked(page, "poll_status")).length, 4, "next poll after the failure");
  await page.getByTestId("done").and(page.locator("[data-poll=expired]")).waitFor();
  await advance(page, 6000);
  equal((await invoked(page, "poll_status")).length, 4, "no poll after expiry");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: SUBMITTED }],
    poll_status: [{ hold: true }, { ok: WAITING }, { hold: true }, { ok: { state: "expired", certificateUrl: null, publicId: null } }],
  },
});

const note_in_view = (page) => whole_in_view(page, "[data-testid=history-not-kept]", "the whole note in view");

// The Persian said on the done screen for each reason the page knows.
const WHY = {
  inUse: "برنامه‌ی دیگری روی این کامپیوتر فهرست گزارش‌های ارسال‌شده را قفل کرده است (شاید نسخه‌ی دیگری از زوروان که باز است).",
  busy: "فهرست گزارش‌های ارسال‌شده درگیر ذخیره‌ی تغییر دیگری است.",
  changing: "فایل فهرست گزارش‌های ارسال‌شده همین چند لحظه پیش تغییر کرد و هنوز به شکل فهرست خوانده نمی‌شود.",
  notReadYet:
    "فایل فهرست گزارش‌های ارسال‌شده الان به شکل فهرست خوانده نمی‌شود؛ اگر چند ثانیه چیزی آن را تغییر ندهد، برنامه آن را همان‌طور که هست نگه می‌دارد و نشان می‌دهد که فهرست نیست، با دکمه‌ای برای کنار گذاشتنش. گزارشی هم که بفرستید آن را کنار می‌گذارد و فهرست تازه‌ای شروع می‌کند.",
  readCut: "خواندن فایل فهرست گزارش‌های ارسال‌شده نیمه‌کاره ماند.",
  lease: "برنامه‌ی دیگری فایل فهرست گزارش‌های ارسال‌شده را در دست دارد.",
  diskFull: "دیسک این کامپیوتر پر است و فهرست گزارش‌های ارسال‌شده ذخیره نشد.",
};
const IN_USE_REASON = "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)";

/**
 * The not-kept note says `cause` in Persian and hides the program's words, or shows them for an
 * unknown one; a full disk is said in Persian with its way on, the system's words beside it.
 */
async function note_says(page, cause, reason) {
  equal(await page.getByTestId("history-not-kept").getAttribute("data-cause"), cause, `cause of "${reason}"`);
  if (cause === "diskFull") {
    equal(await page.getByTestId("history-not-kept-why").innerText(), WHY[cause], "said in Persian");
    equal(await page.getByTestId("history-not-kept-way-on").innerText(), "کمی فضا روی دیسک آزاد کنید؛ گزارش‌هایی که بعد از آن بفرستید در فهرست نگه داشته می‌شوند.", "the way on");
    equal(await page.getByTestId("history-not-kept-reason").innerText(), reason, "the system's words beside it");
    equal(await page.getByTestId("history-not-kept-reason").evaluate((e) => getComputedStyle(e).direction), "ltr", "reason left to right");
  } else if (cause === "other") {
    equal(await page.getByTestId("history-not-kept-why").count(), 0, "no Persian reason for an unknown one");
    equal(await page.getByTestId("history-not-kept-reason").innerText(), reason, "the program's reason");
    equal(await page.getByTestId("history-not-kept-reason").evaluate((e) => getComputedStyle(e).direction), "ltr", "reason left to right");
  } else {
    equal(await page.getByTestId("history-not-kept-why").innerText(), WHY[cause], "said in Persian");
    equal(await page.getByTestId("history-not-kept-reason").count(), 0, "the program's English not shown");
  }
}

test("done screen: a report whose record could not be kept says so on every face, whole in view, with the reason and what to keep", async (page) => {
  const reasons = ["Input/output error (os error 5)", "No space left on device (os error 28)", IN_USE_REASON];
  const causes = ["other", "diskFull", "inUse"];
  // The last claim's code, of 18 characters, takes two rows: the note then starts below the fold.
  const codes = [SUBMITTED.claimCode, SUBMITTED.claimCode, "K7M2Q9XABCDEFGHJKM"];
  for (const [i, reason] of reasons.entries()) {
    if (i === 0) await scan_to_summary(page);
    else await rescan_from_done(page);
    await page.evaluate(([r, c]) => window.__answer("submit", [{ ok: { ...window.__submitted, historyError: r, claimCode: c } }]), [reason, codes[i]]);
    await send(page, "done");
    const note = page.getByTestId("history-not-kept");
    const said = await note.innerText();
    assert(said.includes("این گزارش در فهرست گزارش‌های ارسال‌شده نگه داشته نشد."), `note: ${said}`);
    assert(said.includes("کد گواهی را کپی کنید یا جایی یادداشت کنید"), `asks to keep the code: ${said}`);
    await note_says(page, causes[i], reason);
    // At the default window size the note stands below the fold: it is brought whole into view.
    await note_in_view(page);
    // The note stands in the code card, and the code can still be copied.
    equal(await note.evaluate((e) => e.closest("[data-testid=code-card]")?.contains(document.querySelector("[data-testid=claim-code]")) ?? false), true, "note in the code card");
    await page.getByRole("button", { name: "کپی کد" }).click();
    await page.getByRole("button", { name: "کپی شد" }).waitFor();
    equal(await page.evaluate(() => navigator.clipboard.readText()), codes[i], "copied code");
    await advance(page, 1800);
  }
  // The step bar's way back to the done screen brings the note with it.
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await view_is(page, "summary");
  await page.getByTestId("step-bar").getByRole("button", { name: "گواهی" }).click();
  await view_is(page, "done");
  await note_says(page, "inUse", IN_USE_REASON);

  // Published after its record failed: the note stays, and asks to keep the certificate's link.
  await page.evaluate((p) => window.__answer("poll_status", [{ ok: p }]), PUBLISHED);
  await advance(page, 3000);
  await page.getByTestId("certificate-url").waitFor();
  const published = await page.getByTestId("history-not-kept").innerText();
  assert(published.includes("این گزارش در فهرست گزارش‌های ارسال‌شده نگه داشته نشد.") && published.includes("لینک گواهی را کپی کنید"), `published note: ${published}`);
  await note_says(page, "inUse", IN_USE_REASON);
  await note_in_view(page);

  // Expired after its record failed: the note stays, and says the code is no use any more.
  await page.evaluate(() => window.__answer("poll_status", [{ ok: { state: "expired", certificateUrl: null, publicId: null } }]));
  await page.getByTestId("step-bar").getByRole("button", { name: "بررسی" }).click();
  await page.getByTestId("step-bar").getByRole("button", { name: "گواهی" }).click();
  await page.getByTestId("claim-expired").waitFor();
  const expired = await page.getByTestId("history-not-kept").innerText();
  assert(expired.includes("این گزارش در فهرست گزارش‌های ارسال‌شده نگه داشته نشد.") && expired.includes("دیگر پذیرفته نمی‌شود"), `expired note: ${expired}`);
  await note_says(page, "inUse", IN_USE_REASON);
  await note_in_view(page);
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], poll_status: [{ ok: WAITING }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

test("done screen: every reason the history gives for a record not kept is said in Persian, the rest in the program's words, whole in view at both sizes and in both themes", async (page) => {
  const CASES = [
    ["history.json is busy with another change; try again in a moment", "busy"],
    ["history.json changed while it was read", "changing"],
    ["history.json was changed moments ago and does not read as a history yet", "changing"],
    ["history.json does not read as a history yet", "notReadYet"],
    ["history.json could not be read whole", "readCut"],
    ["history.json could not be read: Resource temporarily unavailable (os error 11)", "lease"],
    // About a clear of the list: it cannot be this record's reason, and is not said as one.
    ["the history holds a report that was not on the list shown; nothing was deleted", "other"],
    ["history.json could not be read: Input/output error (os error 5)", "other"],
  ];
  const LOOKS = [
    [{ width: 1120, height: 760 }, "light"],
    [{ width: 980, height: 700 }, "dark"],
    [{ width: 1120, height: 760 }, "dark"],
    [{ width: 980, height: 700 }, "light"],
  ];
  for (const [i, [reason, cause]] of CASES.entries()) {
    const [viewport, colorScheme] = LOOKS[i % LOOKS.length];
    await page.setViewportSize(viewport);
    await page.emulateMedia({ colorScheme });
    if (i === 0) await scan_to_summary(page);
    else await rescan_from_done(page);
    // An 18-character code in two rows puts the note below the fold.
    await page.evaluate((r) => window.__answer("submit", [{ ok: { ...window.__submitted, historyError: r, claimCode: "K7M2Q9XABCDEFGHJKM" } }]), reason);
    await send(page, "done");
    await note_says(page, cause, reason);
    await note_in_view(page);
  }
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], poll_status: [{ ok: WAITING }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

test("done screen: a record the system refused says what was refused, where the file or folder is and what to do, whole in view", async (page) => {
  const FOLDER = "/home/someone/.local/share/app.zorvan.desktop";
  const CASES = [
    // The program's words as it gives them: a read of the list refused, a write in its folder
    // refused, and the folder itself refused.
    [`history.json could not be read: Permission denied (os error 13); the file is at ${FOLDER}/history.json`, "denied", `${FOLDER}/history.json`, "فایل:", "خواندن و نوشتن این فایل"],
    [`history.json could not be written: the system does not let this user write there: Permission denied (os error 13); the folder is at ${FOLDER}`, "writeRefused", FOLDER, "پوشه:", "نوشتن در این پوشه"],
    [`app.zorvan.desktop could not be opened: Permission denied (os error 13); the folder is at ${FOLDER}`, "denied", FOLDER, "پوشه:", "خواندن و نوشتن"],
  ];
  for (const [i, [reason, cause, place, label, wayOn]] of CASES.entries()) {
    if (i === 0) await scan_to_summary(page);
    else await rescan_from_done(page);
    await page.evaluate((r) => window.__answer("submit", [{ ok: { ...window.__submitted, historyError: r, claimCode: "K7M2Q9XABCDEFGHJKM" } }]), reason);
    await send(page, "done");
    const note = page.getByTestId("history-not-kept");
    equal(await note.getAttribute("data-cause"), cause, `cause of "${reason}"`);
    const why = await page.getByTestId("history-not-kept-why").innerText();
    assert(why.includes(cause === "writeRefused" ? "اجازه‌ی نوشتن" : "اجازه‌ی خواندن"), `what was refused: ${why}`);
    equal(await page.getByTestId("history-not-kept-file").innerText(), place, "where it is");
    equal(await page.getByTestId("history-not-kept-file").evaluate((e) => getComputedStyle(e).direction), "ltr", "path left to right");
    assert((await note.innerText()).includes(label), `labelled ${label}`);
    assert((await page.getByTestId("history-not-kept-way-on").innerText()).includes(wayOn), "the way on");
    equal(await page.getByTestId("history-not-kept-reason").count(), 0, "the program's English not shown");
    await note_in_view(page);
  }
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], poll_status: [{ ok: WAITING }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

test("done screen: a record that set aside a file in the list's place that was no list says so once, naming the file kept", async (page) => {
  await scan_to_summary(page);
  await page.evaluate(() => window.__answer("submit", [{ ok: { ...window.__submitted, historyKeptAs: "history.json.invalid.4" } }]));
  await send(page, "done");
  const note = page.getByTestId("history-kept-aside");
  await note.waitFor();
  assert((await note.innerText()).includes("پاک نکرد"), `says nothing was deleted: ${await note.innerText()}`);
  equal(await page.getByTestId("history-kept-aside-name").innerText(), "history.json.invalid.4", "the name it is kept under");
  equal(await page.getByTestId("history-not-kept").count(), 0, "the report itself was kept");
  // Seen without scrolling at the window's default size.
  await whole_in_view(page, "[data-testid=history-kept-aside]", "kept-aside note in view");
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], poll_status: [{ ok: WAITING }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

// Longer than the examples, up to the 64 bytes the program accepts.
const LONG_CODES = ["K7M2Q9XABCDEFGHJKM", Array.from({ length: 64 }, (_, i) => "WMK7Q9XABCDEFGHJ23456789"[i % 24]).join("")];

test("done screen: an 18-character and a 64-byte claim code stay inside their card at the default and the smallest size, in both themes", async (page) => {
  for (const [n, code] of LONG_CODES.entries()) {
    if (n === 0) await scan_to_summary(page);
    else await rescan_from_done(page);
    // With the note of a record not kept, the card's fullest form.
    await page.evaluate((c) => window.__answer("submit", [{ ok: { ...window.__submitted, claimCode: c, historyError: "No space left on device (os error 28)" } }]), code);
    await send(page, "done");
    equal(await page.getByTestId("claim-code").locator("span").count(), code.length, "one box per character");
    for (const viewport of [{ width: 1120, height: 760 }, { width: 980, height: 700 }]) {
      for (const colorScheme of ["light", "dark"]) {
        await page.setViewportSize(viewport);
        await page.emulateMedia({ colorScheme });
        await wait_for(page, (scheme) => document.documentElement.dataset.theme === scheme, colorScheme, `the ${colorScheme} theme`);
        const faults = await page.evaluate(() => {
          const out = [];
          const card = document.querySelector("[data-testid=code-card]").getBoundingClientRect();
          const seal = document.querySelector("[data-testid=done-seal]").getBoundingClientRect();
          const screen = document.querySelector("[data-testid=screen]");
          if (screen.scrollWidth > screen.clientWidth) out.push("the screen scrolls sideways");
          const inside = [...document.querySelectorAll("[data-testid=claim-code] span, [data-testid=code-card] button, [data-testid=history-not-kept]")];
          for (const el of inside) {
            const r = el.getBoundingClientRect();
            const name = el.textContent.trim().slice(0, 12);
            if (r.left < card.left || r.right > card.right || r.top < card.top || r.bottom > card.bottom) out.push(`"${name}" outside the card`);
            if (r.left < seal.right && seal.left < r.right && r.top < seal.bottom && seal.top < r.bottom) out.push(`"${name}" under the seal`);
          }
          if (card.left < seal.right) out.push("the card runs under the seal");
          // Groups wrap whole: every box of a group on one line.
          for (const group of document.querySelectorAll("[data-testid=claim-code] > div")) {
            const tops = new Set([...group.children].map((b) => Math.round(b.getBoundingClientRect().top)));
            if (tops.size > 1) out.push(`group "${group.textContent}" split across lines`);
          }
          return out;
        });
        equal(faults, [], `${code.length} characters at ${viewport.width}×${viewport.height}, ${colorScheme}`);
        await snap(page, `done-code-${code.length}-${viewport.width}-${colorScheme}`);
      }
    }
  }
}, {
  clock: true,
  reducedMotion: "reduce",
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], poll_status: [{ ok: WAITING }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

const FAILURES = [
  // kind, rejection, title, primary button
  ["network", { kind: "network", detail: "connect: timed out", report: null }, "اتصال به سرور برقرار نشد", "تلاش دوباره"],
  ["server", { kind: "server", detail: "HTTP 500", report: "a1b2c3d4e5f60718" }, "خطای غیرمنتظره", "تلاش دوباره"],
  // Its problem report failed too: nothing asks for a reference.
  ["server", { kind: "server", detail: "HTTP 500", report: null }, "خطای غیرمنتظره", "تلاش دوباره"],
  // An answer the program refused came from the server: not a word of the internet or a VPN.
  ["badAnswer", { kind: "badAnswer", detail: "unexpected server response (HTTP 201): invalid length 5000000 for `claimUrl`", report: "c0ffee12" },
    "پاسخ سرور نادرست بود", "تلاش دوباره"],
  ["expired", { kind: "expired", detail: "gone", report: "r-1" }, "مهلت ارسال تمام شد", "تلاش دوباره"],
  ["rateLimited", { kind: "rateLimited", detail: "429", report: null }, "تعداد تلاش‌ها زیاد بود", "تلاش دوباره"],
  ["badCode", { kind: "badCode", detail: "400", report: null }, "کد بررسی پذیرفته نشد", "تلاش دوباره"],
  ["rejected", { kind: "rejected", detail: "schema", report: "ref-9" }, "سرور این گزارش را نپذیرفت", "بررسی دوباره"],
  ["upgrade", { kind: "upgrade", detail: "426", report: null }, "نسخه‌ی تازه‌ی برنامه لازم است", "رفتن به سایت زوروان"],
  ["server", "task 4 panicked with message boom", "خطای غیرمنتظره", "تلاش دوباره"],
];

test("send failures: each kind shows its texts, reference and actions; back returns to the kept summary", async (page) => {
  await scan_to_summary(page);
  for (const [kind, rejection, title, primary] of FAILURES) {
    await page.evaluate((r) => window.__answer("submit", [{ err: r }]), rejection);
    await send(page, "failure");
    equal(await page.getByTestId("failure").getAttribute("data-kind"), kind, "failure kind");
    await page.getByRole("heading", { name: title }).waitFor();
    const report = typeof rejection === "object" ? rejection.report : null;
    const reference = page.getByTestId("failure-reference");
    if (report) {
      const line = await reference.innerText();
      assert(line.endsWith(report.slice(0, 8)) && line.includes("پشتیبانی"), `reference of ${kind}: ${line}`);
    } else {
      equal(await reference.count(), 0, `no reference line for ${kind}`);
      assert(!(await text(page, "failure")).includes("پیگیری"), `${kind} asks for a reference it does not show`);
    }
    if (kind === "badAnswer") assert(!/اینترنت|فیلترشکن/.test(await text(page, "failure")), "a refused answer blamed on the connection");
    await page.getByRole("button", { name: primary }).waitFor();
    // Upgrade offers only the site; rejected a rescan instead of a retry.
    if (kind === "upgrade" || kind === "rejected") equal(await page.getByRole("button", { name: "تلاش دوباره" }).count(), 0, "no retry");
    equal(await page.getByTestId("step-bar").locator("[aria-current=step]").textContent(), "۲ارسال", "current step");
    await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
    await view_is(page, "summary");
  }
  const scans = (await invoked(page, "scan")).length;

  // Retry sends again without a new scan.
  await page.evaluate(() => window.__answer("submit", [{ err: { kind: "network", detail: "", report: null } }, { ok: window.__submitted }]));
  await send(page, "failure");
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "sending");
  await advance(page, 1800);
  await view_is(page, "done");
  equal((await invoked(page, "scan")).length, scans, "no new scan on retry");

  // The site button of an upgrade opens the site's address; a rescan starts a new check.
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await page.evaluate(() => window.__answer("submit", [{ err: { kind: "upgrade", detail: "", report: null } }]));
  await send(page, "failure");
  await page.getByRole("button", { name: "رفتن به سایت زوروان" }).click();
  await wait_for(page, () => window.__calls.some((c) => c.name === "open_link"), null, "open_link");
  equal((await invoked(page, "open_link")).map((c) => c.args.url), ["https://example.test"], "site opened");
  await page.getByRole("button", { name: "بازگشت به نتیجه" }).click();
  await page.evaluate(() => window.__answer("submit", [{ err: { kind: "rejected", detail: "", report: null } }]));
  await send(page, "failure");
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await view_is(page, "scanning");
}, {
  clock: true,
  host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: SUBMITTED }] },
  init: `window.__submitted = ${JSON.stringify(SUBMITTED)};`,
});

test("a failed first scan: failure of kind scan, home button, no step jumps; retry scans again", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "scan", "kind");
  await page.getByRole("button", { name: "بازگشت به صفحه‌ی اول" }).waitFor();
  equal(await page.getByTestId("step-bar").locator("button").count(), 0, "no step jumps");
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "scanning");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).waitFor({ state: "detached" });
}, { clock: true, host: { scan: [{ err: "scan failed: collector stopped" }, { hold: true }] } });

test("outside the host the start button leads to the scan failure", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "scan", "kind");
}, { outsideHost: true });

test("summary warnings: unread parts, no identity, two of three drives, partial grade", async (page) => {
  await scan_to_summary(page);
  equal(await text(page, "summary-model"), "ASUSTeK", "maker's word as title");
  equal(await page.getByTestId("summary-brand").count(), 0, "no brand line");
  // The box names the parts that were not read and says they are left out of the grade: no drive warnings.
  const unread = await text(page, "summary-unread");
  equal(unread, "این بخش‌ها خوانده نشد: کارت گرافیک، نمایشگر\n\nنمره بدون آن‌ها محاسبه شده است.", "unread parts");
  assert(!/هشدار|درایو|هارد/.test(unread), `drive wording in the unread box: ${unread}`);
  assert((await text(page, "summary-warnings")).includes("شماره‌ی سریال این دستگاه خوانده نشد"), "no identity");
  assert(await page.getByTestId("send-button").isDisabled(), "send enabled without identity");
  equal(await page.getByTestId("drive-card").count(), 2, "two drive cards");
  equal(await page.getByTestId("summary-cards").evaluate((e) => getComputedStyle(e).gridTemplateColumns.split(" ").length), 3, "three columns");
  equal(await text(page, "battery-band"), "باتری پیدا نشد", "no battery");
  assert((await text(page, "summary-note")).startsWith("بر اساس بخشی از قطعات محاسبه شده است. "), "partial note");
  assert((await page.getByTestId("summary-specs").innerText()).includes("—"), "display cell without size");
}, {
  clock: true,
  host: {
    scan: [
      {
        ok: scan({
          identity: { ...scan().identity, manufacturer: "ASUSTeK COMPUTER INC.", model: null, smbiosUuid: null, biosSerial: null, boardSerial: null },
          gpus: [],
          display: { status: "error", reason: "x", width: null, height: null, refreshHz: null, panelManufacturer: null, panelId: null, panelSerial: null, rawEdid: null },
          battery: no_battery(),
          storage: [drive({ serial: null }), drive({ isSystemDisk: false, serial: null }), drive({ isSystemDisk: false, serial: null })],
        }),
      },
    ],
    storage_access: [{ ok: "open" }],
  },
});

// No battery and drive health locked: no grade at all, said the same way by the seal, the note,
// the scan's rows, the card and the not-read list.
test("summary without a battery and with drive health locked: one statement of the grade and the battery", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await advance(page, SCAN_MS - 700);
  const battery_row = page.locator("[data-part=battery]");
  equal(await battery_row.getAttribute("data-mark"), "absent", "battery row");
  assert((await battery_row.innerText()).includes("پیدا نشد"), "battery row says no battery was found");
  await advance(page, 700);
  await view_is(page, "summary");
  equal(await page.getByTestId("grade-seal").getAttribute("aria-label"), "سلامت کل: قابل محاسبه نیست", "no grade");
  const note = await text(page, "summary-note");
  assert(!note.includes("بر اساس بخشی از قطعات"), `the note says a grade was computed: ${note}`);
  assert(note.includes("نمره‌ی پیش‌نمایش محاسبه نشد"), `note: ${note}`);
  equal(await text(page, "battery-band"), "باتری پیدا نشد", "battery card");
  // The battery that is not there is not listed; the drive whose health waits for permission is.
  equal(await text(page, "summary-unread"), "این بخش‌ها خوانده نشد: SSD / هارد", "only storage left unread, and no grade to leave it out of");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan({ battery: { status: "ok", present: false, designMwh: null, fullChargeMwh: null, cycleCount: null, serial: null }, storage: [locked_hdd()] }) }],
    storage_access: [{ ok: "locked" }],
  },
});

// A drive whose health stays unreadable, before and after the person allows the reading: its
// scan row, its card and the not-read list all say it was not read, and the grade leaves it out.
test("a drive whose health stays unreadable: its row, its card and the not-read list agree", async (page) => {
  await page.getByRole("button", { name: "شروع بررسی" }).click();
  await view_is(page, "scanning");
  await advance(page, SCAN_MS - 700);
  const storage_row = page.locator("[data-part=storage]");
  equal(await storage_row.getAttribute("data-mark"), "failed", "storage row");
  assert((await storage_row.innerText()).includes("خوانده نشد"), "storage row says not read");
  await advance(page, 700);
  await view_is(page, "summary");
  const unread = "این بخش‌ها خوانده نشد: SSD / هارد\n\nنمره بدون آن‌ها محاسبه شده است.";
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]")?.dataset.state === "locked", null, "locked panel");
  equal(await text(page, "drive-status"), "نیاز به اجازه‌ی مدیر", "card while waiting for permission");
  equal(await text(page, "summary-unread"), unread, "not-read list while waiting for permission");

  await page.getByTestId("drive-access").getByRole("button", { name: "اجازه دادن" }).click();
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]").dataset.state === "unreadable", null, "unreadable");
  equal(await text(page, "drive-status"), "خوانده نشد", "card once unreadable");
  equal(await text(page, "summary-unread"), unread, "not-read list once unreadable");
  equal(await page.getByTestId("grade-seal").getAttribute("aria-label"), "سلامت کل: خیلی خوب، ۸۵ از ۱۰۰", "grade from the battery alone");
  assert((await text(page, "summary-note")).startsWith("بر اساس بخشی از قطعات محاسبه شده است. "), "partial note");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan({ storage: [locked_hdd({ isSystemDisk: true })] }) }, { ok: scan({ storage: [locked_hdd({ isSystemDisk: true })] }) }],
    storage_access: [{ ok: "locked" }],
    unlock_storage: [{ ok: "unreadable" }],
  },
});

test("drive access on the summary: locked, asking, reading, granted; a declined try offers a retry", async (page) => {
  await scan_to_summary(page);
  const panel = page.getByTestId("drive-access");
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]")?.dataset.state === "locked", null, "locked panel");
  equal(await page.getByTestId("drive-status").nth(1).innerText(), "نیاز به اجازه‌ی مدیر", "drive waiting for permission");
  // The unread drive is a SATA one: the card names its bus.
  equal(await page.getByTestId("drive-access-title").innerText(), "سلامت هارد SATA این لپ‌تاپ هنوز خوانده نشده", "locked title");
  equal(await page.getByTestId("drive-bus").allInnerTexts(), ["NVMe", "SATA"].map((b) => `\u2066${b}\u2069`), "buses");

  await panel.getByRole("button", { name: "اجازه دادن" }).click();
  equal(await panel.getAttribute("data-state"), "asking", "asking");
  assert(await page.getByTestId("send-button").isDisabled(), "send enabled while asking");
  await page.evaluate(() => window.__release("unlock_storage", { ok: "declined" }));
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]").dataset.state === "declined", null, "declined");
  assert(!(await page.getByTestId("send-button").isDisabled()), "send disabled after decline");

  await panel.getByRole("button", { name: "تلاش دوباره" }).click();
  await page.evaluate(() => window.__release("unlock_storage", { ok: "granted" }));
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]").dataset.state === "reading", null, "reading");
  await page.evaluate(() => window.__release("scan", { ok: window.__elevated }));
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]").dataset.state === "granted", null, "granted");
  equal(await page.getByTestId("drive-status").nth(1).innerText(), "وضعیت عالی", "drive health read");
  equal(await panel.getByRole("button").count(), 0, "no actions once granted");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan({ storage: [drive(), locked_hdd()] }) }, { hold: true }],
    storage_access: [{ ok: "locked" }],
    unlock_storage: [{ hold: true }],
  },
  init: `window.__elevated = ${JSON.stringify(scan({ storage: [drive(), locked_hdd({ smart: { ...drive().smart, powerOnHours: 4000 } })] }))};`,
});

test("a drive on a bus of no name is said in Persian, and the drive-access card does not call it SATA", async (page) => {
  await scan_to_summary(page);
  await wait_for(page, () => document.querySelector("[data-testid=drive-access]")?.dataset.state === "locked", null, "locked panel");
  equal(await page.getByTestId("drive-bus").innerText(), "رابط دیگر", "bus");
  equal(await page.getByTestId("drive-access-title").innerText(), "سلامت هارد این لپ‌تاپ هنوز خوانده نشده", "locked title");
  assert(!/OTHER|SATA/.test(await page.getByTestId("screen").innerText()), "an English bus word or SATA on screen");
}, {
  clock: true,
  host: { scan: [{ ok: scan({ storage: [locked_hdd({ bus: "other", isSystemDisk: true })] }) }], storage_access: [{ ok: "locked" }] },
});

test("screen test: opened from the summary and the done screen, its way back", async (page) => {
  await scan_to_summary(page);
  await page.getByRole("button", { name: "شروع تست صفحه" }).click();
  await view_is(page, "screenTest");
  equal(await page.getByTestId("step-bar").locator("[aria-current=step]").textContent(), "۱بررسی", "step on the summary's test");
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "بازگشت", exact: true }).click();
  await view_is(page, "summary");
  await send(page, "done");
  await page.getByTestId("screen-test-line").getByRole("button", { name: "شروع تست صفحه" }).click();
  await view_is(page, "screenTest");
  equal(await page.getByTestId("step-bar").locator("[aria-current=step]").textContent(), "۳گواهی", "step on the done screen's test");
  await page.getByTestId("screen-test-intro").getByRole("button", { name: "بازگشت", exact: true }).click();
  await view_is(page, "done");
}, { clock: true, host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: SUBMITTED }], poll_status: [{ ok: WAITING }] } });

test("payload drawer: what is sent and not, the scan as JSON, every way to close it", async (page) => {
  await scan_to_summary(page);
  const drawer = page.getByTestId("payload-drawer");
  const open = () => page.getByRole("button", { name: "چه چیزی فرستاده می‌شود؟" }).click();
  const closed = () => wait_for(page, () => document.querySelector("[data-testid=payload-drawer]").dataset.open === "false", null, "drawer closed");
  equal(await drawer.getAttribute("aria-hidden"), "true", "hidden while closed");
  await open();
  const dialog = page.getByRole("dialog", { name: "گزارشی که فرستاده می‌شود" });
  await dialog.waitFor();
  equal(await page.getByTestId("payload-sent").locator("li").count(), 5, "sent items");
  equal(await page.getByTestId("payload-not-sent").locator("li").count(), 3, "not-sent chips");
  await dialog.getByRole("button", { name: "نمایش گزارش (JSON)" }).click();
  const json = JSON.parse(await page.getByTestId("payload-json").innerText());
  equal(json, await page.evaluate(() => window.__scanned), "JSON is the scan as answered");
  equal(json.session.nonce, "preview", "preview session");

  await page.keyboard.press("Escape");
  await closed();
  await open();
  await page.getByTestId("payload-json").waitFor();
  await dialog.getByRole("button", { name: "پنهان کردن گزارش" }).waitFor();
  await page.getByTestId("payload-backdrop").click({ position: { x: 900, y: 300 } });
  await closed();
  await open();
  await dialog.getByRole("button", { name: "بستن" }).first().click();
  await closed();
  await open();
  await dialog.getByRole("button", { name: "بستن" }).last().click();
  await closed();

  // The theme menu opened over the open drawer stands above it, seen and in reach: what lies at
  // each item's middle is the item. Escape closes the menu first, then the drawer.
  await open();
  await dialog.waitFor();
  await page.getByTestId("theme-button").click();
  const menu = page.getByRole("menu");
  await menu.waitFor({ state: "visible" });
  await wait_for(page, () => document.querySelector("[role=menu]").getAnimations().length === 0, null, "the menu opened");
  const onTop = await menu.getByRole("menuitemradio").evaluateAll((items) =>
    items.map((item) => {
      const r = item.getBoundingClientRect();
      return item.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
    }),
  );
  equal(onTop, [true, true, true], "menu items on top of the drawer");
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "hidden" });
  equal(await drawer.getAttribute("data-open"), "true", "the first Escape leaves the drawer open");
  await page.keyboard.press("Escape");
  await closed();
  // An item chosen with the pointer over the drawer changes the theme and leaves the drawer open.
  await open();
  await page.getByTestId("theme-button").click();
  await menu.getByRole("menuitemradio", { name: "تیره" }).click();
  await wait_for(page, () => document.documentElement.dataset.theme === "dark", null, "the dark theme");
  equal(await drawer.getAttribute("data-open"), "true", "the drawer stays open");
  await settle(page);
}, { clock: true, host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }] }, init: `window.__scanned = ${JSON.stringify(scan())};` });

test("payload drawer: Tab and Shift+Tab stay in the drawer, with the focus ring, and go from the theme menu over it into the drawer, closing the menu; closing the menu puts the focus back in the drawer", async (page) => {
  await scan_to_summary(page);
  await page.getByRole("button", { name: "چه چیزی فرستاده می‌شود؟" }).click();
  await page.getByRole("dialog", { name: "گزارشی که فرستاده می‌شود" }).waitFor();
  await page.getByRole("button", { name: "نمایش گزارش (JSON)" }).click();
  // Where the focus is: in the drawer, in the theme menu, or the label of what else holds it;
  // "+ring" when the focus there draws its ring because a key brought it. Tab in the drawer is
  // the page's own move: headless Chromium's `:focus-visible` rings it after any key, WebKit's
  // not after the click that opened the drawer, so the ring must come from the page's own mark.
  const where = () =>
    page.evaluate(() => {
      const a = document.activeElement;
      const ring = a?.dataset.focusBy === "keyboard" && getComputedStyle(a).outlineStyle !== "none" ? "+ring" : "";
      if (document.querySelector("[role=dialog]").contains(a)) return `drawer${ring}`;
      if (a?.closest("[role=menu]")) return `menu${ring}`;
      return a?.getAttribute("aria-label") || a?.innerText?.trim() || a?.tagName;
    });
  const presses = async (key, n) => {
    const seen = [];
    for (let i = 0; i < n; i++) {
      await page.keyboard.press(key);
      seen.push(await where());
    }
    return seen;
  };
  // Clicked, the JSON button holds the focus without a ring.
  equal(await where(), "drawer", "focus after a click in the drawer");

  // The menu opened over the drawer: Tab goes on through its items into the drawer's controls,
  // and the menu closes once the focus has left it (it would stand over what the focus went to);
  // Shift+Tab from its first item goes round to the drawer's last control, closing it too.
  for (const key of ["Tab", "Shift+Tab"]) {
    await page.getByTestId("theme-button").click();
    await page.getByRole("menu").waitFor({ state: "visible" });
    const seen = await presses(key, 6);
    const left = seen.indexOf("drawer+ring");
    assert(left >= 0 && seen.slice(0, left).every((w) => w === "menu+ring") && seen.slice(left).every((w) => w === "drawer+ring"), `${key} with the menu open: ${seen}`);
    equal(await page.getByRole("menu").isVisible(), false, `${key}: the menu still open once the focus left it`);
  }

  // Escape closes the menu; the focus is back in the drawer, and the keyboard never leaves it.
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "hidden" });
  assert((await where()).startsWith("drawer"), "focus after Escape");
  for (const key of ["Tab", "Shift+Tab"]) {
    const seen = await presses(key, 10);
    assert(seen.every((w) => w === "drawer+ring"), `${key} after the menu closed: ${seen}`);
  }
  // Shift+Tab as WebKitGTK delivers it under X (ISO_Left_Tab: key "Unidentified", code "Tab")
  // goes round from the drawer's first control to its last, as Shift+Tab does.
  const went_round = await page.evaluate(() => {
    const stops = [...document.querySelectorAll("[role=dialog] button, [role=dialog] [tabindex='0']")];
    stops[0].focus();
    const press = new KeyboardEvent("keydown", { key: "Unidentified", code: "Tab", shiftKey: true, bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(press);
    return { last: document.activeElement === stops[stops.length - 1], taken: press.defaultPrevented };
  });
  equal(went_round, { last: true, taken: true }, "an unnamed Shift+Tab from the first control");
  // Enter on every control Tab reaches but the closing ones acts in the drawer only.
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press("Tab");
    const label = await page.evaluate(() => document.activeElement.getAttribute("aria-label") || document.activeElement.innerText.trim());
    if (label !== "بستن") await page.keyboard.press("Enter");
  }
  equal((await invoked(page, "scan")).length, 1, "no scan started behind the drawer");
  equal(await page.getByTestId("payload-drawer").getAttribute("data-open"), "true", "the drawer stays open");
  await view_is(page, "summary");

  // A theme chosen from the menu with the keyboard: the focus comes back into the drawer too.
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.getByRole("menu").waitFor({ state: "hidden" });
  assert((await where()).startsWith("drawer"), "focus after a choice");

  // What the drawer covers takes no focus at all.
  equal(await page.evaluate(() => {
    const rescan = [...document.querySelectorAll("[data-testid=screen] button")].find((b) => b.innerText.includes("بررسی دوباره"));
    rescan.focus();
    return document.activeElement === rescan;
  }), false, "a covered button took the focus");
  await page.keyboard.press("Escape");
  await wait_for(page, () => document.querySelector("[data-testid=payload-drawer]").dataset.open === "false", null, "drawer closed");
  equal(await where(), "چه چیزی فرستاده می‌شود؟", "focus back on the button that opened the drawer");
}, { clock: true, host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }] } });

test("an upload without an answer: its claim to keep, check again, and send again only after the warning", async (page, errors) => {
  await scan_to_summary(page);
  await send(page, "maybeSent");
  const screen = await text(page, "maybe-sent");
  for (const said of ["گزارش شاید به سرور رسیده باشد", "کد گواهی و لینک آن را نگه دارید", "تأییدنشده"]) {
    assert(screen.includes(said), `maybe-sent screen lacks "${said}": ${screen}`);
  }
  assert(!screen.includes("اتصال به سرور برقرار نشد"), "said as a failure to connect");
  equal(await page.getByTestId("claim-code").getAttribute("aria-label"), "K7M2Q9", "claim code shown");
  assert(screen.includes(SUBMITTED.claimUrl), "claim link shown");
  await page.getByRole("button", { name: "کپی لینک" }).click();
  equal(await page.evaluate(() => navigator.clipboard.readText()), SUBMITTED.claimUrl, "copied link");
  await page.getByRole("button", { name: "کپی کد" }).click();
  equal(await page.evaluate(() => navigator.clipboard.readText()), "K7M2Q9", "copied code");

  // Send again asks first; cancelling sends nothing.
  await page.getByRole("button", { name: "ارسال دوباره" }).click();
  const warning = await text(page, "send-again-confirm");
  assert(warning.includes("گزارش دومی"), `warning: ${warning}`);
  await page.keyboard.press("Enter"); // the focused choice is the cancel
  await page.getByTestId("send-again-confirm").waitFor({ state: "detached" });
  equal((await invoked(page, "submit")).length, 1, "no second send unasked");

  // Check again: the server still does not say; then it does, and the done screen follows.
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await page.getByText("سرور هنوز نگفته که این گزارش را دارد").waitFor();
  equal((await invoked(page, "check_send"))[0].args, { sessionId: "s-maybe" }, "asked about its own session");
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await view_is(page, "done");
  equal(await page.getByTestId("claim-code").getAttribute("aria-label"), "K7M2Q9", "same claim on the done screen");
  equal((await invoked(page, "submit")).length, 1, "still one send");
  equal(errors, [], "console errors");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: { ...SUBMITTED, gradeLetter: null, gradeScore: null, unconfirmed: true, sessionId: "s-maybe" } }],
    check_send: [
      { ok: { ...SUBMITTED, gradeLetter: null, gradeScore: null, unconfirmed: true, sessionId: "s-maybe" } },
      { ok: { ...SUBMITTED, gradeLetter: null, gradeScore: null, unconfirmed: false, sessionId: "s-maybe" } },
    ],
    poll_status: [{ ok: WAITING }],
  },
});

test("an upload without an answer: send again after the warning sends a second report", async (page) => {
  await scan_to_summary(page);
  await send(page, "maybeSent");
  await page.getByRole("button", { name: "ارسال دوباره" }).click();
  await page.getByRole("button", { name: "بله، دوباره بفرست" }).click();
  await view_is(page, "sending");
  await advance(page, 4000);
  await view_is(page, "done");
  equal((await invoked(page, "submit")).length, 2, "sent again once asked");
}, {
  clock: true,
  host: {
    scan: [{ ok: scan() }],
    storage_access: [{ ok: "open" }],
    submit: [{ ok: { ...SUBMITTED, unconfirmed: true, sessionId: "s-maybe" } }, { ok: SUBMITTED }],
    poll_status: [{ ok: WAITING }],
  },
});
