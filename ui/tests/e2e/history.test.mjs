// The history screen in the browser: empty, pending, published and expired entries, the
// refresh on entering, copying and opening, removing one entry and clearing the list.
import { advance, settle } from "./flow_steps.mjs";
import { assert, equal, invoked, test, view_is, wait_for } from "./harness.mjs";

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
  await page.evaluate(() => window.__release("history_refresh", { ok: window.__refreshed }));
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

test("history: removing entries, clearing after one question, the empty list and the home button", async (page) => {
  await open_history(page);
  equal(await states(page), ["published:published", "twin:expired", "expired:expired", "twin:expired"], "loaded");

  // Remove takes every entry of the session; a failed removal still takes them off the list.
  await page.locator("[data-session=twin]").first().getByRole("button", { name: "حذف از فهرست" }).click();
  await wait_for(page, () => document.querySelectorAll("[data-testid=history-entry]").length === 2, null, "two left");
  equal((await invoked(page, "history_remove")).map((c) => c.args), [{ sessionId: "twin" }], "remove call");
  await page.locator("[data-session=expired]").getByRole("button", { name: "حذف از فهرست" }).click();
  await wait_for(page, () => document.querySelectorAll("[data-testid=history-entry]").length === 1, null, "one left");

  // Clearing asks first; cancel leaves the list.
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  await page.getByTestId("clear-confirm").waitFor();
  await page.getByRole("button", { name: "انصراف" }).click();
  await page.getByRole("button", { name: "پاک کردن فهرست" }).waitFor();
  equal(await states(page), ["published:published"], "cancel keeps the list");
  equal((await invoked(page, "history_clear")).length, 0, "nothing cleared yet");
  await page.getByRole("button", { name: "پاک کردن فهرست" }).click();
  await page.getByRole("button", { name: "بله، پاک شود" }).click();
  await page.getByTestId("history-empty").waitFor();
  equal((await invoked(page, "history_clear")).length, 1, "cleared once");
  equal(await page.getByTestId("clear-history").count(), 0, "no clear control on an empty list");

  // The welcome screen follows the count: no history button once the list is empty.
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button gone");
}, {
  clock: true,
  host: {
    history_list: [{ ok: [PUBLISHED, entry("twin", { expired: true }), EXPIRED, entry("twin", { expired: true })] }],
    history_remove: [{ err: "Permission denied (os error 13)" }, { ok: null }],
    history_clear: [{ ok: null }],
  },
});

test("history: an empty answer shows the empty box, and a failed load shows it too", async (page) => {
  await open_history(page);
  await page.getByTestId("history-empty").waitFor();
  equal(await page.getByTestId("history-entry").count(), 0, "no entries");
  equal(await page.getByTestId("clear-history").count(), 0, "no clear control");
  equal((await invoked(page, "history_refresh")).length, 0, "no refresh");
  await page.getByRole("button", { name: "صفحه‌ی اول" }).first().click();
  await view_is(page, "welcome");
  equal(await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).count(), 0, "history button gone");
}, { clock: true, host: { history_list: [{ ok: [WAITING] }, { err: "boom" }] } });
