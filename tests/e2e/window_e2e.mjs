// The window as a person meets it: real pointer events through the X server (xdotool), the
// window manager's own record of the window (xprop, xdotool) and pictures grabbed from the X
// server, not painted by the web view for itself. Run by host_e2e.mjs once on each rendering path;
// each test sets up the window it starts from (the desktop's theme, the theme chosen, the window
// restored at a known place) instead of taking the one the test before it left.
import { execFileSync, spawn } from "node:child_process";
import readline from "node:readline";
import { view_is } from "./program.mjs";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";
import { geometry, program_window, run_tool, tool_failure, wm_state } from "./x_windows.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync("xdotool", args.map(String)).toString();

const maximized = async () => {
  const state = await wm_state();
  return state.includes("_NET_WM_STATE_MAXIMIZED_VERT") && state.includes("_NET_WM_STATE_MAXIMIZED_HORZ");
};

// A press and release of the primary button at a point of the screen; `count` 2 is a double click.
function click_screen(x, y, count = 1) {
  xdotool("mousemove", "--sync", Math.round(x), Math.round(y), "click", "--repeat", count, "--delay", 80, 1);
}

// Presses at a point of the screen, moves the pointer by (dx, dy) in small steps as a hand does,
// and lets go.
async function drag_screen(x, y, dx, dy) {
  const before = await geometry();
  xdotool("mousemove", "--sync", Math.round(x), Math.round(y), "mousedown", 1);
  // The press asks the window manager to move or resize the window (a move through the page and
  // the host, later on a slow, busy machine), which it then does by the motion that follows,
  // measured from the press. The pointer stirs a few pixels towards the target until the window
  // follows it; the rest of the drag and the release then reach the window manager.
  let nudge = 0;
  await wait_for(async () => {
    nudge = nudge === 4 ? 8 : 4;
    xdotool("mousemove", Math.round(x + Math.sign(dx) * nudge), Math.round(y + Math.sign(dy) * nudge));
    const g = await geometry();
    return g.x !== before.x || g.y !== before.y || g.width !== before.width || g.height !== before.height;
  }, BUSY_MACHINE_MS, 50).catch(async () => {
    xdotool("mouseup", 1);
    throw new Error(`the window did not follow the pointer pressed at ${x}, ${y}: ${JSON.stringify(await geometry())}, from ${JSON.stringify(before)}`);
  });
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await sleep(25);
    xdotool("mousemove", Math.round(x + (dx * i) / steps), Math.round(y + (dy * i) / steps));
  }
  xdotool("mouseup", 1);
}

// Clicks the middle of the page element a selector finds, with the pointer.
// The point is taken once the window and the element stand still (the same place twice, a moment
// apart): a window the window manager is still placing, or an element still moving in, takes the
// click elsewhere, and a menu that never opens would then be waited for in vain. A press the page
// saw land outside the element, or never saw, is made again; one that landed is never repeated.
async function click_element(d, selector) {
  const where = async () => {
    const rect = await d.run(`const e = document.querySelector(arguments[0]);
      if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`, [selector]);
    if (!rect) return null;
    const g = await geometry();
    return { x: g.x + rect.x, y: g.y + rect.y };
  };
  let missed = null;
  for (let attempt = 0; attempt < 3; attempt++) {
    const point = await wait_for(async () => {
      const first = await where();
      if (!first) return null;
      await sleep(150);
      const then = await where();
      return then && then.x === first.x && then.y === first.y ? then : null;
    });
    await d.run(`window.__press_on = null;
      document.addEventListener("mousedown", (e) => { window.__press_on = e.target.closest(arguments[0]) !== null; },
        { capture: true, once: true });
      return null;`, [selector]);
    click_screen(point.x, point.y);
    const landed = await wait_for(async () => {
      const on = await d.run(`return window.__press_on`);
      return on === null ? null : { on };
    }, BUSY_MACHINE_MS / 6).catch(() => ({ on: null }));
    if (landed.on === true) return;
    missed = landed.on === false ? `landed beside ${selector}` : "never reached the page";
  }
  throw new Error(`three presses at ${selector}: the last ${missed}`);
}

