// Browser tests of the frame: fonts, policy, footer, title bar, theme, key guards and the note
// after the program loaded the page again.
import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { advance, settle } from "./flow_steps.mjs";
import { SUBMITTED } from "../fixtures/scan_report.mjs";
import { assert, calls, dist, equal, invoked, ops, snap, test, view_is, wait_for } from "./harness.mjs";

const RECORDED = {
  sessionId: "s1", sentAt: Date.parse("2025-03-01T09:15:00Z"), manufacturer: "LENOVO", model: "ThinkPad T14 Gen 2i",
  gradeLetter: "A", gradeScore: 88, claimCode: "K7M2Q9", claimUrl: "https://example.test/claim/s1",
  claimExpiresAt: "2099-03-20T14:30:00Z", certificateUrl: null, publicId: null, expired: false,
};

test("the build holds exactly the six files the program embeds", async () => {
  const files = (await readdir(dist, { recursive: true, withFileTypes: true }))
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name).slice(dist.length + 1))
    .sort();
  equal(
    files,
    [
      "assets/SpaceGrotesk-Variable.woff2",
      "assets/Vazirmatn-Variable.woff2",
      "assets/index.css",
      "assets/index.js",
      "assets/logo.svg",
      "index.html",
    ],
    "built files",
  );
  const html = await readFile(join(dist, "index.html"), "utf8");
  assert(!/<script(?![^>]*\bsrc=)/.test(html) && !/<style/.test(html), "index.html holds an inline script or style");
  const bundle = await readFile(join(dist, "assets/index.js"), "utf8");
  assert(bundle.startsWith("/*! Solar icons by 480 Design, licensed under CC BY 4.0"), "icon attribution missing");
}, { noBrowser: true });

test("the frame renders right to left with its fonts, logo and no policy violation", async (page, errors) => {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
  const facts = await page.evaluate(() => ({
    dir: getComputedStyle(document.documentElement).direction,
    lang: document.documentElement.lang,
    loaded: [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/"/g, "")).sort(),
    bodyFont: getComputedStyle(document.body).fontFamily,
    theme: document.documentElement.dataset.theme,
    violations: window.__violations,
    inlineScripts: [...document.scripts].filter((s) => !s.src).length,
  }));
  equal(facts.dir, "rtl", "direction");
  equal(facts.lang, "fa", "language");
  equal(facts.loaded, ["Space Grotesk", "Vazirmatn"], "loaded fonts");
  assert(facts.bodyFont.startsWith('Vazirmatn'), `body font ${facts.bodyFont}`);
  equal(facts.theme, "light", "theme");
  equal(facts.violations, [], "policy violations");
  equal(facts.inlineScripts, 0, "inline scripts");
  // Right to left: the brand stands at the right of the sheet's header, the step bar at its left.
  const brand = await page.getByTestId("brand-button").boundingBox();
  const steps = await page.locator("ol").first().boundingBox();
  assert(brand.x > steps.x, "brand button is not right of the step bar");
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  equal(errors, [], "console errors");
});

test("an inline script is refused by the policy", async (page) => {
  const ran = await page.evaluate(async () => {
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true;";
    document.body.append(s);
    await new Promise((r) => setTimeout(r, 50));
    return { ran: window.__inlineRan === true, violations: window.__violations.length };
  });
  equal(ran, { ran: false, violations: 1 }, "inline script");
});

test("the footer shows the version from app_info and opens the site links", async (page) => {
  await page.getByTestId("footer-version").waitFor();
  const text = await page.getByTestId("footer-version").textContent();
  equal(text, "نسخه‌ی \u20660.3.4\u2069", "version line");
  await page.getByRole("button", { name: "حریم خصوصی" }).click();
  await page.getByRole("button", { name: "شرایط استفاده" }).click();
  const links = (await calls(page)).filter((c) => c.name === "open_link").map((c) => c.args.url);
  equal(links, ["https://example.test/windows-app/privacy", "https://example.test/windows-app/terms"], "links");
});

test("outside the host the page still draws, without a version, links on the built-in address", async (page, errors) => {
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  await settle(page);
  equal(await page.getByTestId("footer-version").count(), 0, "version line");
  // Record the browser windows the links would open instead of leaving for the network.
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url, target) => (window.__opened.push([url, target]), null);
  });
  await page.getByRole("button", { name: "حریم خصوصی" }).click();
  await page.getByRole("button", { name: "شرایط استفاده" }).click();
  equal(
    await page.evaluate(() => window.__opened),
    [
      ["https://api.zorvan.app/windows-app/privacy", "_blank"],
      ["https://api.zorvan.app/windows-app/terms", "_blank"],
    ],
    "opened links",
  );
  equal(errors, [], "console errors");
}, { outsideHost: true });

