// The program's end where the display is still there but the end is not the window's: the web
// engine's own fatal error, and a send whose answer outruns the request's limit. Each test runs on
// a program of its own (with_attached_program), which it ends.
import fs from "node:fs";
import path from "node:path";
import { click_box_button, ended_with, only_record_kept, read_box, watch_exit } from "./end_e2e.mjs";
import { hold_a_send, uploaded_session } from "./program.mjs";
import { web_processes } from "./restart_e2e.mjs";
import { wait_for } from "./webdriver.mjs";

const FATAL = 101;
const NOT_KEPT = 102;
const WAITING = "zorvan: waiting for a send still running to end and be recorded";
// The engine's message when a page's process dies while it starts, and the program's own line.
const ENGINE_ERROR = "readPIDFromPeer: Unexpected short read from PID socket";
const FATAL_LINE = "zorvan: a library met a fatal error (above)";
// Said once the send is recorded, with the code used.
const FATAL_ENDING = "zorvan: ending with the fatal code (101)";
// The box's words for a report kept in the list only as not confirmed.
const UNCONFIRMED_TOLD =
  "گزارشی که هنگام بسته شدن زوروان در حال ارسال بود، کامل فرستاده شد، اما پاسخ سرور نرسید و سرور نگفت که آن را دارد؛ شاید به سرور نرسیده باشد. " +
  "این گزارش با نشان «تأییدنشده» در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت شد و چیزی از دست نرفت.";

// Kills the first web process below `program` that is not in `known` the moment it shows: read
// from /proc in a tight loop, since the engine's fatal error needs the process to die before it
// has told the engine its id. The pid killed, or null after `bound` ms.
function kill_as_it_starts(program, known, bound) {
  const until = Date.now() + bound;
  while (Date.now() < until) {
    const pid = web_processes(program).find((p) => !known.includes(p));
    if (pid !== undefined) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // ended on its own
      }
      return pid;
    }
  }
  return null;
}

export const end_fatal_tests = [
  {
    name: "the page's process killed during a send and its successor killed as it starts: the engine's fatal error waits for the send, records it and ends the program with the fatal code",
    fn: async (d, run) => {
      const program = run.program.pid;
      const exited = watch_exit(run.program);
      await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"), 30000);
      const seen = run.server.lines.length;
      try {
        await hold_a_send(d, run);
        const first = await wait_for(() => {
          const pids = web_processes(program);
          return pids.length > 0 ? pids : null;
        }, 30000);
        for (const pid of first) process.kill(pid, "SIGKILL");
        if (kill_as_it_starts(program, first, 60000) === null) throw new Error(`no new web process after ${first} was killed:\n${run.log()}`);
        await wait_for(() => run.log().includes(FATAL_LINE) || exited(), 60000).catch(() => {});
        for (const line of [ENGINE_ERROR, FATAL_LINE, WAITING]) {
          if (!run.log().includes(line)) throw new Error(`the log lacks "${line}":\n${run.log()}`);
        }
        if (exited()) throw new Error(`the program ended with a send still running: ${JSON.stringify(exited())}\n${run.log()}`);
      } finally {
        run.server.proc.kill("SIGCONT");
      }
      await ended_with(run, exited, FATAL, 120000);
      if (exited().signal !== null) throw new Error(`ended by ${exited().signal}`);
      if (!run.log().includes(FATAL_ENDING)) throw new Error(`the log lacks "${FATAL_ENDING}":\n${run.log()}`);
      only_record_kept(run, await uploaded_session(run.server, seen));
    },
  },
  {
    name: "a send whose answer outruns the request's limit once the server took the upload: the window closed, the program asks the server, keeps the report in the list marked as not confirmed with its claim code, says so with the code on the error output and in a box, and exits with code 0",
    a11y: true,
    fn: async (d, run) => {
      const exited = watch_exit(run.program);
      await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"), 30000);
      run.server.proc.stdin.write("hold-next-upload 45\n");
      await wait_for(() => run.server.lines.includes("next scan upload is held 45 s"));
      await d.run(`window.__ZORVAN__.invoke("submit", {}).catch(() => {}); return null;`);
      // The session is open; the upload is read and held by the server.
      const seen = run.server.lines.length;
      await wait_for(() => run.server.lines.includes("a scan upload is held"), 60000)
        .catch(() => { throw new Error(`the upload did not reach the server:\n${run.server.lines.join("\n")}`); });
      run.program.kill("SIGTERM");
      await wait_for(() => run.log().includes(WAITING) || exited(), 30000).catch(() => {});
      if (!run.log().includes(WAITING)) throw new Error(`the log lacks "${WAITING}":\n${run.log()}`);
      // Past the request's 30 s the program asks the server for the session, which it still has
      // as "created"; the report is recorded as not confirmed and nothing is lost, but the person,
      // whose window is gone, is told it may not have reached the server, with its claim code.
      const box = await read_box(run);
      const history = JSON.parse(fs.readFileSync(path.join(run.data_folder, "history.json"), "utf8"));
      if (history.length !== 1 || history[0].unconfirmed !== true || !history[0].claimCode) {
        throw new Error(`history after the send ended: ${JSON.stringify(history).slice(0, 400)}`);
      }
      const code = history[0].claimCode;
      const told = [UNCONFIRMED_TOLD, `کد گواهی آن را نگه دارید: ${code}`, `نشست: ${history[0].sessionId}`];
      if (!box.texts.some((t) => told.every((part) => t.includes(part)))) {
        throw new Error(`the box does not say the report is kept as not confirmed, with its code: ${JSON.stringify(box.texts)}`);
      }
      await click_box_button(run, box);
      await ended_with(run, exited, 0, 30000);
      if (run.log().includes("may have reached the server")) throw new Error(`told as a loss:\n${run.log()}`);
      const line = `zorvan: the report being sent when the window closed may not have reached the server (`;
      const listed = `it is in the list of sent reports, marked not confirmed; keep its claim code ${code} (session ${history[0].sessionId}`;
      if (!run.log().includes(line) || !run.log().includes(listed)) throw new Error(`the error output does not say it:\n${run.log()}`);
      // The server prints what it answered on its own beat (a tenth of a second, later on a busy
      // machine): its line can come after the program has ended.
      const id = history[0].sessionId;
      await wait_for(() => run.server.lines.slice(seen).includes(`GET /api/v1/sessions/${id}`)).catch(() => {
        throw new Error(`the program did not ask the server about the session:\n${run.server.lines.slice(seen).join("\n")}`);
      });
    },
  },
];
