#pragma once
// The installed version of the web view runtime, as its updater records it in the registry.
#include <optional>
#include <string>

#include "platform/win.hpp"

namespace zorvan::scanner {

// The first acceptable "pv" text of the runtime's client key (machine-wide 32-bit view, then
// machine-wide, then the current user); none when no location gives one.
std::optional<std::string> read_webview2_version(win::Registry& registry);

}  // namespace zorvan::scanner
