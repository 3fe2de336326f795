#pragma once
// Whether the process runs elevated.
#include "platform/win.hpp"

namespace zorvan::scanner {

// True only when the process token could be opened and queried and its elevation is not 0;
// every failure answers false. The token is always closed before returning.
bool is_process_elevated(win::ProcessToken& token);

}  // namespace zorvan::scanner
