// End-to-end tests of the real program window: the zorvan binary under Xvfb + openbox, driven
// by WebKitWebDriver. Usage: node host_e2e.mjs <path to zorvan> <path to zorvan-reference-server>
// When ZORVAN_E2E_FIRMWARE=1 the suite runs with the firmware table of tests/guest/laptop.json
// over /sys/firmware (scripts/suites/host-e2e), and the summary must show that laptop.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { loadLaptop } from "../guest/machine.mjs";
import {
  CLAIM_CODE, Skipped, click_button, click_on, go_home, hold_history_lock, publish, scan_to_summary, send_report, shown_view, text_of,
  uploaded_session, view_is, with_attached_program, with_program,
} from "./program.mjs";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";
import { start_accessibility_bus } from "./accessibility.mjs";
import { direct_route_tests } from "./direct_route_e2e.mjs";
import { end_tests, start_own_display } from "./end_e2e.mjs";
import { end_fatal_tests } from "./end_fatal_e2e.mjs";
import { end_loss_tests, signal_while_starting } from "./end_losses_e2e.mjs";
import { history_file_tests } from "./history_files_e2e.mjs";
import { https_route_tests } from "./https_routes_e2e.mjs";
import { redirect_tests } from "./redirects_e2e.mjs";
import { fresh_program_restart_tests, give_up_tests, held_history_restart_tests, restart_tests } from "./restart_e2e.mjs";
import { unanswered_send_tests } from "./unanswered_send_e2e.mjs";
import { start_desktop_settings, window_tests } from "./window_e2e.mjs";
import { wm_state } from "./x_windows.mjs";

const binary = path.resolve(process.argv[2]);
const reference_server = path.resolve(process.argv[3]);
const tests = [];
const test = (name, fn) => tests.push({ name, fn });

// JSON text with object keys sorted, so that key order does not matter.
function canonical(value) {
  return JSON.stringify(value, (_, v) =>
    v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v);
}

function assert_equal(actual, expected, what) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

test("the page loads from the app's own origin with its style sheet, fonts and bridge", async (d) => {
  assert_equal(await d.url(), "zorvan://app/index.html", "url");
  // React draws the first screen in a task of its own after the load event, later on a busy
  // machine: wait for it rather than catch the moment before.
  const facts = await wait_for(async () => {
    const f = await d.run(`return {
      dir: document.documentElement.dir, lang: document.documentElement.lang,
      bridge: typeof window.__ZORVAN__, sheets: document.styleSheets.length,
      rendered: document.getElementById("root") ? document.getElementById("root").children.length > 0 : false }`);
    return f.rendered ? f : null;
  });
  assert_equal(facts, { dir: "rtl", lang: "fa", bridge: "object", sheets: 1, rendered: true }, "page");
  const fonts = await d.run_async(`const done = arguments[0];
    document.fonts.ready.then(() => done([...document.fonts].filter((f) => f.status === "error").length))`);
  assert_equal(fonts, 0, "fonts that failed to load");
});

test("an unknown command rejects with the dispatcher's text", async (d) => {
  assert_equal(await d.call("invoke", "no_such_command", {}), { err: "Command no_such_command not found" }, "answer");
});

test("the first start sends the first-run report and writes the marker after it", async (d, run) => {
  await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"));
  const marker = path.join(run.data_folder, "first-run.json");
  await wait_for(() => fs.existsSync(marker));
  assert_equal(fs.readFileSync(marker, "utf8"), '{"version":"0.3.4"}', "first-run.json");
  assert_equal(fs.statSync(run.data_folder).mode & 0o777, 0o700, "data folder mode");
});

test("app_info answers the program's facts", async (d, run) => {
  const elevated = process.getuid() === 0;
  assert_equal(await d.call("invoke", "app_info", {}),
    { ok: { version: "0.3.4", buildHash: "d6ca4aa3d3cc", elevated, server: run.server.url } }, "app_info");
});

test("a bad or missing argument rejects with the host's argument text", async (d) => {
  assert_equal(await d.call("invoke", "open_link", { url: 5 }),
    { err: "invalid args `url` for command `open_link`: invalid type: number 5, expected a string" }, "wrong type");
  assert_equal(await d.call("invoke", "open_link", {}),
    { err: "invalid args `url` for command `open_link`: command open_link missing required key url" }, "missing");
});

// What a raw call's promise settled with, in the page: the host's envelope, which comes as the
// text of the rejection, as [ok, value or error]; anything else as ["resolved"] or ["rejected", text].
const READ_ENVELOPE = `.then(() => done(["resolved"]), (e) => {
        let v = null;
        try { v = JSON.parse(e.message); } catch {}
        done(v && typeof v.ok === "boolean" ? [v.ok, v.ok ? v.value : v.error] : ["rejected", String(e)]);
      });`;

test("a raw call holding a NUL byte is refused whole, never cut and run", async (d) => {
  const answer = await d.run_async(`const done = arguments[0];
    window.webkit.messageHandlers.zorvan.postMessage('{"kind":"invoke","name":"app_info","args":{}}\\u0000garbage')
      ${READ_ENVELOPE}`);
  assert_equal(answer, [false, "malformed call: holds a NUL byte"], "answer");
});

test("a raw call longer than any real one is refused unread; an unknown name is echoed cut", async (d) => {
  const answer = await d.run_async(`const done = arguments[0];
    const call = JSON.stringify({ kind: "invoke", name: "app_info", args: { pad: "x".repeat(2 * 1024 * 1024) } });
    window.webkit.messageHandlers.zorvan.postMessage(call)
      ${READ_ENVELOPE}`);
  assert_equal(answer, [false, "malformed call: longer than 1048576 bytes"], "answer");
  assert_equal(await d.call("invoke", "z".repeat(100_000), {}), { err: `Command ${"z".repeat(64)}… not found` }, "long name");
});

