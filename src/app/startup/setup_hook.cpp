#include "app/startup/setup_hook.hpp"

#include <sys/stat.h>

#include "app/data_folder/data_folder.hpp"
#include "app/files/io_error.hpp"
#include "base/record_writer.hpp"
#include "build_info.hpp"
#include "server_api/first_run.hpp"

namespace zorvan::app {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

base::Result<base::Unit, std::string> write_first_run_marker(const fs::path& data_folder, std::string_view version) {
    auto failed = [&](std::string_view what, const IoError& error) {
        return base::make_err(std::string(what) + " " + data_folder.string() + ": " + error.describe());
    };
    // The data folder holds upload tokens: only its owner may enter it (created 0700).
    auto folder = DataFolder::open(data_folder, true);
    if (!folder.ok()) return failed("cannot create", folder.error());
    // Written like every file of the folder: a fresh temporary renamed over the marker, and a
    // link standing in the marker's place kept aside, never written through.
    if (folder.value().is_link(kFirstRunFile)) {
        if (auto kept = folder.value().keep_aside(kFirstRunFile); !kept.ok())
            return failed("cannot write", kept.error());
    }
    const std::string text = base::json_text(FirstRunMarker{std::string(version)});
    if (auto written = folder.value().replace_file(kFirstRunFile, text); !written.ok())
        return failed("cannot write", written.error());
    return base::Unit{};
}

base::Result<SetupAction, std::string> setup_hook(const std::optional<fs::path>& data_folder, const std::string& server,
                                                  const std::function<bool(FirstRunJob)>& start_report) {
    if (!data_folder) return SetupAction::Nothing;
    if (path_exists(*data_folder / kFirstRunFile)) return SetupAction::Nothing;
    if (path_exists(*data_folder / kHistoryFile)) {
        // The marker only spares later starts this check: if it cannot be written, the next
        // start finds the history again and tries once more.
        (void)write_first_run_marker(*data_folder, kAppVersion);
        return SetupAction::WroteMarker;
    }
    if (!start_report(FirstRunJob{server, *data_folder, std::string(kAppVersion)}))
        return base::make_err(std::string("cannot start the first-run report thread"));
    return SetupAction::StartedReport;
}

void report_first_run_job(win::Platform& platform, const FirstRunJob& job) {
    api::report_first_run(platform.environment, platform.user_proxy, job.server, job.data_folder, job.version,
                          [](const std::filesystem::path& folder, const std::string& version) {
                              // Nothing is left to tell of a failed write: without the
                              // marker the next start sends the report again.
                              (void)write_first_run_marker(folder, version);
                          });
}

}  // namespace zorvan::app
