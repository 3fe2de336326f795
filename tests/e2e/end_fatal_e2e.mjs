// The program's end where the display is still there but the end is not the window's: the web
// engine's own fatal error, and a send whose answer outruns the request's limit. Each test runs on
// a program of its own (with_attached_program), which it ends.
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
    name: "a send whose answer outruns the request's limit once the server took the upload: the window closed, the program says it may have been sent with its claim code, in a box too, and exits with code 102",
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
      // Past the request's 30 s the send fails; the box tells of it while the program waits.
      const box = await read_box(run);
      const said = box.texts.join("\n");
      // Written before the box shows, but read from the program's error output on this process's
      // own time.
      const claim = /keep its claim code (\S+) \(session ([^,)]+)/;
      await wait_for(() => claim.test(run.log()), 15000).catch(() => {});
      const code = claim.exec(run.log());
      if (!code) throw new Error(`the error output does not give the claim code:\n${run.log()}`);
      const id = code[2];
      if (!run.log().includes("zorvan: the report being sent when the window closed may have reached the server, but its answer never came (network: ")) {
        throw new Error(`the error output does not say the report may have been sent:\n${run.log()}`);
      }
      // The box's lines reach the accessibility bus joined by spaces.
      const said_flat = said.replace(/\s+/g, " ");
      for (const part of ["شاید به سرور رسیده باشد", `کد دریافت آن را نگه دارید: ${code[1]} نشست: ${id} `]) {
        if (!said_flat.includes(part)) throw new Error(`the box does not say "${part}": ${JSON.stringify(box.texts)}`);
      }
      if (exited()) throw new Error(`the program ended before its box was closed: ${JSON.stringify(exited())}`);
      await click_box_button(run, box);
      await ended_with(run, exited, NOT_KEPT, 60000);
      // The server did take it: the session the code names holds the upload once it answers.
      const upload = `PUT /api/v1/sessions/${id}/scan`;
      await wait_for(() => run.server.lines.slice(seen).includes(upload), 60000)
        .catch(() => { throw new Error(`the server did not take the upload of the session the code names (${id})`); });
    },
  },
];
