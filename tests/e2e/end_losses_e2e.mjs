// The program's end when what a send had to keep cannot be kept as it should: a record that must
// wait for the history longer than its own wait while the program ends, a send that fails once
// the window is gone, and a record that cannot be written. Nothing is lost in silence: a record is
// kept while the end waits, and a loss is said on the error output with the claim code, and in a
// box while the display is there, with the exit code 102. And a signal while the program starts
// ends it as a closed window does.
// Each test but the first runs on a program of its own (with_attached_program), which it ends.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { click_box_button, end_with_send_held, ended_with, only_record_kept, read_box, watch_exit } from "./end_e2e.mjs";
import { CLAIM_CODE, hold_history_lock, uploaded_session } from "./program.mjs";
import { BUSY_MACHINE_MS, free_port, wait_for } from "./webdriver.mjs";
import { read_boxes } from "./accessibility.mjs";

const NOT_KEPT = 102;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A send held by the stopped server, and SIGTERM: the window closes and the program waits for it.
const term_during_send = (d, run, exited) => end_with_send_held(d, run, () => run.program.kill("SIGTERM"), exited);

// Whether a process runs its handler for SIGTERM (bit 15 of SigCgt in its status).
function catches_term(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("SigCgt:"));
    return line !== undefined && (BigInt(`0x${line.split(/\s+/)[1]}`) & (1n << 14n)) !== 0n;
  } catch {
    return false;
  }
}

// The history's lock file cannot be opened: a folder stands in its place, so no record can be kept.
function block_history_lock(folder) {
  fs.mkdirSync(folder, { recursive: true });
  fs.rmSync(path.join(folder, "history.json.lock"), { force: true });
  fs.mkdirSync(path.join(folder, "history.json.lock"));
}

