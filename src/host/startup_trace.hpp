#pragma once
// Start-up measurement for the start-up benchmark (scripts/bench-startup): once the page has
// loaded, the wall-clock time at which its content stands painted goes to standard error as
// "zorvan: content-paint-unix-ms <ms>". Content stands painted when the fonts are ready, the
// first contentful paint has happened and two more frames have passed; any earlier moment can
// come before anything is on the screen.
#include <webkit2/webkit2.h>

namespace zorvan::host {

void trace_content_paint(WebKitWebView* view);

}  // namespace zorvan::host
