// The page's process ending under the real window, killed by hand as a crash of the engine or of
// a graphics driver, or memory pressure, would end it: the window stays and shows the first screen
// again with a note, commands answer, a call in flight is finished by the program and what the
// program holds survives, while a cooling test the ended page ran is stopped; ending again and
// again closes the program with the failure box and the fatal exit code. Run by host_e2e.mjs on
// a program the driver attaches to (with_attached_program), since the engine ends the driver's
// session with the page's process.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { read_boxes } from "./accessibility.mjs";
import {
  click_button, click_on, hold_a_send, hold_history_lock, send_report, shown_view, text_of, uploaded_session, view_is,
} from "./program.mjs";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";
import { expect_painted } from "./window_e2e.mjs";
import { find_windows, window_property, wm_state } from "./x_windows.mjs";

// Every process of the machine with its parent, its state and the program it runs.
function processes() {
  const list = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      const [state, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const program = fs.readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0")[0];
      list.push({ pid: Number(name), ppid: Number(ppid), state, program });
    } catch {
      // ended while the list was read
    }
  }
  return list;
}

function descendants(root) {
  const list = processes();
  const found = [];
  const walk = (pid) => {
    for (const p of list) {
      if (p.ppid !== pid) continue;
      found.push(p);
      walk(p.pid);
    }
  };
  walk(root);
  return found;
}

const running = (pid) => processes().some((p) => p.pid === pid && p.state !== "Z");

// The web processes below the program that still run.
export const web_processes = (program) =>
  descendants(program).filter((p) => path.basename(p.program) === "WebKitWebProcess" && p.state !== "Z").map((p) => p.pid);

// Kills the page's process as a crash would (SIGKILL) and, unless told not to, waits for the
// window to start a new one for the page; the pids killed, or the new one. (A process killed within its first instants, before it
// has told the engine who it is, ends the whole program through the engine's fatal error, which
// end_fatal_e2e.mjs tests: these tests kill only a page that has been drawn.)
async function kill_page_process(program, { expect_new = true } = {}) {
  const before = await wait_for(() => {
    const pids = web_processes(program);
    return pids.length > 0 ? pids : null;
  });
  for (const pid of before) process.kill(pid, "SIGKILL");
  if (!expect_new) return before;
  try {
    return await wait_for(() => web_processes(program).find((pid) => !before.includes(pid)), BUSY_MACHINE_MS, 200);
  } catch {
    throw new Error(`no new web process after ${before} was killed; the program ${running(program) ? "runs" : "is gone"}`);
  }
}

// The page's process killed while a send still runs: the page loaded again shows the sending
// screen (not yet `outcome`, the send's own end) under a note that does not say every sent report
// is in place. `why` says what still held the send.
async function reload_during_send(d, program, outcome, why) {
  await kill_page_process(program);
  await wait_for(() => d.attach().then(() => true, () => false), BUSY_MACHINE_MS, 500);
  const first = await wait_for(async () => {
    const view = await shown_view(d);
    return ["sending", outcome].includes(view) ? view : null;
  }, BUSY_MACHINE_MS, 100);
  if (first !== "sending") throw new Error(`the page loaded again showed ${first} while ${why}`);
  const note = await wait_for(() => text_of(d, "[data-testid=restart-note]"));
  if (note.includes("سر جایشان هستند")) throw new Error(`the note says every sent report is in place: ${note}`);
}

// The page's process killed while a send is held; the server goes on afterwards.
async function kill_page_during_send(d, run, program) {
  try {
    await hold_a_send(d, run);
    await kill_page_process(program);
  } finally {
    run.server.proc.kill("SIGCONT");
  }
}

const ids = async (d) => {
  const listed = await d.call("invoke", "history_list", {});
  if (!listed.ok) throw new Error(`history_list: ${JSON.stringify(listed).slice(0, 300)}`);
  return listed.ok.map((r) => r.sessionId);
};

