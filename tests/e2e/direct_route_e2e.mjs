// The direct route takes a whole request and resets, with a proxy in the environment that would
// reach the server: the request is not sent again through the proxy, and the window says that it
// reached the server and its answer was lost. The server's name is not a loopback name (a loopback
// server is never tried through a proxy): the program runs in a mount namespace of its own whose
// /etc/hosts names `zorvan-server.test` as 127.0.0.2, where a listener reads each request whole
// and resets; tinyproxy, in a namespace of its own, names it as 127.0.0.1, where the stand-in
// server waits on the same port. The machine's own /etc/hosts is not touched. Needs root (unshare,
// mount); CI runs as root.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Skipped, click_on, go_home, scan_to_summary, shown_view, synced_lines, text_of, view_is } from "./program.mjs";
import { BUSY_MACHINE_MS, free_port, wait_for } from "./webdriver.mjs";

export const SERVER_NAME = "zorvan-server.test";

// Runs `argv` with /etc/hosts naming the server at `address`, in a mount namespace of its own;
// `exec` keeps the process id the command's.
export const with_hosts = (hosts_file, argv) => ["unshare", "-m", "sh", "-c", 'mount --bind "$0" /etc/hosts && exec "$@"', hosts_file, ...argv];

export function hosts_file(dir, address) {
  const file = path.join(dir, `hosts-${address}`);
  fs.writeFileSync(file, `127.0.0.1 localhost\n${address} ${SERVER_NAME}\n`, { mode: 0o644 });
  return file;
}

// A listener on 127.0.0.2 that reads each request whole (its head and as many body bytes as its
// Content-Length says) and then resets the connection without a byte of answer. It counts the
// requests it took.
async function start_resetting_listener(port) {
  const listener = { requests: [] };
  const server = net.createServer((socket) => {
    let buffer = Buffer.alloc(0);
    let continued = false;
    socket.on("error", () => {});
    socket.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const head = buffer.subarray(0, end).toString("latin1");
      const length = Number(/\r\ncontent-length:\s*(\d+)/i.exec(head)?.[1] ?? 0);
      if (!continued && /\r\nexpect:\s*100-continue/i.test(head)) {
        continued = true;
        socket.write("HTTP/1.1 100 Continue\r\n\r\n");
      }
      if (buffer.length < end + 4 + length) return;
      const [method, target] = head.split("\r\n")[0].split(" ");
      listener.requests.push(`${method} ${target}`);
      socket.resetAndDestroy();
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.2", resolve);
  });
  listener.stop = () => new Promise((r) => server.close(r));
  return listener;
}

// Whether something accepts connections on 127.0.0.1 at this port.
const accepting = (port) => new Promise((resolve) => {
  const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
  socket.on("error", () => resolve(false));
});

// tinyproxy on 127.0.0.1, naming the server as the stand-in's address; what it logs is kept.
// `connect_port` lets its tunnels (https) reach that port; `login` makes it ask for a login it is
// never given, as a proxy that wants its user's name and password does.
export async function start_proxy(dir, { connect_port = null, login = false } = {}) {
  const port = await free_port();
  const conf = path.join(dir, "tinyproxy.conf");
  // Running as root, tinyproxy insists on dropping to an unprivileged user.
  fs.writeFileSync(conf, `Port ${port}\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\nLogLevel Connect\nUser nobody\nGroup nogroup\n` +
    (connect_port ? `ConnectPort ${connect_port}\n` : "") + (login ? "BasicAuth zorvan secret\n" : ""));
  const [command, ...args] = with_hosts(hosts_file(dir, "127.0.0.1"), ["tinyproxy", "-d", "-c", conf]);
  const proc = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
  const proxy = { url: `http://127.0.0.1:${port}`, log: "" };
  for (const stream of [proc.stdout, proc.stderr]) stream.on("data", (chunk) => { proxy.log += chunk.toString(); });
  await wait_for(async () => {
    if (proc.exitCode !== null || proc.signalCode !== null) throw new Error(`tinyproxy ended: ${proxy.log}`);
    return accepting(port);
  }, BUSY_MACHINE_MS, 100).catch((e) => { proc.kill(); throw e; });
  proxy.stop = () => new Promise((r) => {
    if (proc.exitCode !== null || proc.signalCode !== null) return r();
    proc.once("exit", r);
    proc.kill();
  });
  return proxy;
}

// The program under the namespace that names the server as the resetting listener, with the
// proxy in its environment; what it started is stopped after the test.
async function launch_beside_a_resetting_route(server) {
  const port = Number(new URL(server.url).port);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zorvan-route-"));
  fs.chmodSync(dir, 0o755);
  const listener = await start_resetting_listener(port);
  const proxy = await start_proxy(dir).catch(async (e) => { await listener.stop(); throw e; });
  server.route = { listener, proxy };
  return {
    argv: with_hosts(hosts_file(dir, "127.0.0.2"), []),
    env: {
      ZORVAN_SERVER: `http://${SERVER_NAME}:${port}`, ALL_PROXY: "", all_proxy: "", NO_PROXY: "", no_proxy: "",
      HTTPS_PROXY: proxy.url, https_proxy: proxy.url, HTTP_PROXY: proxy.url, http_proxy: proxy.url,
    },
    stop: async () => {
      await proxy.stop();
      await listener.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const direct_route_tests = [{
  name: "the direct route takes the whole session request and resets, a proxy in the environment: one session request in all, none through the proxy, and the window says it reached the server and its answer was lost",
  needs_root: true,
  launch: launch_beside_a_resetting_route,
  fn: async (d, run) => {
    const { listener, proxy } = run.server.route;
    await scan_to_summary(d);
    if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
      await go_home(d);
      throw new Skipped("the summary cannot send: nothing in this machine's report tells the device");
    }
    const seen = run.server.lines.length;
    await click_on(d, "[data-testid=send-button]");
    await wait_for(async () => ["failure", "done", "maybeSent"].includes(await shown_view(d)), 90000, 100)
      .catch(async () => { throw new Error(`no outcome of the send shown; the page shows ${await shown_view(d)}`); });
    const sessions = (l) => l === "POST /api/v1/sessions";
    const at_server = (await synced_lines(run.server, seen)).filter(sessions);
    const at_listener = listener.requests.filter(sessions);
    if (at_listener.length !== 1 || at_server.length !== 0) {
      throw new Error(`session requests: ${at_listener.length} on the direct route, ${at_server.length} through the proxy\n${proxy.log.slice(-1500)}`);
    }
    if (proxy.log.includes(`/api/v1/sessions`)) throw new Error(`the proxy carried a session request:\n${proxy.log.slice(-1500)}`);
    await view_is(d, "failure");
    const lost = await d.run(`return document.querySelector("[data-testid=failure]")?.dataset.answerLost ?? null`);
    const said = await text_of(d, "[data-testid=failure]");
    if (lost !== "true" || !said.includes("پاسخ سرور نرسید") || !said.includes("به سرور رسید") || said.includes("اتصال به سرور برقرار نشد")) {
      throw new Error(`the failure does not say the request reached the server and its answer was lost (${lost}): ${said}`);
    }
    await go_home(d);
  },
}];