export const end_loss_tests = [
  {
    name: "a record that finds the history held by another program past its own 30 s wait is kept while the program ends, which then exits with code 0",
    fn: async (d, run) => {
      const exited = watch_exit(run.program);
      const seen = await term_during_send(d, run, exited);
      // Another program holds the history's lock as the send goes on, until it lets go below.
      const holder = await hold_history_lock(run.data_folder);
      let id;
      try {
        run.server.proc.kill("SIGCONT");
        // The record begins once the upload is answered (the stand-in prints it a moment later).
        // Past the record's own 30 s from then, with room for a busy machine, the program still
        // runs: its end waits for the record.
        id = await uploaded_session(run.server, seen);
        await sleep(35000);
        if (exited()) throw new Error(`the program ended while the record waited: ${JSON.stringify(exited())}\n${run.log()}`);
        holder.kill("SIGKILL");
        await ended_with(run, exited, 0, 60000);
      } finally {
        holder.kill("SIGKILL");
        run.server.proc.kill("SIGCONT");
      }
      only_record_kept(run, id);
      if (run.log().includes("keep its claim code")) throw new Error(`a kept record was said lost:\n${run.log()}`);
    },
  },
  {
    name: "a send that fails once the window is gone is said on the error output and in a box, which a SIGTERM during the wait leaves open and one after closes, and the program exits with code 102",
    a11y: true,
    fn: async (d, run) => {
      const exited = watch_exit(run.program);
      await term_during_send(d, run, exited);
      // Asked again while the end waits: said, and held from the box that follows.
      run.program.kill("SIGTERM");
      const again = "zorvan: SIGTERM: the program is already ending";
      await wait_for(() => run.log().includes(again) || exited()).catch(() => {});
      if (!run.log().includes(again)) throw new Error(`the log lacks "${again}":\n${run.log()}`);
      // The server goes away with the send's request unanswered.
      run.server.proc.kill("SIGKILL");
      const box = await read_box(run);
      await sleep(1000);
      if (exited() || read_boxes(run.box_reader, run.program.pid, run.a11y_bus).buttons.length === 0) {
        throw new Error(`the box went without being closed: ${JSON.stringify(exited())}\n${run.log()}`);
      }
      if (!box.texts.some((t) => t.includes("گزارشی که هنگام بسته شدن زوروان در حال ارسال بود، فرستاده نشد."))) {
        throw new Error(`the box does not say the send failed: ${JSON.stringify(box.texts)}`);
      }
      // Asked to end (a logout) while the box waits for the person: the box closes as if clicked.
      run.program.kill("SIGTERM");
      await ended_with(run, exited, NOT_KEPT, 120000);
      if (!run.log().includes("zorvan: the report being sent when the window closed was not sent (network: ")) {
        throw new Error(`the error output does not say the send failed:\n${run.log()}`);
      }
    },
  },
  {
    name: "a report sent once the window is gone whose record cannot be written is said with its claim code, also in a box, and the program exits with code 102",
    a11y: true,
    fn: async (d, run) => {
      const exited = watch_exit(run.program);
      block_history_lock(run.data_folder);
      const seen = await term_during_send(d, run, exited);
      run.server.proc.kill("SIGCONT");
      const box = await read_box(run);
      const told = "گزارشی به سرور فرستاده شد، اما در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت نشد.";
      // Why, isolated from the Persian around it, and the claim code, session and link each ending
      // a line of its own, bare, so what a person copies is the code and nothing else (the lines
      // reach the accessibility bus joined by spaces).
      const why = "علت: \u2068history.json.lock could not be opened: ";
      const kept = new RegExp(`کد گواهی آن را نگه دارید: ${CLAIM_CODE}\\sنشست: [^\\s\u2066-\u2069]+\\sلینک گواهی: https?://[^\\s\u2066-\u2069]+\\s`);
      if (!box.texts.some((t) => t.includes(told) && t.includes(why) && kept.test(t))) {
        throw new Error(`the box does not give why and the claim code, isolated: ${JSON.stringify(box.texts)}`);
      }
      await click_box_button(run, box);
      await ended_with(run, exited, NOT_KEPT, 120000);
      const id = await uploaded_session(run.server, seen);
      const said = `a report sent after the window closed could not be kept in the list of sent reports (history.json.lock could not be opened: `;
      const code = `; keep its claim code ${CLAIM_CODE} (session ${id}, claim link `;
      if (!run.log().includes(said) || !run.log().includes(code)) throw new Error(`the error output does not say the claim code:\n${run.log()}`);
      if (fs.existsSync(path.join(run.data_folder, "history.json"))) throw new Error("a history was written");
    },
  },
  {
    name: "the display going away during a send whose record cannot be written: the claim code is said and the program exits with code 102",
    own_display: true,
    fn: async (d, run) => {
      const exited = watch_exit(run.program);
      block_history_lock(run.data_folder);
      const seen = await end_with_send_held(d, run, () => run.display.stop(), exited);
      run.server.proc.kill("SIGCONT");
      await ended_with(run, exited, NOT_KEPT, 120000);
      if (!run.log().includes("zorvan: ending with code 102")) throw new Error(`the log does not say the code used:\n${run.log()}`);
      const id = await uploaded_session(run.server, seen);
      const said = "zorvan: a report sent after the display was lost could not be kept in the list of sent reports (history.json.lock could not be opened: ";
      if (!run.log().includes(said) || !run.log().includes(`; keep its claim code ${CLAIM_CODE} (session ${id}`)) {
        throw new Error(`the error output does not say the claim code:\n${run.log()}`);
      }
    },
  },
];

// SIGTERM in the program's first moments, once it watches for it and before its window runs:
// the program ends as a closed window ends it, with code 0, never by the signal itself. The gap
// between the two is short, and a busy machine may keep this process from looking in time: a run
// whose window was already made when the signal came is ended the same way, and the start tried
// again on a fresh program, a few times.
export async function signal_while_starting(binary) {
  const tries = 5;
  for (let attempt = 1; ; attempt += 1) {
    const window_shown = await signal_one_start(binary);
    if (!window_shown) return;
    if (attempt === tries) throw new Error(`the window was already made when the signal came, in each of ${tries} starts`);
  }
}

// One start, ended by SIGTERM as soon as it watches for it; whether its window was already made
// by then.
async function signal_one_start(binary) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "zorvan-start-"));
  // No server listens: the program never gets as far as sending anything.
  const env = { ...process.env, XDG_DATA_HOME: path.join(home, "data"), ZORVAN_SERVER: `http://127.0.0.1:${await free_port()}` };
  const program = spawn(binary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  program.stderr.on("data", (chunk) => { log += chunk.toString(); });
  const exited = watch_exit(program);
  try {
    await wait_for(() => catches_term(program.pid) || exited(), BUSY_MACHINE_MS, 2);
    const window_shown = log.includes("zorvan: rendering path");
    program.kill("SIGTERM");
    await wait_for(exited, 60000, 50).catch(() => { throw new Error(`the program did not end:\n${log}`); });
    if (exited().signal !== null || exited().code !== 0) throw new Error(`exit ${JSON.stringify(exited())}, expected code 0\n${log}`);
    return window_shown;
  } finally {
    program.kill("SIGKILL");
    fs.rmSync(home, { recursive: true, force: true });
  }
}