export const restart_tests = [
  ["the page's process killed: the window stays and draws the first screen again with the note; commands answer, a send in flight ends in the history, and what the program holds is kept", async (d, run) => {
    const program = run.program.pid;
    // The desktop is light, and the first screen drawn again is checked in its colours.
    await run.settings.set_theme("Adwaita");
    // What the program holds: a sent report in the history and the poll's current session.
    const first = await send_report(d, run.server);
    const before = await ids(d);
    if (before[0] !== first) throw new Error(`history before: ${before}`);

    // Away from the first screen, full screen above the other windows as the screen test runs.
    await wait_for(() => click_button(d, "تست خنک‌کنندگی"));
    await view_is(d, "cooling");
    await d.call("op", "window.set_always_on_top", { value: true });
    await d.call("op", "window.set_fullscreen", { value: true });
    await wait_for(async () => (await wm_state()).includes("_NET_WM_STATE_FULLSCREEN"));

    // A send in flight when the page's process ends.
    await kill_page_during_send(d, run, program);
    if (!running(program)) throw new Error(`the program ended with its page's process:\n${run.log()}`);
    const logged = "zorvan: the page's process ended (WEBKIT_WEB_PROCESS_CRASHED); loading the page again";
    await wait_for(() => run.log().includes(logged)).catch(() => { throw new Error(`the log lacks "${logged}":\n${run.log()}`); });

    // The page again, showing what became of the send the ended page waited for (its done screen
    // once the server answers), under a note that says so; the mark is off the address.
    await wait_for(() => d.attach().then(() => true, () => false), BUSY_MACHINE_MS, 500);
    await view_is(d, "done");
    const note = await wait_for(() => text_of(d, "[data-testid=restart-note]"));
    if (!note.includes("نمایش زوروان از کار افتاد و دوباره راه‌اندازی شد") || !note.includes("نتیجه‌اش همین‌جا نشان داده می‌شود")) {
      throw new Error(`note: ${note}`);
    }
    if (note.includes("سر جایشان هستند")) throw new Error(`the note says every sent report is in place: ${note}`);
    await wait_for(async () => (await d.url()) === "zorvan://app/index.html");
    // The window left full screen and no longer stays above the others.
    await wait_for(async () => {
      const state = await wm_state();
      return !state.includes("_NET_WM_STATE_FULLSCREEN") && !state.includes("_NET_WM_STATE_ABOVE");
    }).catch(async () => { throw new Error(`window state after the restart: ${await wm_state()}`); });
    // Drawn on the screen, not only in the page.
    await expect_painted(run, "light", "after-restart");

    // Commands answer; the send that was in flight goes on in the program and lands in the
    // history before the earlier one, which is kept; the poll follows the newest session.
    const info = await d.call("invoke", "app_info", {});
    if (!info.ok || info.ok.server !== run.server.url) throw new Error(`app_info: ${JSON.stringify(info)}`);
    const after = await wait_for(async () => {
      const now = await ids(d);
      return now.length === before.length + 1 ? now : null;
    }, 60000, 250).catch(async () => { throw new Error(`history after the restart: ${await ids(d)}`); });
    if (after[1] !== first || after[0] === first) throw new Error(`history after the restart: ${after}`);
    const polled = await d.call("invoke", "poll_status", {});
    if (!polled.ok || polled.ok.state !== "waiting") throw new Error(`poll_status: ${JSON.stringify(polled)}`);

    // The note goes when dismissed.
    await click_on(d, "[data-testid=restart-note-close]");
    await wait_for(async () => (await text_of(d, "[data-testid=restart-note]")) === null);
  }],
];

// The names of the program's threads (a load thread of the cooling test is "cooling-load-N").
function thread_names(pid) {
  const names = [];
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      names.push(fs.readFileSync(`/proc/${pid}/task/${task}/comm`, "utf8").trim());
    } catch {
      // ended while the list was read
    }
  }
  return names;
}

