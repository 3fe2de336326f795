// Requests answered with redirects, to the server's own address and to another origin: each
// request goes out once, only to its own server, and only that server's answers are taken. The
// send walks through the window (scan, summary, the send button) on the flows' program; the
// stand-in counts what reaches it, and a listener of its own stands for the other origin.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {
  Skipped, click_button, click_on, go_home, scan_to_summary, shown_view, synced_lines, tell_server, text_of, uploaded_session, view_is,
} from "./program.mjs";
import { BUSY_MACHINE_MS, free_port, wait_for } from "./webdriver.mjs";

const is_upload = (l) => /^PUT \/api\/v1\/sessions\/[^/]+\/scan$/.test(l);

// Another origin on this machine, `http://localhost:PORT` while the server is
// `http://127.0.0.1:ITS-PORT`: it counts every connection and request that reaches it and answers
// each with `origin.answer` (JSON), as a server that would take whatever it is sent.
export async function start_other_origin(answer = { ok: true }) {
  const port = await free_port();
  const origin = { url: `http://localhost:${port}`, answer, connections: 0, requests: [], servers: [] };
  const listen = (host) => new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      let bytes = 0;
      request.on("data", (chunk) => { bytes += chunk.length; });
      request.on("end", () => {
        origin.requests.push(`${request.method} ${request.url} (${bytes} bytes)`);
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify(origin.answer));
      });
    });
    server.on("connection", () => { origin.connections += 1; });
    // Where "localhost" also names ::1, a listener there too; a machine without it names only 127.0.0.1.
    server.once("error", () => resolve(null));
    server.listen(port, host, () => resolve(server));
  });
  origin.servers = (await Promise.all([listen("127.0.0.1"), listen("::1")])).filter(Boolean);
  if (origin.servers.length === 0) throw new Error(`no listener for the other origin on port ${port}`);
  origin.reached = () => origin.connections > 0 || origin.requests.length > 0;
  origin.stop = () => Promise.all(origin.servers.map((s) => new Promise((r) => { s.closeAllConnections(); s.close(r); })));
  return origin;
}

// The history file as the program wrote it.
function history_file(run) {
  const file = path.join(run.data_folder, "history.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : [];
}

async function summary_that_sends(d) {
  await scan_to_summary(d);
  if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
    await go_home(d);
    throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
  }
}

const shown_claim_code = (d) => d.run(`return document.querySelector("[data-testid=claim-code]")?.getAttribute("aria-label") ?? null`);

// The upload answered with a redirect: to the upload's own address, unread; to another origin,
// unread; and after the server kept the report. The report goes out once, never to the other
// origin; the program asks the server, whose word decides the outcome; the claim code is kept.
const upload_redirects = [
  { code: 307, to: "self", kept: false, view: "maybeSent", how: "a 307 to its own address" },
  { code: 308, to: "other", kept: false, view: "maybeSent", how: "a 308 to another origin" },
  { code: 302, to: "other", kept: true, view: "done", how: "a 302 after the server kept the report" },
];