test("the title bar buttons call the window operations", async (page) => {
  await page.getByRole("button", { name: "کوچک کردن" }).click();
  await page.getByRole("button", { name: "بزرگ کردن" }).click();
  await page.getByRole("button", { name: "اندازه‌ی قبلی" }).waitFor();
  await page.getByRole("button", { name: "اندازه‌ی قبلی" }).click();
  await page.getByRole("button", { name: "بزرگ کردن" }).waitFor();
  await page.getByRole("button", { name: "بستن" }).click();
  const sent = (await ops(page)).filter((n) => n !== "window.is_maximized" && n !== "window.theme");
  equal(sent, ["window.minimize", "window.toggle_maximize", "window.toggle_maximize", "window.close"], "operations");
  const queries = (await ops(page)).filter((n) => n === "window.is_maximized").length;
  assert(queries >= 3, `maximized asked ${queries} times, expected at start and after each resize`);
  equal(await page.getByRole("button", { name: "صفحه‌ی اول" }).count(), 0, "no home button on welcome");
});

test("pressing the title bar and moving moves the window, a double press toggles maximise", async (page) => {
  const bar = await page.getByTestId("title-bar").boundingBox();
  // The middle of the bar, away from the brand group and the buttons.
  const x = bar.x + bar.width / 2;
  const y = bar.y + bar.height / 2;
  const sent = async () => (await ops(page)).filter((n) => n !== "window.is_maximized" && n !== "window.theme");
  // A press alone, or with a tremor below the threshold, leaves the window where it is: the
  // window manager must not take the pointer before a second press can come.
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 3, y - 3);
  await page.mouse.up();
  await page.mouse.move(x + 40, y);
  equal(await sent(), [], "operations after a press without a move");
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 10, y, { steps: 3 });
  await page.mouse.move(x + 30, y, { steps: 3 });
  await page.mouse.up();
  await page.mouse.dblclick(bar.x + 60, y);
  await page.getByRole("button", { name: "بستن" }).click();
  equal(await sent(), ["window.start_dragging", "window.toggle_maximize", "window.close"], "operations");
});

test("the theme menu switches the theme and the choice persists", async (page) => {
  const button = page.getByTestId("theme-button");
  await button.click();
  const menu = page.getByRole("menu");
  await menu.waitFor({ state: "visible" });
  // Focus starts on the current choice; ArrowUp from the first item wraps to the last.
  equal(await page.evaluate(() => document.activeElement?.dataset.choice), "system", "focused item");
  await page.keyboard.press("ArrowUp");
  equal(await page.evaluate(() => document.activeElement?.dataset.choice), "dark", "wrapped focus");
  await page.keyboard.press("Enter");
  await wait_for(page, () => document.documentElement.dataset.theme === "dark", null, "dark theme");
  equal(await page.evaluate(() => localStorage.getItem("zorvan.theme")), "dark", "stored choice");
  await menu.waitFor({ state: "hidden" });

  await page.reload();
  await page.getByTestId("title-bar").waitFor();
  equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark", "theme after reload");
  await button.click();
  equal(await page.getByRole("menuitemradio", { checked: true }).getAttribute("data-choice"), "dark", "checked item");
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "hidden" });
  equal(await page.evaluate(() => document.activeElement?.dataset.testid), "theme-button", "focus back on the button");

  await button.click();
  await page.locator('[data-choice="system"]').click();
  await wait_for(page, () => document.documentElement.dataset.theme === "light", null, "system theme");
  equal(await page.evaluate(() => localStorage.getItem("zorvan.theme")), null, "stored choice removed");
});

