// The program's end with a send in flight, on real signals and a real loss of the display: a send
// the stopped stand-in server holds has reached the server, whose answer makes the record that
// keeps its claim code, so the program ends only once that record is written (within its bound).
// Each test ends its program: host_e2e.mjs runs each on a program of its own, attached to by the
// driver (with_attached_program), the display test on an X server of its own.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { click_on, hold_a_send, uploaded_session } from "./program.mjs";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";
import { read_boxes } from "./accessibility.mjs";
import { find_windows, window_property } from "./x_windows.mjs";

const WAITING = "zorvan: waiting for a send still running to end and be recorded";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// An X server of its own (Xvfb picks a free display and writes its number to fd 3): `name` for
// DISPLAY, `proc` to end it.
export async function start_own_display() {
  const proc = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  let text = "";
  proc.stdio[3].on("data", (chunk) => { text += chunk.toString(); });
  const number = await wait_for(() => (text.includes("\n") ? text.trim() : null), BUSY_MACHINE_MS, 50)
    .catch(() => { proc.kill("SIGKILL"); throw new Error("Xvfb did not start"); });
  return { name: `:${number}`, proc, stop: () => proc.kill("SIGKILL") };
}

// The program's end as { code, signal }, or null while it runs.
export function watch_exit(program) {
  let exit = program.exitCode !== null || program.signalCode !== null ? { code: program.exitCode, signal: program.signalCode } : null;
  program.on("exit", (code, signal) => { exit = { code, signal }; });
  return () => exit;
}

// A send held by the stopped server when `end` asks the program to end: the program says it waits
// for the send, and still runs. The number of the server's lines before the send.
export async function end_with_send_held(d, run, end, exited) {
  // The first-run report has been answered, so the request the stopped server holds is the send's.
  await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"));
  const seen = run.server.lines.length;
  await hold_a_send(d, run);
  end();
  await wait_for(() => run.log().includes(WAITING) || exited()).catch(() => {});
  if (exited()) throw new Error(`the program ended with a send still running: ${JSON.stringify(exited())}\n${run.log()}`);
  return seen;
}

// Waits up to `bound` ms for the program to end, which it must with `code`, said on its last line.
export async function ended_with(run, exited, code, bound) {
  await wait_for(exited, bound, 100).catch(() => { throw new Error(`the program did not end:\n${run.log()}`); });
  // The exit can be heard before the last lines it wrote have been read from the pipe.
  if (!run.program.stderr.closed) {
    await Promise.race([new Promise((r) => run.program.stderr.once("close", r)), new Promise((r) => setTimeout(r, 5000))]);
  }
  if (exited().code !== code) throw new Error(`exit ${JSON.stringify(exited())}, expected code ${code}\n${run.log()}`);
  // However it ended, the program's last line names the code it ends with.
  const last = run.log().trimEnd().split("\n").at(-1);
  if (!new RegExp(`^zorvan: ending with (the fatal )?code \\(?${code}\\b`).test(last)) {
    throw new Error(`the last line does not name code ${code}: "${last}"\n${run.log()}`);
  }
}

// The program's box, read as a screen reader reads it, once it shows its button.
export async function read_box(run) {
  return wait_for(() => {
    const boxes = read_boxes(run.box_reader, run.program.pid, run.a11y_bus);
    return boxes.buttons.length > 0 ? boxes : null;
  }, 60000, 250).catch(() => { throw new Error(`no box can be read through the accessibility bus:\n${run.log()}`); });
}

// The window of the program's box (its caption), or null.
async function box_window(pid) {
  for (const w of await find_windows({ pid })) {
    if ((await window_property(w, "_NET_WM_NAME"))?.includes('"زوروان"')) return w;
  }
  return null;
}

// Clicks the box's one button with the pointer, as a person would. The place is read again for
// each try: a box read while the window manager still placed it gives a place it has left.
export async function click_box_button(run, box) {
  for (let tries = 0; ; tries += 1) {
    const id = await box_window(run.program.pid);
    if (!id) return;
    const [close] = tries === 0 ? box.buttons : read_boxes(run.box_reader, run.program.pid, run.a11y_bus).buttons;
    if (close) {
      execFileSync("xdotool", ["windowactivate", "--sync", id, "mousemove", "--sync", String(Math.round(close.x + close.width / 2)),
        String(Math.round(close.y + close.height / 2)), "click", "1"]);
    }
    const gone = await wait_for(async () => !(await box_window(run.program.pid)), 10000, 200).catch(() => false);
    if (gone) return;
    if (tries === 4) throw new Error(`the box stays after ${tries + 1} clicks on its button:\n${run.log()}`);
  }
}

// history.json holds the record of the session `id` and nothing else.
export function only_record_kept(run, id) {
  const history = JSON.parse(fs.readFileSync(path.join(run.data_folder, "history.json"), "utf8"));
  if (history.length !== 1 || history[0].sessionId !== id) {
    throw new Error(`history after the program ended: ${JSON.stringify(history).slice(0, 300)}, expected the record of ${id}`);
  }
}

// A send is held by the stopped server when `end` asks the program to end. The program logs
// `logged`, then that it waits for the send; a moment later it still runs, also after `again`
// asks once more. Once the server goes on the program ends with `code`, and history.json holds
// the record of that send.
async function end_during_send(d, run, { end, again, logged, code, window_closes }) {
  const exited = watch_exit(run.program);
  let seen;
  try {
    seen = await end_with_send_held(d, run, end, exited);
    for (const line of [logged, WAITING]) {
      if (!run.log().includes(line)) throw new Error(`the log lacks "${line}":\n${run.log()}`);
    }
    if (window_closes && (await find_windows({ name: "^Zorvan$", pid: run.program.pid })).length > 0) throw new Error("the window stays while the program waits");
    if (again) {
      again();
      await sleep(500);
    }
    await sleep(1000);
    if (exited()) throw new Error(`the program ended with a send still running: ${JSON.stringify(exited())}\n${run.log()}`);
  } finally {
    run.server.proc.kill("SIGCONT");
  }
  await ended_with(run, exited, code, 120000);
  only_record_kept(run, await uploaded_session(run.server, seen));
}

