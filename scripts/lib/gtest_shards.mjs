// Runs the GoogleTest cases of a build by executable instead of one process per case, as CTest
// does: under the sanitizers a process's start (mapping the shadow memory, registering every
// global, the leak check at exit) costs a third of a second, more than most cases take.
// Each executable runs in as many shards as there are jobs (GTEST_TOTAL_SHARDS), `jobs` shards at
// a time, with the environment and working directory CTest gives its cases.
//
//   node gtest_shards.mjs <build dir> <jobs> <name>
//
// Prints the output of every shard that failed, then "<name>: N passed, N failed", where a case
// CTest knows but no shard reported (a shard that crashed or hung) counts as failed, and a
// skipped case counts as passed, as CTest counts it. Exits 1 when anything failed.
import { execFileSync, spawn } from "node:child_process";

const [build, jobs_text, name] = process.argv.slice(2);
const jobs = Math.max(1, Number(jobs_text));
// A whole shard may take many cases' time; CTest gives one case 300 s.
const SHARD_TIMEOUT_MS = 1500_000;

// The cases CTest knows, grouped by executable: the labelled GoogleTest ones (tests/CMakeLists.txt).
const listing = JSON.parse(execFileSync("ctest", ["--test-dir", build, "-L", "^gtest$", "--show-only=json-v1"],
  { maxBuffer: 64 * 1024 * 1024 }).toString());
const executables = new Map();
for (const t of listing.tests) {
  const property = (key) => t.properties?.find((p) => p.name === key)?.value;
  const path = t.command[0];
  if (!executables.has(path)) {
    executables.set(path, { path, cases: 0, env: property("ENVIRONMENT") ?? [], cwd: property("WORKING_DIRECTORY") ?? build });
  }
  executables.get(path).cases += 1;
}

// The counts of gtest's closing lines ("[  PASSED  ] 12 tests.", "[  FAILED  ] 1 test, listed
// below:", "[  SKIPPED ] 1 test, listed below:").
function counts(output) {
  const count = (word) => Number(output.match(new RegExp(`^\\[  ${word} *\\] (\\d+) tests?[,.]`, "m"))?.[1] ?? 0);
  return { passed: count("PASSED"), failed: count("FAILED"), skipped: count("SKIPPED") };
}

function run_shard(exe, index) {
  return new Promise((resolve) => {
    const env = { ...process.env, GTEST_TOTAL_SHARDS: String(jobs), GTEST_SHARD_INDEX: String(index) };
    for (const pair of exe.env) {
      const at = pair.indexOf("=");
      env[pair.slice(0, at)] = pair.slice(at + 1);
    }
    const child = spawn(exe.path, ["--gtest_brief=1"], { cwd: exe.cwd, env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => { output += chunk; });
    child.stderr.on("data", (chunk) => { output += chunk; });
    const timer = setTimeout(() => {
      output += `\n(killed after ${SHARD_TIMEOUT_MS / 1000} s)\n`;
      child.kill("SIGKILL");
    }, SHARD_TIMEOUT_MS);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ exe, index, code, signal, output });
    });
  });
}

// The largest executables first, so that the last shards to run are short ones.
const queue = [...executables.values()].sort((a, b) => b.cases - a.cases)
  .flatMap((exe) => Array.from({ length: jobs }, (_, index) => ({ exe, index })));
const results = [];
await Promise.all(Array.from({ length: jobs }, async () => {
  for (let next = queue.shift(); next; next = queue.shift()) results.push(await run_shard(next.exe, next.index));
}));

let passed = 0;
let failed = 0;
let skipped = 0;
for (const exe of executables.values()) {
  const shards = results.filter((r) => r.exe === exe);
  const seen = shards.map((r) => counts(r.output)).reduce((a, c) => ({
    passed: a.passed + c.passed, failed: a.failed + c.failed, skipped: a.skipped + c.skipped,
  }), { passed: 0, failed: 0, skipped: 0 });
  const lost = Math.max(0, exe.cases - seen.passed - seen.failed - seen.skipped);
  // A shard that failed though none of its cases did: a crash (its cases never reported) or a
  // leak reported as it ended, which counts as one failure of its own.
  let unexplained = 0;
  for (const r of shards) {
    if (r.code === 0) continue;
    console.log(`-- ${exe.path} shard ${r.index + 1} of ${jobs} ended with ${r.signal ?? `code ${r.code}`}:`);
    console.log(r.output.trim().split("\n").slice(-80).join("\n"));
    if (counts(r.output).failed === 0) unexplained += 1;
  }
  if (lost > 0) console.log(`-- ${exe.path}: ${lost} of its ${exe.cases} cases never reported; counted as failed`);
  passed += seen.passed + seen.skipped;
  skipped += seen.skipped;
  failed += seen.failed + Math.max(lost, unexplained);
}
console.log(`${name}: ${passed} passed, ${failed} failed (${executables.size} executables in ${jobs} shards each; ${skipped} skipped)`);
process.exit(failed === 0 ? 0 : 1);