test("the system theme is followed while the choice is system", async (page) => {
  equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark", "theme at start");
  await page.emulateMedia({ colorScheme: "light" });
  await wait_for(page, () => document.documentElement.dataset.theme === "light", null, "light theme");
  await page.evaluate(() => window.__emit("theme-changed", "dark"));
  await wait_for(page, () => document.documentElement.dataset.theme === "dark", null, "window theme");
}, { colorScheme: "dark" });

test("a press outside the open theme menu closes it", async (page) => {
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").click();
  await page.getByRole("menu").waitFor({ state: "hidden" });
});

test("the theme button's tooltip gives way to the open menu", async (page) => {
  const button = page.getByTestId("theme-button");
  equal(await button.getAttribute("title"), "پوسته", "tooltip while closed");
  await button.hover();
  await button.click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  equal(await button.getAttribute("title"), null, "no tooltip over the open menu");
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "hidden" });
  equal(await button.getAttribute("title"), "پوسته", "tooltip back once closed");
});

test("reload and print keys stay swallowed, other keys pass, no context menu", async (page) => {
  await page.evaluate(() => (window.__marker = "still here"));
  for (const key of ["F5", "Control+r", "Control+Shift+KeyR", "Control+p", "Control+Shift+KeyP", "a"]) {
    await page.keyboard.press(key);
  }
  // Caps Lock gives an upper-case key value without Shift.
  await page.evaluate(() =>
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "R", ctrlKey: true, bubbles: true, cancelable: true })),
  );
  await page.mouse.click(400, 300, { button: "right" });
  await page.waitForTimeout(300);
  const seen = await page.evaluate(() => ({ marker: window.__marker, keys: window.__keys, menus: window.__menus }));
  equal(seen.marker, "still here", "page was not reloaded");
  const pressed = seen.keys.filter((k) => k.key !== "Control" && k.key !== "Shift" && k.key !== "CapsLock");
  equal(
    pressed.map((k) => `${k.key}:${k.prevented}`),
    ["F5:true", "r:true", "R:true", "p:true", "P:true", "a:false", "R:true"],
    "swallowed keys",
  );
  equal(seen.menus, [true], "context menu suppressed");
});

test("loaded again after its process ended, the page says so on its first screen until dismissed or left, never twice", async (page) => {
  const note = page.getByTestId("restart-note");
  await note.waitFor();
  await view_is(page, "welcome");
  const text = await note.innerText();
  assert(text.includes("نمایش زوروان از کار افتاد و دوباره راه‌اندازی شد"), `note: ${text}`);
  assert(text.includes("گزارش‌های ارسال‌شده سر جایشان هستند"), `note: ${text}`);
  const address = new URL(page.url());
  equal(address.hash, "", "the mark left on the address");
  // It covers nothing a person may want next, the way to the sent reports least of all, down to
  // the window's least size.
  await page.getByRole("button", { name: "گزارش‌های ارسال‌شده" }).waitFor();
  const covered = () => page.evaluate(() => {
    const box = document.querySelector("[data-testid=restart-note]").getBoundingClientRect();
    const meets = (r) => r.width > 0 && r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom;
    const others = [...document.querySelectorAll("button, h1, [data-testid=title-bar] > div")]
      .filter((e) => !e.closest("[data-testid=restart-note]"));
    const out = others.filter((e) => meets(e.getBoundingClientRect())).map((e) => e.getAttribute("aria-label") ?? e.innerText);
    if (box.right > innerWidth || box.left < 0) out.push("the window's edge");
    return out;
  });
  equal(await covered(), [], "what the note covers");
  // The note comes first in the page's Tab order: its close button before the window's own
  // buttons. The start screen holds the focus at launch, so Tab goes through it and the footer
  // first, then round from the page's start.
  const tabbed = [];
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press("Tab");
    tabbed.push(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")));
  }
  const noteClose = tabbed.indexOf("بستن پیام");
  const windowClose = tabbed.indexOf("بستن");
  assert(noteClose >= 0 && windowClose >= 0 && noteClose < windowClose, `Tab order ${tabbed.join(" | ")}`);
  await page.evaluate(() => document.activeElement?.blur());
  await snap(page, "restart-note-light");
  await page.emulateMedia({ colorScheme: "dark" });
  await wait_for(page, () => document.documentElement.dataset.theme === "dark", null, "the dark theme");
  await snap(page, "restart-note-dark");
  await page.setViewportSize({ width: 980, height: 700 });
  equal(await covered(), [], "what the note covers at the least size");
  await snap(page, "restart-note-smallest");

  await page.getByTestId("restart-note-close").click();
  await note.waitFor({ state: "detached" });
  await page.reload();
  await page.getByTestId("title-bar").waitFor();
  await view_is(page, "welcome");
  await settle(page);
  equal(await note.count(), 0, "notes after an ordinary reload");

  // Loaded again with the mark: the note goes once the person moves on, and stays gone.
  await page.goto("about:blank");
  await page.goto(`${address.origin}/${"#restarted"}`);
  await note.waitFor();
  await page.getByText("تست خنک‌کنندگی").first().click();
  await view_is(page, "cooling");
  await note.waitFor({ state: "detached" });
  await page.getByTestId("brand-button").click();
  await view_is(page, "welcome");
  await settle(page);
  equal(await note.count(), 0, "notes back on the first screen");

  // Escape closes it, as it closes any small thing open, and leaves the screen as it is.
  await page.goto("about:blank");
  await page.goto(`${address.origin}/${"#restarted"}`);
  await note.waitFor();
  await page.keyboard.press("Escape");
  await note.waitFor({ state: "detached" });
  await view_is(page, "welcome");
}, {
  hash: "#restarted",
  host: { history_list: [{ ok: [RECORDED] }] },
});

