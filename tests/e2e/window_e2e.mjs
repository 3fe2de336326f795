// The window as a person meets it: real pointer events through the X server (xdotool), the
// window manager's own record of the window (xprop, xdotool) and pictures grabbed from the X
// server, not painted by the web view for itself. Run by host_e2e.mjs once on each rendering path.
import { execFileSync, spawn } from "node:child_process";
import readline from "node:readline";
import { wait_for } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync("xdotool", args.map(String)).toString();

// The program's visible top-level window (the toolkit also keeps an unmapped leader window with
// the program's name).
export function program_window() {
  const ids = xdotool("search", "--onlyvisible", "--name", "^Zorvan$").trim().split("\n");
  for (const id of ids) {
    if (execFileSync("xprop", ["-id", id, "WM_NAME"]).toString().includes('WM_NAME(STRING) = "Zorvan"')) return id;
  }
  throw new Error("no program window");
}

// The window manager's state of the program window.
export const wm_state = () => execFileSync("xprop", ["-id", program_window(), "_NET_WM_STATE"]).toString();
const maximized = () => {
  const state = wm_state();
  return state.includes("_NET_WM_STATE_MAXIMIZED_VERT") && state.includes("_NET_WM_STATE_MAXIMIZED_HORZ");
};

// Where the window is on the screen and how big.
export function geometry() {
  const shell = xdotool("getwindowgeometry", "--shell", program_window());
  const v = Object.fromEntries(shell.trim().split("\n").map((l) => l.split("=")));
  return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
}

// A press and release of the primary button at a point of the screen; `count` 2 is a double click.
function click_screen(x, y, count = 1) {
  xdotool("mousemove", "--sync", Math.round(x), Math.round(y), "click", "--repeat", count, "--delay", 80, 1);
}

// Presses at a point of the screen, moves the pointer by (dx, dy) in small steps as a hand does,
// and lets go.
async function drag_screen(x, y, dx, dy) {
  xdotool("mousemove", "--sync", Math.round(x), Math.round(y), "mousedown", 1);
  // The press reaches the page, which asks the host to start the move; the window manager moves
  // the window only by the motion after that. A person's hand rests a moment too; on a slow, busy
  // machine the request takes longer than the first steps of a quick drag.
  await sleep(500);
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await sleep(25);
    xdotool("mousemove", Math.round(x + (dx * i) / steps), Math.round(y + (dy * i) / steps));
  }
  await sleep(100);
  xdotool("mouseup", 1);
}

// Clicks the middle of the page element a selector finds, with the pointer.
async function click_element(d, selector) {
  const rect = await wait_for(() => d.run(`const e = document.querySelector(arguments[0]);
    if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`, [selector]));
  const g = geometry();
  click_screen(g.x + rect.x, g.y + rect.y);
}

