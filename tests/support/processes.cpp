/*
 * Helpers to start test peers as child processes. TempDir gives each peer its own folder.
 * free_port and wait_listening choose a port and wait until it accepts connections. ChildProcess
 * forks and execs with output sent to a log. TinyProxy and MicroSocks write their config, start a
 * ChildProcess, and throw with the log text if the port never opens. dir_ is declared before
 * process_, so the child is stopped before its folder is removed.
 */
#include "support/processes.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zorvan::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "zorvan-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX part in place, which is why it takes the buffer of templ.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Errors are swallowed so a destructor never throws.
    fs::remove_all(path_, ec);
}

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::uint16_t free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Binding port 0 makes the kernel assign a free port, which getsockname reads back before the
    // socket is closed.
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}

bool wait_listening(std::uint16_t port) {
    // As long as a slow machine with every processor busy needs to start the server (60 s).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        // A new socket is used for each attempt. Attempts run every 10 ms until the 60 s deadline.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(port);
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& log) {
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    // The pointers refer into the strings of argv. The child's copy of memory keeps them valid up
    // to execv.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string log_path = log.string();
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
    if (pid_ == 0) {
        // A test process that dies without running its destructors takes its peers with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child exits at once.
        if (getppid() != parent) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        // The log is truncated and receives both stdout and stderr. Any failure to open a file or
        // to run execv ends the child with status 127.
        const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(args[0], args.data());
        _exit(127);
    }
}

bool ChildProcess::running() {
    if (reaped_) return false;
    int status = 0;
    // reaped_ stays true once set, so the id is never waited on again after it could have been
    // reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGTERM);
    // Gives the child 200 checks 10 ms apart, about 2 s, to exit after SIGTERM, then kills it and
    // waits without a timeout.
    for (int i = 0; i < 200; ++i) {
        if (!running()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

namespace {

std::string read_log(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TinyProxy::TinyProxy(std::vector<std::uint16_t> connect_ports, std::optional<Credentials> basic_auth)
    : port_(free_port()), auth_(std::move(basic_auth)) {
    std::string conf = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 50\nLogLevel Error\n";
    // Running as root, tinyproxy insists on dropping to an unprivileged user.
    if (geteuid() == 0) conf += "User nobody\nGroup nogroup\n";
    // Adds one ConnectPort line per entry; an empty list adds no such line.
    for (const auto p : connect_ports) conf += "ConnectPort " + std::to_string(p) + "\n";
    if (auth_) conf += "BasicAuth " + auth_->user + " " + auth_->password + "\n";
    const fs::path conf_path = dir_.path() / "tinyproxy.conf";
    write_file(conf_path, conf);
    // Opens the folder to all users, so the process can still read its config and write its log
    // after it drops to nobody as root.
    fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::add);
    const fs::path log = dir_.path() / "tinyproxy.log";
    process_.emplace(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", conf_path.string()}, log);
    if (!wait_listening(port_)) throw std::runtime_error("tinyproxy did not start: " + read_log(log));
}

std::string TinyProxy::url(bool with_credentials) const {
    // Credentials appear only when they are both asked for and configured; otherwise the URL has
    // none.
    std::string creds = with_credentials && auth_ ? auth_->user + ":" + auth_->password + "@" : "";
    return "http://" + creds + "127.0.0.1:" + std::to_string(port_);
}

MicroSocks::MicroSocks(std::optional<Credentials> auth) : port_(free_port()), auth_(std::move(auth)) {
    std::vector<std::string> argv{"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
    if (auth_) {
        // Credentials are passed on the command line rather than in a file.
        argv.insert(argv.end(), {"-u", auth_->user, "-P", auth_->password});
    }
    const fs::path log = dir_.path() / "microsocks.log";
    process_.emplace(argv, log);
    if (!wait_listening(port_)) throw std::runtime_error("microsocks did not start: " + read_log(log));
}

std::string MicroSocks::url(bool with_credentials) const {
    std::string creds = with_credentials && auth_ ? auth_->user + ":" + auth_->password + "@" : "";
    return "socks5://" + creds + "127.0.0.1:" + std::to_string(port_);
}

TestCertificate::TestCertificate() {
    const fs::path key = dir_.path() / "key.pem";
    const fs::path cert = dir_.path() / "cert.pem";
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=zorvan.test"
        " -addext subjectAltName=DNS:zorvan.test,IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    // Any nonzero status from the shell, including a missing openssl, throws.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    pem_ = read_log(cert);
}

TlsFiles TestCertificate::files() const {
    // Rebuilds the same two paths the constructor gave openssl.
    return TlsFiles{(dir_.path() / "cert.pem").string(), (dir_.path() / "key.pem").string()};
}

}  // namespace zorvan::testing