// Each asks for the program's end while a send is held; a signal closes the window, and the
// program ends with the code a closed window gives (0).
export const end_tests = ["SIGTERM", "SIGINT", "SIGHUP"].map((signal) => ({
  name: `${signal} during a send closes the window and the program ends with code 0 once the send is recorded; a second ${signal} does not cut the wait short`,
  fn: (d, run) => end_during_send(d, run, {
    end: () => run.program.kill(signal),
    again: () => run.program.kill(signal),
    logged: `zorvan: ${signal}: closing the window`,
    code: 0,
    window_closes: true,
  }),
}));

// The X server the program draws on ends: the program ends with the code of a lost display (1),
// once the send is recorded.
end_tests.push({
  name: "the display going away during a send: the program ends with code 1 once the send is recorded",
  own_display: true,
  fn: (d, run) => end_during_send(d, run, {
    end: () => run.display.stop(),
    logged: "zorvan: the connection to the display was lost",
    code: 1,
  }),
});

// What the note that replaces the window says while the end waits, and its window's title.
const WAITING_NOTE = "زوروان منتظر می\u200Cماند تا ارسال آن تمام شود و در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت شود";
const WAITING_TITLE = "زوروان \u2013 در انتظار ارسال";

// A person closes the window with its close button while a send is held: a note says at once that
// the program waits for the send, read as a screen reader reads it, and stays until the send is
// recorded; the program then ends with code 0.
end_tests.push({
  name: "closing the window during a send shows at once a note, read on the accessibility bus, that the program waits for the send; it stays until the send is recorded, and the program ends with code 0",
  a11y: true,
  fn: async (d, run) => {
    const exited = watch_exit(run.program);
    let seen;
    try {
      // The click closes the window under the driver: its answer may never come.
      seen = await end_with_send_held(d, run, () => click_on(d, 'header button[aria-label="بستن"]').catch(() => {}), exited);
      const note = await wait_for(() => {
        const boxes = read_boxes(run.box_reader, run.program.pid, run.a11y_bus);
        return boxes.texts.some((t) => t.includes(WAITING_NOTE)) ? boxes : null;
      }, BUSY_MACHINE_MS, 250).catch(() => { throw new Error(`no note that the program waits can be read:\n${run.log()}`); });
      if (note.buttons.length > 0) throw new Error(`the note has buttons: ${JSON.stringify(note.buttons)}`);
      if ((await find_windows({ name: "^Zorvan$", pid: run.program.pid })).length > 0) throw new Error("the window stays while the program waits");
      const titles = await Promise.all((await find_windows({ pid: run.program.pid })).map((w) => window_property(w, "_NET_WM_NAME")));
      if (!titles.some((t) => t?.includes(`"${WAITING_TITLE}"`))) throw new Error(`no window titled as the note: ${JSON.stringify(titles)}`);
      // Still there a moment later: the wait goes on while the server holds the send.
      await sleep(1000);
      if (exited()) throw new Error(`the program ended with a send still running: ${JSON.stringify(exited())}\n${run.log()}`);
      if (!read_boxes(run.box_reader, run.program.pid, run.a11y_bus).texts.some((t) => t.includes(WAITING_NOTE))) {
        throw new Error("the note went while the program still waits");
      }
    } finally {
      run.server.proc.kill("SIGCONT");
    }
    await ended_with(run, exited, 0, 120000);
    only_record_kept(run, await uploaded_session(run.server, seen));
  },
});

// Another client (a window manager, a tool) destroys the note's window while the end waits: the
// note is gone, GTK is not asked to destroy it a second time, and the end still waits for the send
// and records it.
end_tests.push({
  name: "the waiting note's window destroyed by another client: no widget is destroyed twice, and the program still ends with code 0 once the send is recorded",
  fn: async (d, run) => {
    const exited = watch_exit(run.program);
    let seen;
    try {
      seen = await end_with_send_held(d, run, () => run.program.kill("SIGTERM"), exited);
      const note = await wait_for(async () => {
        for (const w of await find_windows({ pid: run.program.pid })) {
          if ((await window_property(w, "_NET_WM_NAME"))?.includes(`"${WAITING_TITLE}"`)) return w;
        }
        return null;
      }, BUSY_MACHINE_MS, 250).catch(() => { throw new Error(`no note window:\n${run.log()}`); });
      execFileSync("xdotool", ["windowclose", note]);
      await wait_for(async () => (await find_windows({ pid: run.program.pid })).length === 0, BUSY_MACHINE_MS, 250)
        .catch(() => { throw new Error(`the note's window stays after it was destroyed:\n${run.log()}`); });
      await sleep(500);
      if (exited()) throw new Error(`the program ended with a send still running: ${JSON.stringify(exited())}\n${run.log()}`);
    } finally {
      run.server.proc.kill("SIGCONT");
    }
    await ended_with(run, exited, 0, 120000);
    if (/Gtk-CRITICAL|Gtk-WARNING|GLib-GObject-CRITICAL/.test(run.log())) throw new Error(`GTK complained:\n${run.log()}`);
    only_record_kept(run, await uploaded_session(run.server, seen));
  },
});