// On a program of its own, so its ends do not count towards giving up with another test's (two
// within a minute still load the page again): the page's process killed while the cooling test
// loads every processor, and while the first report is being sent. The page loaded again
// starts from its first screen and cannot see that run; the program stops it as the screen's own
// stop would, so the load ends at once instead of at the test's deadline.
export const fresh_program_restart_tests = [
  ["the page's process killed during the cooling test: loading the page again stops the test, its load threads end and the run reads cancelled", async (d, run) => {
    const program = run.program.pid;
    const cooling_threads = () => thread_names(program).filter((name) => name.startsWith("cooling-"));
    await wait_for(() => click_button(d, "تست خنک‌کنندگی"));
    await view_is(d, "cooling");
    await wait_for(() => click_button(d, "شروع تست"));
    // Under load: the load threads start 3 s into the test.
    await wait_for(() => cooling_threads().some((name) => name.startsWith("cooling-load-")), BUSY_MACHINE_MS, 100)
      .catch(() => { throw new Error(`no load threads: ${thread_names(program)}`); });

    await kill_page_process(program);
    await wait_for(() => d.attach().then(() => true, () => false), BUSY_MACHINE_MS, 500);
    await view_is(d, "welcome");
    // Stopped, not run out: a run that reached its deadline would read "done".
    const progress = await wait_for(async () => {
      const p = (await d.call("invoke", "cooling_progress", {})).ok;
      return p && p.state !== "running" ? p : null;
    }).catch(() => { throw new Error("the cooling test still runs after the page was loaded again"); });
    if (progress.state !== "cancelled" || !(progress.elapsedMs < 33000)) {
      throw new Error(`the run after the restart: ${progress.state}, ${progress.elapsedMs} ms`);
    }
    // A stopped run's threads end at once; threads left to the run's deadline would load the machine
    // for up to half a minute more. This bound tells the two apart, so it stays short.
    await wait_for(() => cooling_threads().length === 0, 10000)
      .catch(() => { throw new Error(`cooling threads left: ${cooling_threads()}`); });
  }],
  ["the page's process killed during the first send: the reloaded page shows the send's done screen, and the first screen then offers the sent reports", async (d, run) => {
    const program = run.program.pid;
    const history_offered = () => d.run(`return [...document.querySelectorAll("[data-testid=screen] button")]
      .some((b) => b.innerText.includes("گزارش‌های ارسال‌شده"))`);
    await view_is(d, "welcome");
    if ((await ids(d)).length !== 0 || await history_offered()) throw new Error("a history before the first send");
    await kill_page_during_send(d, run, program);
    await wait_for(() => d.attach().then(() => true, () => false), BUSY_MACHINE_MS, 500);
    // The send ends in the program and its record is written; the page loaded again shows its
    // done screen with its claim code.
    await view_is(d, "done");
    await wait_for(async () => (await ids(d)).length === 1, 60000, 250)
      .catch(async () => { throw new Error(`history after the restart: ${await ids(d)}`); });
    await click_on(d, "[data-testid=brand-button]");
    await view_is(d, "welcome");
    await wait_for(history_offered, BUSY_MACHINE_MS, 250)
      .catch(() => { throw new Error("the first screen does not offer the sent report"); });
    await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"));
    await view_is(d, "history");
    await wait_for(() => text_of(d, "[data-testid=history-list]"));
  }],
];