test("a host operation outside the grant is refused and names itself", async (d) => {
  for (const name of ["window.set_title", "window.set_size", "window.set_content_protected"]) {
    assert_equal(await d.call("op", name, {}), { err: `operation ${name} is not allowed` }, name);
  }
});

test("granted window operations take effect", async (d) => {
  await d.call("op", "window.set_always_on_top", { value: true });
  await wait_for(async () => (await wm_state()).includes("_NET_WM_STATE_ABOVE"));
  await d.call("op", "window.set_always_on_top", { value: false });
  await wait_for(async () => !(await wm_state()).includes("_NET_WM_STATE_ABOVE"));

  await d.call("op", "window.toggle_maximize", {});
  await wait_for(async () => (await d.call("op", "window.is_maximized", {})).ok === true);
  await d.call("op", "window.toggle_maximize", {});
  await wait_for(async () => (await d.call("op", "window.is_maximized", {})).ok === false);

  await d.call("op", "window.set_fullscreen", { value: true });
  await wait_for(async () => (await wm_state()).includes("_NET_WM_STATE_FULLSCREEN"));
  await d.call("op", "window.set_fullscreen", { value: false });
  await wait_for(async () => !(await wm_state()).includes("_NET_WM_STATE_FULLSCREEN"));

  const theme = await d.call("op", "window.theme", {});
  if (theme.ok !== "light" && theme.ok !== "dark") throw new Error(`theme: ${JSON.stringify(theme)}`);
});

test("the resized event reaches a listener and unlisten stops it", async (d) => {
  const maximized = async () => (await d.call("op", "window.is_maximized", {})).ok;
  const was = await maximized();
  await d.run_async(`const done = arguments[0];
    window.__resized = 0;
    window.__ZORVAN__.listen("resized", () => { window.__resized += 1; }).then((stop) => { window.__stop_resized = stop; done(null); });`);
  const count = () => d.run("return window.__resized");
  await d.call("op", "window.toggle_maximize", {});
  // The event comes once the window manager has resized the window, later on a busy machine.
  await wait_for(async () => (await count()) >= 1);
  await d.run("window.__stop_resized(); return null;");
  const first = await count();
  await d.call("op", "window.toggle_maximize", {});
  await wait_for(async () => (await maximized()) === was);
  // Whatever the resize sent after it stood restored would have come by now.
  await new Promise((r) => setTimeout(r, 700));
  const after = await count();
  if (after !== first) throw new Error(`events after unlisten: ${after - first}`);
});

// The machine's online logical processors by number, from the kernel's list ("0-3,6").
function online_cpus() {
  const list = fs.readFileSync("/sys/devices/system/cpu/online", "utf8").trim();
  return list.split(",").flatMap((range) => {
    const [from, to = from] = range.split("-").map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
}

// The program's file as the kernel names it in /proc/PID/exe: every symbolic link on the way
// (a build folder, or the whole checkout, reached through one) resolved.
const binary_file = fs.realpathSync(binary);

// The load threads of this suite's program (the driver starts it, so it is found by its executable)
// as the kernel sees them: name, nice value and processor time (user and system, in clock ticks of
// 10 ms).
function load_threads() {
  const ours = fs.readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && fs.realpathSync(`/proc/${pid}/exe`) === binary_file;
    } catch {
      return false;
    }
  });
  return ours.flatMap((pid) => fs.readdirSync(`/proc/${pid}/task`).flatMap((tid) => {
    try {
      const name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
      if (!name.startsWith("cooling-load-")) return [];
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      return [{ tid, name, ticks: Number(fields[11]) + Number(fields[12]), nice: Number(fields[16]) }];
    } catch {
      return [];  // ended meanwhile
    }
  }));
}

test("the cooling test loads this machine: samples grow, the load shows, stop cancels it", async (d) => {
  // One load thread per logical processor of the machine (the system information counts those
  // of the first group, numbers 0 to 63), whatever share of them this process may run on.
  const online = online_cpus();
  const threads = Math.min(256, Math.max(1, online.filter((cpu) => cpu < 64).length));
  const progress = async () => (await d.call("invoke", "cooling_progress", {})).ok;
  assert_equal(await progress(), null, "no run before the first start");
  assert_equal(await d.call("invoke", "cooling_start", {}), { ok: null }, "start");
  const first = await progress();
  assert_equal({ state: first.state, idleMs: first.idleMs, totalMs: first.totalMs, threads: first.threads },
    { state: "running", idleMs: 3000, totalMs: 33000, threads }, "new run");

  // Under load from 3 s on, each sample with the machine's busy share. How high it reads is not
  // asserted: the load runs at the lowest priority by design, so any other process of the machine
  // can take the processors from it. What the program sets is: one load thread per processor, each
  // at nice 10 or lower, each spending processor time of its own.
  const loaded = await wait_for(async () => {
    const p = await progress();
    return p.samples.some((s) => s.load && s.tMs >= 5000) ? p : null;
  });
  const idle = loaded.samples.filter((s) => !s.load);
  if (idle.length < 5 || idle.some((s, i) => s.tMs < i * 500)) throw new Error(`idle samples ${JSON.stringify(idle)}`);
  const busy = loaded.samples.filter((s) => s.load && s.tMs >= 4500).map((s) => s.busyPct);
  if (busy.length === 0 || busy.some((b) => !(b >= 0 && b <= 100))) throw new Error(`busy under load ${JSON.stringify(busy)}`);
  const first_seen = await wait_for(() => {
    const found = load_threads();
    return found.length === threads && found.every((t) => t.nice >= 10) ? found : null;
  }, BUSY_MACHINE_MS, 100).catch(() => {
    throw new Error(`load threads ${JSON.stringify(load_threads())}, expected ${threads} at nice 10 or lower`);
  });
  await wait_for(() => {
    const now = load_threads();
    return first_seen.every((t) => (now.find((n) => n.tid === t.tid)?.ticks ?? 0) - t.ticks >= 10);
  }, BUSY_MACHINE_MS, 100).catch(() => {
    throw new Error(`not every load thread worked: ${JSON.stringify(load_threads())} after ${JSON.stringify(first_seen)}`);
  });
  const later = await wait_for(async () => {
    const p = await progress();
    return p.samples.length > loaded.samples.length ? p : null;
  });
  assert_equal(later.state, "running", "still running");

  assert_equal(await d.call("invoke", "cooling_stop", {}), { ok: null }, "stop");
  const ended = await wait_for(async () => {
    const p = await progress();
    return p.state !== "running" ? p : null;
  }, BUSY_MACHINE_MS, 20);
  assert_equal(ended.state, "cancelled", "state after stop");
  if (!(ended.samples.length >= later.samples.length && ended.elapsedMs < 33000)) {
    throw new Error(`kept samples: ${ended.samples.length}, elapsed ${ended.elapsedMs}`);
  }
});

