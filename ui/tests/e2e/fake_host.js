// Injected before the page's own script: a scripted host object that records every call, plus
// recorders for policy violations, key presses and context menus.
(() => {
  window.__violations = [];
  document.addEventListener("securitypolicyviolation", (e) =>
    window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
  );
  window.__keys = [];
  window.addEventListener("keydown", (e) => window.__keys.push({ key: e.key, ctrl: e.ctrlKey, prevented: e.defaultPrevented }));
  window.__menus = [];
  window.addEventListener("contextmenu", (e) => window.__menus.push(e.defaultPrevented));

  if (window.__noHost) return;
  const calls = (window.__calls = []);
  const listeners = new Map();
  let maximized = false;
  const emit = (event, payload) => (listeners.get(event) ?? new Set()).forEach((cb) => cb(payload));
  window.__emit = emit;
  // Answers per command, as a list of steps taken one per call (the last one repeats):
  // {ok: value} resolves, {err: value} rejects, either after `ms` milliseconds when given, and
  // {hold: true} keeps the call open until the test releases it with __release(cmd, step).
  const steps = {
    app_info: [{ ok: { version: "0.3.4", server: "https://example.test", buildHash: "d6ca4aa3d3cc" } }],
    history_list: [{ ok: [] }],
    history_copies: [{ ok: { folder: "/root/.local/share/app.zorvan.desktop", copies: [] } }],
    open_link: [{ ok: true }],
    ...(window.__script ?? {}),
  };
  const held = new Map();
  window.__answer = (cmd, list) => (steps[cmd] = list);
  window.__held = (cmd) => (held.get(cmd) ?? []).length;
  window.__release = (cmd, step) => {
    const waiting = held.get(cmd) ?? [];
    const call = waiting.shift();
    if (!call) throw new Error(`no held call of ${cmd}`);
    if ("err" in step) call.reject(step.err);
    else call.resolve(step.ok);
  };
  const answer = (cmd) => {
    const list = steps[cmd];
    if (!list || list.length === 0) return Promise.reject(`Command ${cmd} not found`);
    const step = list.length > 1 ? list.shift() : list[0];
    if (step.hold) {
      return new Promise((resolve, reject) => {
        const waiting = held.get(cmd) ?? [];
        waiting.push({ resolve, reject });
        held.set(cmd, waiting);
      });
    }
    const settle = () => ("err" in step ? Promise.reject(step.err) : Promise.resolve(step.ok));
    if (!step.ms) return settle();
    return new Promise((resolve) => setTimeout(resolve, step.ms)).then(settle);
  };
  // As the program, the host holds one current upload session: the claim of the last submit that
  // succeeded. Each call is recorded with the session current when it was made, so a test can
  // count what was sent for which report (a screen test goes to the current session).
  let session = null;
  window.__ZORVAN__ = {
    invoke(cmd, args) {
      calls.push({ kind: "invoke", name: cmd, args: args ?? null, session });
      const answered = answer(cmd);
      if (cmd === "submit") answered.then((result) => (session = result?.claimCode ?? session), () => {});
      return answered;
    },
    op(name, args) {
      calls.push({ kind: "op", name, args: args ?? null });
      if (name === "window.is_maximized") return Promise.resolve(maximized);
      if (name === "window.theme") return Promise.resolve(null);
      if (name === "window.toggle_maximize") {
        maximized = !maximized;
        setTimeout(() => emit("resized", { width: 1120, height: 760 }), 10);
      }
      return Promise.resolve(null);
    },
    listen(event, callback) {
      const set = listeners.get(event) ?? new Set();
      set.add(callback);
      listeners.set(event, set);
      return () => set.delete(callback);
    },
  };
})();
