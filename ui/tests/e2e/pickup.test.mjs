// The buyer's pickup check in the browser: the code screen and its failures, the drive step that
// comes once per run, every verdict, and the failures of the comparison.
import { CHECK_RESULTS, TARGET, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, SENDING_MS, advance, open_pickup, type_code } from "./flow_steps.mjs";
import { assert, equal, invoked, percent_sides, test, view_is, wait_for } from "./harness.mjs";

const cells = (page) => page.getByTestId("code-cell").allTextContents();

/** From the code screen through pairing, scan and comparison to the result or failure. */
async function pair_and_compare(page, expected = "checkResult") {
  await type_code(page, "123456");
  await view_is(page, "checkScanning");
  await advance(page, SCAN_MS);
  await view_is(page, "checkSending");
  await advance(page, SENDING_MS);
  await view_is(page, expected);
}

test("pickup code: Persian digits pair at six, a refused code empties the cells, upgrade offers the site", async (page) => {
  await open_pickup(page);
  equal(await page.evaluate(() => document.activeElement?.id), "check-code", "code input focused");
  equal(await page.getByTestId("step-bar").count(), 0, "no step bar outside the main flow");
  await type_code(page, "۱۲۳-۴۵");
  equal(await cells(page), ["1", "2", "3", "4", "5", ""], "five digits");
  assert(await page.getByTestId("check-submit").isDisabled(), "submit enabled with five digits");
  await type_code(page, "۱۲۳ ۴۵۶");
  await wait_for(page, () => document.querySelector("[data-testid=check-error]"), null, "pairing failure");
  equal((await invoked(page, "check_pair")).map((c) => c.args.code), ["123456"], "paired code");
  equal(await page.getByTestId("check-error").getAttribute("data-kind"), "badCode", "failure kind");
  assert((await page.getByTestId("check-error").innerText()).includes("کد تازه بگیرید"), "bad code body");
  equal(await cells(page), ["", "", "", "", "", ""], "code emptied");
  equal(await page.getByTestId("check-code").getAttribute("aria-invalid"), "true", "input marked invalid");
  await page.keyboard.type("9");
  await page.getByTestId("check-error").waitFor({ state: "detached" });

  await type_code(page, "١٢٣٤٥٦٧");
  await page.getByRole("button", { name: "رفتن به سایت زوروان" }).waitFor();
  equal((await invoked(page, "check_pair")).map((c) => c.args.code), ["123456", "123456"], "seventh digit dropped");
  await page.getByRole("button", { name: "رفتن به سایت زوروان" }).click();
  await wait_for(page, () => window.__calls.some((c) => c.name === "open_link"), null, "site opened");

  await page.getByRole("button", { name: "بازگشت" }).click();
  await view_is(page, "welcome");
}, {
  clock: true,
  host: {
    check_pair: [{ err: { kind: "badCode", detail: "400", report: null } }, { err: { kind: "upgrade", detail: "426", report: null } }],
  },
});

// Pairing sends no problem report and its code comes from the phone: the texts say neither "send
// the reference" nor "retry for a new code".
test("pickup code: a server failure and an expired code have the pairing's own texts", async (page) => {
  await open_pickup(page);
  const said = [];
  for (const kind of ["server", "expired"]) {
    await type_code(page, "123456");
    await wait_for(page, (k) => document.querySelector("[data-testid=check-error]")?.dataset.kind === k, kind, `${kind} failure`);
    said.push(await page.getByTestId("check-error").innerText());
  }
  for (const text of said) assert(!/پیگیری|ساخته شود/.test(text), `pairing text: ${text}`);
  assert(said[0].includes("کد را دوباره وارد کنید"), `server: ${said[0]}`);
  assert(said[1].includes("این کد دیگر معتبر نیست") && said[1].includes("گرفتن کد تازه"), `expired: ${said[1]}`);
}, {
  clock: true,
  host: {
    check_pair: [
      { err: { kind: "server", detail: "boom (internal, HTTP 500)", report: null } },
      { err: { kind: "expired", detail: "old (expired, HTTP 410)", report: null } },
    ],
  },
});

