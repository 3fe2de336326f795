// Text contrast in both themes; body-size text needs 4.5:1. First the controls a person reads
// most, each text's colour against the colours behind it (composited up the tree, alpha
// included); then every text of the screens walked as the window draws it (drawn_contrast.mjs):
// the start screen, the summary, the done screen waiting with its notes and published, the
// maybe-sent screen with its warning, and the list with a not-confirmed entry.
import { PUBLISHED, SUBMITTED, scan } from "../fixtures/scan_report.mjs";
import { low_contrast_texts } from "./drawn_contrast.mjs";
import { WAITING, scan_to_summary, send } from "./flow_steps.mjs";
import { assert, equal, test, view_is } from "./harness.mjs";

/** The server publishes the waiting report (window.__published): the texts under 4.5:1 once the
 *  done screen shows the certificate. */
async function published_low_contrast_texts(page) {
  await page.evaluate(() => window.__answer("poll_status", [{ ok: window.__published }]));
  await page.clock.runFor(3000);
  await page.getByTestId("certificate-url").waitFor();
  return low_contrast_texts(page, "published");
}

/** The contrast ratio of the text of the first element `selector` finds (with `text` when given). */
function measure(page, selector, text) {
  return page.evaluate(
    ([selector, text]) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const ctx = canvas.getContext("2d", { willReadFrequently: true });
      // Any CSS colour (color-mix, oklab, …) as sRGB bytes and alpha, as the engine converts it.
      const rgba = (css) => {
        ctx.clearRect(0, 0, 1, 1);
        ctx.fillStyle = "#000";
        ctx.fillStyle = css;
        ctx.fillRect(0, 0, 1, 1);
        const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
        return [r, g, b, a / 255];
      };
      const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
      const element = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.trim() === text);
      if (!element) return null;
      // The backgrounds behind the element, nearest first, down to the first opaque one.
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        const colour = rgba(style.backgroundColor);
        const opacity = Number(style.opacity);
        if (colour[3] > 0) layers.push([colour[0], colour[1], colour[2], colour[3] * opacity]);
        if (colour[3] === 1 && opacity === 1) break;
      }
      let behind = [255, 255, 255, 1];
      for (const layer of layers.reverse()) behind = over(layer, behind);
      const ink = over(rgba(getComputedStyle(element).color), behind);
      const luminance = (c) =>
        c.slice(0, 3).map((v) => v / 255).map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
          .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
      const [a, b] = [luminance(ink), luminance(behind)].sort((x, y) => y - x);
      return (a + 0.05) / (b + 0.05);
    },
    [selector, text ?? null],
  );
}

// The summary's send button, the active step and its number, and the rescan button.
const TEXTS = [
  ["the send button", "[data-testid=send-button]", null],
  ["the active step", "[aria-current=step]", null],
  ["the active step's number", "[aria-current=step] > span:first-child", null],
  ["the rescan button", "button", "بررسی دوباره"],
];

for (const scheme of ["dark", "light"]) {
  test(`contrast (${scheme}): the send button, the active step, its number and the rescan button reach 4.5:1`, async (page) => {
    await scan_to_summary(page);
    // Animations finished, so no text is caught mid-fade.
    await page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));
    const low = [];
    for (const [what, selector, text] of TEXTS) {
      const ratio = await measure(page, selector, text);
      assert(ratio !== null, `${what} not found`);
      if (ratio < 4.5) low.push(`${what}: ${ratio.toFixed(2)}:1`);
    }
    assert(low.length === 0, `under 4.5:1: ${low.join("; ")}`);
  }, {
    clock: true,
    colorScheme: scheme,
    host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }] },
  });
}