test("the cooling screen runs the whole test in the window and judges it honestly", async (d, run) => {
  const click = (label) => d.run(`const b = [...document.querySelectorAll("main button")].find((x) => x.innerText.includes(arguments[0]));
    if (!b) throw new Error("no button " + arguments[0]); b.click(); return null;`, [label]);
  const screen = () => d.run(`const s = document.querySelector("[data-testid=cooling]");
    return s ? { phase: s.dataset.phase, remaining: document.querySelector("[data-testid=cooling-remaining]")?.innerText ?? null } : null;`);
  await click("تست خنک‌کنندگی");
  await wait_for(async () => (await screen())?.phase === "intro");
  await click("شروع تست");
  const first = await wait_for(async () => {
    const s = await screen();
    return s.phase === "running" && s.remaining !== "در حال آماده‌سازی…" ? s : null;
  });
  // The live view moves with the samples.
  await wait_for(async () => (await screen()).remaining !== first.remaining);
  // The run takes its 33 s, and then as long as a busy machine needs to show the result.
  await wait_for(async () => (await screen()).phase === "result", 33000 + BUSY_MACHINE_MS, 250);
  const shown = await d.run(`const r = document.querySelector("[data-testid=cooling-result]");
    return { verdict: r.dataset.verdict, text: r.innerText };`);
  fs.mkdirSync(run.shots, { recursive: true });
  fs.writeFileSync(path.join(run.shots, "cooling-result.png"), await d.screenshot());
  const p = (await d.call("invoke", "cooling_progress", {})).ok;
  assert_equal(p.state, "done", "the run ended on its own");
  if (p.samples.length < 60) throw new Error(`${p.samples.length} samples`);
  // Without a clock reading there is nothing to judge, and the page says so.
  if (!p.samples.some((s) => s.performancePct !== null)) {
    assert_equal(shown.verdict, "unknown", "verdict without a clock");
    if (!shown.text.includes("داده‌ی کافی برای قضاوت")) throw new Error(`reason not shown: ${shown.text}`);
  }
  await click("بازگشت");
  await wait_for(async () => (await screen()) === null);
});

test("scan answers fresh preview reports; storage_access and unlock_storage answer through the real helper", async (d) => {
  const scan = async () => {
    const answer = await d.call("invoke", "scan", {});
    if (!answer.ok) throw new Error(`scan: ${JSON.stringify(answer).slice(0, 300)}`);
    return answer.ok;
  };
  const v4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  const first = await scan();
  const second = await scan();
  for (const report of [first, second]) {
    if (!v4.test(report.session.id)) throw new Error(`session id ${report.session.id}`);
    assert_equal(report.session.nonce, "preview", "nonce");
    assert_equal([report.identity.rawSmbios, report.storage.map((s) => s.rawSmart ?? null).filter((r) => r !== null)],
      [null, []], "a preview carries no raw data");
  }
  if (first.session.id === second.session.id) throw new Error("two scans gave one session id");

  const access = (await d.call("invoke", "storage_access", {})).ok;
  if (access !== "open" && access !== "locked") throw new Error(`storage_access: ${access}`);

  // As root the program starts its helper directly: the helper reads this machine's drives and
  // answers through the socket. Elsewhere no prompt can be answered here.
  const unlocked = await d.call("invoke", "unlock_storage", {});
  const words = process.getuid() === 0 ? ["granted", "unreadable"] : ["declined", "failed"];
  if (!words.includes(unlocked.ok)) throw new Error(`unlock_storage: ${JSON.stringify(unlocked)}, expected one of ${words}`);
  if (process.getuid() === 0) {
    // The probe after the exchange and the one that reads the kept records agree.
    assert_equal((await d.call("invoke", "storage_access", {})).ok, unlocked.ok === "granted" ? "open" : "locked", "access after unlock");
    const after = await scan();
    assert_equal(after.storage.map((s) => s.serial), first.storage.map((s) => s.serial), "the drives scanned after unlock");
  }
});