// On a program of its own too: a third end of the page's process within a minute of the two above
// would make the program give up (two within a minute, as here, still load the page again).
export const held_history_restart_tests = [
  ["the page's process killed 0.5 s into a send whose record waits past its 30 s for a history another program holds: the page loaded again shows the sending screen, then the report sent with its claim code and the note that it was not kept", async (d, run) => {
    const program = run.program.pid;
    await view_is(d, "welcome");
    // Another program holds the history's lock for longer than a record waits: until the test lets go.
    const holder = await hold_history_lock(run.data_folder);
    try {
      const seen = run.server.lines.length;
      await d.run(`window.__ZORVAN__.invoke("submit", {}).catch(() => {}); return null;`);
      await new Promise((resolve) => setTimeout(resolve, 500));
      // The send still runs (its record waits for the history).
      await reload_during_send(d, program, "done", "the record still waited");
      // Past the record's 30 s: sent, not kept; the claim code to keep is on the done screen.
      await view_is(d, "done", 90000);
      await wait_for(() => text_of(d, "[data-testid=history-not-kept]"));
      const id = await uploaded_session(run.server, seen);
      const code = await d.run(`return document.querySelector("[data-testid=claim-code]").getAttribute("aria-label")`);
      if (!code) throw new Error(`no claim code shown for session ${id}`);
      if ((await ids(d)).includes(id)) throw new Error("the record was kept after all");
    } finally {
      holder.kill("SIGKILL");
    }
    await click_on(d, "[data-testid=brand-button]");
    await view_is(d, "welcome");
  }],
  ["the page's process killed while the server holds the send's upload past the request's limit: the page loaded again shows the sending screen, then that the report may have reached the server, with the claim code kept in the list", async (d, run) => {
    const program = run.program.pid;
    await view_is(d, "welcome");
    // The first-run report is answered first, so the upload held is the send's.
    await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"), BUSY_MACHINE_MS);
    run.server.proc.stdin.write("hold-next-upload 45\n");
    await wait_for(() => run.server.lines.includes("next scan upload is held 45 s"));
    await d.run(`window.__ZORVAN__.invoke("submit", {}).catch(() => {}); return null;`);
    await wait_for(() => run.server.lines.includes("a scan upload is held"), BUSY_MACHINE_MS)
      .catch(() => { throw new Error(`the upload did not reach the server:\n${run.server.lines.join("\n")}`); });
    await new Promise((resolve) => setTimeout(resolve, 500));
    await reload_during_send(d, program, "maybeSent", "the upload was still held");
    // Past the request's 30 s the program asks the server, which still has the session as "created".
    await view_is(d, "maybeSent", 90000);
    const said = await text_of(d, "[data-testid=maybe-sent]");
    if (!said.includes("گزارش شاید به سرور رسیده باشد")) throw new Error(`the screen says: ${said}`);
    const listed = (await d.call("invoke", "history_list", {})).ok;
    const kept = listed?.find((entry) => entry.unconfirmed);
    if (!kept?.claimCode) throw new Error(`history: ${JSON.stringify(listed).slice(0, 300)}`);
    const shown = await d.run(`return document.querySelector("[data-testid=claim-code]").getAttribute("aria-label")`);
    if (shown !== kept.claimCode) throw new Error(`claim code shown ${shown}, kept ${kept.claimCode}`);
    await click_on(d, "[data-testid=brand-button]");
    await view_is(d, "welcome");
  }],
];

// The failure box of the program: its visible window with the box's caption, or null.
async function failure_box(program) {
  for (const id of await find_windows({ pid: program })) {
    if ((await window_property(id, "_NET_WM_NAME"))?.includes('"زوروان"')) return id;
  }
  return null;
}

