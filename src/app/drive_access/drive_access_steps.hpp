#pragma once
// The drive-health access of the page: whether every drive's health can be read with the rights
// the program has now, and the unlock that asks the elevated helper for the records it cannot
// read itself. Both answer the page's words, or a plain failure text (a step that failed as a
// task, a poisoned lock).
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

// "open" or "locked": the storage probe with the state's drive records.
[[nodiscard]] base::Result<std::string_view, std::string> probe_storage_access(const AppHandle& app);

// "granted", "unreadable", "declined" or "failed": the helper exchange with the window as the
// prompt's owner (0 for none), then the probe with the helper's records, which replace the
// state's only once the probe completed and only when there are any.
[[nodiscard]] base::Result<std::string_view, std::string> unlock_storage_access(const AppHandle& app,
                                                                                win::Handle owner_window);

}  // namespace zorvan::app
