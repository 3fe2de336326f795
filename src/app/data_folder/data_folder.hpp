#pragma once
// The application's data folder as the program writes into it. The folder holds bearer tokens
// and the program is often started as root, so nothing here ever follows a link: every file
// is reached through the open folder (openat and friends) with links refused, a new file is
// written under a unique temporary name created exclusively (0600) and then renamed over its
// target, and whatever stands in a target's place that is not a plain file (a link, a pipe)
// is kept aside under a numbered name instead of being opened, followed or lost. A move into a
// kept copy's name never replaces what is there, also on a file system that refuses a no-replace
// rename (a link to the new name, then an unlink of the old, in its place).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/io_error.hpp"
#include "base/result.hpp"

namespace zorvan::app {

// Which file a read found and how it stood: another read with the same stamp and the same bytes
// saw the same file, unchanged (a rewrite in place changes the change time).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changed_s = 0;
    std::int64_t changed_ns = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// Why a file could not be read whole. Changed: the file was not the same after the read as when it
// was opened (another program wrote to it, cut it or grew it meanwhile), so the bytes may mix two
// versions. Short: the read gave fewer bytes than the file holds, though the file did not change
// (a read that ended early).
struct FileFault {
    enum class Kind { Missing, Link, Folder, NotAFile, TooLarge, Unreadable, Changed, Short };
    Kind kind = Kind::Unreadable;
    IoError error;    // for Unreadable
    FileStamp stamp;  // for Link, Folder, NotAFile and TooLarge: the entry that stands there
};

struct FileRead {
    std::string bytes;
    FileStamp stamp;  // as the file stood when it was opened
};

// An open descriptor, closed on every path.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What keep_aside_if_same did: moved the judged entry to `name`, found nothing there, or found
// another entry (or the same one changed) and left it.
struct KeptAside {
    enum class Kind { Moved, Gone, Replaced };
    Kind kind = Kind::Gone;
    std::string name;  // for Moved
};

// What remove_if_same did: deleted the file read, found nothing there, or found another entry (or
// the same file changed) and left it.
enum class Removal { Removed, Gone, Replaced };

// How many names keep_aside tries: each name taken between its listing and its move (another
// program making copies at the same moment) costs one. Past them the move fails (EEXIST) and the
// entry stays where it is.
inline constexpr int kKeepAsideTries = 64;

class DataFolder {
public:
    // Opens the folder; with create, makes it and every missing folder above it first (each
    // private to the user). A link in the folder's own place is refused, not followed.
    static base::Result<DataFolder, IoError> open(const std::filesystem::path& folder, bool create);

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }

    // The file's bytes, at most `limit` of them: a link, a folder, a pipe or device, a larger
    // file, a failed open or read and a read cut short are each a fault. Never blocks: not on a
    // pipe, and not on a lease another program holds on the file (the open fails at once).
    base::Result<FileRead, FileFault> read_file(std::string_view name, std::size_t limit) const;

    // Whether the name is taken by a link (which must never be opened through).
    bool is_link(std::string_view name) const;

    // Writes the bytes to a new temporary file beside `name` ("{name}.{random}.tmp", created
    // exclusively, 0600, flushed to disk) and gives its name. Nothing is left on failure.
    base::Result<std::string, IoError> write_temporary(std::string_view name, std::string_view bytes) const;
    // Renames the temporary over `name` (replacing whatever entry is there, never writing
    // through it) and flushes the folder; the temporary is removed when that fails.
    base::Result<base::Unit, IoError> commit(const std::string& temporary, std::string_view name) const;
    // write_temporary, then commit.
    base::Result<base::Unit, IoError> replace_file(std::string_view name, std::string_view bytes) const;
    void discard(const std::string& temporary) const;

    // Temporaries of `name` left behind by a process that ended mid-write (and the fixed
    // "{name}.tmp" of older builds). Only call it while no other writer can be mid-write.
    void remove_stale_temporaries(std::string_view name) const;

