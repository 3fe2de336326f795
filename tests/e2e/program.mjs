// The real program window against the loopback stand-in server, and the moves a person makes
// in it: shared by the end-to-end suite (host_e2e.mjs) and the pictures (screenshots.mjs).
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { BUSY_MACHINE_MS, Driver, free_port, wait_for } from "./webdriver.mjs";

// A pickup-check answer with differences: another memory module than the certified one and a
// replaced drive, so the result screen has parts to lay side by side.
export const CHANGED_VERDICT = {
  verdict: "changed",
  parts: [
    { kind: "device", status: "same", before: { label: "Aero 14 G3", serial: "NWC7F3K2Q9" }, after: { label: "Aero 14 G3", serial: "NWC7F3K2Q9" } },
    { kind: "memory", status: "replaced", before: { label: "Samsung M471A1K43DB1-CWE", modules: [8589934592] }, after: { label: "Kingston KVR32S22S8/8", modules: [8589934592] } },
    { kind: "storage", status: "replaced", before: { label: "Northdisk NS256S", bytes: 256060514304, serial: "NS2S0733KB" }, after: { label: "Northdisk NS512S", bytes: 512110190592, serial: "NS5S0101QA" } },
  ],
  health: [
    { kind: "battery", samePart: true, beforePct: 92, afterPct: 84 },
    { kind: "storage", samePart: false, beforePct: 97, afterPct: 100 },
  ],
};
export const CLAIM_CODE = "K7M2QX";

// The loopback stand-in for the Zorvan server; it prints each request it receives.
// Its standard input takes one command per line ("publish ID") to change a session as the
// seller would.
export async function start_server(reference_server, args = []) {
  const port = await free_port();
  const proc = spawn(reference_server, ["--port", String(port), ...args], { stdio: ["pipe", "pipe", "inherit"] });
  // `tools`: the build's test programs and files beside the stand-in (its certificate, test-tls/).
  const server = { proc, url: `http://127.0.0.1:${port}`, lines: [], tools: path.dirname(reference_server) };
  let pending = "";
  proc.stdout.on("data", (chunk) => {
    pending += chunk.toString();
    const parts = pending.split("\n");
    pending = parts.pop();
    server.lines.push(...parts);
  });
  const code_line = await wait_for(() => server.lines.find((l) => l.includes("pickup-check code:")));
  server.pickup_code = code_line.split(":").pop().trim();
  return server;
}

