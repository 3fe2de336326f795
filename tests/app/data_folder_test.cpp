// The data folder under attack and under strain: links in every file's place, two program
// processes saving at once, a full disk, a read-only disk, and files that cannot be read. The
// tests run as root (as the program often does), so permission bits stop nothing: unreadable
// files are pipes and folders, and the disk cases mount a small tmpfs in a private mount
// namespace of a child process (skipped with the reason when mounting is not allowed).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/app_handle.hpp"
#include "app/data_folder/data_folder.hpp"
#include "app/history/history_actions.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_store.hpp"
#include "app/startup/setup_hook.hpp"
#include "app/state/app_state.hpp"
#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace za = zorvan::app;
namespace zt = zorvan::testing;
namespace fs = std::filesystem;

namespace {

using zt::read_file;

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

za::Entry entry(std::string id, std::string manufacturer = "") {
    za::Entry e;
    e.session_id = std::move(id);
    e.server = "https://api.zorvan.test";
    e.upload_token = "secret-token";
    e.sent_at = 1714550000000;
    e.claim_expires_at = "2030-01-01T00:00:00Z";
    if (!manufacturer.empty()) e.manufacturer = std::move(manufacturer);
    return e;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool any_temporary(const fs::path& folder) {
    for (const auto& name : names_in(folder)) {
        if (name.ends_with(".tmp")) return true;
    }
    return false;
}

// The program on the fake platform with its data folder under `local`.
struct Program {
    zorvan::win::fake::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    std::shared_ptr<za::AppState> state = std::make_shared<za::AppState>(fake.clock);
    za::AppHandle app{platform, state};
    fs::path folder;
    fs::path path;

    explicit Program(const fs::path& local) : folder(local / "app.zorvan.desktop"), path(folder / "history.json") {
        fake.folders.local_app_data_path = zorvan::base::to_utf16(local.string());
    }
    std::vector<za::Entry> load() { return za::load_history(path, fake.clock); }
    std::string log() { return *state->log.lock(); }
};

// Runs the body in a child process (its own mount namespace may be changed there) and gives
// its exit code; a child that hangs is ended by its alarm and gives -signal.
constexpr int kSkip = 77;
int in_child(const std::function<int()>& body, unsigned alarm_seconds = 60) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(alarm_seconds);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

// In a child: a private mount namespace with a fresh tmpfs at `at`.
bool mount_tmpfs(const fs::path& at, const char* options) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}

#define CHILD_CHECK(cond)                                                                 \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                                     \
        }                                                                                 \
    } while (0)