// On a program of its own: the page's process killed again and again, each time once the page
// stands again. After the third end within a minute the program shows the failure box, and
// ends with the fatal code once the box is closed: by a click on its button, or, with
// `run.close_box_by` "SIGTERM", by that signal. The program is started on the accessibility bus
// (`run.a11y_bus`), through which the box is read.
export const give_up_tests = [
  ["the page's process ending three times within a minute closes the window, shows the failure box and ends the program with the fatal code", async (d, run) => {
    const program = run.program.pid;
    // The desktop is light, and each first screen drawn again is checked in its colours.
    await run.settings.set_theme("Adwaita");
    let exit = null;
    run.program.on("exit", (code, signal) => { exit = { code, signal }; });
    // Three ends within a minute give up; on a machine so slow that they spread wider the window
    // rightly loads the page again, and the kills go on: the test judges the rule, never the speed.
    const kills = [];
    let box = null;
    let sending = false;
    while (!box) {
      if (kills.length === 6) throw new Error(`no failure box after six ends:\n${run.log()}`);
      await wait_for(() => d.attach().then(() => true, () => false), BUSY_MACHINE_MS, 500);
      await view_is(d, "welcome");
      await expect_painted(run, "light", `give-up-${kills.length + 1}`);
      // From the third end on, a send is in flight: the stopped server holds its first request.
      if (kills.length >= 2 && !sending) {
        sending = true;
        await hold_a_send(d, run);
      }
      const before = await kill_page_process(program, { expect_new: false });
      kills.push(Date.now());
      const outcome = await wait_for(async () => {
        const found = await failure_box(program);
        if (found) return { box: found };
        return web_processes(program).some((pid) => !before.includes(pid)) ? { reload: true } : null;
      }, BUSY_MACHINE_MS, 200).catch(() => {
        throw new Error(`neither a new page nor the box; the program ${exit ? `ended ${JSON.stringify(exit)}` : "runs"}\n${run.log()}`);
      });
      const n = kills.length;
      const span = n >= 3 ? kills[n - 1] - kills[n - 3] : Infinity;
      if (outcome.reload && span < 50_000) throw new Error(`${n} ends, the last three within ${span} ms, and the page was loaded again:\n${run.log()}`);
      if (outcome.box && span > 70_000) throw new Error(`gave up after ${n} ends, the last three ${span} ms apart:\n${run.log()}`);
      box = outcome.box ?? null;
    }
    // The screen with the box, for a person to look at when a test failed.
    const [width, height] = execFileSync("xdotool", ["getdisplaygeometry"]).toString().trim().split(" ");
    execFileSync(run.grab, ["grab", "0", "0", width, height, path.join(run.work, "failure-box.png")]);
    if ((await find_windows({ name: "^Zorvan$" })).length > 0) throw new Error("the window stays beside the failure box");
    const logged = "zorvan: the page's process ended 3 times within 60 s (last: WEBKIT_WEB_PROCESS_CRASHED); giving up";
    // Written before the box shows, but read from the program's error output on this process's
    // own time: on a busy machine the box can be found first.
    await wait_for(() => run.log().includes(logged)).catch(() => {});
    if (!run.log().includes(logged)) throw new Error(`the log lacks "${logged}":\n${run.log()}`);
    if (exit) throw new Error(`the program ended before the box was closed: ${JSON.stringify(exit)}`);
    // The box as a screen reader reads it: it tells of the send it waits for, and its one button
    // is labelled in Persian; a person clicks that button with the pointer.
    const shown = await wait_for(() => {
      const boxes = read_boxes(run.box_reader, program, run.a11y_bus);
      return boxes.buttons.length > 0 ? boxes : null;
    }, BUSY_MACHINE_MS, 250).catch(() => { throw new Error("the box's button cannot be read through the accessibility bus"); });
    const names = shown.buttons.map((b) => b.name);
    if (names.length !== 1 || names[0] !== "بستن") throw new Error(`the box's buttons: ${JSON.stringify(names)}`);
    const send_line = "گزارشی در حال ارسال است: زوروان پیش از بسته شدن منتظر می‌ماند تا ارسال آن تمام شود و اگر سرور آن را بپذیرد، آن را در فهرست گزارش‌های ارسال‌شده ثبت می‌کند.";
    if (sending && !shown.texts.some((t) => t.includes(send_line))) throw new Error(`the box does not tell of the send: ${JSON.stringify(shown.texts)}`);
    if (run.close_box_by === "SIGTERM") {
      // Asked to end (a logout) while the box waits for the person: the box closes as if clicked.
      run.program.kill("SIGTERM");
      const asked = "zorvan: SIGTERM: the window is already closed";
      await wait_for(() => run.log().includes(asked) || exit).catch(() => {});
      if (!run.log().includes(asked)) throw new Error(`the log lacks "${asked}":\n${run.log()}`);
      await wait_for(async () => !(await failure_box(program))).catch(() => { throw new Error("the box stays after SIGTERM"); });
    } else {
      const [close] = shown.buttons;
      execFileSync("xdotool", ["windowactivate", "--sync", box, "mousemove", "--sync", String(Math.round(close.x + close.width / 2)),
        String(Math.round(close.y + close.height / 2)), "click", "1"]);
    }
    if (sending) {
      // The send still runs: the program waits for it to end and be recorded, then ends.
      const waiting = "zorvan: waiting for a send still running to end and be recorded";
      await wait_for(() => run.log().includes(waiting) || exit).catch(() => {});
      if (exit) throw new Error(`the program ended with a send still running: ${JSON.stringify(exit)}\n${run.log()}`);
      if (!run.log().includes(waiting)) throw new Error(`the log lacks "${waiting}":\n${run.log()}`);
      run.server.proc.kill("SIGCONT");
    }
    await wait_for(() => exit, 120000).catch(() => { throw new Error("the program did not end after the box was closed"); });
    if (exit.code !== 101) throw new Error(`exit ${JSON.stringify(exit)}, expected code 101\n${run.log()}`);
    if (sending) {
      // The send's record, the claim code's only copy, is in the history.
      const history = JSON.parse(fs.readFileSync(path.join(run.data_folder, "history.json"), "utf8"));
      if (history.length !== 1) throw new Error(`history after the program ended: ${JSON.stringify(history)}`);
    }
  }],
];