test("reloaded during a send, the first screen offers the sent reports once the send's record exists", async (page) => {
  await view_is(page, "welcome");
  await page.getByTestId("restart-note").waitFor();
  const historyButton = page.getByRole("button", { name: "گزارش‌های ارسال‌شده" });
  equal(await historyButton.count(), 0, "no report recorded yet");
  // The send that the reload cut goes on in the program and is recorded a little later.
  await advance(page, 5000);
  equal(await historyButton.count(), 0, "still none");
  await page.evaluate((item) => window.__answer("history_list", [{ ok: [item] }]), RECORDED);
  await advance(page, 5000);
  await historyButton.waitFor();
  const asked = (await invoked(page, "history_list")).length;
  await advance(page, 20_000);
  equal((await invoked(page, "history_list")).length, asked, "no more counting once a report is known");

  // Whenever the first screen is shown again, it counts again: here the list was cleared meanwhile.
  await page.getByText("تست خنک‌کنندگی").first().click();
  await view_is(page, "cooling");
  await page.evaluate(() => window.__answer("history_list", [{ ok: [] }]));
  await page.getByTestId("brand-button").click();
  await view_is(page, "welcome");
  await historyButton.waitFor({ state: "detached" });
  equal((await invoked(page, "history_list")).length, asked + 1, "counted once on showing");
}, { clock: true, hash: "#restarted", host: { history_list: [{ ok: [] }] } });

test("the frame and the welcome screen use no costly effect: no wide shadow blur, no text-clipped fill", async (page) => {
  // A composited window pays for a shadow's blur by its radius and for text filled through a
  // clipped background with a layer of its own; both once cost the first paint close to a second.
  await page.getByText("سلامت این لپ‌تاپ را بسنجید").waitFor();
  const costly = await page.evaluate(() => {
    const found = [];
    const describe = (el) => `${el.tagName.toLowerCase()}.${String(el.className?.baseVal ?? el.className).split(" ")[0]}`;
    for (const el of document.querySelectorAll("*")) {
      const style = getComputedStyle(el);
      // Each shadow lists its lengths as x, y, blur, spread; the colour may come first or last.
      const shadows = style.boxShadow === "none" ? [] : style.boxShadow.split(/,(?![^(]*\))/);
      for (const shadow of shadows) {
        const blur = parseFloat(shadow.replace(/rgba?\([^)]*\)/, "").match(/-?[\d.]+px/g)?.[2] ?? "0");
        if (blur > 40) found.push(`${describe(el)} shadow blur ${blur}px`);
      }
      if (style.backgroundClip === "text" || style.webkitBackgroundClip === "text") found.push(`${describe(el)} text-clipped fill`);
    }
    return found;
  });
  equal(costly, [], "costly effects");
});

