#include "app/history/history_store.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/app_handle.hpp"
#include "app/history/claim_expiry.hpp"
#include "app/history/history_file.hpp"
#include "app/state/app_state.hpp"
#include "app/state/log.hpp"
#include "app/state/now.hpp"

namespace zorvan::app {

namespace fs = std::filesystem;

namespace {

using IoResult = base::Result<base::Unit, IoError>;

std::recursive_mutex& history_mutex() {
    // Leaked: a thread still saving at exit must not find it destroyed.
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Closes a descriptor on every path.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

base::Result<std::string, IoError> read_whole_file(const fs::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return base::make_err(IoError::from_errno(errno));
    std::string bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::make_err(IoError::from_errno(errno));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Creates the folder and every missing folder above it, each private to the user.
IoResult create_private_dirs(const fs::path& dir) {
    if (dir.empty()) return base::Unit{};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return base::Unit{};
        return base::make_err(IoError::from_errno(EEXIST));
    }
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        auto parent = create_private_dirs(dir.parent_path());
        if (!parent.ok()) return parent;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return base::make_err(IoError::from_errno(errno));
    return base::Unit{};
}

IoResult write_file_synced(const fs::path& path, const std::string& text) {
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (f.fd < 0) return base::make_err(IoError::from_errno(errno));
    // A temporary file left behind by an older run may carry wider rights.
    if (::fchmod(f.fd, 0600) != 0) return base::make_err(IoError::from_errno(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(f.fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::make_err(IoError::from_errno(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // On disk before it replaces the old file: a crash must not leave an empty history.
    if (::fsync(f.fd) != 0) return base::make_err(IoError::from_errno(errno));
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return base::make_err(IoError::from_errno(errno));
    return base::Unit{};
}

// A history.json that is not a history, or that is there but cannot be read (held open by
// another program, a failing disk), is moved aside instead of being replaced: its records
// would be lost otherwise. When even the move fails, the save fails and the file stays.
IoResult keep_invalid_file(const fs::path& path, const LogSink& log) {
    auto bytes = read_whole_file(path);
    std::string_view fault = "was not valid";
    if (!bytes.ok()) {
        const int err = bytes.error().code;
        // Nothing there to keep; a folder in the file's place makes the move below fail.
        if (err == ENOENT || err == ENOTDIR || err == EISDIR) return base::Unit{};
        fault = "could not be read";
    } else if (read_history_text(bytes.value()).ok()) {
        return base::Unit{};
    }
    fs::path aside = path;
    aside += ".invalid";
    if (::rename(path.c_str(), aside.c_str()) != 0) return base::make_err(IoError::from_errno(errno));
    if (log) log("history file " + std::string(fault) + "; kept it as " + aside.filename().string());
    return base::Unit{};
}

void sync_folder(const fs::path& dir) {
    Fd f{::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (f.fd >= 0) ::fsync(f.fd);
}

}  // namespace

HistoryLock lock_history() { return HistoryLock(history_mutex()); }

std::optional<fs::path> history_path(const AppHandle& app) {
    auto dir = app.local_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "history.json";
}

std::vector<Entry> load_history(const fs::path& path, win::Clock& clock, const LogSink& log) {
    auto lock = lock_history();
    auto bytes = read_whole_file(path);
    if (!bytes.ok()) return {};
    auto parsed = read_history_text(bytes.value());
    if (!parsed.ok()) return {};
    std::vector<Entry> entries = std::move(parsed.value());
    // Writing the expired claims back only tidies the file: the entries returned are already
    // right, and a failed write leaves the old file, whose claims the next load expires again.
    if (apply_claim_expiry(entries, unix_ms_now(clock))) (void)save_history(path, entries, log);
    return entries;
}

IoResult save_history(const fs::path& path, const std::vector<Entry>& entries, const LogSink& log) {
    auto lock = lock_history();
    const fs::path dir = path.parent_path();
    if (auto made = create_private_dirs(dir); !made.ok()) return made;
    const std::string text = write_history_text(entries);
    fs::path tmp = path;
    tmp.replace_extension("json.tmp");
    if (auto written = write_file_synced(tmp, text); !written.ok()) return written;
    if (auto kept = keep_invalid_file(path, log); !kept.ok()) return kept;
    if (::rename(tmp.c_str(), path.c_str()) != 0) return base::make_err(IoError::from_errno(errno));
    sync_folder(dir);
    return base::Unit{};
}

LogSink state_log_sink(const AppHandle& app) {
    std::shared_ptr<AppState> state = app.shared_state();
    return [state](std::string line) { append_log(*state, std::move(line)); };
}

IoResult record_sent_report(const AppHandle& app, Entry entry) {
    const auto path = history_path(app);
    if (!path) return base::Unit{};
    const LogSink log = state_log_sink(app);
    auto lock = lock_history();
    std::vector<Entry> entries = load_history(*path, app.platform().clock, log);
    std::erase_if(entries, [&](const Entry& e) { return e.session_id == entry.session_id; });
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kHistoryLimit) entries.resize(kHistoryLimit);
    return save_history(*path, entries, log);
}

}  // namespace zorvan::app
