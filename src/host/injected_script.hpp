#pragma once
#include <string_view>

namespace zorvan::host {

// Runs at document start in the app's own page (top frame only) and gives the page one global,
// window.__ZORVAN__: invoke(cmd, args) and op(name, args) resolve with the answer or reject with
// the raw failure value; listen(event, callback) resolves with a function that ends the
// subscription. The host delivers events through window.__ZORVAN_EMIT__.
inline constexpr std::string_view kInjectedScript = R"JS((() => {
  "use strict";
  if (window.__ZORVAN__) return;
  const channel = window.webkit.messageHandlers.zorvan;
  // The host's answer comes as the text of the message's rejection (web_host.cpp says why): an
  // envelope {"ok": …, "value" | "error": …}. A rejection whose text is not one is the engine's own
  // failure and is passed on as it came.
  const envelope_of = (failure) => {
    try {
      const envelope = JSON.parse(failure && failure.message);
      return envelope && typeof envelope === "object" && typeof envelope.ok === "boolean" ? envelope : null;
    } catch {
      return null;
    }
  };
  const send = (kind, name, args) =>
    channel.postMessage(JSON.stringify({ kind, name: String(name), args: args === undefined ? {} : args }))
      .then(
        () => { throw new Error("the host answered outside its envelope"); },
        (failure) => {
          const envelope = envelope_of(failure);
          if (!envelope) throw failure;
          if (envelope.ok) return envelope.value;
          throw envelope.error;
        });
  const listeners = new Map();
  const api = Object.freeze({
    invoke: (cmd, args) => send("invoke", cmd, args),
    op: (name, args) => send("op", name, args),
    listen: (event, callback) =>
      send("op", "event.listen", { event: String(event) }).then(() => {
        const set = listeners.get(event) || new Set();
        listeners.set(event, set);
        const entry = { callback };
        set.add(entry);
        return () => {
          if (!set.delete(entry)) return;
          send("op", "event.unlisten", { event: String(event) }).catch(() => {});
        };
      }),
  });
  Object.defineProperty(window, "__ZORVAN__", { value: api, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__ZORVAN_EMIT__", {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try { entry.callback(payload); } catch (e) { setTimeout(() => { throw e; }); }
      }
    },
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";

}  // namespace zorvan::host
