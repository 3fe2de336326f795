// The elevated helper and whatever sits at its pipe's path: the program started as its helper
// (the tests run as root, like a helper started through pkexec) with a folder at /tmp/NAME that
// another user planted, that others may enter, that is a link, or whose socket is a link. It
// must end with the pipe failure (exit 4) and give nothing to the socket it was pointed at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_info.hpp"
#include "platform/linux/pipe_folder.hpp"

extern char** environ;

namespace fs = std::filesystem;
namespace lb = zorvan::win::linux_backend;

namespace {

constexpr uid_t kNobody = 65534;

// A listening socket at a path, made by root or, on a thread of its own that takes the user's
// identity for the moment, by another user (its peer credentials are that user's).
class Listener {
public:
    Listener(const std::string& path, std::optional<uid_t> as_user = std::nullopt) {
        std::thread([&] {
            // Raw calls: they change this thread only, not the whole test process.
            if (as_user && ::syscall(SYS_setresuid, -1, *as_user, -1) != 0) return;
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
            if (as_user) (void)::syscall(SYS_setresuid, -1, 0, -1);
        }).join();
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return fd_ >= 0; }

    // What a client that connected wrote, or none when nobody connected.
    std::optional<std::string> received() const {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return std::nullopt;
        std::string text;
        char chunk[4096];
        pollfd p{client, POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(client, chunk, sizeof chunk);
            if (n <= 0) break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(client);
        return text;
    }

private:
    int fd_ = -1;
};

// A pipe name of this test and its folder, removed (with what a case put there) at the end.
struct PipeSpot {
    explicit PipeSpot(const std::string& what)
        : name("\\\\.\\pipe\\zorvan-drive-health-test-" + std::to_string(::getpid()) + "-" + what),
          folder("/tmp/zorvan-drive-health-test-" + std::to_string(::getpid()) + "-" + what),
          elsewhere(folder + "-elsewhere") {
        clear();
    }
    ~PipeSpot() { clear(); }
    void clear() const {
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::remove_all(elsewhere, ec);
    }
    std::string socket() const { return folder + "/socket"; }

    std::string name;
    std::string folder;
    std::string elsewhere;  // a folder for what a link points at
};

void make_folder(const std::string& path, mode_t mode, uid_t owner) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Runs the program as its helper for the pipe, with PKEXEC_UID as given (none: unset); its exit code.
int run_helper(const std::string& pipe_name, std::optional<std::string> pkexec_uid) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).substr(0, 11) != "PKEXEC_UID=") env_text.emplace_back(*e);
    }
    if (pkexec_uid) env_text.push_back("PKEXEC_UID=" + *pkexec_uid);
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = ZORVAN_PROGRAM;
    std::string sw = "--read-drive-health";
    std::string name = pipe_name;
    char* argv[] = {program.data(), sw.data(), name.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, env.data()) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(HelperPipeFolder, AFolderThatIsNotTheCallersOwnIsRefusedAndGetsNothing) {
    ASSERT_EQ(::geteuid(), 0u) << "the helper runs as root here, as it does through pkexec";
    struct Case {
        const char* what;
        // Lays out the spot; gives the listener the helper must not reach.
        std::function<std::unique_ptr<Listener>(const PipeSpot&)> plant;
        std::optional<std::string> pkexec_uid;
    };
    const auto root_folder_with_socket = [](const PipeSpot& s) {
        make_folder(s.folder, 0700, 0);
        return std::make_unique<Listener>(s.socket());
    };
    const Case cases[] = {
        {"planted",
         [](const PipeSpot& s) {
             make_folder(s.folder, 0700, kNobody);
             return std::make_unique<Listener>(s.socket());
         },
         std::nullopt},
        {"open",
         [](const PipeSpot& s) {
             make_folder(s.folder, 0755, 0);
             return std::make_unique<Listener>(s.socket());
         },
         std::nullopt},
        {"socket-link",
         [](const PipeSpot& s) {
             make_folder(s.folder, 0700, 0);
             make_folder(s.elsewhere, 0700, 0);
             auto target = std::make_unique<Listener>(s.elsewhere + "/socket");
             fs::create_symlink(s.elsewhere + "/socket", s.socket());
             return target;
         },
         std::nullopt},
        {"folder-link",
         [](const PipeSpot& s) {
             make_folder(s.elsewhere, 0700, 0);
             auto target = std::make_unique<Listener>(s.elsewhere + "/socket");
             fs::create_symlink(s.elsewhere, s.folder);
             return target;
         },
         std::nullopt},
        // Started through pkexec by another user, the folder must be that user's.
        {"other-caller", root_folder_with_socket, std::to_string(kNobody)},
        {"bad-caller", root_folder_with_socket, "12x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PipeSpot spot(c.what);
        const auto target = c.plant(spot);
        ASSERT_TRUE(target->listening());
        EXPECT_EQ(run_helper(spot.name, c.pkexec_uid), zorvan::kExitHelperPipeFailed);
        EXPECT_EQ(target->received(), std::nullopt) << "the helper connected";
    }
}

TEST(HelperPipeFolder, TheCallersOwnPrivateFolderIsUsed) {
    // Started directly by root: root's folder. Through pkexec: the caller's folder and server.
    {
        const PipeSpot spot("direct");
        make_folder(spot.folder, 0700, 0);
        const Listener server(spot.socket());
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(run_helper(spot.name, std::nullopt), zorvan::kExitOk);
        const auto document = server.received();
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->rfind("{\"drives\":", 0), 0u) << *document;
    }
    {
        const PipeSpot spot("caller");
        make_folder(spot.folder, 0700, kNobody);
        const Listener server(spot.socket(), kNobody);
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(run_helper(spot.name, std::to_string(kNobody)), zorvan::kExitOk);
        EXPECT_TRUE(server.received().has_value());
    }
    {
        // A server of another user behind the caller's own folder is not the caller's.
        const PipeSpot spot("server");
        make_folder(spot.folder, 0700, kNobody);
        const Listener server(spot.socket());
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(run_helper(spot.name, std::to_string(kNobody)), zorvan::kExitHelperPipeFailed);
        EXPECT_EQ(server.received().value_or(""), "") << "the helper wrote to it";
    }
}

TEST(HelperPipeFolder, TheRequestingUserIsThePkexecCallerOnlyUnderRoot) {
    struct Case {
        uid_t real;
        const char* pkexec_uid;
        std::optional<uid_t> expected;
    };
    const Case cases[] = {
        {0, nullptr, 0u},
        {0, "1000", 1000u},
        {1000, nullptr, 1000u},
        {1000, "0", 1000u},
        {0, "", std::nullopt},
        {0, "-1", std::nullopt},
        {0, "1000 ", std::nullopt},
        {0, "4294967295", std::nullopt},
        {0, "99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lb::requesting_user(c.real, c.pkexec_uid), c.expected)
            << c.real << " " << (c.pkexec_uid ? c.pkexec_uid : "-");
    }
}