test("pickup: locked drives are asked about once per run, the target pill, then every verdict", async (page) => {
  await open_pickup(page);
  await type_code(page, "123456");
  await view_is(page, "checkAccess");
  // The certificate's id is written one way on every screen that names it.
  const publicId = () => page.getByTestId("public-id").innerText();
  assert((await page.getByTestId("context-pill").innerText()).includes("ZV-8F3KQ-2WX9"), "target pill");
  equal(await publicId(), "ZV-8F3KQ-2WX9", "id on the drive step");
  // Before the scan nothing tells which bus the locked drive is on: the card names none.
  equal(await page.getByTestId("drive-access-title").innerText(), "سلامت هارد این لپ‌تاپ هنوز خوانده نشده", "drive step title");
  await page.getByRole("button", { name: "ادامه بدون آن" }).click();
  await view_is(page, "checkScanning");
  equal(await publicId(), "ZV-8F3KQ-2WX9", "id while scanning");
  await advance(page, SCAN_MS);
  await advance(page, SENDING_MS);
  await view_is(page, "checkResult");
  equal(await publicId(), "ZV-8F3KQ-2WX9", "id on the result");
  // Battery and drive, now and as certified: one side for every sign, whether the percentage
  // stands alone or after a Persian word.
  equal(await percent_sides(page.getByTestId("check-health")), ["left", "left", "left", "left"], "percent signs of a match");

  const verdicts = [
    ["match", "با گواهی مطابقت دارد", { calm: "false", allSame: 1, health: 1, advice: 0, unknown: 0 }],
    ["changed", "۱ قطعه با گواهی فرق دارد", { calm: "false", allSame: 0, health: 1, advice: 0, unknown: 1 }],
    ["changedCalm", "۱ قطعه با گواهی فرق دارد", { calm: "true", allSame: 0, health: 1, advice: 0, unknown: 0 }],
    ["different_device", "این لپ‌تاپ، دستگاه این گواهی نیست", { calm: "false", allSame: 0, health: 0, advice: 1, unknown: 0 }],
    ["uncertain", "تطبیق قطعی ممکن نیست", { calm: "false", allSame: 1, health: 0, advice: 0, unknown: 1 }],
  ];
  for (const [name, title, seen] of verdicts) {
    await page.evaluate((r) => window.__answer("check_submit", [{ ok: r }]), CHECK_RESULTS[name]);
    await page.getByRole("button", { name: "بررسی دوباره" }).click();
    await view_is(page, "checkCode");
    await pair_and_compare(page);
    equal(await page.getByTestId("check-title").innerText(), title, `${name} title`);
    const result = page.getByTestId("check-result");
    equal(await result.getAttribute("data-calm"), seen.calm, `${name} calm`);
    equal(await page.getByTestId("check-all-same").count(), seen.allSame, `${name} all-same line`);
    equal(await page.getByTestId("check-health").count(), seen.health, `${name} health section`);
    equal(await page.getByTestId("check-advice").count(), seen.advice, `${name} advice`);
    equal(await page.getByTestId("check-unknown").count(), seen.unknown, `${name} uncomparable note`);
  }
  // The drive step came once, though the drives stayed locked.
  equal((await invoked(page, "storage_access")).length, 1, "drive access asked once");

  // The calm change: the replaced drive is described with both sides, the same battery's wear as a drop.
  const health = page.getByTestId("check-health");
  equal(await page.locator("[data-testid=check-differences] li").count(), 0, "uncertain shows no differences");
  await page.evaluate((r) => window.__answer("check_submit", [{ ok: r }]), CHECK_RESULTS.changedCalm);
  await page.getByRole("button", { name: "بررسی دوباره" }).click();
  await pair_and_compare(page);
  const card = page.locator("[data-testid=check-differences] li[data-kind=storage]");
  assert((await card.innerText()).includes("۵۱۲ گیگابایت"), "certified drive size");
  equal(await health.locator("li[data-kind=battery]").getAttribute("data-line"), "drop", "battery wear line");
  equal(await health.locator("li[data-kind=storage]").getAttribute("data-line"), "replaced", "replaced drive line");
  equal(await percent_sides(health), ["left", "left", "left"], "percent signs beside a replaced part");
  await page.getByRole("button", { name: "پایان" }).click();
  await view_is(page, "welcome");
}, {
  clock: true,
  host: {
    check_pair: [{ ok: TARGET }],
    storage_access: [{ ok: "locked" }],
    check_scan: [{ ok: scan() }],
    check_submit: [{ ok: CHECK_RESULTS.match }],
  },
});

