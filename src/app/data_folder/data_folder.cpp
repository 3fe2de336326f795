#include "app/data_folder/data_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace zorvan::app {

namespace fs = std::filesystem;

namespace {

using IoResult = base::Result<base::Unit, IoError>;

IoError last_error() { return IoError::from_errno(errno); }

std::string random_hex(std::size_t bytes) {
    unsigned char buf[16] = {};
    std::size_t got = 0;
    while (got < bytes && got < sizeof buf) {
        const ssize_t n = ::getrandom(buf + got, std::min(bytes, sizeof buf) - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // the name is still made unique by the exclusive create and its retries
        }
        got += static_cast<std::size_t>(n);
    }
    std::string out;
    char hex[3];
    for (std::size_t i = 0; i < bytes && i < sizeof buf; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", buf[i]);
        out += hex;
    }
    return out;
}

IoResult write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::make_err(last_error());
        }
        done += static_cast<std::size_t>(n);
    }
    return base::Unit{};
}

// The names in the folder, read through a descriptor of its own.
std::vector<std::string> list_names(int folder_fd) {
    std::vector<std::string> names;
    const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// n for "{name}.invalid.{n}", any number an unsigned 64-bit integer holds (0 included: the program
// never makes that name, but a copy under it may hold claim codes as well as any other); 0 for the
// bare "{name}.invalid" older builds kept. Digits past what the number holds are no such name.
std::optional<std::uint64_t> aside_number(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix)) return std::nullopt;
    std::string_view rest = entry.substr(prefix.size());
    if (rest.empty()) return 0;
    if (rest.front() != '.' || rest.size() < 2) return std::nullopt;
    rest.remove_prefix(1);
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (kMost - digit) / 10) return std::nullopt;  // past what the number holds: not one
        n = n * 10 + digit;
    }
    return n;
}

// The first copy number from `from` up that is not taken, else the lowest free one from 1 (a
// copy's number is never 0: the program starts at 1); 0 when every number is taken.
std::uint64_t free_number_from(const std::set<std::uint64_t>& taken, std::uint64_t from) {
    for (const std::uint64_t start : {from, std::uint64_t{1}}) {
        for (std::uint64_t n = start; n != 0; ++n) {
            if (!taken.contains(n)) return n;
        }
    }
    return 0;
}

// Faults tests have asked for (plant_file_fault); `armed` keeps the lock off every other read.
struct PlantedFileFaults {
    std::mutex mutex;
    std::vector<PlantedFileFault> pending;
};
std::atomic<bool> faults_armed{false};

PlantedFileFaults& planted_file_faults() {
    static auto* faults = new PlantedFileFaults;  // leaked: a detached thread may read at exit
    return *faults;
}

// What a test asked this call on `name` at `at` to meet, if anything.
std::optional<PlantedFileFault> take_planted(const std::string& name, PlantedFileFault::At at) {
    if (!faults_armed.load(std::memory_order_acquire)) return std::nullopt;
    auto& faults = planted_file_faults();
    std::lock_guard lock(faults.mutex);
    for (auto it = faults.pending.begin(); it != faults.pending.end(); ++it) {
        if (it->name != name || it->at != at) continue;
        if (it->after > 0) {
            --it->after;
            return std::nullopt;
        }
        PlantedFileFault taken = *it;
        if (--it->count <= 0) faults.pending.erase(it);
        if (faults.pending.empty()) faults_armed.store(false, std::memory_order_release);
        return taken;
    }
    return std::nullopt;
}

// The error number (or for Cut the bytes to stop after) a test asked for, if any.
std::optional<int> take_fault(const std::string& name, PlantedFileFault::At at) {
    auto taken = take_planted(name, at);
    if (!taken) return std::nullopt;
    return taken->error;
}

// Runs what a test asked to happen at this moment of a read, if anything; outside the lock, since
// the act may read the folder itself.
void run_planted_act(const std::string& name, PlantedFileFault::At at) {
    if (auto taken = take_planted(name, at); taken && taken->act) taken->act();
}

// A system call's result, or the failure a test asked for in its place: either way the caller's
// own handling of the result runs.
template <class Call>
auto or_planted(const std::string& name, PlantedFileFault::At at, Call call) -> decltype(call()) {
    if (const auto planted = take_fault(name, at)) {
        errno = *planted;
        return -1;
    }
    return call();
}