// The desktop's settings daemon: the theme the program learns from the desktop. A daemon that has
// ended (its display gone) fails each change at once, saying so.
export async function start_desktop_settings(tool) {
  const proc = spawn(tool, [], { stdio: ["pipe", "pipe", "inherit"] });
  let ended = null;
  const end_waiters = new Set();
  proc.on("exit", (code, signal) => {
    ended = `the settings daemon ended (${signal ?? `code ${code}`})`;
    for (const reject of end_waiters) reject(new Error(ended));
  });
  proc.on("error", (e) => { ended = `the settings daemon could not run: ${e.message}`; });
  // Writing to a daemon that has ended is answered by its exit above, not by a broken pipe.
  proc.stdin.on("error", () => {});
  const lines = readline.createInterface({ input: proc.stdout });
  const next = () => new Promise((resolve, reject) => {
    if (ended) return reject(new Error(ended));
    end_waiters.add(reject);
    lines.once("line", (line) => {
      end_waiters.delete(reject);
      resolve(line);
    });
  });
  const set = async (name, value) => {
    const answered = next();
    proc.stdin.write(`${name}=${value}\n`);
    await answered;
  };
  const ready = next();
  if ((await ready) !== "ready") throw new Error("the settings daemon did not start");
  await set("Net/ThemeName", "Adwaita");
  // Ends the daemon and waits for it to be gone: a client still connected when the suite stops the
  // display would report the display's end as its own broken connection.
  const stop = async () => {
    if (ended) return;
    const gone = new Promise((resolve) => proc.once("exit", resolve));
    proc.stdin.end();
    await Promise.race([gone, sleep(5000)]);
    if (!ended) proc.kill("SIGKILL");
  };
  return { set_theme: (name) => set("Net/ThemeName", name), stop };
}

// The colour of the sheet, where nothing stands on it, in each theme.
const SHEET = { light: [0xfe, 0xfd, 0xfc], dark: [0x0e, 0x12, 0x10] };

// Runs the screen-grab tool: { ok: true, stdout }, or { ok: false, failure } saying how it failed.
async function screen_grab(grab, args) {
  const answer = await run_tool(grab, args);
  return answer.code === 0 ? { ok: true, stdout: answer.stdout } : { ok: false, failure: tool_failure(grab, args.map(String), answer) };
}

// Grabs the window from the X server and tells whether it shows the page drawn (many colours,
// not one flat fill) with the sheet in the theme's colour; a grab that failed says so as itself.
async function shows_page_in(grab, theme, file) {
  const g = await geometry();
  const grabbed = await screen_grab(grab, ["grab", g.x, g.y, g.width, g.height, file]);
  if (!grabbed.ok) return grabbed;
  // Low on the sheet's left, below the welcome screen's content and clear of its round corner.
  const probed = await screen_grab(grab, ["probe", file, 100, g.height - 110]);
  if (!probed.ok) return probed;
  const [colours, point] = probed.stdout.trim().split("\n");
  const count = Number(colours.split(" ")[1]);
  const seen = [1, 3, 5].map((i) => parseInt(point.slice(i, i + 2), 16));
  const matches = seen.every((c, i) => Math.abs(c - SHEET[theme][i]) <= 6);
  return { ok: count > 100 && matches, count, sheet: point };
}

// Waits for the window to show the page in the theme. A look that fails (the program window not
// found, a grab that met a window going away) is tried again within the bound; when the last one
// failed, the test fails with that failure's own words.
export async function expect_painted(run, theme, what, timeout = BUSY_MACHINE_MS) {
  const file = `${run.work}/${what}.png`;
  let last = null;
  try {
    await wait_for(async () => {
      last = await shows_page_in(run.grab, theme, file).catch((e) => ({ ok: false, failure: e.message }));
      return last.ok;
    }, timeout, 250);
  } catch {
    if (last.failure) throw new Error(`${what}: the window could not be looked at: ${last.failure}`);
    throw new Error(`${what}: the window does not show the page in the ${theme} theme (${last.count} colours, sheet ${last.sheet}); see ${file}`);
  }
}

