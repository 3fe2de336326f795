// A send whose upload the server read whole and kept, but whose answer the program cannot use (the
// connection dropped, or the server's own error page), with the program killed while it asks the
// server whether it holds the report: the claim code is already in the list. On a program of its
// own (with_attached_program), which the test kills.
import fs from "node:fs";
import path from "node:path";
import { watch_exit } from "./end_e2e.mjs";
import { tell_server, uploaded_session } from "./program.mjs";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const unanswered_send_tests = [
  ["drop", "whose connection the server dropped"],
  ["html500", "the server answered with its own error page"],
].map(([kept, how]) => ({
  name: `SIGKILL two seconds into the question about an upload ${how}: the record with its claim code is already in the list, marked not confirmed`,
  fn: async (d, run) => {
    const exited = watch_exit(run.program);
    // The first-run report is answered first: the status held is the send's own question.
    await wait_for(() => run.server.lines.includes("POST /api/v1/app/first-run"), BUSY_MACHINE_MS);
    await tell_server(run.server, "hold-next-status 60", "next session status is held 60 s");
    await tell_server(run.server, `keep-next-upload ${kept}`, `next scan upload is kept and answered ${kept}`);
    const seen = run.server.lines.length;
    await d.run(`window.__ZORVAN__.invoke("submit", {}).catch(() => {}); return null;`);
    await wait_for(() => run.server.lines.includes("a session status is held"), BUSY_MACHINE_MS)
      .catch(() => { throw new Error(`the program did not ask the server:\n${run.server.lines.join("\n")}\n${run.log()}`); });
    await sleep(2000);
    run.program.kill("SIGKILL");
    await wait_for(exited, BUSY_MACHINE_MS);
    if (exited().signal !== "SIGKILL") throw new Error(`the program ended before the kill: ${JSON.stringify(exited())}\n${run.log()}`);
    const id = await uploaded_session(run.server, seen);
    const file = path.join(run.data_folder, "history.json");
    if (!fs.existsSync(file)) throw new Error("no history was written before the question");
    const history = JSON.parse(fs.readFileSync(file, "utf8"));
    const record = history.find((r) => r.sessionId === id);
    if (!record || record.unconfirmed !== true || !record.claimCode || !record.claimUrl?.includes(record.claimCode)) {
      throw new Error(`history after the kill: ${JSON.stringify(history).slice(0, 400)}`);
    }
  },
}));