// Moves `from` to `to` by a link to the new name and an unlink of the old: a link, like a no-replace
// rename, fails with EEXIST on a taken name and leaves the entry there whole. Only the moment
// between the look at the old name and its unlink is left open, which only a no-replace rename
// closes. A folder cannot be linked: it stays, and the move fails as the rename did.
int link_then_unlink(int folder_fd, const std::string& from, const std::string& to, int rename_error) {
    struct stat source {};
    if (::fstatat(folder_fd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISDIR(source.st_mode)) {
        errno = rename_error;
        return -1;
    }
    // No AT_SYMLINK_FOLLOW: a link in the entry's place is itself what moves, never its target.
    if (::linkat(folder_fd, from.c_str(), folder_fd, to.c_str(), 0) != 0) return -1;
    // The entry is kept under the new name from here on. The old name goes only while a look finds
    // it still naming that entry: another one put in its place since stays where it is.
    struct stat linked {};
    struct stat still {};
    const bool same = ::fstatat(folder_fd, to.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
                      ::fstatat(folder_fd, from.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
                      still.st_dev == linked.st_dev && still.st_ino == linked.st_ino;
    if (!same) return 0;
    if (::unlinkat(folder_fd, from.c_str(), 0) != 0 && errno != ENOENT) {
        // Not moved after all: the new name goes again, and the entry stays where it was.
        const int unlink_error = errno;
        ::unlinkat(folder_fd, to.c_str(), 0);
        errno = unlink_error;
        return -1;
    }
    return 0;
}

// Moves `from` to `to` only while nothing is named `to`: a taken name fails with EEXIST and the
// entry there stays whole. Where the file system refuses the no-replace rename (EINVAL on some
// network and FUSE file systems; ENOSYS where the call itself is missing) the move is a link and
// an unlink instead, never a plain rename, which would replace another copy. `planted_as` is the
// name under which a test may make the rename fail (PlantedFileFault::At::NoReplace).
int move_no_replace(int folder_fd, const std::string& from, const std::string& to, const std::string& planted_as) {
    if (or_planted(planted_as, PlantedFileFault::At::NoReplace, [&] {
            return ::renameat2(folder_fd, from.c_str(), folder_fd, to.c_str(), RENAME_NOREPLACE);
        }) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return -1;
    return link_then_unlink(folder_fd, from, to, errno);
}

// The plain file behind an O_PATH descriptor, opened for reading, and checked to be the very file
// that was looked at. Through the descriptor's own /proc entry it cannot be another; without
// /proc, the name is opened again. Never blocks: a lease that another program holds on the file
// fails the open at once (EWOULDBLOCK) instead of holding the caller until the holder lets go or
// the kernel breaks the lease.
UniqueFd reopen_for_reading(int folder_fd, int entry_fd, const std::string& name, const struct stat& checked) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string own = "/proc/self/fd/" + std::to_string(entry_fd);
    UniqueFd fd(::open(own.c_str(), kFlags));
    if (!fd) {
        if (errno != ENOENT) return fd;
        fd = UniqueFd(::openat(folder_fd, name.c_str(), kFlags | O_NOFOLLOW));
        if (!fd) return fd;
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) return UniqueFd();
    if (now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
        errno = EAGAIN;  // replaced between the two opens: not readable this time
        return UniqueFd();
    }
    return fd;
}

FileStamp stamp_of(const struct stat& st) {
    return FileStamp{static_cast<std::uint64_t>(st.st_dev),         static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),        static_cast<std::int64_t>(st.st_ctim.tv_sec),
                     static_cast<std::int64_t>(st.st_ctim.tv_nsec), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Whether a file moved by a rename is still the one that was looked at: the rename itself sets a
// new change time, so only the file's identity, its size and its last write are compared.
bool same_file_moved(const FileStamp& now, const FileStamp& judged) {
    return now.device == judged.device && now.inode == judged.inode && now.size == judged.size &&
           now.modified_s == judged.modified_s && now.modified_ns == judged.modified_ns;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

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
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return base::make_err(last_error());
    return base::Unit{};
}

base::Result<DataFolder, IoError> DataFolder::open(const fs::path& folder, bool create) {
    if (create) {
        if (auto made = create_private_dirs(folder); !made.ok()) return base::make_err(std::move(made).error());
    }
    const fs::path at = folder.empty() ? fs::path(".") : folder;
    UniqueFd fd(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return base::make_err(last_error());
    return DataFolder(std::move(fd), folder);
}

base::Result<FileRead, FileFault> DataFolder::read_file(std::string_view name, std::size_t limit) const {
    using Kind = FileFault::Kind;
    const std::string n(name);
    auto unreadable = [](int error) { return base::make_err(FileFault{Kind::Unreadable, IoError::from_errno(error)}); };
    run_planted_act(n, PlantedFileFault::At::BeforeOpen);
    // First a descriptor of the entry itself (O_PATH opens nothing: no link is followed, no pipe
    // blocks, no lease is broken), to see what stands there.
    UniqueFd entry(or_planted(n, PlantedFileFault::At::Open,
                              [&] { return ::openat(fd_.get(), n.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!entry) {
        if (errno == ENOENT) return base::make_err(FileFault{Kind::Missing, {}});
        return unreadable(errno);
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) return unreadable(errno);
    // What stands there and is not a file to read: its stamp tells a later move that it is the same.
    const auto standing = [&](Kind kind) { return base::make_err(FileFault{kind, {}, stamp_of(st)}); };
    if (S_ISLNK(st.st_mode)) return standing(Kind::Link);
    if (S_ISDIR(st.st_mode)) return standing(Kind::Folder);
    if (!S_ISREG(st.st_mode)) return standing(Kind::NotAFile);
    if (static_cast<std::uint64_t>(st.st_size) > limit) return standing(Kind::TooLarge);
    UniqueFd fd = reopen_for_reading(fd_.get(), entry.get(), n, st);
    if (!fd) return unreadable(errno);
    run_planted_act(n, PlantedFileFault::At::BeforeRead);
    // A test's read that ends early: the reads stop after that many bytes.
    const std::optional<std::size_t> cut = take_fault(n, PlantedFileFault::At::Cut);
    FileRead read{{}, stamp_of(st)};
    std::string& bytes = read.bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    bool first_read = true;
    for (;;) {
        if (got == bytes.size()) {
            // The file grew while being read: read on up to the limit, and no further.
            if (bytes.size() > limit) return base::make_err(FileFault{Kind::TooLarge, {}});
            bytes.resize(std::min(limit + 1, bytes.size() * 2 + 4096));
        }
        std::size_t want = bytes.size() - got;
        if (cut) want = got >= *cut ? 0 : std::min(want, *cut - got);
        const auto read_some = [&] { return ::read(fd.get(), bytes.data() + got, want); };
        const ssize_t r = first_read ? or_planted(n, PlantedFileFault::At::Read, read_some) : read_some();
        first_read = false;
        if (r < 0) {
            if (errno == EINTR) continue;
            return unreadable(errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (got > limit) return base::make_err(FileFault{Kind::TooLarge, {}});
    // The file as it stands after the read: written to, cut or grown meanwhile, it changed its
    // size or its change time, and the bytes may be pieces of two versions.
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0) return unreadable(errno);
    if (stamp_of(after) != read.stamp) return base::make_err(FileFault{Kind::Changed, {}});
    // Fewer bytes than the unchanged file holds: the read ended early. What was read is a piece
    // of the file, never to be judged as the whole.
    if (got < static_cast<std::size_t>(st.st_size)) return base::make_err(FileFault{Kind::Short, {}});
    bytes.resize(got);
    return read;
}

bool DataFolder::is_link(std::string_view name) const {
    struct stat st {};
    const std::string n(name);
    return ::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

base::Result<std::string, IoError> DataFolder::write_temporary(std::string_view name, std::string_view bytes) const {
    UniqueFd fd;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temporary = std::string(name) + "." + random_hex(8) + ".tmp";
        // Exclusive: an entry of that name (a link placed there included) is never written through.
        fd = UniqueFd(
            ::openat(fd_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno != EEXIST) return base::make_err(last_error());
    }
    if (!fd) return base::make_err(IoError::from_errno(EEXIST));
    auto failed = [&](IoError error) -> base::Result<std::string, IoError> {
        discard(temporary);
        return base::make_err(std::move(error));
    };
    if (const auto planted = take_fault(std::string(name), PlantedFileFault::At::Write))
        return failed(IoError::from_errno(*planted));
    if (auto written = write_all(fd.get(), bytes); !written.ok()) return failed(std::move(written).error());
    // On disk before it replaces the old file: a crash must not leave an empty file.
    if (::fsync(fd.get()) != 0) return failed(last_error());
    if (::close(fd.release()) != 0) return failed(last_error());
    return temporary;
}

base::Result<base::Unit, IoError> DataFolder::commit(const std::string& temporary, std::string_view name) const {
    const std::string target(name);
    if (::renameat(fd_.get(), temporary.c_str(), fd_.get(), target.c_str()) != 0) {
        const IoError error = last_error();
        discard(temporary);
        return base::make_err(error);
    }
    ::fsync(fd_.get());  // the rename itself on disk; a failure here loses nothing written
    return base::Unit{};
}

base::Result<base::Unit, IoError> DataFolder::replace_file(std::string_view name, std::string_view bytes) const {
    auto temporary = write_temporary(name, bytes);
    if (!temporary.ok()) return base::make_err(std::move(temporary).error());
    return commit(temporary.value(), name);
}

void DataFolder::discard(const std::string& temporary) const { ::unlinkat(fd_.get(), temporary.c_str(), 0); }

void DataFolder::remove_stale_temporaries(std::string_view name) const {
    const std::string prefix = std::string(name) + ".";
    for (const std::string& entry : list_names(fd_.get())) {
        if (entry.size() >= prefix.size() + 3 && entry.starts_with(prefix) && entry.ends_with("tmp") &&
            (entry.size() == prefix.size() + 3 || entry.ends_with(".tmp"))) {
            // unlinkat removes a link itself, never what it points to.
            ::unlinkat(fd_.get(), entry.c_str(), 0);
        }
    }
}

base::Result<std::string, IoError> DataFolder::keep_aside(std::string_view name) const {
    const std::string prefix = std::string(name) + ".invalid";
    std::set<std::uint64_t> taken;
    for (const std::string& entry : list_names(fd_.get())) {
        if (const auto n = aside_number(entry, prefix)) taken.insert(*n);
    }
    // One above the highest copy, so that numbers follow the order copies were made in; when the
    // highest number a name can hold is taken (a copy named by hand or by a tool), the lowest free
    // one: a copy that cannot be made would fail the save, and with it a report's record.
    const std::uint64_t highest = taken.empty() ? 0 : *taken.rbegin();
    std::uint64_t next = free_number_from(taken, highest + 1);
    const std::string source(name);
    run_planted_act(source, PlantedFileFault::At::Numbered);
    for (int attempt = 0; attempt < kKeepAsideTries && next != 0; ++attempt) {
        const std::string aside = prefix + "." + std::to_string(next);
        // Never over an entry already there: each copy keeps its own name.
        if (move_no_replace(fd_.get(), source, aside, source) == 0) {
            ::fsync(fd_.get());
            return aside;
        }
        if (errno != EEXIST) return base::make_err(last_error());
        // Taken since the listing (another program, or a name the listing could not number): the
        // next free one.
        taken.insert(next);
        next = free_number_from(taken, next + 1);
    }
    return base::make_err(IoError::from_errno(EEXIST));
}

base::Result<KeptAside, IoError> DataFolder::keep_aside_if_same(std::string_view name, const FileStamp& judged) const {
    const std::string n(name);
    run_planted_act(n, PlantedFileFault::At::BeforeKeep);
    struct stat st {};
    if (::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return KeptAside{KeptAside::Kind::Gone, {}};
        return base::make_err(last_error());
    }
    // Another entry, or the same file written or changed since (its permissions too, which the
    // check after the move cannot see, since the move itself sets a new change time): not what
    // was judged, and never moved.
    if (stamp_of(st) != judged) return KeptAside{KeptAside::Kind::Replaced, {}};
    run_planted_act(n, PlantedFileFault::At::BeforeMove);
    auto aside = keep_aside(name);
    if (!aside.ok()) {
        if (aside.error().code == ENOENT) return KeptAside{KeptAside::Kind::Gone, {}};
        return base::make_err(std::move(aside).error());
    }
    run_planted_act(n, PlantedFileFault::At::AfterMove);
    // Between the look and the rename another program may still have put its file in the name's
    // place: such a file goes back where it stood, unless yet another took the place meanwhile.
    // Then it stays kept under the new name, which the caller is given.
    if (::fstatat(fd_.get(), aside.value().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !same_file_moved(stamp_of(st), judged) && move_no_replace(fd_.get(), aside.value(), n, n) == 0) {
        ::fsync(fd_.get());
        return KeptAside{KeptAside::Kind::Replaced, {}};
    }
    return KeptAside{KeptAside::Kind::Moved, std::move(aside).value()};
}

base::Result<Removal, IoError> DataFolder::remove_if_same(std::string_view name, const FileStamp& read) const {
    const std::string n(name);
    run_planted_act(n, PlantedFileFault::At::BeforeRemove);
    struct stat st {};
    if (::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Removal::Gone;
        return base::make_err(last_error());
    }
    // Written, replaced or changed since the read: what stands there now was never judged.
    if (stamp_of(st) != read) return Removal::Replaced;
    // unlinkat removes the name itself, never what a link there points to.
    if (::unlinkat(fd_.get(), n.c_str(), 0) != 0) {
        if (errno == ENOENT) return Removal::Gone;
        return base::make_err(last_error());
    }
    ::fsync(fd_.get());
    return Removal::Removed;
}

std::vector<std::string> DataFolder::kept_aside_copies(std::string_view name) const {
    const std::string prefix = std::string(name) + ".invalid";
    std::vector<std::pair<std::uint64_t, std::string>> found;
    for (std::string& entry : list_names(fd_.get())) {
        const auto n = aside_number(entry, prefix);
        if (!n) continue;
        struct stat st {};
        if (::fstatat(fd_.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        found.emplace_back(*n, std::move(entry));
    }
    // The bare copy of older builds counts as 0: first.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [n, entry] : found) names.push_back(std::move(entry));
    return names;
}

void plant_file_fault(PlantedFileFault fault) {
    using At = PlantedFileFault::At;
    const bool acts = fault.at == At::BeforeOpen || fault.at == At::BeforeRead || fault.at == At::BeforeKeep ||
                      fault.at == At::BeforeMove || fault.at == At::Numbered || fault.at == At::AfterMove ||
                      fault.at == At::BeforeRemove;
    if (acts ? !fault.act : fault.error < 0 || (fault.error == 0 && fault.at != PlantedFileFault::At::Cut)) return;
    if (fault.count <= 0) return;
    auto& faults = planted_file_faults();
    std::lock_guard lock(faults.mutex);
    faults.pending.push_back(std::move(fault));
    faults_armed.store(true, std::memory_order_release);
}

void clear_planted_file_faults() {
    auto& faults = planted_file_faults();
    std::lock_guard lock(faults.mutex);
    faults.pending.clear();
    faults_armed.store(false, std::memory_order_release);
}

base::Result<FolderLock, LockFault> FolderLock::take(const DataFolder& folder, std::string_view name,
                                                     std::chrono::milliseconds wait) {
    const std::string n(name);
    const auto until = std::chrono::steady_clock::now() + wait;
    auto unusable = [](int error) { return base::make_err(LockFault{false, IoError::from_errno(error)}); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NONBLOCK: another program's lease on the lock file fails the open at once instead of
        // holding the caller until the kernel breaks the lease (45 s by default).
        UniqueFd fd(or_planted(n, PlantedFileFault::At::Open, [&] {
            return ::openat(folder.fd(), n.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                            0600);
        }));
        if (!fd) {
            if (errno == ELOOP && attempt == 0) {
                ::unlinkat(folder.fd(), n.c_str(), 0);
                continue;
            }
            return unusable(errno);
        }
        // Asked again and again rather than waited for: a holder that never lets go (a copy of
        // the program that hangs, another program) must not hold the caller, which may be the
        // window's own thread.
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return unusable(errno);
            if (std::chrono::steady_clock::now() >= until)
                return base::make_err(LockFault{true, IoError::from_errno(EWOULDBLOCK)});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return FolderLock(std::move(fd));
    }
    return unusable(ELOOP);
}

}  // namespace zorvan::app
