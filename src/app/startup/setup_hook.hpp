#pragma once
// The setup stage: reports the first run of an installation to the server once, and records
// that in first-run.json in the data folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

inline constexpr std::string_view kFirstRunFile = "first-run.json";
inline constexpr std::string_view kHistoryFile = "history.json";

// first-run.json: the version that reported the first run.
struct FirstRunMarker {
    std::string version;
};

template <class F>
void describe(const FirstRunMarker& r, F&& f) {
    f("version", r.version);
}

// Creates the folder (and missing parents), then writes the marker compactly in place.
base::Result<base::Unit, std::string> write_first_run_marker(const std::filesystem::path& data_folder,
                                                             std::string_view version);

// What the first-run thread is handed.
struct FirstRunJob {
    std::string server;
    std::filesystem::path data_folder;
    std::string version;
};

enum class SetupAction { Nothing, WroteMarker, StartedReport };

// Decides what this start does about the first-run report. start_report starts the detached
// report thread with the job; false means the thread could not be started.
base::Result<SetupAction, std::string> setup_hook(const std::optional<std::filesystem::path>& data_folder,
                                                  const std::string& server,
                                                  const std::function<bool(FirstRunJob)>& start_report);

// The first-run report thread's body: the marker is written only after the server accepted the
// report, and a failed marker write is dropped (the next start reports again).
void report_first_run_job(win::Platform& platform, const FirstRunJob& job);

// Whether the file system answers for the path's metadata at all.
bool path_exists(const std::filesystem::path& path);

}  // namespace zorvan::app