test("an inline script is refused by the page's policy", async (d) => {
  const ran = await d.run_async(`const done = arguments[0];
    const s = document.createElement("script");
    s.textContent = "window.__inline_ran = true";
    document.body.appendChild(s);
    setTimeout(() => done(window.__inline_ran === true), 300);`);
  assert_equal(ran, false, "inline script ran");
});

test("navigation to another origin is refused and the page stays", async (d) => {
  await d.run(`setTimeout(() => { location.href = "https://example.invalid/"; }, 0); return null;`);
  await new Promise((r) => setTimeout(r, 800));
  assert_equal(await d.url(), "zorvan://app/index.html", "url after navigation");
  const opened = await d.run(`return window.open("https://example.invalid/") === null`);
  assert_equal(opened, true, "window.open refused");
});

const ENTER = "\uE007";

test("after submit the poll turns published when the server publishes; the history and the screen test follow", async (d, run) => {
  const id = await send_report(d, run.server);
  assert_equal(await d.call("invoke", "poll_status", {}), { ok: { state: "waiting", certificateUrl: null, publicId: null } }, "before");
  await publish(run.server, id);
  const url = `${run.server.url}/c/ZV-${id}`;
  assert_equal(await d.call("invoke", "poll_status", {}), { ok: { state: "published", certificateUrl: url, publicId: id } }, "after");

  const listed = await d.call("invoke", "history_list", {});
  const record = listed.ok && listed.ok[0];
  if (!record || record.sessionId !== id) throw new Error(`history_list: ${JSON.stringify(listed)}`);
  assert_equal([record.certificateUrl, record.publicId, "uploadToken" in record], [url, id, false], "the record");

  const test_record = {
    version: 1, screen: { width: 1600, height: 1000 }, colors: ["black", "white", "red", "green", "blue", "gray"],
    defects: [{ x: 12, y: 34, color: "white" }], durationMs: 20500,
  };
  assert_equal(await d.call("invoke", "submit_screen_test", { test: test_record }), { ok: null }, "submit_screen_test");
  await wait_for(() => run.server.lines.includes(`PUT /api/v1/sessions/${id}/screen-test`));
  await go_home(d);
});

test("the history screen shows the published report", async (d, run) => {
  // A report of its own, sent and published; the poll records its certificate.
  const id = await send_report(d, run.server);
  await publish(run.server, id);
  await wait_for(async () => (await d.call("invoke", "poll_status", {})).ok?.state === "published");
  // Loaded anew, the page counts the history at start and offers it on the welcome screen.
  await d.refresh();
  await view_is(d, "welcome");
  await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"));
  await view_is(d, "history");
  const entry = await wait_for(() =>
    d.run(`return [...document.querySelectorAll("[data-testid=history-entry][data-state=published] [data-testid=history-certificate]")]
             .map((e) => e.innerText).find((text) => text.endsWith(arguments[0])) ?? null;`, [`/c/ZV-${id}`]));
  if (!/^127\.0\.0\.1:\d+\/c\/ZV-/.test(entry)) throw new Error(`certificate shown: ${entry}`);
  await wait_for(() => click_button(d, "صفحه‌ی اول", `document.querySelector("[data-testid=history]")`));
  await view_is(d, "welcome");
});

