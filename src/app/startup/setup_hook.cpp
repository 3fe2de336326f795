#include "app/startup/setup_hook.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/record_writer.hpp"
#include "build_info.hpp"
#include "server_api/first_run.hpp"

namespace zorvan::app {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

std::string errno_text(std::string_view what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The data folder holds upload tokens: only its owner may enter it.
base::Result<base::Unit, std::string> create_private_folder(const fs::path& folder) {
    std::error_code ec;
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), ec);
        if (ec) return base::make_err("cannot create " + folder.parent_path().string() + ": " + ec.message());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return base::make_err(errno_text("cannot create", folder));
    return base::Unit{};
}

}  // namespace

base::Result<base::Unit, std::string> write_first_run_marker(const fs::path& data_folder, std::string_view version) {
    if (auto made = create_private_folder(data_folder); !made) return base::make_err(std::move(made).error());
    const std::string text = base::json_text(FirstRunMarker{std::string(version)});
    const fs::path file = data_folder / kFirstRunFile;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return base::make_err(errno_text("cannot write", file));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const auto error = errno_text("cannot write", file);
            ::close(fd);
            return base::make_err(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return base::make_err(errno_text("cannot write", file));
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