test("reloaded during a send: the sending screen while it runs, then its outcome, under a note that says so", async (page) => {
  const note = page.getByTestId("restart-note");
  await view_is(page, "sending");
  await note.waitFor();
  const said = await note.innerText();
  assert(said.includes("نتیجه‌اش همین‌جا نشان داده می‌شود"), `note: ${said}`);
  assert(!said.includes("سر جایشان هستند"), `the note still says all is in place: ${said}`);
  equal((await invoked(page, "send_outcome")).map((c) => c.args), [{ wait: false }, { wait: true }], "asked, then waited");
  // The send ends with a report whose record could not be kept: its done screen with the not-kept note.
  await page.evaluate((answer) => window.__release("send_outcome", { ok: { running: false, outcome: { ok: true, answer } } }), {
    ...SUBMITTED,
    historyError: "history.json is in use by another program",
  });
  await view_is(page, "done");
  await page.getByTestId("history-not-kept").waitFor();
  equal(await page.getByTestId("claim-code").getAttribute("aria-label"), SUBMITTED.claimCode, "its claim code");
  await note.waitFor();
  equal((await invoked(page, "send_shown")).length, 1, "the program told the page showed it");
}, {
  hash: "#restarted",
  host: {
    history_list: [{ ok: [] }],
    send_outcome: [{ ok: { running: true, outcome: null } }, { hold: true }],
    send_shown: [{ ok: null }],
    poll_status: [{ ok: { state: "waiting", certificateUrl: null, publicId: null } }],
  },
});

test("at the window's least width, the note of a send shown after the reload leaves every title-bar button seen and working", async (page) => {
  await view_is(page, "done");
  const note = page.getByTestId("restart-note");
  await note.waitFor();
  // The longer note, with the home button the done screen adds: each window button's middle is
  // that button's own, above the note and the window's edge alike.
  const buried = () => page.evaluate(() => {
    const out = [];
    const box = document.querySelector("[data-testid=restart-note]").getBoundingClientRect();
    if (box.left < 0 || box.right > innerWidth) out.push("the note leaves the window");
    const windowButtons = [...document.querySelectorAll("[data-testid=title-bar] button[aria-label]")].filter((b) => !b.closest("[data-testid=restart-note]"));
    for (const button of windowButtons) {
      const r = button.getBoundingClientRect();
      const meets = r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom;
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (meets || !button.contains(top)) out.push(button.getAttribute("aria-label"));
    }
    return out;
  });
  equal(await buried(), [], "buttons the note covers");
  equal(await page.locator("[data-testid=title-bar] button[aria-label]:visible").evaluateAll((els) => els.map((e) => e.getAttribute("aria-label"))),
    ["بستن پیام", "صفحه‌ی اول", "پوسته", "کوچک کردن", "بزرگ کردن", "بستن"], "the title bar's buttons");
  await snap(page, "restart-note-send-smallest");

  // Clicked where a person clicks them, at their middle: the theme menu opens, home goes home.
  await page.getByTestId("theme-button").click();
  await page.getByRole("menu").waitFor({ state: "visible" });
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "hidden" });
  await page.getByTestId("title-bar").getByRole("button", { name: "صفحه‌ی اول" }).click();
  await view_is(page, "welcome");
}, {
  viewport: { width: 980, height: 700 },
  hash: "#restarted",
  host: {
    history_list: [{ ok: [] }],
    send_outcome: [{ ok: { running: false, outcome: { ok: true, answer: SUBMITTED } } }],
    send_shown: [{ ok: null }],
    poll_status: [{ ok: { state: "waiting", certificateUrl: null, publicId: null } }],
  },
});

test("reloaded after a send failed unseen: its failure is shown and acknowledged", async (page) => {
  await view_is(page, "failure");
  await page.getByTestId("restart-note").waitFor();
  equal((await invoked(page, "send_shown")).length, 1, "shown");
}, {
  hash: "#restarted",
  host: {
    history_list: [{ ok: [] }],
    send_outcome: [{ ok: { running: false, outcome: { ok: false, answer: { kind: "server", detail: "x (maintenance, HTTP 503)", report: null } } } }],
    send_shown: [{ ok: null }],
  },
});