// Every text, as drawn: the start screen's dial and tools, the summary with its seal, the done
// screen with each of its notes, the claim code's tiles and the numbered steps, then published
// (the seal's face is white in both themes: its ring, letter and score), the maybe-sent screen with
// a failed ask and the send-again warning, and a list entry marked as not confirmed.
const MAYBE = { ...SUBMITTED, gradeLetter: null, gradeScore: null, unconfirmed: true, sessionId: "s-maybe" };
const NOTED = {
  ...SUBMITTED,
  gradeLetter: null,
  gradeScore: null,
  gradeUnknown: true,
  historyError: "No space left on device (os error 28)",
  recordNotSettled: "history.json.lock is held by another process",
};
const UNCONFIRMED_ENTRY = {
  sessionId: "s-maybe",
  sentAt: Date.parse("2025-03-01T09:15:00Z"),
  manufacturer: "LENOVO",
  model: "ThinkPad T14 Gen 2i",
  gradeLetter: null,
  gradeScore: null,
  claimCode: "K7M2Q9",
  claimUrl: "https://example.test/claim/s-maybe",
  claimExpiresAt: "2099-03-20T14:30:00Z",
  certificateUrl: null,
  publicId: null,
  expired: false,
  unconfirmed: true,
};

for (const scheme of ["dark", "light"]) {
  test(`contrast (${scheme}): every text of the start, summary and done screens, waiting and published, reaches 4.5:1`, async (page) => {
    const low = [...(await low_contrast_texts(page, "start"))];
    await scan_to_summary(page);
    low.push(...(await low_contrast_texts(page, "summary")));
    await send(page, "done");
    low.push(...(await low_contrast_texts(page, "done")));
    // The notes stand below the fold: measured again scrolled to the end.
    await page.getByTestId("screen").evaluate((screen) => screen.scrollTo(0, screen.scrollHeight));
    low.push(...(await low_contrast_texts(page, "done, scrolled")));
    low.push(...(await published_low_contrast_texts(page)));
    equal(low, [], "under 4.5:1");
  }, {
    clock: true,
    colorScheme: scheme,
    host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: NOTED }], poll_status: [{ ok: WAITING }] },
    init: `window.__published = ${JSON.stringify(PUBLISHED)};`,
  });

  // The seal's letter and score on its white face, with the letter whose grade colour is the
  // palest (C, amber), before and after publication turns its ring to the certificate's.
  test(`contrast (${scheme}): the done screen's seal with a C, waiting and published, reaches 4.5:1`, async (page) => {
    await scan_to_summary(page);
    await send(page, "done");
    const low = [...(await low_contrast_texts(page, "done"))];
    low.push(...(await published_low_contrast_texts(page)));
    equal(low, [], "under 4.5:1");
  }, {
    clock: true,
    colorScheme: scheme,
    host: { scan: [{ ok: scan() }], storage_access: [{ ok: "open" }], submit: [{ ok: { ...SUBMITTED, gradeLetter: "C", gradeScore: 81 } }], poll_status: [{ ok: WAITING }] },
    init: `window.__published = ${JSON.stringify(PUBLISHED)};`,
  });

  test(`contrast (${scheme}): every text of the maybe-sent screen with its warning and of a not-confirmed list entry reaches 4.5:1`, async (page) => {
    await scan_to_summary(page);
    await send(page, "maybeSent");
    await page.getByTestId("check-again").click();
    await page.locator("[data-testid=maybe-sent-check][data-state=failed]").waitFor();
    await page.getByTestId("send-again").click();
    await page.getByTestId("send-again-confirm").waitFor();
    const low = [...(await low_contrast_texts(page, "maybe-sent"))];
    await page.getByRole("button", { name: "انصراف" }).click();
    await page.getByTestId("title-bar").getByRole("button", { name: "صفحه‌ی اول" }).click();
    await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).click();
    await view_is(page, "history");
    await page.getByTestId("history-entry").first().waitFor();
    low.push(...(await low_contrast_texts(page, "history")));
    equal(low, [], "under 4.5:1");
  }, {
    clock: true,
    colorScheme: scheme,
    host: {
      scan: [{ ok: scan() }],
      storage_access: [{ ok: "open" }],
      submit: [{ ok: MAYBE }],
      check_send: [{ err: "cannot reach the server: connection reset" }],
      history_list: [{ ok: [UNCONFIRMED_ENTRY] }],
      history_refresh: [{ ok: { list: [UNCONFIRMED_ENTRY], asked: 1, unanswered: 0 } }],
    },
  });
}