function assert_shapes(actual, expected) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`pointer shapes ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  }
}

// Waits for the page to take the theme; else says what it shows, what is chosen and whether the
// menu is open.
async function theme_is(d, theme) {
  const shown = () => d.run(`const menu = document.querySelector("[data-testid=theme-button]");
    return { theme: document.documentElement.dataset.theme, menu_open: menu?.getAttribute("aria-expanded") === "true",
      chosen: document.querySelector("[role=menu] [aria-checked=true]")?.dataset.choice ?? null };`);
  await wait_for(async () => (await shown()).theme === theme)
    .catch(async () => { throw new Error(`the page is not in the ${theme} theme: ${JSON.stringify(await shown())}`); });
}

// The first screen drawn: a fresh program's page draws it a moment after it has loaded, later on a
// busy machine.
const first_screen = (d) => view_is(d, "welcome");

// Chooses a theme from the theme menu with the pointer; opens the menu unless it is open.
async function choose_theme(d, choice) {
  const expanded = () => d.run(`return document.querySelector("[data-testid=theme-button]").getAttribute("aria-expanded") === "true"`);
  await first_screen(d);
  if (!(await expanded())) await click_element(d, "[data-testid=theme-button]");
  await wait_for(expanded);
  await click_element(d, `[role=menu] [data-choice=${choice}]`);
}

// The light desktop the window tests start from, and the program following it.
async function light_desktop_followed(d, run) {
  await run.settings.set_theme("Adwaita");
  await choose_theme(d, "system");
  await theme_is(d, "light");
}

// Where the geometry tests start: the window neither in full screen nor maximised, at its first
// size, at a place that leaves room to move it and to widen it.
const REST = { x: 100, y: 80, width: 1120, height: 760 };
async function window_at_rest(d) {
  await first_screen(d);
  await d.call("op", "window.set_fullscreen", { value: false });
  if ((await d.call("op", "window.is_maximized", {})).ok) await d.call("op", "window.toggle_maximize", {});
  await wait_for(async () => !(await wm_state()).includes("_NET_WM_STATE_FULLSCREEN") && !(await maximized()))
    .catch(async () => { throw new Error(`the window did not come to rest: ${await wm_state()}`); });
  const id = await program_window();
  xdotool("windowsize", id, REST.width, REST.height, "windowmove", id, REST.x, REST.y);
  return wait_for(async () => {
    const g = await geometry();
    return g.x === REST.x && g.y === REST.y && g.width === REST.width && g.height === REST.height ? g : null;
  }).catch(async () => { throw new Error(`the window is at ${JSON.stringify(await geometry())}, not at ${JSON.stringify(REST)}`); });
}

export const window_tests = [
  ["each theme chosen from the theme menu by pointer paints the window in that theme", async (d, run) => {
    // A light desktop, so following it again is light.
    await run.settings.set_theme("Adwaita");
    for (const [choice, theme] of [["dark", "dark"], ["light", "light"], ["dark", "dark"], ["system", "light"]]) {
      await choose_theme(d, choice);
      await theme_is(d, theme);
      await expect_painted(run, theme, `theme-${choice}`);
    }
  }],

  ["a change of the desktop's theme repaints the window in the new theme", async (d, run) => {
    await light_desktop_followed(d, run);
    await expect_painted(run, "light", "desktop-light-before");
    await run.settings.set_theme("Adwaita-dark");
    await theme_is(d, "dark");
    await expect_painted(run, "dark", "desktop-dark");
    await run.settings.set_theme("Adwaita");
    await theme_is(d, "light");
    await expect_painted(run, "light", "desktop-light");
  }],

  ["a double click on the title bar maximises and restores; pressing and dragging it moves the window", async (d, run) => {
    const start = await window_at_rest(d);
    // A free spot of the title bar: its middle, away from the brand and the buttons.
    click_screen(start.x + start.width / 2, start.y + 22, 2);
    await wait_for(maximized).catch(async () => { throw new Error(`not maximised: ${await wm_state()}`); });
    // The window manager says the state before it resizes the window.
    const big = await wait_for(async () => { const g = await geometry(); return g.width > start.width && g.height > start.height ? g : null; })
      .catch(async () => { throw new Error(`maximised at ${JSON.stringify(await geometry())}, no larger than ${JSON.stringify(start)}`); });
    // Maximised, the window has no border to resize it by: the page reaches to the screen's edge.
    xdotool("mousemove", "--sync", big.x + big.width - 2, big.y + big.height / 2);
    await sleep(300);
    const shape = execFileSync(run.grab, ["cursor"]).toString().trim();
    if (shape.endsWith("-resize")) throw new Error(`the maximised window's edge shows ${shape}`);
    click_screen(big.x + big.width / 2, big.y + 22, 2);
    await wait_for(async () => !(await maximized())).catch(async () => { throw new Error(`not restored: ${await wm_state()}`); });
    const back = await wait_for(async () => { const g = await geometry(); return g.width === start.width ? g : null; });

    await drag_screen(back.x + back.width / 2, back.y + 22, 90, 60);
    await wait_for(async () => { const g = await geometry(); return g.x === back.x + 90 && g.y === back.y + 60; })
      .catch(async () => { throw new Error(`moved from ${JSON.stringify(back)} to ${JSON.stringify(await geometry())}, expected by 90, 60`); });
    if (await maximized()) throw new Error("the drag maximised the window");
  }],

  ["the edges show the resize pointer; dragging the right edge widens the window, the corner inwards shrinks it down to its least size", async (d, run) => {
    const start = await window_at_rest(d);
    // The pointer shape shown at a point, once it has settled on the one expected (or the last
    // one seen when it does not).
    const shape_at = async (x, y, expected) => {
      // Arrives from inside the window, as a hand does.
      xdotool("mousemove", "--sync", Math.round(start.x + start.width / 2), Math.round(start.y + start.height / 2));
      xdotool("mousemove", "--sync", Math.round(x), Math.round(y));
      let shape = "";
      await wait_for(() => (shape = execFileSync(run.grab, ["cursor"]).toString().trim()) === expected).catch(() => {});
      return shape;
    };
    const right = start.x + start.width - 2;
    const bottom = start.y + start.height - 2;
    const shapes = {
      right: await shape_at(right, start.y + start.height / 2, "e-resize"),
      corner: await shape_at(right, bottom, "se-resize"),
      bottom: await shape_at(start.x + start.width / 2, bottom, "s-resize"),
    };
    assert_shapes(shapes, { right: "e-resize", corner: "se-resize", bottom: "s-resize" });

    await drag_screen(start.x + start.width - 2, start.y + start.height / 2, 120, 0);
    await wait_for(async () => { const g = await geometry(); return g.width === start.width + 120 && g.height === start.height; })
      .catch(async () => { throw new Error(`after the right edge: ${JSON.stringify(await geometry())}, from ${JSON.stringify(start)}`); });
    const wide = await geometry();
    await drag_screen(wide.x + wide.width - 2, wide.y + wide.height - 2, -700, -500);
    await wait_for(async () => { const g = await geometry(); return g.width === 980 && g.height === 700; })
      .catch(async () => { throw new Error(`after the corner: ${JSON.stringify(await geometry())}, expected 980 x 700`); });
    const small = await geometry();
    if (small.x !== wide.x || small.y !== wide.y) throw new Error(`the corner moved the window: ${JSON.stringify(small)}`);
  }],
];
