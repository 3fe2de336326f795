// A small WebDriver client for WebKitWebDriver, enough to drive the real program window.
import { spawn } from "node:child_process";
import net from "node:net";

// The key under which WebDriver hands out a reference to a page element.
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export async function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// How long a test waits for what bounds no promise of the program (a view to appear, a click to
// land, a helper to start): as long as a slow machine with every processor busy needs. A wait that
// is the bound the program promises passes that bound instead.
export const BUSY_MACHINE_MS = 60000;

export async function wait_for(check, timeout_ms = BUSY_MACHINE_MS, step_ms = 100) {
  const end = Date.now() + timeout_ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting");
    await new Promise((r) => setTimeout(r, step_ms));
  }
}

export class Driver {
  // `args` adds to the driver's command line (`--target=IP:PORT` attaches it to a program the
  // test started, see attach).
  static async start(env, args = []) {
    const port = await free_port();
    const proc = spawn("WebKitWebDriver", [`--port=${port}`, ...args], { stdio: ["ignore", "ignore", "inherit"], env });
    const driver = new Driver(proc, `http://127.0.0.1:${port}`);
    await wait_for(async () => {
      try {
        return (await fetch(`${driver.base}/status`)).ok;
      } catch {
        return false;
      }
    });
    return driver;
  }

  constructor(proc, base) {
    this.proc = proc;
    this.base = base;
    this.session = null;
  }

  // `timeout_ms` bounds a request that may never be answered (see attach); others wait as long as
  // the command takes.
  async request(method, path, body, timeout_ms = undefined) {
    const res = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: timeout_ms === undefined ? undefined : AbortSignal.timeout(timeout_ms),
    });
    const json = await res.json();
    if (json.value && json.value.error) throw new Error(`${json.value.error}: ${json.value.message}`);
    return json.value;
  }

  async open(binary, args = []) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
    });
    this.session = value.sessionId;
    await this.allow_slow_scripts();
    return value;
  }

  // A script (a page call such as a scan or a send) may take as long as a busy machine needs; the
  // session's own limit would otherwise end it after 30 s. A test that times a call times it itself.
  allow_slow_scripts() {
    return this.request("POST", `/session/${this.session}/timeouts`, { script: BUSY_MACHINE_MS });
  }

  // A session on the program a driver started with --target drives (one started with the web
  // engine's remote inspector on that address); the session before it, if any, is dropped. The
  // engine ends a session when the page's process ends, and a new one drives the same program.
  async attach() {
    if (this.session) {
      try {
        await this.request("DELETE", `/session/${this.session}`);
      } catch {
        // already ended with the page's process
      }
      this.session = null;
    }
    // The driver never answers while no program listens at the target (one that could not start or
    // has ended): each try is bounded, well within the caller's wait (BUSY_MACHINE_MS), which tries
    // again or gives up.
    const value = await this.request("POST", "/session", { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": {} } } }, 30000);
    this.session = value.sessionId;
    await this.allow_slow_scripts();
    return value;
  }

  url() {
    return this.request("GET", `/session/${this.session}/url`);
  }

  // Loads the page again and returns once it has loaded.
  refresh() {
    return this.request("POST", `/session/${this.session}/refresh`, {});
  }

  run(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/sync`, { script, args });
  }

  // Runs an async function body; it gets `done` as its last argument.
  run_async(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/async`, { script, args });
  }

  // The window's picture as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.request("GET", `/session/${this.session}/screenshot`), "base64");
  }

  // Real input: presses one key (a WebDriver key code such as "\uE007" for Enter), or clicks the
  // primary or secondary mouse button at a point of the page's viewport.
  press(key) {
    return this.request("POST", `/session/${this.session}/actions`, {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }],
    });
  }

  click_at(x, y, button = 0) {
    return this.request("POST", `/session/${this.session}/actions`, {
      actions: [{
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x, y, duration: 0 },
          { type: "pointerDown", button },
          { type: "pointerUp", button },
        ],
      }],
    });
  }

  // Real input: the pointer clicks an element (a reference a script returned), as a person does
  // after it has been scrolled into view.
  click_element(element) {
    const id = element[ELEMENT_KEY];
    return this.request("POST", `/session/${this.session}/element/${id}/click`, {});
  }

  // The page as shown, as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.request("GET", `/session/${this.session}/screenshot`), "base64");
  }

  // Calls window.__ZORVAN__[method](name, args) and reports {ok} or {err}.
  call(method, name, args) {
    return this.run_async(
      `const done = arguments[arguments.length - 1];
       window.__ZORVAN__[arguments[0]](arguments[1], arguments[2]).then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: e }));`,
      [method, name, args],
    );
  }

  async close() {
    try {
      if (this.session) await this.request("DELETE", `/session/${this.session}`);
    } catch {
      // the window may already be gone
    }
    this.proc.kill();
  }
}