test("another copy of the program holding the history's lock: the list still reads, a change fails within a moment, and the window never waits", async (d, run) => {
  // A record to list and to try to remove.
  await send_report(d, run.server);
  // Held as another copy of the program would hold it mid-change, until it is killed.
  const holder = await hold_history_lock(run.data_folder);
  // Bounds that tell a moment from the seconds a wait for the lock would take, with room for a
  // slow, busy machine. Each span is timed in the page, so that the driver's own round trips,
  // slow on such a machine, do not count against it.
  const moment = 1500;
  const timed = async (what, name, args) => {
    const { answer, took } = await d.run_async(
      `const done = arguments[arguments.length - 1];
       const started = performance.now();
       const settle = (answer) => done({ answer, took: performance.now() - started });
       window.__ZORVAN__.invoke(arguments[0], arguments[1]).then((v) => settle({ ok: v === undefined ? null : v }), (e) => settle({ err: e }));`,
      [name, args],
    );
    if (took > moment) throw new Error(`${what} took ${Math.round(took)} ms`);
    return answer;
  };
  // The time in the page at which `condition` (a script's expression) first holds, noted from now
  // on as the page changes; read by `seen_at()` once it holds.
  const note_when = (condition) => d.run(
    `const holds = () => ${condition};
     window.__noted = null;
     const note = () => { if (window.__noted === null && holds()) { window.__noted = performance.now(); observer.disconnect(); } };
     const observer = new MutationObserver(note);
     observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
     note();
     return performance.now();`,
  );
  const seen_at = () => wait_for(() => d.run(`return window.__noted`), BUSY_MACHINE_MS, 50);
  try {
    // A save is an atomic rename: the list is read as it stands, without the lock.
    const listed = await timed("history_list", "history_list", {});
    if (!listed.ok || listed.ok.length < 1) throw new Error(`history_list: ${JSON.stringify(listed).slice(0, 300)}`);
    const id = listed.ok[0].sessionId;
    const removed = await timed("history_remove", "history_remove", { sessionId: id });
    assert_equal(removed, { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" }, "history_remove");
    const cleared = await timed("history_clear", "history_clear", { sessionIds: [id] });
    assert_equal(cleared, { err: "history.json is locked by another process (another copy of the program, or another program holding history.json.lock)" }, "history_clear");
    await timed("app_info", "app_info", {});
    // The history screen shows the list. The start screen counts the history each time it is
    // shown: it is shown again after the report sent above, so it offers the list.
    await wait_for(() => click_button(d, "تست خنک‌کنندگی"));
    await view_is(d, "cooling");
    await go_home(d);
    await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"));
    await view_is(d, "history");
    await wait_for(() => text_of(d, "[data-testid=history-list]"));
    // A removal asked for with the pointer is refused within a moment, in Persian too.
    await wait_for(() => click_on(d, "[data-testid=history-entry] [data-testid=history-remove]"));
    // Timed from the confirming click's arrival in the page to the refusal shown.
    await note_when(`Boolean(document.querySelector("[data-testid=remove-failed-detail]")?.textContent.trim())`);
    await d.run(`window.__clicked = null;
      window.addEventListener("click", () => { window.__clicked = performance.now(); }, { capture: true, once: true });`);
    await wait_for(() => click_button(d, "بله، حذف شود"), BUSY_MACHINE_MS, 50);
    // Waited for as long as a busy machine needs, so that a late refusal fails by its own bound
    // (the moment) and says how late it was.
    const detail = await wait_for(() => text_of(d, "[data-testid=remove-failed-detail]"), BUSY_MACHINE_MS, 20);
    const confirmed = await d.run(`return window.__clicked`);
    if (confirmed === null) throw new Error("the confirming click did not reach the page");
    const refused_in = (await seen_at()) - confirmed;
    if (!detail.includes("نسخه‌ی دیگری از زوروان")) throw new Error(`removal refused with: ${detail}`);
    if (refused_in > moment) throw new Error(`the refusal showed ${Math.round(refused_in)} ms after the click`);
    // The window answers the next click at once: the theme menu opens. Timed from before the
    // click is sent, so that a window that holds its clicks counts.
    const menu = await d.run(`return document.querySelector("[data-testid=theme-button]")`);
    const clicked = await note_when(`document.querySelector("[data-testid=theme-button]")?.getAttribute("aria-expanded") === "true"`);
    await d.click_element(menu);
    const opened_in = (await seen_at()) - clicked;
    if (opened_in > moment) throw new Error(`the theme menu opened ${Math.round(opened_in)} ms after the click`);
    await click_on(d, "[data-testid=theme-button]");
  } finally {
    holder.kill("SIGKILL");
  }
  // Once the other copy lets go, the removal is made.
  await wait_for(async () => (await d.call("invoke", "history_remove", { sessionId: "nobody" })).ok !== undefined, BUSY_MACHINE_MS, 200);
  await wait_for(() => click_button(d, "صفحه‌ی اول", `document.querySelector("[data-testid=history]")`));
  await view_is(d, "welcome");
});

for (const t of history_file_tests) test(t.name, t.fn);

test("a claim link longer than any real one fails that send and keeps the history: three before it, a fifth after", async (d, run) => {
  const ids = async () => {
    const listed = await d.call("invoke", "history_list", {});
    if (!listed.ok) throw new Error(`history_list: ${JSON.stringify(listed).slice(0, 300)}`);
    return listed.ok.map((r) => r.sessionId);
  };
  const send = () => send_report(d, run.server);
  const earlier = await ids();
  const three = [];
  for (let i = 0; i < 3; i++) three.unshift(await send());
  assert_equal(await ids(), [...three, ...earlier], "three sends recorded");

  run.server.proc.stdin.write("long-claim-url 5000000\n");
  await wait_for(() => run.server.lines.includes("next claim link has 5000000 bytes"));
  const refused = await d.call("invoke", "submit", {});
  if (!refused.err || refused.err.kind !== "badAnswer" ||
      !refused.err.detail.includes("invalid length 5000000 for `claimUrl`, expected a string of at most 2048 bytes")) {
    throw new Error(`the fourth send: ${JSON.stringify(refused).slice(0, 300)}`);
  }
  // Shown, as the page says once it showed a send's outcome: the end has nothing left to tell.
  await d.call("invoke", "send_shown", {});
  assert_equal(await ids(), [...three, ...earlier], "the history after the refused send");

  const fifth = await send();
  assert_equal(await ids(), [fifth, ...three, ...earlier], "the fifth send added");
  const aside = fs.readdirSync(run.data_folder).filter((name) => name.includes(".invalid"));
  assert_equal(aside, [], "files set aside");
  if (fs.statSync(path.join(run.data_folder, "history.json")).size > 100_000) throw new Error("history.json grew");
});

test("a raw call cut by a lone surrogate or naming a key twice is refused and the history stays", async (d, run) => {
  const ids = async () => (await d.call("invoke", "history_list", {})).ok.map((r) => r.sessionId);
  // A history to keep: a send of its own.
  await send_report(d, run.server);
  const before = await ids();
  // Built in the page: a lone surrogate does not survive the driver's JSON on its way there.
  const post = (script) => d.run_async(`const done = arguments[0];
    window.webkit.messageHandlers.zorvan.postMessage(${script})
      ${READ_ENVELOPE}`);
  const remove = JSON.stringify({ kind: "invoke", name: "history_remove", args: { sessionId: before[0] } });
  assert_equal(await post(`${JSON.stringify(remove)} + "\\uD83D" + '{"kind":"nothing"}'`),
    [false, "malformed call: holds a lone surrogate"], "cut by a lone surrogate");
  assert_equal(await post(`'{"kind":"invoke","name":"history_clear","name":"app_info","args":{}}'`),
    [false, "malformed call: duplicate key `name`"], "a key named twice");
  assert_equal(await ids(), before, "the history");
});

const firmware_staged = process.env.ZORVAN_E2E_FIRMWARE === "1";

// This machine's scan report as the scan tool built beside the stand-in server prints it.
function this_machine() {
  const tool = path.join(path.dirname(reference_server), "zorvan-scan-report");
  return JSON.parse(execFileSync(tool).toString());
}

// From the welcome screen, by the start dial, through the progress dial of a real scan to the
// summary.

// Runs the screen test from its introduction: full screen above other windows, one mark on the
// first colour, Enter through the six colours, out of full screen, saved.
async function run_screen_test(d) {
  await view_is(d, "screenTest");
  await wait_for(() => click_button(d, "شروع", `document.querySelector("[data-testid=screen-test-intro]")`));
  await wait_for(async () => {
    const state = await wm_state();
    return state.includes("_NET_WM_STATE_FULLSCREEN") && state.includes("_NET_WM_STATE_ABOVE");
  });
  await wait_for(() => d.run(`return document.querySelector("[data-testid=screen-test-runner]") !== null`));
  await d.click_at(200, 150);
  await wait_for(async () => (await d.run(`return document.querySelector("[data-testid=screen-test-runner]").dataset.marks`)) === "1");
  for (let i = 0; i < 6; i++) await d.press(ENTER);
  await wait_for(() => d.run(`return document.querySelector("[data-testid=screen-test-review]") !== null`));
  await wait_for(async () => {
    const state = await wm_state();
    return !state.includes("_NET_WM_STATE_FULLSCREEN") && !state.includes("_NET_WM_STATE_ABOVE");
  });
  await wait_for(() => click_button(d, "ثبت نتیجه"));
}

test("the screen test runs in full screen above other windows and is kept with the summary", async (d) => {
  await scan_to_summary(d);
  await wait_for(() => click_button(d, "شروع تست صفحه"));
  await run_screen_test(d);
  await view_is(d, "summary");
  await wait_for(() => d.run(`return document.body.innerText.includes("تست صفحه انجام شد")`));
  await go_home(d);
});

test("main flow: the summary of this machine, sent; the server's claim code, then its certificate; the screen test reaches the server", async (d, run) => {
  await scan_to_summary(d);
  // The collector the program runs, run on its own here, says what the summary must show.
  const report = this_machine();
  const specs = await text_of(d, "[data-testid=summary-specs]");
  if (!specs.includes(report.os.name)) throw new Error(`the summary's specifications do not name ${report.os.name}: ${specs}`);
  // Without a model read the summary's heading says "this laptop" (ui/texts.ts, summary.unnamed).
  assert_equal(await text_of(d, "[data-testid=summary-model]"), report.identity.model ?? "این لپ‌تاپ", "the model on the summary");
  if (firmware_staged && report.identity.status === "ok") assert_equal(report.identity.model, loadLaptop().system.product, "the model read");
  if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
    await go_home(d);
    throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
  }
  const seen = run.server.lines.length;
  await click_on(d, "[data-testid=send-button]");
  await view_is(d, "sending");
  await view_is(d, "done", 60000);
  const id = await uploaded_session(run.server, seen);
  assert_equal(await d.run(`return document.querySelector("[data-testid=claim-code]").getAttribute("aria-label")`), CLAIM_CODE, "claim code");
  await wait_for(() => d.run(`return document.querySelector("[data-testid=done]")?.dataset.poll === "waiting"`));
  await publish(run.server, id);
  const shown = await wait_for(() => text_of(d, "[data-testid=certificate-url]"));
  assert_equal(shown, `${run.server.url}/c/ZV-${id}`, "certificate on the done screen");

  await wait_for(() => click_button(d, "شروع تست صفحه", `document.querySelector("[data-testid=screen-test-line]")`));
  await run_screen_test(d);
  await view_is(d, "done");
  await wait_for(() => d.run(`return document.querySelector("[data-testid=screen-test-line]")?.dataset.state === "sent"`));
  await wait_for(() => run.server.lines.includes(`PUT /api/v1/sessions/${id}/screen-test`));
  await go_home(d);
});

test("a send whose answer outruns the request's limit: the screen says it may have reached the server with its claim code, check again finds it once the server has it, and no second report is sent", async (d, run) => {
  await scan_to_summary(d);
  if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
    await go_home(d);
    throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
  }
  run.server.proc.stdin.write("hold-next-upload 45\n");
  await wait_for(() => run.server.lines.includes("next scan upload is held 45 s"));
  const seen = run.server.lines.length;
  await click_on(d, "[data-testid=send-button]");
  await view_is(d, "sending");
  // Past the request's 30 s the program asks the server, which still has the session as "created".
  await view_is(d, "maybeSent", 90000);
  const said = await text_of(d, "[data-testid=maybe-sent]");
  for (const part of ["گزارش شاید به سرور رسیده باشد", "کد گواهی و لینک آن را نگه دارید"]) {
    if (!said.includes(part)) throw new Error(`the screen does not say "${part}": ${said}`);
  }
  if (said.includes("اتصال به سرور برقرار نشد")) throw new Error(`said as a failure to connect: ${said}`);
  // The session's claim code (no upload answer gave another), the same as kept in the list.
  const listed = (await d.call("invoke", "history_list", {})).ok;
  if (!listed?.[0]?.unconfirmed || !listed[0].claimCode) throw new Error(`history: ${JSON.stringify(listed).slice(0, 300)}`);
  assert_equal(await d.run(`return document.querySelector("[data-testid=claim-code]").getAttribute("aria-label")`), listed[0].claimCode, "claim code");
  // Once the held upload is taken, check again shows the done screen; one session only.
  const id = await uploaded_session(run.server, seen);
  await wait_for(() => click_button(d, "بررسی دوباره"));
  await view_is(d, "done", 60000);
  const sessions = run.server.lines.slice(seen).filter((l) => l === "POST /api/v1/sessions");
  assert_equal(sessions.length, 1, "sessions opened");
  const settled = (await d.call("invoke", "history_list", {})).ok;
  if (settled[0].sessionId !== id || settled[0].unconfirmed) throw new Error(`history after the check: ${JSON.stringify(settled).slice(0, 300)}`);
  await go_home(d);
});

