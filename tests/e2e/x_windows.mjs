// The program's windows on the X server, found as the window manager sees them (xdotool walks the
// window tree, xprop reads a window's properties), and the X tools run so that a failure tells
// what failed. On a busy display windows come and go while a tool walks the tree (a menu, a
// tooltip, a page process's window, a frame of the window manager); a window that goes mid-walk
// makes the tool fail with an X error (BadWindow) instead of answering, so such a search is asked
// again, within a bound a slow, busy machine meets. A search that finds nothing is an answer.
import { execFile } from "node:child_process";

// How long a search or a read is asked again while windows vanish under it, and how often.
const VANISHED_BOUND_MS = 60000;
const VANISHED_STEP_MS = 100;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs a tool to its end: { code, stdout, stderr }. Never throws for the tool's own failure (a
// non-zero code, or the signal that ended it); throws when it cannot be started at all.
export function run_tool(tool, args) {
  return new Promise((resolve, reject) => {
    execFile(tool, args.map(String), { encoding: "utf8", maxBuffer: 16 * 1024 * 1024 }, (error, stdout, stderr) => {
      if (error && typeof error.code === "string") reject(new Error(`${tool} could not be started: ${error.message}`));
      else resolve({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr });
    });
  });
}

// A failed tool as itself: its command line, how it ended and what it wrote to its error output.
export function tool_failure(tool, args, answer) {
  const said = answer.stderr.trim();
  return `${[tool, ...args].join(" ")} exited with ${answer.code}${said ? `: ${said}` : " and wrote no error"}`;
}

// The X error of a window that no longer exists, met by a tool that asked about it.
const vanished = (answer) => answer.code !== 0 && /X Error of failed request:\s+Bad(Window|Drawable)\b/.test(answer.stderr);

// Runs the tool, again while it fails on a vanished window, up to the bound; the last answer.
async function ask(tool, args) {
  const end = Date.now() + VANISHED_BOUND_MS;
  for (;;) {
    const answer = await run_tool(tool, args);
    if (!vanished(answer) || Date.now() > end) return answer;
    await sleep(VANISHED_STEP_MS);
  }
}

// The ids of the windows that match, by title (`name`, a regular expression) or by the process
// that shows them (`pid`); only the mapped ones unless `visible` is false. [] when there is none.
export async function find_windows({ name, pid, visible = true }) {
  const args = ["search", ...(visible ? ["--onlyvisible"] : []), ...(name !== undefined ? ["--name", name] : []),
    ...(pid !== undefined ? ["--pid", pid] : [])];
  const answer = await ask("xdotool", args);
  if (answer.code === 0) return answer.stdout.trim().split("\n").filter(Boolean);
  // xdotool ends with 1 and says nothing when no window matches.
  if (answer.code === 1 && answer.stderr.trim() === "") return [];
  throw new Error(tool_failure("xdotool", args, answer));
}

// A window's property as xprop prints it, or null when the window is gone.
export async function window_property(id, property) {
  const args = ["-id", id, property];
  const answer = await run_tool("xprop", args);
  if (answer.code === 0) return answer.stdout;
  if (vanished(answer)) return null;
  throw new Error(tool_failure("xprop", args, answer));
}

// The program's visible top-level window. The toolkit also keeps an unmapped leader window with the
// program's name, and the failure box has a title of its own: the window is the visible one named
// "Zorvan". Throws, saying so, when there is none.
export async function program_window() {
  const end = Date.now() + VANISHED_BOUND_MS;
  for (;;) {
    const ids = await find_windows({ name: "^Zorvan$" });
    if (ids.length === 0) throw new Error("no program window: no visible window is named Zorvan");
    let gone = 0;
    for (const id of ids) {
      const name = await window_property(id, "WM_NAME");
      if (name === null) gone += 1;
      else if (name.includes('WM_NAME(STRING) = "Zorvan"')) return id;
    }
    // Every window found went before its name was read: look again.
    if (gone < ids.length || Date.now() > end) throw new Error(`no program window among the visible windows ${ids.join(", ")}`);
    await sleep(VANISHED_STEP_MS);
  }
}

// What the tool prints about the program window (`args(id)` its arguments); when the window went
// between finding it and asking, it is found again.
async function of_program_window(tool, args) {
  const end = Date.now() + VANISHED_BOUND_MS;
  for (;;) {
    const id = await program_window();
    const answer = await run_tool(tool, args(id));
    if (answer.code === 0) return answer.stdout;
    if (!vanished(answer) || Date.now() > end) throw new Error(tool_failure(tool, args(id), answer));
    await sleep(VANISHED_STEP_MS);
  }
}

// The window manager's state of the program window (_NET_WM_STATE as xprop prints it).
export const wm_state = () => of_program_window("xprop", (id) => ["-id", id, "_NET_WM_STATE"]);

// Where the program window is on the screen and how big.
export async function geometry() {
  const shell = await of_program_window("xdotool", (id) => ["getwindowgeometry", "--shell", id]);
  const v = Object.fromEntries(shell.trim().split("\n").map((l) => l.split("=")));
  return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
}
