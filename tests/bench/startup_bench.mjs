// The start-up benchmark (scripts/bench-startup; a benchmark, not a test). Runs the program and a
// bare GTK + WebKitGTK window (zorvan-bare-window) one after the other under a headless X
// server, round after round, so a change in the machine's load falls on both alike. Each round
// runs each subject once with a cold cache (its files dropped from the page cache first) and
// once warm. Each run records
//   content paint: from just before exec until the fonts are ready, the first contentful paint
//     has happened and two more frames have passed (the subject reports it);
//   settling CPU: processor time of the subject's whole process tree over the 5 s after paint;
//   idle CPU: the same over the next 5 s, once decorative motion has come to rest;
//   idle PSS: 10 s after paint, summed over the process tree (smaps_rollup), and the web
//     process's own PSS and anonymous memory at the same moment.
// Prints the medians per subject and cache state and the program's ratios to the bare window.
// An earlier build of the program, when given, runs as a third subject in the same rounds, so a
// before and after pair shares the machine's load as well.
//   node tests/bench/startup_bench.mjs <program> <bare window> [rounds] [earlier program]
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [program, bare, roundsArg, earlier] = process.argv.slice(2);
const rounds = Number(roundsArg ?? 7);
const CLK_TCK = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const tmp = mkdtempSync(join(tmpdir(), "zorvan-bench-startup-"));

// ---- the process tree ------------------------------------------------------------------------

function processes() {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return parents;
}

function tree(root) {
  const all = processes();
  const found = [root];
  for (let i = 0; i < found.length; i++) for (const [pid, p] of all) if (p.ppid === found[i]) found.push(pid);
  return found.filter((pid) => all.has(pid)).map((pid) => ({ pid, ticks: all.get(pid).ticks }));
}

const cpu_ticks = (root) => tree(root).reduce((sum, p) => sum + p.ticks, 0);

function pss_kib(root) {
  let total = 0;
  for (const { pid } of tree(root)) {
    try {
      total += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {
      // a sandbox helper that is not readable or already gone
    }
  }
  return total;
}

// The web process alone (the page's script heap, DOM, styles and fonts live there): its PSS and
// its anonymous memory, which other programs mapping the same libraries do not change.
function web_process_kib(root) {
  for (const { pid } of tree(root)) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
      return { pss: field("Pss"), anonymous: field("Anonymous") };
    } catch {
      // gone
    }
  }
  return { pss: 0, anonymous: 0 };
}

function mapped_files(root) {
  const files = new Set();
  for (const { pid } of tree(root)) {
    try {
      for (const line of readFileSync(`/proc/${pid}/maps`, "utf8").split("\n")) {
        const path = line.split(/\s+/)[5];
        if (path?.startsWith("/") && !path.startsWith("/memfd") && !path.startsWith("/dev/")) files.add(path);
      }
    } catch {
      // gone
    }
  }
  return [...files];
}

// Drops the files from the page cache (pages still mapped by another running program stay).
function evict(files) {
  for (const file of files) {
    if (!existsSync(file)) continue;
    try {
      execFileSync("dd", [`if=${file}`, "iflag=nocache", "count=0", "status=none"]);
    } catch {
      // unreadable: stays cached
    }
  }
}

// ---- one run -----------------------------------------------------------------------------------

const program_env = (run) => {
      const data = join(tmp, `data-${run}`);
      mkdirSync(join(data, "app.zorvan.desktop"), { recursive: true });
      // No first-run report during the benchmark.
      writeFileSync(join(data, "app.zorvan.desktop", "first-run.json"), "{}");
      return { XDG_DATA_HOME: data, ZORVAN_SERVER: "http://127.0.0.1:9" };
};

const subjects = {
  program: { command: program, env: program_env },
  earlier: { command: earlier, env: program_env },
  // Drawn on the path the program chose (set after the program's warm-up run).
  bare: { command: bare, args: [], env: () => ({}) },
};

