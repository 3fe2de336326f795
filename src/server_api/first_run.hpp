#pragma once
// The first-run report: the server is told once that the program runs, with its version. The
// marker file that records success is written by the caller's writer, and only after the
// server accepted the report, so a report that failed is sent again at the next start.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/win.hpp"
#include "server_api/api_client.hpp"
#include "server_api/api_error.hpp"
#include "server_api/fallback.hpp"

namespace zorvan::api {

inline constexpr std::string_view kFirstRunPath = "/api/v1/app/first-run";

// Writes the first-run marker into the data folder; its failure is the caller's to ignore.
using FirstRunMarkerWriter = std::function<void(const std::filesystem::path& data_dir, const std::string& version)>;

// The ClientApp of the client's version.
std::string first_run_body(const ApiClient& client);

// POST /api/v1/app/first-run; a 2xx answer must be JSON (any value, then dropped).
base::Result<base::Unit, ApiError> post_first_run(const ApiClient& client);

// The body of the first-run thread: reads the user's proxy setting, sends the report directly
// and then through the proxies, and on success writes the marker. Every failure is silent.
void report_first_run(win::Environment& env, win::UserProxySettings& user_proxy, std::string base,
                      std::filesystem::path data_dir, std::string version, const FirstRunMarkerWriter& write_marker,
                      const ClientBuilder& build = build_api_client);

}  // namespace zorvan::api