// The server keeps the whole upload and its answer is lost on the way: dropped without a word, or
// replaced by an HTML page (a portal, a proxy). The program asks the server, which holds it: the
// report is sent once, its grade not known here.
for (const [kept, how] of [["drop", "drops the connection without a word"], ["html200", "answers 200 with an HTML page"]]) {
  test(`a server that keeps the upload and ${how}: the program asks it and shows the report sent, with its grade not known here, and the report goes out once`, async (d, run) => {
    await scan_to_summary(d);
    if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
      await go_home(d);
      throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
    }
    run.server.proc.stdin.write(`keep-next-upload ${kept}\n`);
    await wait_for(() => run.server.lines.includes(`next scan upload is kept and answered ${kept}`));
    const seen = run.server.lines.length;
    await click_on(d, "[data-testid=send-button]");
    await view_is(d, "done", 90000);
    const id = await uploaded_session(run.server, seen);
    // The question comes after the upload: once it is printed, a second upload would be too.
    await wait_for(() => run.server.lines.slice(seen).includes(`GET /api/v1/sessions/${id}`));
    const uploads = run.server.lines.slice(seen).filter((l) => /^PUT \/api\/v1\/sessions\/[^/]+\/scan$/.test(l));
    assert_equal(uploads.length, 1, "scan uploads");
    const listed = (await d.call("invoke", "history_list", {})).ok;
    if (listed?.[0]?.sessionId !== id || listed[0].unconfirmed) throw new Error(`history: ${JSON.stringify(listed).slice(0, 300)}`);
    await wait_for(() => text_of(d, "[data-testid=grade-unknown]"));
    await go_home(d);
  });
}

