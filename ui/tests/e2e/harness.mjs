// The browser-test harness: headless Debian chromium through playwright-core, the built page
// served with its real security policy, and a scripted host injected before the page runs.
import { mkdir, readFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// The built page: ui/dist, or a build of the same sources made elsewhere (ZORVAN_PAGE_DIST: the one
// the program embeds, when the C++ build has just made it).
export const dist = process.env.ZORVAN_PAGE_DIST || join(here, "../../dist");
/** Screenshots of every screen are kept as test artefacts, not compared. */
export const shots = process.env.ZORVAN_SHOTS ?? join(here, "../../../build/ui-screens");
const fakeHost = await readFile(join(here, "fake_host.js"), "utf8");
const CHROMIUM = process.env.ZORVAN_CHROMIUM ?? "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const tests = [];
/**
 * Registers a test. Options: colorScheme, outsideHost, noBrowser, viewport, deviceScaleFactor, host (the scripted
 * answers per command, see fake_host.js), init (a script run before the page's), clock (fake
 * timers, advanced by the test), hash (a fragment the page is opened with, as "#restarted").
 */
export const test = (name, body, options = {}) => tests.push({ name, body, options });

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}
export function equal(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

/** A percentage as the page writes it: digits and sign in a right-to-left isolate, an Arabic letter mark first. */
export const pct = (digits) => `\u2067\u061C${digits}٪\u2069`;

/**
 * Where each percent sign under the located element stands against the digit before it in the
 * text, as laid out on screen: "left" or "right" (bidi marks between them are skipped).
 */
export const percent_sides = (locator) =>
  locator.evaluate((root) => {
    const chars = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      for (let i = 0; i < node.data.length; i++) chars.push({ node, i, ch: node.data[i] });
    const box = ({ node, i }) => {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect();
    };
    const sides = [];
    chars.forEach((c, k) => {
      if (c.ch !== "٪") return;
      let d = k - 1;
      while (d >= 0 && /[\u061C\u200E\u200F\u2066-\u2069]/.test(chars[d].ch)) d--;
      if (d < 0 || !/[۰-۹]/.test(chars[d].ch)) return sides.push("no digits");
      const sign = box(c);
      const digit = box(chars[d]);
      sides.push(sign.right <= digit.left + 0.5 ? "left" : sign.left >= digit.right - 0.5 ? "right" : "overlapping");
    });
    return sides;
  });

export const calls = (page) => page.evaluate(() => window.__calls);
export const invoked = async (page, name) => (await calls(page)).filter((c) => c.kind === "invoke" && c.name === name);
export const ops = async (page) => (await calls(page)).filter((c) => c.kind === "op").map((c) => c.name);
/**
 * How long a wait that bounds no promise of the page may take (a view to appear, a click to land):
 * as long as a machine with every processor busy needs. A test that checks a bound the page
 * promises passes that bound, near its own value, instead.
 */
export const PATIENCE_MS = 60_000;

export const wait_for = async (page, fn, arg, what, timeout = PATIENCE_MS) => {
  try {
    await page.waitForFunction(fn, arg, { timeout });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
};
/** Waits (entrance animations run on real time) until the element stands whole inside the screen area. */
export const whole_in_view = (page, selector, what) =>
  wait_for(
    page,
    (sel) => {
      const screen = document.querySelector("[data-testid=screen]").getBoundingClientRect();
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r !== undefined && r.top >= screen.top - 0.5 && r.bottom <= screen.bottom + 0.5;
    },
    selector,
    what,
  );
/** Waits until the screen area shows the named view. */
export const view_is = (page, name, timeout = PATIENCE_MS) =>
  wait_for(page, (n) => document.querySelector("[data-testid=screen]")?.dataset.view === n, name, `view ${name}`, timeout);

/** Saves a screenshot of the window as a test artefact. */
export async function snap(page, name) {
  await mkdir(shots, { recursive: true });
  await page.evaluate(() => document.fonts.ready);
  // Entrance and decorative animations run on real time, whatever the page's clock says: they
  // are brought to the still frame they end on (progress loops keep running).
  await page.evaluate(() => {
    for (const a of document.getAnimations())
      if (a.playState === "running" && a.effect?.getTiming().iterations !== Infinity) a.finish();
  });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

/**
 * A fresh browser context per test, so storage never leaks from one test into the next. The
 * browser itself is started once: starting it for every test cost more processor time than the
 * tests themselves.
 */
async function with_page(options, body) {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1120, height: 760 },
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
    colorScheme: options.colorScheme ?? "light",
    reducedMotion: options.reducedMotion ?? "no-preference",
    permissions: ["clipboard-read", "clipboard-write"],
  });
  // Playwright's own waits (a locator's wait, a click's wait for its target) get the same room.
  context.setDefaultTimeout(PATIENCE_MS);
  try {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    // The browser asks for /favicon.ico on its own; the program's host answers nothing for it.
    page.on("console", (m) => {
      if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) errors.push(m.text());
    });
    page.on("response", (r) => {
      if (r.status() >= 400 && !r.url().endsWith("/favicon.ico")) errors.push(`${r.status()} ${r.url()}`);
    });
    // The installed clock still runs on its own; it is paused once the page stands, and from
    // then on only the test moves it.
    const start = Date.now();
    if (options.clock) await page.clock.install({ time: start });
    if (options.outsideHost) await page.addInitScript("window.__noHost = true;");
    if (options.host) await page.addInitScript(`window.__script = ${JSON.stringify(options.host)};`);
    if (options.init) await page.addInitScript(options.init);
    await page.addInitScript(fakeHost);
    await page.goto(server.url + (options.hash ?? ""));
    await page.getByTestId("title-bar").waitFor();
    if (options.clock) await page.clock.pauseAt(start + 60_000);
    await body(page, errors);
  } finally {
    await context.close();
  }
}

let server;
let browser;

/** Runs every registered test (or those whose name contains ZORVAN_E2E_ONLY) and prints the counts. */
export async function run_all() {
  server = await serve(dist);
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
  const only = process.env.ZORVAN_E2E_ONLY;
  let passed = 0;
  let failed = 0;
  for (const { name, body, options } of tests) {
    if (only && !name.includes(only)) continue;
    const began = Date.now();
    try {
      if (options.noBrowser) await body();
      else await with_page(options, body);
      passed++;
      console.log(`ok - ${name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${name}\n    ${String(error?.stack ?? error).split("\n").slice(0, 4).join("\n    ")}`);
    }
  }
  await browser.close();
  await server.close();
  console.log(`playwright: ${passed} passed, ${failed} failed`);
  return failed;
}