async function run_once(name, run) {
  const subject = subjects[name];
  const errFile = join(tmp, `${name}-${run}.err`);
  const err = openSync(errFile, "w");
  const start = Date.now();
  const child = spawn(subject.command, subject.args ?? [], {
    env: { ...process.env, ...subject.env(run), ZORVAN_TRACE_STARTUP: "1" },
    stdio: ["ignore", "ignore", err],
  });
  try {
    let paint;
    for (let i = 0; i < 600 && paint === undefined; i++) {
      const m = /content-paint-unix-ms (\d+)/.exec(readFileSync(errFile, "utf8"));
      if (m) paint = Number(m[1]);
      else await sleep(50);
    }
    if (paint === undefined) throw new Error(`${name}: no content paint within 30 s:\n${readFileSync(errFile, "utf8")}`);
    const path = /rendering path (\w+)/.exec(readFileSync(errFile, "utf8"))?.[1] ?? "?";
    await sleep(Math.max(0, paint - Date.now()));
    const t0 = cpu_ticks(child.pid);
    await sleep(5000);
    const t1 = cpu_ticks(child.pid);
    await sleep(5000);
    const t2 = cpu_ticks(child.pid);
    const web = web_process_kib(child.pid);
    return {
      path,
      paint: paint - start,
      settling: (100 * (t1 - t0)) / CLK_TCK / 5,
      idle: (100 * (t2 - t1)) / CLK_TCK / 5,
      pss: pss_kib(child.pid) / 1024,
      webPss: web.pss / 1024,
      webAnonymous: web.anonymous / 1024,
      files: mapped_files(child.pid),
    };
  } finally {
    for (const { pid } of tree(child.pid).reverse()) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // already gone
      }
    }
    await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
    await sleep(300);
  }
}

// ---- the rounds --------------------------------------------------------------------------------

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const names = earlier ? ["program", "earlier", "bare"] : ["program", "bare"];
  const files = {};
  const warm_up = await run_once("program", "warm-up");
  files.program = warm_up.files;
  subjects.bare.args = [warm_up.path];
  if (earlier) files.earlier = (await run_once("earlier", "warm-up")).files;
  files.bare = (await run_once("bare", "warm-up")).files;
  const results = Object.fromEntries(names.map((name) => [name, { cold: [], warm: [] }]));
  for (let round = 1; round <= rounds; round++) {
    // Each subject goes first in turn.
    const shift = (round - 1) % names.length;
    const order = [...names.slice(shift), ...names.slice(0, shift)];
    for (const name of order) {
      evict(files[name]);
      results[name].cold.push(await run_once(name, `${round}-cold`));
      results[name].warm.push(await run_once(name, `${round}-warm`));
    }
    process.stderr.write(`round ${round} of ${rounds} done\n`);
  }
  const load = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  console.log(`rounds: ${rounds}; load average at the end: ${load}`);
  console.log(
    "subject | cache | path | content paint (ms) | settling CPU (% of a core) | idle CPU (% of a core) | idle PSS (MiB) | web process PSS / anonymous (MiB)",
  );
  const summary = {};
  for (const name of names) {
    for (const cache of ["cold", "warm"]) {
      const runs = results[name][cache];
      const m = (key) => median(runs.map((r) => r[key]));
      summary[`${name}-${cache}`] = { paint: m("paint"), pss: m("pss"), webPss: m("webPss") };
      const paths = [...new Set(runs.map((r) => r.path))].join("/");
      const min = Math.min(...runs.map((r) => r.paint));
      const max = Math.max(...runs.map((r) => r.paint));
      console.log(
        `${name} | ${cache} | ${paths} | median ${m("paint").toFixed(0)} (min ${min}, max ${max}) | ${m("settling").toFixed(1)} | ` +
          `${m("idle").toFixed(1)} | ${m("pss").toFixed(0)} | ${m("webPss").toFixed(0)} / ${m("webAnonymous").toFixed(0)}`,
      );
    }
  }
  for (const name of names.filter((n) => n !== "bare")) {
    for (const cache of ["cold", "warm"]) {
      const p = summary[`${name}-${cache}`];
      const b = summary[`bare-${cache}`];
      console.log(
        `ratio ${name} / bare, ${cache}: content paint ${(p.paint / b.paint).toFixed(2)}, idle PSS ${(p.pss / b.pss).toFixed(2)}, ` +
          `web process PSS ${(p.webPss / b.webPss).toFixed(2)}`,
      );
    }
  }
}

try {
  await main();
} finally {
  rmSync(tmp, { recursive: true, force: true });
}