    // Moves `name` aside as "{name}.invalid.{n}", n one above the highest kept so far (or, when
    // the highest number a name can hold is taken, the lowest free one), and gives the new name.
    // The move never replaces an entry: a name taken meanwhile means the next free one (for at most
    // kKeepAsideTries names). Where the file system refuses a no-replace rename, the entry is
    // linked to the new name and then unlinked from the old (a folder, which cannot be linked,
    // then stays where it is and the move fails). No copy kept aside is ever deleted: each may
    // hold the only record of something (a claim code), and a move costs no space; the person
    // deletes them.
    base::Result<std::string, IoError> keep_aside(std::string_view name) const;
    // Moves `name` aside as keep_aside does, but only while it is still the entry a read judged:
    // the same file, unchanged since its stamp was taken (every field of it, before the move;
    // after it, all but the change time the move sets). Another program may put a file in its
    // place at any moment (a list restored by hand); that file is never moved (Replaced: one that
    // landed between the look and the move goes back), and nothing there is nothing to keep (Gone).
    base::Result<KeptAside, IoError> keep_aside_if_same(std::string_view name, const FileStamp& judged) const;
    // Deletes `name` only while it is still the file a read found, unchanged since (its whole
    // stamp); what stands there otherwise is left as it is.
    base::Result<Removal, IoError> remove_if_same(std::string_view name, const FileStamp& read) const;
    // The copies of `name` kept aside that stand in the folder now: the plain files named
    // "{name}.invalid.{n}" with n any number an unsigned 64-bit integer holds (0 too, which the
    // program never makes but a person or a tool may), in number order, after the bare
    // "{name}.invalid" older builds kept. Each entry is only looked at (never opened, never
    // followed): a link, a folder or a pipe under such a name is left out.
    std::vector<std::string> kept_aside_copies(std::string_view name) const;

private:
    DataFolder(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    UniqueFd fd_;
    std::filesystem::path path_;
};

// Why a folder lock was not had: another process holds it (busy), or the lock file could not be
// opened (the error; EWOULDBLOCK there is another program's lease on the file).
struct LockFault {
    bool busy = false;
    IoError error;
};

// An advisory lock (flock) on a lock file in the folder, held until destroyed. Other
// processes of the program take the same lock around each change of the folder's files.
class FolderLock {
public:
    // Waits at most `wait` for the lock (a zero wait asks once). Never blocks longer: a lease
    // another program holds on the lock file fails the open at once. A link in the lock file's
    // place is removed (nobody can hold a lock through it), never followed.
    static base::Result<FolderLock, LockFault> take(const DataFolder& folder, std::string_view name,
                                                    std::chrono::milliseconds wait);

private:
    explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// For tests: a disk that fails now and then, a process out of descriptors, a file held under a
// lease or a read that ends early cannot be made on demand, so a test can ask that the next
// `count` calls of read_file for a file called `name` fail with the error number `error`, at the
// open or at the first read, or (Cut) that their reads end after `error` bytes, once `after` such
// calls have gone through unharmed; Open also fails the open of a lock file of that name
// (FolderLock::take). Write: the next writes of a temporary of `name` fail with `error` (a full
// disk, say). Another program's change at a chosen moment cannot be timed from outside either:
// BeforeOpen runs `act` as read_file starts, BeforeRead once the file is open and looked at,
// before its bytes are read; BeforeKeep as keep_aside_if_same starts, before it looks at the
// entry, BeforeMove once it has found the judged entry still there, before it moves it, Numbered
// once keep_aside has listed the copies and chosen the new one's number, before the move,
// AfterMove once keep_aside_if_same moved the entry, before it looks at the moved file again;
// BeforeRemove as remove_if_same starts. A file system that refuses a no-replace rename cannot be
// had on demand either: NoReplace makes the next `count` such renames of `name` (the entry kept
// aside, or put back) fail with `error` (EINVAL, as such a file system answers).
struct PlantedFileFault {
    enum class At {
        Open,
        Read,
        Cut,
        Write,
        NoReplace,
        BeforeOpen,
        BeforeRead,
        BeforeKeep,
        BeforeMove,
        Numbered,
        AfterMove,
        BeforeRemove
    };
    std::string name;
    At at = At::Open;
    int error = 0;
    int count = 1;
    int after = 0;
    std::function<void()> act;
};
void plant_file_fault(PlantedFileFault fault);
void clear_planted_file_faults();

// Creates the folder and every missing folder above it, each made private to the user (0700).
base::Result<base::Unit, IoError> create_private_dirs(const std::filesystem::path& dir);

}  // namespace zorvan::app