for (const [answer, stays] of [["granted", false], ["unreadable", true]]) {
  test(`pickup drive step: ${answer} ${stays ? "stays on the card until continue" : "goes on to the scan at once"}`, async (page) => {
    await open_pickup(page);
    await type_code(page, "123456");
    await view_is(page, "checkAccess");
    await page.getByRole("button", { name: "اجازه دادن" }).click();
    if (stays) {
      await wait_for(page, (a) => document.querySelector("[data-testid=drive-access]")?.dataset.state === a, answer, answer);
      await page.getByRole("button", { name: "ادامه" }).click();
    }
    await view_is(page, "checkScanning");
  }, {
    clock: true,
    host: { check_pair: [{ ok: TARGET }], storage_access: [{ ok: "locked" }], unlock_storage: [{ ok: answer }], check_scan: [{ hold: true }] },
  });
}

test("pickup failures: comparison retried with the same scan, expired asks for a new code, a failed scan scans again", async (page) => {
  await open_pickup(page);
  await pair_and_compare(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "network", "network failure");
  equal(await page.getByTestId("step-bar").count(), 0, "no step bar on a pickup failure");
  await page.getByRole("button", { name: "بازگشت به صفحه‌ی اول" }).waitFor();
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "checkSending");
  await advance(page, SENDING_MS);
  await view_is(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "expired", "expired failure");
  equal((await invoked(page, "check_scan")).length, 1, "one scan for both comparisons");
  // A check the server no longer has: no longer valid, and the way on is a new code from the phone.
  await page.getByRole("heading", { name: "این بررسی دیگر معتبر نیست" }).waitFor();
  assert((await page.getByTestId("failure").innerText()).includes("کد تازه بگیرید"), "asks for a new code from the phone");
  equal(await page.getByRole("button", { name: "تلاش دوباره" }).count(), 0, "no retry of the same upload");
  await page.getByRole("button", { name: "وارد کردن کد تازه" }).click();
  await view_is(page, "checkCode");

  await page.evaluate(() => window.__answer("check_scan", [{ err: "scan failed: no session" }, { hold: true }]));
  await type_code(page, "123456");
  await view_is(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "scan", "scan failure");
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "checkScanning");
  // The drives were open: the pickup scan never shows the drive step.
  equal((await invoked(page, "storage_access")).length, 3, "drive access probed before each pickup scan");
}, {
  clock: true,
  host: {
    check_pair: [{ ok: TARGET }],
    storage_access: [{ ok: "open" }],
    check_scan: [{ ok: scan() }],
    check_submit: [
      { err: { kind: "network", detail: "", report: null } },
      { err: { kind: "expired", detail: "no such resource (not_found, HTTP 404)", report: "5e1f0c2a9b" } },
    ],
  },
});