for (const t of redirect_tests) test(t.name, t.fn);

test("pickup check: the server's pairing code typed in, the drive step when the drives are locked, and the server's comparison laid out", async (d, run) => {
  await wait_for(() => click_button(d, "بررسی هنگام تحویل"));
  await view_is(d, "checkCode");
  for (const digit of run.server.pickup_code) await d.press(digit);
  await wait_for(async () => ["checkAccess", "checkScanning"].includes(await shown_view(d)));
  if ((await shown_view(d)) === "checkAccess") {
    // Allowed: as root the helper reads at once; a drive it cannot read leaves the card to
    // continue from.
    await wait_for(() => click_button(d, "اجازه دادن"));
    await wait_for(async () => (await shown_view(d)) === "checkScanning" || click_button(d, "ادامه"), 60000);
  }
  await view_is(d, "checkScanning");
  const pill = await text_of(d, "[data-testid=context-pill]");
  if (!pill.includes("ZV-7Q4K2-M8XW")) throw new Error(`the target pill: ${pill}`);
  await view_is(d, "checkSending", 60000);
  await view_is(d, "checkResult");
  // The server prints what it answered on its own beat: its line can come after the screen.
  await wait_for(() => run.server.lines.some((l) => /^PUT \/api\/v1\/verifications\/[^/]+\/scan$/.test(l)))
    .catch(() => { throw new Error("no pickup scan reached the server"); });
  assert_equal(await text_of(d, "[data-testid=check-title]"), "۲ قطعه با گواهی فرق دارد", "verdict");
  const differences = await text_of(d, "[data-testid=check-differences]");
  for (const seen of ["Samsung M471A1K43DB1-CWE", "Kingston KVR32S22S8/8", "Northdisk NS256S", "Northdisk NS512S", "NS5S0101QA"]) {
    if (!differences.includes(seen)) throw new Error(`the differences do not show ${seen}: ${differences}`);
  }
  const health = await text_of(d, "[data-testid=check-health]");
  if (!health.includes("۸۴٪")) throw new Error(`the battery's health now is not shown: ${health}`);
  await wait_for(() => click_button(d, "پایان"));
  await view_is(d, "welcome");
});

test("battery care: the care scan and the advice for this machine's battery", async (d) => {
  await wait_for(() => click_button(d, "مراقبت از باتری"));
  await view_is(d, "careScanning");
  await view_is(d, "care", 60000);
  const supplies = fs.existsSync("/sys/class/power_supply") ? fs.readdirSync("/sys/class/power_supply") : [];
  const has_battery = supplies.some((s) => fs.readFileSync(`/sys/class/power_supply/${s}/type`, "utf8").trim() === "Battery");
  const shown = await d.run(`return document.querySelector("[data-testid=care-no-battery]") ? "none" : document.querySelector("[data-testid=care-health]") ? "health" : null`);
  assert_equal(shown, has_battery ? "health" : "none", "battery shown");
  await wait_for(() => click_button(d, "بازگشت"));
  await view_is(d, "welcome");
});

let passed = 0;
let failed = 0;

function report_failure(name, e) {
  failed += 1;
  console.log(`not ok - ${name}\n  ${String(e && e.stack ? e.stack : e).split("\n").join("\n  ")}`);
}