// The desktop's settings daemon: the theme the program learns from the desktop.
export async function start_desktop_settings(tool) {
  const proc = spawn(tool, [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = readline.createInterface({ input: proc.stdout });
  const next = () => new Promise((resolve, reject) => {
    lines.once("line", resolve);
    proc.once("exit", () => reject(new Error("the settings daemon ended")));
  });
  const set = async (name, value) => {
    const answered = next();
    proc.stdin.write(`${name}=${value}\n`);
    await answered;
  };
  const ready = next();
  if ((await ready) !== "ready") throw new Error("the settings daemon did not start");
  await set("Net/ThemeName", "Adwaita");
  return { set_theme: (name) => set("Net/ThemeName", name), stop: () => proc.stdin.end() };
}

// The colour of the sheet, where nothing stands on it, in each theme.
const SHEET = { light: [0xfe, 0xfd, 0xfc], dark: [0x0e, 0x12, 0x10] };

// Grabs the window from the X server and tells whether it shows the page drawn (many colours,
// not one flat fill) with the sheet in the theme's colour.
function shows_page_in(grab, theme, file) {
  const g = geometry();
  execFileSync(grab, ["grab", g.x, g.y, g.width, g.height, file].map(String));
  // Low on the sheet's left, below the welcome screen's content and clear of its round corner.
  const [colours, point] = execFileSync(grab, ["probe", file, "100", String(g.height - 110)]).toString().trim().split("\n");
  const count = Number(colours.split(" ")[1]);
  const seen = [1, 3, 5].map((i) => parseInt(point.slice(i, i + 2), 16));
  const matches = seen.every((c, i) => Math.abs(c - SHEET[theme][i]) <= 6);
  return { ok: count > 100 && matches, count, sheet: point };
}

export async function expect_painted(run, theme, what, timeout = 8000) {
  let last;
  try {
    await wait_for(async () => {
      last = shows_page_in(run.grab, theme, `${run.work}/${what}.png`);
      return last.ok;
    }, timeout, 250);
  } catch {
    throw new Error(`${what}: the window does not show the page in the ${theme} theme (${last.count} colours, sheet ${last.sheet}); see ${run.work}/${what}.png`);
  }
}

function assert_shapes(actual, expected) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`pointer shapes ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  }
}

const theme_is = (d, theme) => wait_for(async () => (await d.run(`return document.documentElement.dataset.theme`)) === theme);

export const window_tests = [
  ["each theme chosen from the theme menu by pointer paints the window in that theme", async (d, run) => {
    // The desktop is light, so following it again is light.
    for (const [choice, theme] of [["dark", "dark"], ["light", "light"], ["dark", "dark"], ["system", "light"]]) {
      await click_element(d, "[data-testid=theme-button]");
      await wait_for(() => d.run(`return document.querySelector("[data-testid=theme-button]").getAttribute("aria-expanded") === "true"`));
      await click_element(d, `[role=menu] [data-choice=${choice}]`);
      await theme_is(d, theme);
      await expect_painted(run, theme, `theme-${choice}`);
    }
  }],

  ["a change of the desktop's theme repaints the window in the new theme", async (d, run) => {
    await run.settings.set_theme("Adwaita-dark");
    await theme_is(d, "dark");
    await expect_painted(run, "dark", "desktop-dark");
    await run.settings.set_theme("Adwaita");
    await theme_is(d, "light");
    await expect_painted(run, "light", "desktop-light");
  }],

  ["a double click on the title bar maximises and restores; pressing and dragging it moves the window", async (d, run) => {
    const start = geometry();
    // A free spot of the title bar: its middle, away from the brand and the buttons.
    click_screen(start.x + start.width / 2, start.y + 22, 2);
    await wait_for(maximized, 5000).catch(() => { throw new Error(`not maximised: ${wm_state()}`); });
    const big = geometry();
    // Maximised, the window has no border to resize it by: the page reaches to the screen's edge.
    xdotool("mousemove", "--sync", big.x + big.width - 2, big.y + big.height / 2);
    await sleep(300);
    const shape = execFileSync(run.grab, ["cursor"]).toString().trim();
    if (shape.endsWith("-resize")) throw new Error(`the maximised window's edge shows ${shape}`);
    click_screen(big.x + big.width / 2, big.y + 22, 2);
    await wait_for(() => !maximized(), 5000).catch(() => { throw new Error(`not restored: ${wm_state()}`); });
    const back = await wait_for(() => { const g = geometry(); return g.width === start.width ? g : null; }, 5000);

    await drag_screen(back.x + back.width / 2, back.y + 22, 90, 60);
    await wait_for(() => { const g = geometry(); return g.x === back.x + 90 && g.y === back.y + 60; }, 5000)
      .catch(() => { throw new Error(`moved from ${JSON.stringify(back)} to ${JSON.stringify(geometry())}, expected by 90, 60`); });
    if (maximized()) throw new Error("the drag maximised the window");
  }],

  ["the edges show the resize pointer; dragging the right edge widens the window, the corner inwards shrinks it down to its least size", async (d, run) => {
    const start = geometry();
    // The pointer shape shown at a point, once it has settled on the one expected (or the last
    // one seen when it does not).
    const shape_at = async (x, y, expected) => {
      // Arrives from inside the window, as a hand does.
      xdotool("mousemove", "--sync", Math.round(start.x + start.width / 2), Math.round(start.y + start.height / 2));
      xdotool("mousemove", "--sync", Math.round(x), Math.round(y));
      let shape = "";
      await wait_for(() => (shape = execFileSync(run.grab, ["cursor"]).toString().trim()) === expected, 2000).catch(() => {});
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
    await wait_for(() => { const g = geometry(); return g.width === start.width + 120 && g.height === start.height; }, 5000)
      .catch(() => { throw new Error(`after the right edge: ${JSON.stringify(geometry())}, from ${JSON.stringify(start)}`); });
    const wide = geometry();
    await drag_screen(wide.x + wide.width - 2, wide.y + wide.height - 2, -700, -500);
    await wait_for(() => { const g = geometry(); return g.width === 980 && g.height === 700; }, 5000)
      .catch(() => { throw new Error(`after the corner: ${JSON.stringify(geometry())}, expected 980 x 700`); });
    const small = geometry();
    if (small.x !== wide.x || small.y !== wide.y) throw new Error(`the corner moved the window: ${JSON.stringify(small)}`);
  }],
];
