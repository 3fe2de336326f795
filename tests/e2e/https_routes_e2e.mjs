// The server over https, as the program meets it: a name that is not a loopback name, a real
// proxy in the environment that would reach the server too, and answers that are not the API's
// after a request went out whole. Once the handshake has checked the server's certificate only
// the server's side can answer, so nothing is sent again by another route, and the window says
// what came: an answer lost, a proxy's refusal, a report that may be at the server.
//
// The program is the build's copy that trusts the tests' own certificate alone (never the
// machine's store, nor anything from its environment). It runs in a mount namespace whose
// /etc/hosts names zorvan-server.test as 127.0.0.2, where an https front with that certificate
// answers as the test says and passes the rest to the stand-in server; tinyproxy, in a namespace
// of its own, names the server as 127.0.0.1, where the same front listens. Needs root.
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { SERVER_NAME, hosts_file, start_proxy, with_hosts } from "./direct_route_e2e.mjs";
import { Skipped, click_button, click_on, go_home, scan_to_summary, shown_view, text_of, view_is } from "./program.mjs";
import { BUSY_MACHINE_MS, free_port, wait_for } from "./webdriver.mjs";

const DIRECT = "127.0.0.2";  // where the program finds the server
const VIA_PROXY = "127.0.0.1";  // where the proxy finds it
const NOWHERE = "127.0.0.3";  // where nothing listens: the direct route is refused

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const page = { status: 200, type: "text/html", body: "<html><body>status page</body></html>" };

// Reads a request's whole body.
const body_of = (request) => new Promise((resolve, reject) => {
  const chunks = [];
  request.on("data", (c) => chunks.push(c));
  request.on("end", () => resolve(Buffer.concat(chunks)));
  request.on("error", reject);
});

// Passes a request to the stand-in server over plain http; its answer.
function pass_on(server_url, request, body) {
  const target = new URL(server_url);
  return new Promise((resolve, reject) => {
    const out = http.request({
      host: target.hostname, port: target.port, method: request.method, path: request.url,
      headers: { ...request.headers, host: target.host },
    }, (answer) => body_of(answer).then((b) => resolve({ status: answer.statusCode, headers: answer.headers, body: b }), reject));
    out.on("error", reject);
    out.end(body);
  });
}

// The https front at one port on both addresses. `front.script(request, body, where)` answers a
// request itself ({ status, type, body }) or returns null to pass it on. Every request is counted
// with the address that took it ("direct" or "proxy").
async function start_front(tls_dir, server_url) {
  const port = await free_port();
  const front = { port, requests: [], script: () => null, servers: [] };
  const options = { key: fs.readFileSync(path.join(tls_dir, "key.pem")), cert: fs.readFileSync(path.join(tls_dir, "cert.pem")) };
  const listen = (address, where) => new Promise((resolve, reject) => {
    const server = https.createServer(options, async (request, response) => {
      try {
        const body = await body_of(request);
        front.requests.push({ where, line: `${request.method} ${request.url}` });
        const own = await front.script(request, body, where);
        const answer = own
          ? { status: own.status, headers: { "content-type": own.type }, body: own.body }
          : await pass_on(server_url, request, body);
        response.writeHead(answer.status, answer.headers);
        response.end(answer.body);
      } catch (e) {
        response.destroy(e);
      }
    });
    server.once("error", reject);
    server.listen(port, address, () => resolve(server));
  });
  front.servers = [await listen(DIRECT, "direct"), await listen(VIA_PROXY, "proxy")];
  front.count = (where, pattern) => front.requests.filter((r) => r.where === where && pattern.test(r.line)).length;
  front.stop = () => Promise.all(front.servers.map((s) => new Promise((r) => { s.closeAllConnections(); s.close(r); })));
  return front;
}

// The program over https under its own /etc/hosts naming the server at `address`, tinyproxy in
// its environment; the front and the proxy are `server.route`'s.
function launch_over(address, { scheme = "https", login = false } = {}) {
  return async (server) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zorvan-https-"));
    fs.chmodSync(dir, 0o755);
    const front = await start_front(path.join(server.tools, "test-tls"), server.url);
    const proxy = await start_proxy(dir, { connect_port: front.port, login }).catch(async (e) => { await front.stop(); throw e; });
    server.route = { front, proxy };
    return {
      argv: with_hosts(hosts_file(dir, address), []),
      // The web engine's remote inspector (on 127.0.0.1, which the test's driver attaches to) heeds
      // the proxy variables too: it is kept off the proxy, which the server's name is not.
      env: {
        ZORVAN_SERVER: `${scheme}://${SERVER_NAME}:${front.port}`, ALL_PROXY: "", all_proxy: "",
        NO_PROXY: "127.0.0.1,localhost", no_proxy: "127.0.0.1,localhost",
        HTTPS_PROXY: proxy.url, https_proxy: proxy.url, HTTP_PROXY: proxy.url, http_proxy: proxy.url,
      },
      stop: async () => {
        await proxy.stop();
        await front.stop();
        fs.rmSync(dir, { recursive: true, force: true });
      },
    };
  };
}