TEST(DataFolder, LinksInEveryFilesPlaceAreNeverFollowed) {
    zt::TempDir dir;
    Program program(dir.path());
    fs::create_directories(program.folder);
    const fs::path victim = dir.path() / "victim";
    write_file(victim, "untouched");
    // The fixed temporary name of older builds, the lock file and a kept-aside copy: each a
    // link to a file the program must never write.
    for (const char* name : {"history.json.tmp", "history.json.lock", "history.json.invalid.1"})
        fs::create_symlink(victim, program.folder / name);
    write_file(program.path, "not a history");

    ASSERT_TRUE(za::record_sent_report(program.app, entry("s-1")).ok());
    EXPECT_EQ(read_file(victim), "untouched");
    EXPECT_EQ(program.load(), std::vector<za::Entry>{entry("s-1")});
    EXPECT_FALSE(fs::is_symlink(program.path));
    EXPECT_EQ(fs::status(program.path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The leftover temporary is gone, the earlier copy kept aside stays as it was, and the
    // invalid file got a name of its own.
    EXPECT_FALSE(fs::exists(fs::symlink_status(program.folder / "history.json.tmp")));
    EXPECT_TRUE(fs::is_symlink(program.folder / "history.json.invalid.1"));
    EXPECT_EQ(read_file(program.folder / "history.json.invalid.2"), "not a history");

    // The marker: a link to a file that exists is kept aside when the report thread writes it.
    fs::create_symlink(victim, program.folder / "first-run.json");
    ASSERT_TRUE(za::write_first_run_marker(program.folder, "0.3.4").ok());
    EXPECT_EQ(read_file(victim), "untouched");
    EXPECT_FALSE(fs::is_symlink(program.folder / "first-run.json"));
    EXPECT_EQ(read_file(program.folder / "first-run.json"), R"({"version":"0.3.4"})");
    EXPECT_TRUE(fs::is_symlink(program.folder / "first-run.json.invalid.1"));
}

TEST(DataFolder, ADataFolderThatIsALinkIsRefused) {
    zt::TempDir dir;
    Program program(dir.path());
    fs::create_directories(dir.path() / "elsewhere");
    fs::create_directory_symlink(dir.path() / "elsewhere", program.folder);
    const auto saved = za::record_sent_report(program.app, entry("s-1"));
    ASSERT_FALSE(saved.ok());
    // Said with the folder's name: the page shows the first word of a failure as what failed.
    const std::string said = saved.error().describe();
    EXPECT_EQ(said.rfind("app.zorvan.desktop could not be opened: ", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("(os error 40)") || said.ends_with("(os error 20)")) << said;
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    EXPECT_FALSE(za::write_first_run_marker(program.folder, "0.3.4").ok());
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

// Spawns the saver program; its standard output goes to `out`.
pid_t spawn_saver(const fs::path& local, const std::string& prefix, int count, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string n = std::to_string(count);
    std::vector<std::string> args{ZORVAN_HISTORY_SAVER, local.string(), prefix, n};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST(DataFolder, TwoProcessesSavingAtOnceLoseNothing) {
    constexpr int kRounds = 20;
    constexpr int kEach = 12;  // 24 records stay within the 50 a history keeps
    int torn = 0;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        zt::TempDir dir;
        const pid_t a = spawn_saver(dir.path(), "a-", kEach, dir.path() / "a.out");
        const pid_t b = spawn_saver(dir.path(), "b-", kEach, dir.path() / "b.out");
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        for (const pid_t pid : {a, b}) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const auto text = read_file(dir.path() / "app.zorvan.desktop" / "history.json");
        const auto read = za::read_history_text(text);
        if (!read.ok()) {
            ++torn;
            continue;
        }
        std::set<std::string> kept;
        for (const auto& e : read.value()) kept.insert(e.session_id);
        for (const char* out : {"a.out", "b.out"}) {
            std::istringstream saved(read_file(dir.path() / out));
            std::string id;
            while (std::getline(saved, id)) {
                if (!kept.contains(id)) ++lost;
            }
        }
    }
    EXPECT_EQ(torn, 0) << "rounds that left a history that does not read";
    EXPECT_EQ(lost, 0) << "records whose save succeeded but that are not in the file";
}

TEST(DataFolder, AFullDiskFailsTheSaveAndLosesNothing) {
    zt::TempDir dir;
    const int code = in_child([&] {
        if (!mount_tmpfs(dir.path(), "size=64k,mode=0700")) return kSkip;
        Program program(dir.path());
        CHILD_CHECK(za::record_sent_report(program.app, entry("s-1")).ok());
        const std::string before = read_file(program.path);
        {
            // Fill every block left.
            std::ofstream filler(dir.path() / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size()), filler.flush();
        }
        const auto saved = za::record_sent_report(program.app, entry("s-2", std::string(6000, 'M')));
        CHILD_CHECK(!saved.ok());
        CHILD_CHECK(saved.error().kind_text() == "no storage space");
        CHILD_CHECK(read_file(program.path) == before);
        CHILD_CHECK(!any_temporary(program.folder));
        fs::remove(dir.path() / "filler");
        CHILD_CHECK(za::record_sent_report(program.app, entry("s-2")).ok());
        CHILD_CHECK(program.load().size() == 2);
        return 0;
    });
    if (code == kSkip) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace (needs root)";
    EXPECT_EQ(code, 0);
}

TEST(DataFolder, AReadOnlyDiskFailsTheSaveAndStillReads) {
    zt::TempDir dir;
    const int code = in_child([&] {
        if (!mount_tmpfs(dir.path(), "size=1m,mode=0700")) return kSkip;
        Program program(dir.path());
        CHILD_CHECK(za::record_sent_report(program.app, entry("s-1")).ok());
        if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kSkip;
        const auto saved = za::record_sent_report(program.app, entry("s-2"));
        CHILD_CHECK(!saved.ok());
        // The change stops at the history's lock, which cannot be had on a read-only disk.
        CHILD_CHECK(saved.error().describe() ==
                    "history.json.lock could not be opened: " + std::string(std::strerror(EROFS)) + " (os error 30)");
        CHILD_CHECK(program.load() == std::vector<za::Entry>{entry("s-1")});
        return 0;
    });
    if (code == kSkip) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace (needs root)";
    EXPECT_EQ(code, 0);
}

TEST(DataFolder, FilesThatCannotBeReadReadAsEmptyAndAreKeptOrRefused) {
    zt::TempDir dir;
    // A pipe in the file's place: opening it for reading would wait for a writer forever, so
    // this runs in a child with an alarm.
    const int code = in_child(
        [&] {
            Program program(dir.path());
            fs::create_directories(program.folder);
            CHILD_CHECK(::mkfifo(program.path.c_str(), 0600) == 0);
            CHILD_CHECK(program.load().empty());
            CHILD_CHECK(za::record_sent_report(program.app, entry("s-1")).ok());
            CHILD_CHECK(program.load() == std::vector<za::Entry>{entry("s-1")});
            CHILD_CHECK(fs::is_fifo(program.folder / "history.json.invalid.1"));
            CHILD_CHECK(program.log().find("history file is not a plain file; kept it as history.json.invalid.1") !=
                        std::string::npos);
            return 0;
        },
        20);
    EXPECT_EQ(code, 0) << (code == -SIGALRM ? "a pipe in the history's place held the program" : "");

    // A folder in the file's place is moved aside whole, with what it holds, and the record saved.
    Program program(dir.path() / "second");
    fs::create_directories(program.path);
    write_file(program.path / "inside", "kept");
    EXPECT_TRUE(program.load().empty());
    const auto saved = za::record_sent_report(program.app, entry("s-1"));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().kept_as, "history.json.invalid.1");
    EXPECT_EQ(read_file(program.folder / "history.json.invalid.1" / "inside"), "kept");
    EXPECT_EQ(program.load(), std::vector<za::Entry>{entry("s-1")});
    EXPECT_FALSE(any_temporary(program.folder));

    // A file in the data folder's place.
    Program blocked(dir.path() / "third");
    fs::create_directories(blocked.folder.parent_path());
    write_file(blocked.folder, "a file, not a folder");
    EXPECT_TRUE(blocked.load().empty());
    EXPECT_FALSE(za::record_sent_report(blocked.app, entry("s-1")).ok());
    EXPECT_EQ(read_file(blocked.folder), "a file, not a folder");
}

TEST(DataFolder, WithoutProcAReadNeverPassesOffOneFilesBytesAsAnothers) {
    // Where /proc is not mounted (a container, a sandbox), a file looked at is opened again by its
    // name, and another program may have put another file there in between: the read must then
    // fail, never give the bytes of the file now there as those of the file looked at. /proc is
    // masked in a private mount namespace while another process swaps two files over and over.
    zt::TempDir dir;
    const int code = in_child([&] {
        if (!mount_tmpfs("/proc", "size=64k")) return kSkip;
        CHILD_CHECK(!fs::exists("/proc/self/fd"));
        auto folder = za::DataFolder::open(dir.path(), true);
        CHILD_CHECK(folder.ok());
        const std::string mine(3000, 'A');
        const std::string theirs(2000, 'B');
        write_file(dir.path() / "history.json", mine);
        write_file(dir.path() / "other.json", theirs);
        struct stat st {};
        CHILD_CHECK(::stat((dir.path() / "history.json").c_str(), &st) == 0);
        const auto mine_inode = static_cast<std::uint64_t>(st.st_ino);
        const pid_t swapper = ::fork();
        if (swapper == 0) {
            ::alarm(60);
            const int fd = folder.value().fd();
            for (;;) ::renameat2(fd, "history.json", fd, "other.json", RENAME_EXCHANGE);
        }
        int read_whole = 0;
        int mixed = 0;
        for (int i = 0; i < 20000; ++i) {
            const auto read = folder.value().read_file("history.json", 1 << 20);
            if (!read.ok()) continue;
            ++read_whole;
            const std::string& expected = read.value().stamp.inode == mine_inode ? mine : theirs;
            if (read.value().bytes != expected) ++mixed;
        }
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        std::fprintf(stderr, "reads of a file that was looked at: %d whole, %d of another file\n", read_whole, mixed);
        CHILD_CHECK(read_whole > 0);
        CHILD_CHECK(mixed == 0);
        return 0;
    });
    if (code == kSkip) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace (needs root)";
    EXPECT_EQ(code, 0);
}

// Another program (an indexer, a backup tool) holding a write lease on a file of the folder until
// told to let go. It ignores the kernel's signal to give the lease up, as a program that handles
// it itself would, so the lease stands until the kernel breaks it (45 s by default).
struct LeaseHolder {
    pid_t pid = -1;
    int release = -1;
    bool taken = false;

    explicit LeaseHolder(const fs::path& file) {
        int ready[2];
        int told[2];
        if (::pipe(ready) != 0 || ::pipe(told) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::alarm(60);
            ::close(ready[0]);
            ::close(told[1]);
            ::signal(SIGIO, SIG_IGN);
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
                (void)::write(ready[1], "s", 1);
                ::_exit(0);
            }
            (void)::write(ready[1], "r", 1);
            char byte;
            (void)::read(told[0], &byte, 1);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(told[0]);
        release = told[1];
        char got = 0;
        taken = ::read(ready[0], &got, 1) == 1 && got == 'r';
        ::close(ready[0]);
    }
    void let_go() {
        if (release >= 0) ::close(release);
        release = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LeaseHolder() { let_go(); }
};

TEST(DataFolder, ALeaseOnTheHistoryOrItsLockFailsTheChangeAtOnceAndLosesNothing) {
    // Waiting for the holder to let go could hold the window's thread for the kernel's whole
    // lease-break time: the open fails at once, as any failed read or busy lock.
    const std::string unavailable =
        std::string(std::strerror(EWOULDBLOCK)) + " (os error " + std::to_string(EWOULDBLOCK) + ")";
    // Each change gives its failure text, or nothing when it was made.
    struct Case {
        const char* file;
        std::function<std::string(Program&)> change;
        std::string text;
    };
    const Case cases[] = {
        {"history.json",
         [](Program& p) {
             auto recorded = za::record_sent_report(p.app, entry("s-3"));
             return recorded ? std::string() : recorded.error().describe();
         },
         "history.json could not be read: " + unavailable},
        {"history.json.lock",
         [](Program& p) {
             auto removed = za::remove_history(p.app, "s-1");
             return removed ? std::string() : removed.error();
         },
         "history.json.lock could not be opened: " + unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zt::TempDir dir;
        Program program(dir.path());
        ASSERT_TRUE(za::record_sent_report(program.app, entry("s-1")).ok());
        ASSERT_TRUE(za::record_sent_report(program.app, entry("s-2")).ok());
        {
            // The lock file exists once a change was made.
            const std::string before = read_file(program.path);
            LeaseHolder holder(program.folder / c.file);
            ASSERT_GT(holder.pid, 0);
            if (!holder.taken) GTEST_SKIP() << "this file system takes no leases";
            const auto started = std::chrono::steady_clock::now();
            const std::string failed = c.change(program);
            const auto took = std::chrono::steady_clock::now() - started;
            // The holder is still there: it did not die of the break signal (a child that died
            // is no longer running, reaped or not).
            EXPECT_EQ(::waitpid(holder.pid, nullptr, WNOHANG), 0);
            holder.let_go();
            EXPECT_EQ(failed, c.text);
            // A moment, far from the break time; room for a slow, busy machine.
            EXPECT_LT(took, std::chrono::seconds(10));
            EXPECT_EQ(read_file(program.path), before);
        }
        // Once the holder let go, the change is made.
        EXPECT_EQ(c.change(program), "");
        EXPECT_NE(read_file(program.path).find("s-"), std::string::npos);
    }
}

// A file that is not a history is moved aside under a name no entry holds: when the highest number
// a name can hold is taken (a copy named by hand, or by a tool), another free name, never a failed
// save that would lose the report's record.
TEST(DataFolder, ACopyUnderTheHighestNumberStillLeavesAFreeNameForTheNext) {
    constexpr const char* kMost = "history.json.invalid.18446744073709551615";
    struct Case {
        const char* name;
        std::vector<std::string> files;    // plain files there before the record
        std::vector<std::string> folders;  // folders there: a name taken all the same
        std::string kept_as;
    };
    const Case cases[] = {
        {"the highest alone", {kMost}, {}, "history.json.invalid.1"},
        {"the highest and the lowest",
         {kMost, "history.json.invalid.1"},
         {"history.json.invalid.2"},
         "history.json.invalid.3"},
        {"one below the highest", {"history.json.invalid.18446744073709551614"}, {}, kMost},
        {"zero", {"history.json.invalid.0"}, {}, "history.json.invalid.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::TempDir dir;
        Program program(dir.path());
        fs::create_directories(program.folder);
        for (const auto& f : c.files) write_file(program.folder / f, "an earlier copy");
        for (const auto& f : c.folders) fs::create_directory(program.folder / f);
        write_file(program.path, "not a history");
        // Judged only once it has stood still: seen now, then again once the wait is over.
        EXPECT_TRUE(program.load().empty());
        program.fake.clock.advance_ms(10'500);
        const auto saved = za::record_sent_report(program.app, entry("s-1"));
        ASSERT_TRUE(saved.ok()) << saved.error().describe();
        EXPECT_EQ(saved.value().kept_as, c.kept_as);
        EXPECT_EQ(read_file(program.folder / c.kept_as), "not a history");
        EXPECT_EQ(program.load(), std::vector<za::Entry>{entry("s-1")});
        for (const auto& f : c.files) EXPECT_EQ(read_file(program.folder / f), "an earlier copy") << f;
    }
}

// The set-aside moves only the very file that was judged: a stamp that differs in any one field
// (another file, or the same one written, cut or changed since) is never moved, not even for a
// moment. The move's own look afterwards would put such a file back, so the test watches for the
// move itself.
TEST(DataFolder, KeepAsideIfSameNeverMovesAFileWhoseStampDiffersInAnyField) {
    zt::TempDir dir;
    auto folder = za::DataFolder::open(dir.path(), true);
    ASSERT_TRUE(folder.ok());
    write_file(dir.path() / "history.json", "not a history");
    const auto read = folder.value().read_file("history.json", 1024);
    ASSERT_TRUE(read.ok());
    const za::FileStamp judged = read.value().stamp;
    using Field = std::function<void(za::FileStamp&)>;
    const std::pair<const char*, Field> differences[] = {
        {"device", [](za::FileStamp& s) { ++s.device; }},
        {"inode", [](za::FileStamp& s) { ++s.inode; }},
        {"size", [](za::FileStamp& s) { ++s.size; }},
        {"change time", [](za::FileStamp& s) { ++s.changed_s; }},
        {"change time's nanoseconds", [](za::FileStamp& s) { s.changed_ns = (s.changed_ns + 1) % 1'000'000'000; }},
        {"write time", [](za::FileStamp& s) { ++s.modified_s; }},
        {"write time's nanoseconds", [](za::FileStamp& s) { s.modified_ns = (s.modified_ns + 1) % 1'000'000'000; }},
    };
    for (const auto& [field, differ] : differences) {
        SCOPED_TRACE(field);
        za::FileStamp other = judged;
        differ(other);
        bool moved = false;
        za::plant_file_fault({"history.json", za::PlantedFileFault::At::AfterMove, 0, 1, 0, [&] { moved = true; }});
        const auto kept = folder.value().keep_aside_if_same("history.json", other);
        za::clear_planted_file_faults();
        ASSERT_TRUE(kept.ok());
        EXPECT_EQ(kept.value().kind, za::KeptAside::Kind::Replaced);
        EXPECT_FALSE(moved);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"history.json"});
    }
    // The very file, unchanged: moved.
    const auto kept = folder.value().keep_aside_if_same("history.json", judged);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().kind, za::KeptAside::Kind::Moved);
    EXPECT_EQ(read_file(dir.path() / "history.json.invalid.1"), "not a history");
}

// What another program does to the judged file in the moments before the move: a change of its
// permissions alone (seen only by its change time, which the move itself would reset) stops the
// move before it; a write that keeps the size and the second of its write time, caught after the
// move by the nanoseconds, sends it back where it stood.
TEST(DataFolder, AChangeToTheJudgedFileJustBeforeTheMoveLeavesItInPlace) {
    struct Case {
        const char* name;
        za::PlantedFileFault::At at;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"permissions changed before the look", za::PlantedFileFault::At::BeforeKeep,
         [](const fs::path& file) { fs::permissions(file, fs::perms::owner_read); }},
        {"written in the same second before the move", za::PlantedFileFault::At::BeforeMove,
         [](const fs::path& file) {
             struct stat st {};
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             { std::ofstream(file, std::ios::binary | std::ios::in) << "NOT"; }
             timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_nsec = (st.st_mtim.tv_nsec + 1) % 1'000'000'000;
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
    };
    // Also where the file system refuses a no-replace rename: the moves there and back are links
    // and unlinks, and leave nothing behind.
    for (const bool refuses_no_replace : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (refuses_no_replace ? ", no-replace renames refused" : ""));
            zt::TempDir dir;
            auto folder = za::DataFolder::open(dir.path(), true);
            ASSERT_TRUE(folder.ok());
            const fs::path file = dir.path() / "history.json";
            write_file(file, "not a history");
            const auto read = folder.value().read_file("history.json", 1024);
            ASSERT_TRUE(read.ok());
            if (refuses_no_replace)
                za::plant_file_fault({"history.json", za::PlantedFileFault::At::NoReplace, EINVAL, 100, 0});
            za::plant_file_fault({"history.json", c.at, 0, 1, 0, [&] { c.change(file); }});
            const auto kept = folder.value().keep_aside_if_same("history.json", read.value().stamp);
            za::clear_planted_file_faults();
            ASSERT_TRUE(kept.ok());
            EXPECT_EQ(kept.value().kind, za::KeptAside::Kind::Replaced);
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"history.json"});
        }
    }
}

// A file system that refuses a no-replace rename (EINVAL, as some network and FUSE file systems
// answer) still lets a file that is not a history be set aside, so the record of a sent report
// goes on. Whatever the file system, a copy another program puts under the chosen name between
// the listing and the move stays whole: the file takes the next name. A folder, which cannot be
// linked, stays where it is there, with what it holds, and the record fails.
TEST(DataFolder, AFileIsSetAsideNeverOverACopyAlsoWhereNoReplaceRenamesAreRefused) {
    struct Case {
        const char* name;
        bool refuses_no_replace;
        bool copy_lands;
    };
    const Case cases[] = {
        {"a copy lands at the chosen name", false, true},
        {"no-replace renames refused", true, false},
        {"no-replace renames refused, and a copy lands at the chosen name", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::TempDir dir;
        Program program(dir.path());
        fs::create_directories(program.folder);
        write_file(program.path, "not a history");
        EXPECT_TRUE(program.load().empty());
        program.fake.clock.advance_ms(10'500);
        if (c.refuses_no_replace)
            za::plant_file_fault({"history.json", za::PlantedFileFault::At::NoReplace, EINVAL, 100, 0});
        if (c.copy_lands) {
            za::plant_file_fault({"history.json", za::PlantedFileFault::At::Numbered, 0, 1, 0,
                                  [&] { write_file(program.folder / "history.json.invalid.1", "another copy"); }});
        }
        const auto saved = za::record_sent_report(program.app, entry("s-1"));
        za::clear_planted_file_faults();
        ASSERT_TRUE(saved.ok()) << saved.error().describe();
        const std::string kept_as = c.copy_lands ? "history.json.invalid.2" : "history.json.invalid.1";
        EXPECT_EQ(saved.value().kept_as, kept_as);
        EXPECT_EQ(read_file(program.folder / kept_as), "not a history");
        if (c.copy_lands) {
            EXPECT_EQ(read_file(program.folder / "history.json.invalid.1"), "another copy");
        }
        EXPECT_EQ(program.load(), std::vector<za::Entry>{entry("s-1")});
        std::vector<std::string> names{"history.json", "history.json.invalid.1", "history.json.lock"};
        if (c.copy_lands) names.insert(names.begin() + 2, "history.json.invalid.2");
        EXPECT_EQ(names_in(program.folder), names);
    }

    zt::TempDir dir;
    Program program(dir.path());
    fs::create_directories(program.path);
    write_file(program.path / "kept.txt", "what the folder holds");
    za::plant_file_fault({"history.json", za::PlantedFileFault::At::NoReplace, EINVAL, 100, 0});
    const auto saved = za::record_sent_report(program.app, entry("s-1"));
    za::clear_planted_file_faults();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, EINVAL) << saved.error().describe();
    EXPECT_EQ(read_file(program.path / "kept.txt"), "what the folder holds");
    EXPECT_EQ(names_in(program.folder), (std::vector<std::string>{"history.json", "history.json.lock"}));
}

// The clear deletes the list it read, and only that: a file put in its place, or the same file
// written or changed after the read, is left as it stands and the clear says so.
TEST(DataFolder, TheClearDeletesOnlyTheFileItRead) {
    const std::vector<za::Entry> restored{entry("restored")};
    const std::pair<const char*, std::function<void(const fs::path&)>> changes[] = {
        {"another list renamed over it",
         [&](const fs::path& file) {
             write_file(file.parent_path() / "restored.json", za::write_history_text(restored));
             fs::rename(file.parent_path() / "restored.json", file);
         }},
        {"written over", [&](const fs::path& file) { write_file(file, za::write_history_text(restored)); }},
        {"permissions changed", [](const fs::path& file) { fs::permissions(file, fs::perms::owner_read); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.first);
        const auto& change = c.second;  // a lambda may not capture a structured binding (clang 14)
        zt::TempDir dir;
        Program program(dir.path());
        ASSERT_TRUE(za::record_sent_report(program.app, entry("s-1")).ok());
        za::plant_file_fault(
            {"history.json", za::PlantedFileFault::At::BeforeRemove, 0, 1, 0, [&] { change(program.path); }});
        const auto cleared = za::clear_history(program.app);
        za::clear_planted_file_faults();
        ASSERT_FALSE(cleared.ok());
        EXPECT_EQ(cleared.error(), "history.json changed while it was read");
        EXPECT_TRUE(fs::exists(program.path));
    }
    zt::TempDir dir;
    Program program(dir.path());
    ASSERT_TRUE(za::record_sent_report(program.app, entry("s-1")).ok());
    ASSERT_TRUE(za::clear_history(program.app).ok());
    EXPECT_FALSE(fs::exists(program.path));
}

// A lock file the system does not let this user make or open is named as itself, the lock file,
// with the folder where it is: the person's way on is that folder's permissions. (The tests run
// as root, whom nothing is refused: the refusal is planted.)
TEST(DataFolder, ARefusedLockFileIsNamedAsTheLockFile) {
    for (const int error : {EACCES, EPERM}) {
        SCOPED_TRACE(error);
        zt::TempDir dir;
        Program program(dir.path());
        ASSERT_TRUE(za::record_sent_report(program.app, entry("s-1")).ok());
        const std::string before = read_file(program.path);
        za::plant_file_fault({"history.json.lock", za::PlantedFileFault::At::Open, error, 1, 0});
        const auto removed = za::remove_history(program.app, "s-1");
        za::clear_planted_file_faults();
        ASSERT_FALSE(removed.ok());
        EXPECT_EQ(removed.error(),
                  "history.json.lock could not be written: the system does not let this user write "
                  "there: " +
                      za::IoError::from_errno(error).describe() + "; the folder is at " + program.folder.string());
        EXPECT_EQ(read_file(program.path), before);
    }
}

}  // namespace
