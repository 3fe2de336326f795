// How long the real program takes to answer a raw call of a given size, and the program's peak
// resident memory after it (a benchmark, never a test; scripts/bench-call). Each size is one
// message posted straight to the call channel, an app_info call padded with one argument: a
// long text ("200": 200 MB), or with a "z" after the size an array of zeros ("50z": 50 MB of
// [0,0,…], the densest shape to parse).
//   node call_size_bench.mjs <zorvan> <zorvan-reference-server> [size...]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { with_program } from "../e2e/program.mjs";

const binary = path.resolve(process.argv[2]);
const reference_server = path.resolve(process.argv[3]);
const sizes = process.argv.slice(4);

// The program's peak resident memory in MiB: the zorvan process started for this run (the one
// pointed at this run's server), not another copy on the machine; the page runs in another.
function peak_mib(server_url) {
  const pids = execFileSync("pgrep", ["-x", "zorvan"]).toString().trim().split("\n");
  const mine = pids.find((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`ZORVAN_SERVER=${server_url}`);
    } catch {
      return false;
    }
  });
  if (!mine) throw new Error("the program's process was not found");
  const kib = Number(fs.readFileSync(`/proc/${mine}/status`, "utf8").match(/VmHWM:\s+(\d+)/)[1]);
  return Math.round(kib / 1024);
}

await with_program(binary, reference_server, async (run) => {
  console.log(`before any call: peak ${peak_mib(run.server.url)} MiB`);
  for (const size of sizes.length > 0 ? sizes : ["1", "200"]) {
    const mb = Number.parseFloat(size);
    const pad = size.endsWith("z") ? `"[" + "0,".repeat(${mb} * 500 * 1000) + "0]"` : `'"' + "x".repeat(${mb} * 1000 * 1000) + '"'`;
    const [ms, answer] = await run.driver.run_async(`const done = arguments[0];
      const call = '{"kind":"invoke","name":"app_info","args":{"pad":' + ${pad} + '}}';
      const t0 = performance.now();
      window.webkit.messageHandlers.zorvan.postMessage(call)
        .then(() => done([performance.now() - t0, "resolved"]), (e) => done([performance.now() - t0, String(e.message).slice(0, 70)]));`);
    console.log(`${size} MB call: ${Math.round(ms)} ms, peak ${peak_mib(run.server.url)} MiB, answer ${answer}`);
  }
});
process.exit(0);