// Every run ends with the summary line, also one cut short by an error nothing caught: that error
// is counted as a failure of its own.
function end_with_summary() {
  console.log(`host-e2e: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}
for (const event of ["uncaughtException", "unhandledRejection"]) {
  process.on(event, (e) => {
    report_failure(`the suite itself (${event})`, e);
    end_with_summary();
  });
}

// ZORVAN_E2E_ONLY=text runs only the tests whose name (with its "[rendering] " prefix) holds the
// text, and starts only the programs those tests need.
const only = process.env.ZORVAN_E2E_ONLY ?? "";
const chosen = (list, prefix = "") => list.filter((t) => (prefix + t.name).includes(only));

async function run_tests(list, run, prefix = "") {
  for (const t of chosen(list, prefix)) {
    const name = prefix + t.name;
    try {
      await t.fn(run.driver, run);
      passed += 1;
      console.log(`ok - ${name}`);
    } catch (e) {
      if (e instanceof Skipped) {
        console.log(`skip - ${name} (${e.message})`);
        continue;
      }
      report_failure(name, e);
      // The next test starts from the welcome screen, as a passing one leaves the window.
      await go_home(run.driver).catch(() => {});
    }
  }
}

// A part of the suite around its tests (a program started for them, the desktop's settings daemon,
// the accessibility bus, an X server of its own): when it fails, that counts as a failure under
// its own name and the suite goes on with the next part. Its value, or null.
async function part(name, fn) {
  try {
    return await fn();
  } catch (e) {
    report_failure(name, e);
    return null;
  }
}

if (chosen(tests).length > 0) {
  await part("the program the flows run in", () => with_program(binary, reference_server, (run) => run_tests(tests, run)));
}

// The window tests, on a fresh window each time, drawn without compositing and composited (forced
// by the override, on whatever OpenGL the display has), with a desktop whose theme they change;
// the page's process is killed last, and then, on a program of its own, killed until it gives up
// (that program on the accessibility bus, which reads its box).
const tools = path.dirname(reference_server);
const grab = path.join(tools, "zorvan-screen-grab");
const as_tests = (list) => list.map(([name, fn]) => ({ name, fn }));
const a11y = await part("the accessibility bus", () => start_accessibility_bus());
for (const rendering of ["software", "hardware"]) {
  const prefix = `[${rendering}] `;
  const lists = [window_tests, restart_tests, fresh_program_restart_tests, held_history_restart_tests, give_up_tests]
    .filter((list) => chosen(as_tests(list), prefix).length > 0);
  if (lists.length === 0) continue;
  const settings = await part(`${prefix}the desktop's settings daemon`, () => start_desktop_settings(path.join(tools, "zorvan-xsettings")));
  if (!settings) continue;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `zorvan-window-${rendering}-`));
  const failed_before = failed;
  try {
    for (const list of lists) {
      const common = { settings, work, grab };
      if (list === window_tests) {
        await part(`${prefix}the program the window tests run in`, () => with_program(binary, reference_server,
          (run) => run_tests(as_tests(list), { ...run, ...common }, prefix), { ZORVAN_RENDERING: rendering }));
        continue;
      }
      const on_bus = list === give_up_tests && a11y ? { AT_SPI_BUS_ADDRESS: a11y.address } : {};
      await part(`${prefix}the program of "${list[0][0]}"`, () => with_attached_program(binary, reference_server, (run) => run_tests(
        as_tests(list),
        // The give-up box is closed with the pointer on one path and by SIGTERM on the other.
        {
          ...run, ...common, box_reader: path.join(tools, "zorvan-box-reader"), a11y_bus: a11y?.address,
          close_box_by: rendering === "software" ? "pointer" : "SIGTERM",
        },
        prefix,
      ), { ZORVAN_RENDERING: rendering, ...on_bus }));
    }
  } finally {
    await settings.stop();
  }
  // The pictures stay for a person to look at when a test of this path failed.
  if (failed === failed_before) fs.rmSync(work, { recursive: true, force: true });
}

// The program's end during a send, on a program each (each ends it): the signals, and the
// display going away, on an X server of its own so the rest of the suite keeps its display; the
// ends that cannot keep what a send had to keep (their box read on the accessibility bus); the
// web engine's fatal error; and the sends whose routes misbehave (a direct route that resets, the
// server over https answering with pages, a proxy that wants its login), on a program started in a
// namespace of its own (the test's `launch`).
for (const t of chosen([...end_tests, ...end_loss_tests, ...end_fatal_tests, ...unanswered_send_tests, ...direct_route_tests, ...https_route_tests])) {
  let display = null;
  if (t.needs_root && process.getuid() !== 0) {
    console.log(`skip - ${t.name} (needs root for a mount namespace of its own)`);
    continue;
  }
  await part(t.name, async () => {
    try {
      if (t.own_display) display = await start_own_display();
      const on_bus = t.a11y && a11y ? { AT_SPI_BUS_ADDRESS: a11y.address } : {};
      // The tests over https run the build's copy of the program that trusts the tests' certificate.
      const program = t.trusts_test_certificate ? path.join(tools, "zorvan-trusting-test-certificate") : binary;
      await with_attached_program(program, reference_server,
        (run) => run_tests([t], { ...run, display, box_reader: path.join(tools, "zorvan-box-reader"), a11y_bus: a11y?.address }),
        { ZORVAN_RENDERING: "software", ...on_bus, ...(display ? { DISPLAY: display.name } : {}) }, t.launch ?? null);
    } finally {
      display?.stop();
    }
  });
}
a11y?.stop();
// A signal while the program starts, on a program the test starts and ends itself.
const starting = [{
  name: "SIGTERM while the program starts, before its window runs, ends it as a closed window does: code 0, not the signal",
  fn: () => signal_while_starting(binary),
}];
for (const t of chosen(starting)) await part(t.name, () => run_tests([t], {}));
end_with_summary();