// One program run with an empty data folder, as on a first start, against a fresh stand-in
// server that answers with CLAIM_CODE and CHANGED_VERDICT; `extra_env` adds to its environment.
export async function with_program(binary, reference_server, body, extra_env = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "zorvan-e2e-"));
  const server = await start_server(reference_server, ["--claim-code", CLAIM_CODE, "--verdict", JSON.stringify(CHANGED_VERDICT)]);
  const data = path.join(home, "data");
  const env = { ...process.env, ZORVAN_AUTOMATION: "1", XDG_DATA_HOME: data, ZORVAN_SERVER: server.url, ...extra_env };
  const driver = await Driver.start(env);
  try {
    await driver.open(binary);
    await wait_for(async () => (await driver.run("return document.readyState")) === "complete");
    // Pictures a test takes for a person to look at land beside the page's own screen pictures.
    const shots = path.resolve(path.dirname(binary), "../ui-screens/host");
    await body({ driver, server, data_folder: path.join(data, "app.zorvan.desktop"), shots });
  } finally {
    await driver.close();
    server.proc.kill();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// A test that cannot run on this machine says why by throwing this; the runner counts it apart.
export class Skipped extends Error {}

// Writes a command to the stand-in server and waits for it to say it took it.
export async function tell_server(server, command, said) {
  server.proc.stdin.write(`${command}\n`);
  await wait_for(() => server.lines.includes(said));
}

// The lines the stand-in server printed after the first `seen`, once it has printed every request
// it took so far: a count of them misses none that came before.
export async function synced_lines(server, seen) {
  const synced = server.lines.filter((l) => l.startsWith("synced ")).length;
  server.proc.stdin.write("sync\n");
  await wait_for(() => server.lines.filter((l) => l.startsWith("synced ")).length > synced);
  return server.lines.slice(seen);
}

// From the welcome screen through the scan to the summary of this machine.
export async function scan_to_summary(d) {
  await wait_for(() => click_button(d, "شروع بررسی"));
  await view_is(d, "scanning");
  await wait_for(() => text_of(d, "[data-testid=scan-percent]"));
  await view_is(d, "summary", 60000);
}

// As with_program, but the test starts the program itself, with the web engine's remote inspector
// on a loopback port, and the driver attaches to it: a driver session ends when the page's
// process ends, and `run.driver.attach()` then drives the same program again. `run.program` is
// the program's process and `run.log()` what it wrote to its error output so far.
// `launch(server)`, when given, is awaited once the server runs and before the program starts:
// it answers `{ argv, env, stop }`, the command that runs the program (ending in exec of its
// last word, so that `run.program` is the program), variables for the program alone, and what
// to stop once the test is over.
export async function with_attached_program(binary, reference_server, body, extra_env = {}, launch = null) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "zorvan-e2e-"));
  const server = await start_server(reference_server, ["--claim-code", CLAIM_CODE, "--verdict", JSON.stringify(CHANGED_VERDICT)]);
  const data = path.join(home, "data");
  const inspector = `127.0.0.1:${await free_port()}`;
  const env = {
    ...process.env, ZORVAN_AUTOMATION: "1", XDG_DATA_HOME: data, ZORVAN_SERVER: server.url, WEBKIT_INSPECTOR_SERVER: inspector,
    ...extra_env,
  };
  let launched = { argv: [], env: {}, stop: () => {} };
  try {
    if (launch) launched = await launch(server);
  } catch (e) {
    server.proc.kill();
    fs.rmSync(home, { recursive: true, force: true });
    throw e;
  }
  const [command, ...args] = [...launched.argv, binary];
  const program = spawn(command, args, { env: { ...env, ...launched.env }, stdio: ["ignore", "inherit", "pipe"] });
  let log = "";
  program.stderr.on("data", (chunk) => {
    log += chunk.toString();
    process.stderr.write(chunk);
  });
  const driver = await Driver.start(env, [`--target=${inspector}`]);
  try {
    // A program that ended (it could not start) is said at once, with what it wrote.
    await wait_for(async () => {
      if (program.exitCode !== null || program.signalCode !== null) {
        // What it wrote last may still be on its way.
        await Promise.race([new Promise((r) => program.stderr.once("close", r)), new Promise((r) => setTimeout(r, 1000))]);
        throw new Error(`the program ended (${program.signalCode ?? `code ${program.exitCode}`}) before the driver could attach:\n${log}`);
      }
      return driver.attach().then(() => true, () => false);
    }, BUSY_MACHINE_MS, 500);
    await wait_for(async () => (await driver.run("return document.readyState")) === "complete");
    const shots = path.resolve(path.dirname(binary), "../ui-screens/host");
    await body({ driver, server, program, log: () => log, data_folder: path.join(data, "app.zorvan.desktop"), shots });
    // A crash fails the run even when the tests have judged all they wait for by then.
    if (["SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT"].includes(program.signalCode)) {
      throw new Error(`the program crashed (${program.signalCode}); what it wrote:\n${log.slice(-2000)}`);
    }
  } finally {
    await driver.close();
    program.kill();
    server.proc.kill();
    await launched.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The id of the session whose scan upload the stand-in printed after the first `seen` lines
// (it prints what it received a moment later than it answers).
export async function uploaded_session(server, seen) {
  const is_upload = (l) => /^PUT \/api\/v1\/sessions\/[^/]+\/scan$/.test(l);
  try {
    await wait_for(() => server.lines.slice(seen).some(is_upload));
  } catch {
    throw new Error("no scan upload reached the server");
  }
  return server.lines.slice(seen).findLast(is_upload).split("/")[4];
}

// Sends the report through the page's call; the id of the session the stand-in received.
export async function send_report(d, server) {
  const seen = server.lines.length;
  const sent = await d.call("invoke", "submit", {});
  if (!sent.ok) throw new Error(`submit: ${JSON.stringify(sent).slice(0, 300)}`);
  return uploaded_session(server, seen);
}

// Whether a request to the server on this port waits unread (the server is stopped): its socket
// has bytes in its receive queue.
function request_waiting(port) {
  const local = `:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    if (!fs.existsSync(table)) continue;
    for (const line of fs.readFileSync(table, "utf8").split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 5 || !fields[1].endsWith(local)) continue;
      if (parseInt(fields[4].split(":")[1], 16) > 0) return true;
    }
  }
  return false;
}

// A send in flight: the stopped server holds its first request, so the program holds the page's
// call. The server stays stopped until the caller lets it go on (SIGCONT).
export async function hold_a_send(d, run) {
  const port = Number(new URL(run.server.url).port);
  run.server.proc.kill("SIGSTOP");
  await d.run(`window.__ZORVAN__.invoke("submit", {}).catch(() => {}); return null;`);
  await wait_for(() => request_waiting(port), BUSY_MACHINE_MS, 100);
}

// Another program holding the history's lock, as another copy of the program would mid-change,
// until the caller kills the process returned: flock(1) with --no-fork holds it in its own process,
// so killing that lets it go. Returns once the lock is held.
export async function hold_history_lock(data_folder) {
  fs.mkdirSync(data_folder, { recursive: true });
  const lock = path.join(data_folder, "history.json.lock");
  const holder = spawn("flock", ["--exclusive", "--no-fork", lock, "sleep", "600"], { stdio: "ignore" });
  const held = () => {
    if (holder.exitCode !== null || holder.signalCode !== null) throw new Error(`flock ended (${holder.signalCode ?? `code ${holder.exitCode}`}) without holding ${lock}`);
    try {
      execFileSync("flock", ["--exclusive", "--nonblock", lock, "true"], { stdio: "ignore" });
      return false;  // not held yet
    } catch (e) {
      if (e.status === 1) return true;  // refused: held
      throw e;
    }
  };
  try {
    await wait_for(held, BUSY_MACHINE_MS, 50);
  } catch (e) {
    holder.kill("SIGKILL");
    throw e.message === "timed out waiting" ? new Error(`flock did not take ${lock}`) : e;
  }
  return holder;
}

// The seller publishes the certificate of that session on the site.
export async function publish(server, id) {
  server.proc.stdin.write(`publish ${id}\n`);
  await wait_for(() => server.lines.includes(`session ${id} is published`));
}

// Clicks, with the pointer, the page's enabled button whose text contains `name`; false when
// there is none.
export async function click_button(d, name, scope = "document") {
  const button = await d.run(
    `const root = ${scope};
     return (root && [...root.querySelectorAll("button")].find((b) => b.innerText.includes(arguments[0]) && !b.disabled)) || null;`,
    [name],
  );
  if (!button) return false;
  await d.click_element(button);
  return true;
}

// Clicks, with the pointer, the element a selector finds; false when there is none.
export async function click_on(d, selector) {
  const element = await d.run(`return document.querySelector(arguments[0])`, [selector]);
  if (!element) return false;
  await d.click_element(element);
  return true;
}

export const text_of = (d, selector) => d.run(`return document.querySelector(arguments[0])?.innerText ?? null`, [selector]);

export const shown_view = (d) => d.run(`return document.querySelector("[data-testid=screen]")?.dataset.view ?? null`);
export async function view_is(d, name, timeout = BUSY_MACHINE_MS) {
  try {
    await wait_for(async () => (await shown_view(d)) === name, timeout, 50);
  } catch {
    throw new Error(`view ${name} not shown; the page shows ${await shown_view(d)}: ${await text_of(d, "[data-testid=screen]")}`);
  }
}

// Back to the welcome screen by the brand button, as each walk leaves the window.
export async function go_home(d) {
  await wait_for(() => click_on(d, "[data-testid=brand-button]"));
  await view_is(d, "welcome");
}