export const redirect_tests = [
  ...upload_redirects.map(({ code, to, kept, view, how }) => ({
    name: `the upload answered with ${how}: one PUT for one click, nothing to the other origin, the server asked, the ${view} screen, and the claim code in history.json`,
    fn: async (d, run) => {
      await summary_that_sends(d);
      const other = await start_other_origin({ claimExpiresAt: "2099-01-01T00:00:00Z", grade: { score: 99, letter: "A", partial: false } });
      try {
        const where = to === "self" ? "self" : `${other.url}/api/v1/sessions/elsewhere/scan`;
        const command = `redirect-next${kept ? "-kept" : ""} PUT /api/v1/sessions/ ${code} ${where}`;
        await tell_server(run.server, command, `redirect set: ${command}`);
        const seen = run.server.lines.length;
        await click_on(d, "[data-testid=send-button]");
        await wait_for(async () => ["maybeSent", "done", "failure"].includes(await shown_view(d)), 90000, 100)
          .catch(() => { throw new Error(`no outcome shown; the page shows ${run.server.lines.slice(seen).join(" | ")}`); });
        const id = await uploaded_session(run.server, seen);
        // The question comes after the upload: once it is printed, a second upload would be too.
        await wait_for(() => run.server.lines.slice(seen).includes(`GET /api/v1/sessions/${id}`))
          .catch(() => { throw new Error(`the server was not asked: ${run.server.lines.slice(seen).join(" | ")}`); });
        const lines = await synced_lines(run.server, seen);
        const requests = lines.filter((l) => /^[A-Z]+ \//.test(l));
        const expected = [`POST /api/v1/sessions`, `PUT /api/v1/sessions/${id}/scan`];
        const others = requests.filter((l) => !expected.includes(l) && l !== `GET /api/v1/sessions/${id}`);
        if (requests.filter(is_upload).length !== 1 || requests.filter((l) => l === expected[0]).length !== 1 || others.length > 0) {
          throw new Error(`one session and one upload, then questions, expected: ${requests.join(" | ")}`);
        }
        if (other.reached()) throw new Error(`the other origin was reached: ${other.requests.join(" | ") || `${other.connections} connections`}`);
        await view_is(d, view);
        const code_shown = await wait_for(() => shown_claim_code(d));
        const record = history_file(run).find((r) => r.sessionId === id);
        if (!record || record.claimCode !== code_shown || (record.unconfirmed === true) !== (view === "maybeSent")) {
          throw new Error(`the record of ${id} with the code ${code_shown}: ${JSON.stringify(record)}`);
        }
      } finally {
        await tell_server(run.server, "redirect-off", "redirects off");
        await other.stop();
      }
      await go_home(d);
    },
  })),

  {
    name: "the status question and the history's refresh redirected to another origin: its 'published' is never taken, nothing reaches it, and history.json keeps the server's word",
    fn: async (d, run) => {
      await summary_that_sends(d);
      const seen = run.server.lines.length;
      await click_on(d, "[data-testid=send-button]");
      await view_is(d, "done", 90000);
      const id = await uploaded_session(run.server, seen);
      const other = await start_other_origin();
      // The other origin says what the real server does not: published, with a link of its own.
      const foreign = `${other.url}/c/ZV-FOREIGN1`;
      other.answer = { status: "published", claimExpiresAt: "2099-01-01T00:00:00Z", certificate: { publicId: "FOREIGN1", url: foreign } };
      const command = `redirect-every GET /api/v1/sessions/ 302 ${other.url}/api/v1/sessions/${id}`;
      try {
        await tell_server(run.server, command, `redirect set: ${command}`);
        // The done screen's question, as its poll asks it.
        const asked = run.server.lines.length;
        const polled = await d.call("invoke", "poll_status", {});
        if (polled.ok?.state === "published" || JSON.stringify(polled).includes("FOREIGN1")) {
          throw new Error(`the poll took the other origin's answer: ${JSON.stringify(polled)}`);
        }
        if (!run.server.lines.slice(asked).includes(`GET /api/v1/sessions/${id}`)) {
          await wait_for(() => run.server.lines.slice(asked).includes(`GET /api/v1/sessions/${id}`))
            .catch(() => { throw new Error("the poll did not ask the server"); });
        }
        const certificate = await text_of(d, "[data-testid=certificate-url]");
        if (certificate) throw new Error(`the done screen shows a certificate: ${certificate}`);

        // The history's refresh, by its button.
        await d.refresh();
        await view_is(d, "welcome");
        await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"));
        await view_is(d, "history");
        await wait_for(() => d.run(`return document.querySelector("[data-testid=history-refresh]")?.getAttribute("aria-disabled") === "false"`));
        const refreshed = run.server.lines.length;
        await wait_for(() => click_on(d, "[data-testid=history-refresh]"));
        await wait_for(() => run.server.lines.slice(refreshed).includes(`GET /api/v1/sessions/${id}`))
          .catch(() => { throw new Error("the refresh did not ask the server"); });
        await wait_for(() => d.run(`return document.querySelector("[data-testid=history-refresh]")?.getAttribute("aria-disabled") === "false"
          && document.querySelector("[data-testid=history-refreshed], [data-testid=history-refresh-failed]") !== null`));
        const state = await d.run(`return [...document.querySelectorAll("[data-testid=history-entry]")]
          .map((e) => [e.dataset.state, e.innerText]).find(([, text]) => text.includes(arguments[0])) ?? null`,
        [(history_file(run).find((r) => r.sessionId === id) ?? {}).claimCode ?? id]);
        if (!state || state[0] === "published") throw new Error(`the record is shown as ${JSON.stringify(state)}`);
        const shown = await d.run(`return document.body.innerText`);
        if (shown.includes("FOREIGN") || shown.includes(`localhost:${new URL(other.url).port}`)) throw new Error("the page shows the other origin's certificate");
        const file = JSON.stringify(history_file(run));
        if (file.includes("FOREIGN1") || file.includes(other.url)) throw new Error(`history.json took the other origin's word: ${file.slice(0, 400)}`);
        if (other.reached()) throw new Error(`the other origin was reached: ${other.requests.join(" | ") || `${other.connections} connections`}`);
      } finally {
        await tell_server(run.server, "redirect-off", "redirects off");
        await other.stop();
      }
      await wait_for(() => click_button(d, "صفحه‌ی اول", `document.querySelector("[data-testid=history]")`));
      await view_is(d, "welcome");
    },
  },

  {
    name: "the pickup check's pairing answered with a 307 to its own address: one pairing request reaches the server, and the code screen says so",
    fn: async (d, run) => {
      const command = "redirect-next POST /api/v1/verifications 307 self";
      await tell_server(run.server, command, `redirect set: ${command}`);
      try {
        await wait_for(() => click_button(d, "بررسی هنگام تحویل"));
        await view_is(d, "checkCode");
        const seen = run.server.lines.length;
        for (const digit of run.server.pickup_code) await d.press(digit);
        // The pairing's outcome: a word on the code screen, or the next step.
        await wait_for(async () => (await shown_view(d)) !== "checkCode" || (await text_of(d, "[data-testid=check-error]")), BUSY_MACHINE_MS)
          .catch(() => { throw new Error("the pairing ended in nothing shown"); });
        const pairings = (await synced_lines(run.server, seen)).filter((l) => l === "POST /api/v1/verifications");
        if (pairings.length !== 1) throw new Error(`${pairings.length} pairing requests reached the server`);
        // No pairing was taken: the code screen stays, and says the code reached the server and
        // its answer was lost (the server may have taken it), not that the code is wrong.
        await view_is(d, "checkCode");
        const said = await d.run(`const e = document.querySelector("[data-testid=check-error]");
          return e ? { kind: e.dataset.kind, lost: e.dataset.answerLost ?? null, text: e.innerText } : null`);
        if (!said || said.kind === "badCode" || said.kind === "expired" || said.lost !== "true") {
          throw new Error(`the code screen does not say the code reached the server and its answer was lost: ${JSON.stringify(said)}`);
        }
      } finally {
        await tell_server(run.server, "redirect-off", "redirects off");
      }
      await go_home(d);
    },
  },
];