async function summary_that_sends(d) {
  await scan_to_summary(d);
  if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
    await go_home(d);
    throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
  }
}

// Sends from the summary; the view the send ends on.
async function send(d) {
  await click_on(d, "[data-testid=send-button]");
  await wait_for(async () => ["failure", "done", "maybeSent"].includes(await shown_view(d)), 90000, 100)
    .catch(async () => { throw new Error(`no outcome of the send shown; the page shows ${await shown_view(d)}`); });
  return shown_view(d);
}

const failure_said = (d) => d.run(`const e = document.querySelector("[data-testid=failure]");
  return e ? { kind: e.dataset.kind, lost: e.dataset.answerLost ?? null, text: e.innerText } : null`);

// Nothing for the server went through the proxy: no request of tinyproxy's names it.
function no_tunnel(proxy) {
  if (proxy.log.includes(SERVER_NAME)) throw new Error(`the proxy carried a request for the server:\n${proxy.log.slice(-1500)}`);
}

const history_of = (run) => {
  const file = path.join(run.data_folder, "history.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : [];
};

export const https_route_tests = [
  {
    name: "over https, a web page answering the whole session request: one session request in all, none through the proxy, and the window says it reached the server and its answer was lost",
    needs_root: true,
    trusts_test_certificate: true,
    launch: launch_over(DIRECT),
    fn: async (d, run) => {
      const { front, proxy } = run.server.route;
      front.script = (request, _, where) => (where === "direct" && request.method === "POST" && request.url === "/api/v1/sessions" ? page : null);
      await summary_that_sends(d);
      await send(d);
      const sessions = /^POST \/api\/v1\/sessions$/;
      if (front.count("direct", sessions) !== 1 || front.count("proxy", sessions) !== 0) {
        throw new Error(`session requests: ${front.count("direct", sessions)} direct, ${front.count("proxy", sessions)} through the proxy`);
      }
      no_tunnel(proxy);
      await view_is(d, "failure");
      const said = await failure_said(d);
      if (said?.lost !== "true" || !said.text.includes("به سرور رسید") || said.text.includes("اتصال به سرور برقرار نشد")) {
        throw new Error(`the failure does not say the request reached the server and its answer was lost: ${JSON.stringify(said)}`);
      }
      await go_home(d);
    },
  },
  {
    name: "over https, a web page answering the whole pairing, which the server took: one pairing request, the code screen says the code may have been taken, and the same code refused then is said as used up, not as wrong",
    needs_root: true,
    trusts_test_certificate: true,
    launch: launch_over(DIRECT),
    fn: async (d, run) => {
      const { front, proxy } = run.server.route;
      // The server takes a code once: the first pairing reaches it (and its answer is replaced by a
      // page on the way back); the same code after that is refused as the API refuses it.
      const taken = new Set();
      front.script = async (request, body) => {
        if (request.method !== "POST" || request.url !== "/api/v1/verifications") return null;
        const { code } = JSON.parse(body.toString());
        if (taken.has(code)) return { status: 400, type: "application/json", body: JSON.stringify({ error: { code: "invalid_code", message: "used" } }) };
        taken.add(code);
        await pass_on(run.server.url, request, body);
        return page;
      };
      await wait_for(() => click_button(d, "بررسی هنگام تحویل"));
      await view_is(d, "checkCode");
      const said = async () => {
        await wait_for(() => text_of(d, "[data-testid=check-error]"), BUSY_MACHINE_MS)
          .catch(async () => { throw new Error(`the pairing ended in nothing shown; the page shows ${await shown_view(d)}`); });
        return d.run(`const e = document.querySelector("[data-testid=check-error]");
          return { kind: e.dataset.kind, lost: e.dataset.answerLost ?? null, text: e.innerText }`);
      };
      for (const digit of run.server.pickup_code) await d.press(digit);
      const first = await said();
      const pairings = /^POST \/api\/v1\/verifications$/;
      if (front.count("direct", pairings) !== 1 || front.count("proxy", pairings) !== 0) {
        throw new Error(`pairing requests: ${front.count("direct", pairings)} direct, ${front.count("proxy", pairings)} through the proxy`);
      }
      no_tunnel(proxy);
      if (first.lost !== "true" || first.text.includes("کد اشتباه است")) {
        throw new Error(`the code screen does not say the code reached the server and its answer was lost: ${JSON.stringify(first)}`);
      }
      await view_is(d, "checkCode");
      for (const digit of run.server.pickup_code) await d.press(digit);
      await wait_for(async () => (await d.run(`return document.querySelector("[data-testid=check-error]")?.dataset.kind ?? null`)) === "badCode", BUSY_MACHINE_MS)
        .catch(async () => { throw new Error(`the same code again: ${JSON.stringify(await said())}`); });
      const second = await said();
      if (second.text.includes("کد اشتباه است") || !second.text.includes("پاسخش نرسید")) {
        throw new Error(`the same code refused after a lost answer is said as a wrong code: ${JSON.stringify(second)}`);
      }
      await go_home(d);
    },
  },
  ...[
    ["https", "refuses the tunnel"],
    ["http", "answers 407 and drops the connection with the request unread"],
  ].map(([scheme, how]) => ({
    name: `over ${scheme}, the direct route refused and a proxy that asks for its login ${how}: the window says the proxy refused and that nothing reached the server`,
    needs_root: true,
    trusts_test_certificate: true,
    launch: launch_over(NOWHERE, { scheme, login: true }),
    fn: async (d, run) => {
      const { front, proxy } = run.server.route;
      await summary_that_sends(d);
      await send(d);
      await view_is(d, "failure");
      const said = await failure_said(d);
      if (said?.lost === "true" || !said?.text.includes("پروکسی درخواست را نپذیرفت") || !said.text.includes("چیزی به سرور زوروان نرسید")) {
        throw new Error(`the failure is not said as the proxy's refusal: ${JSON.stringify(said)}\n${proxy.log.slice(-800)}`);
      }
      if (front.requests.length > 0) throw new Error(`requests reached the server: ${front.requests.map((r) => r.line).join(" | ")}`);
      await go_home(d);
    },
  })),
  {
    name: "over https, a 503 page answering the whole upload while the server still has the session as new, the report kept by the server three seconds later: the claim code stays in history.json and «بررسی دوباره» settles it",
    needs_root: true,
    trusts_test_certificate: true,
    launch: launch_over(DIRECT),
    fn: async (d, run) => {
      const { front } = run.server.route;
      // A gateway in front answers 503 at once; the server behind it takes the report later (once
      // the window has shown what the program made of the 503, so the order is the test's).
      let held = null;
      front.script = (request, body, where) => {
        if (where !== "direct" || request.method !== "PUT" || !/^\/api\/v1\/sessions\/[^/]+\/scan$/.test(request.url)) return null;
        held = { request, body };
        return { status: 503, type: "text/html", body: "<html><body><h1>503 Service Unavailable</h1></body></html>" };
      };
      await summary_that_sends(d);
      const ended = await send(d);
      if (ended !== "maybeSent") throw new Error(`the send ended on ${ended}: ${await text_of(d, "[data-testid=screen]")}`);
      const id = front.requests.find((r) => /\/scan$/.test(r.line)).line.split("/")[4];
      const record = () => history_of(run).find((r) => r.sessionId === id);
      const before = record();
      if (!before || before.unconfirmed !== true || !before.claimCode) {
        throw new Error(`the record after the 503: ${JSON.stringify(history_of(run)).slice(0, 400)}`);
      }
      await sleep(3000);
      const taken = await pass_on(run.server.url, held.request, held.body);
      if (taken.status !== 200) throw new Error(`the server did not take the report it was passed: ${taken.status} ${taken.body}`);
      await wait_for(() => click_button(d, "بررسی دوباره"));
      await view_is(d, "done");
      const after = record();
      if (!after || after.unconfirmed || after.claimCode !== before.claimCode) {
        throw new Error(`the record once settled: ${JSON.stringify(after)}`);
      }
      const uploads = /^PUT \/api\/v1\/sessions\/[^/]+\/scan$/;
      if (front.count("direct", uploads) !== 1 || front.count("proxy", uploads) !== 0) throw new Error("the report went out more than once");
      await go_home(d);
    },
  },
];
