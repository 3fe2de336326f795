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
  const answers = {
    app_info: () => ({ version: "0.3.4", server: "https://example.test", buildHash: "d6ca4aa3d3cc" }),
    history_list: () => [],
    open_link: () => true,
  };
  window.__ZORVAN__ = {
    invoke(cmd, args) {
      calls.push({ kind: "invoke", name: cmd, args: args ?? null });
      const answer = answers[cmd];
      return answer ? Promise.resolve(answer(args)) : Promise.reject(`Command ${cmd} not found`);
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
