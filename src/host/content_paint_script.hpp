#pragma once
// When the page's content stands painted: its fonts are ready, the first contentful paint has
// happened and two more frames have passed. Any earlier moment, the end of the load among them,
// can come before anything of the page has reached the window.
#include <string_view>

namespace zorvan::host {

// The body of an async function run in the page (webkit_web_view_call_async_javascript_function):
// it resolves with Date.now() at that moment. An engine without paint timing entries falls back to
// the fonts and two frames alone.
inline constexpr std::string_view kContentPaintScript = R"JS(
const painted = new Promise((resolve) => {
  if (!PerformanceObserver.supportedEntryTypes.includes("paint")) return resolve();
  const seen = (list) => list.getEntriesByName("first-contentful-paint").length > 0;
  if (seen(performance)) return resolve();
  const observer = new PerformanceObserver((list) => {
    if (seen(list)) { observer.disconnect(); resolve(); }
  });
  observer.observe({ type: "paint", buffered: true });
});
await painted;
await document.fonts.ready;
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
return Date.now();
)JS";

}  // namespace zorvan::host