// The scan went out whole and the server's answer was lost (a reset, HTML, bytes that are not
// text, or nothing): it reached the server, so it is never said as a connection that failed; the
// verdict may be at the server, and trying again sends the same scan again.
test("pickup: a scan upload whose answer was lost says it reached the server, and «تلاش دوباره» sends the same scan again", async (page) => {
  await open_pickup(page);
  await pair_and_compare(page, "failure");
  const failure = page.getByTestId("failure");
  equal(await failure.getAttribute("data-answer-lost"), "true", "marked as an answer lost");
  const said = await failure.innerText();
  for (const untrue of ["اتصال به سرور برقرار نشد", "فیلترشکن"]) assert(!said.includes(untrue), `said "${untrue}": ${said}`);
  for (const part of ["اسکن این لپ‌تاپ به سرور رسید", "نتیجه در گوشی خریدار", "«تلاش دوباره» همین اسکن را دوباره می‌فرستد", "ممکن است آن را نپذیرد"]) {
    assert(said.includes(part), `lacks "${part}": ${said}`);
  }
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "checkSending");
  await advance(page, SENDING_MS);
  await view_is(page, "checkResult");
  equal((await invoked(page, "check_scan")).length, 1, "the same scan sent again");
  equal((await invoked(page, "check_submit")).length, 2, "one upload a click");
}, {
  clock: true,
  host: {
    check_pair: [{ ok: TARGET }],
    storage_access: [{ ok: "open" }],
    check_scan: [{ ok: scan() }],
    check_submit: [
      { err: { kind: "network", detail: "connection reset after the whole request", report: null, answerLost: true } },
      { ok: CHECK_RESULTS.match },
    ],
  },
});

// A pairing code works once: one whose answer was lost may be used up, and the same code refused
// right after is said as used up by that try, never as a wrong code.
test("pickup code: a pairing whose answer was lost says the code may be used up; the same code refused after it is said so, another code is not, right after it or later", async (page) => {
  await open_pickup(page);
  const error = page.getByTestId("check-error");
  const failed_with = async (kind) => {
    await wait_for(page, (k) => document.querySelector("[data-testid=check-error]")?.dataset.kind === k, kind, `${kind} failure`);
    return error.innerText();
  };
  // A lost answer, then another code refused: that code was never tried, so it is wrong.
  await type_code(page, "123456");
  let said = await failed_with("network");
  await type_code(page, "654321");
  said = await failed_with("badCode");
  assert(said.includes("کد اشتباه است") && !said.includes("پاسخش نرسید"), `another code refused after a lost answer: ${said}`);

  await type_code(page, "123456");
  await wait_for(page, () => document.querySelector("[data-testid=check-error]")?.dataset.answerLost === "true", null, "the second lost answer");
  said = await error.innerText();
  equal(await error.getAttribute("data-answer-lost"), "true", "marked as an answer lost");
  assert(!said.includes("اینترنت") && !said.includes("اتصال به سرور برقرار نشد"), `said as no connection: ${said}`);
  assert(said.includes("کد به سرور رسید") && said.includes("گرفتن کد تازه"), `lost pairing: ${said}`);

  await type_code(page, "123456");
  said = await failed_with("badCode");
  assert(said.includes("پاسخش نرسید") && !said.includes("کد اشتباه است"), `the same code after a lost answer: ${said}`);

  await type_code(page, "654321");
  said = await failed_with("badCode");
  assert(said.includes("کد اشتباه است"), `another code refused: ${said}`);
  equal((await invoked(page, "check_pair")).map((c) => c.args.code), ["123456", "654321", "123456", "123456", "654321"], "one pairing a code typed");
}, {
  clock: true,
  host: {
    check_pair: [
      { err: { kind: "network", detail: "timed out after the whole request", report: null, answerLost: true } },
      { err: { kind: "badCode", detail: "400", report: null } },
      { err: { kind: "network", detail: "timed out after the whole request", report: null, answerLost: true } },
      { err: { kind: "badCode", detail: "400", report: null } },
      { err: { kind: "badCode", detail: "400", report: null } },
    ],
  },
});
