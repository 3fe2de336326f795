// zorvan-reference-server: the stand-in for the Zorvan server, for trying the program locally.
// Listens on 127.0.0.1 only; point the program at it with ZORVAN_SERVER=http://127.0.0.1:PORT.
//
//   zorvan-reference-server [--port N] [--grade-letter L] [--grade-score S] [--partial]
//                           [--claim-code C] [--pickup-code NNNNNN]
//                           [--publish | --expire] [--publish-after N] [--verdict JSON]
//
// --verdict sets the `result` object every pickup-check upload is answered with (a "match"
// without parts by default), so a check can be walked to each result screen.
//
// While it runs it reads one command per line on its standard input, to change one session as
// the seller or the server would: "publish ID", "expire ID", "uploaded ID", "created ID"; and
// "long-claim-url BYTES", after which the next session answer's claim link is that long; and
// "hold-next-upload SECONDS", after which the next scan upload is read whole and answered only
// that much later; "hold-next-status SECONDS", the same for the next session status request;
// "keep-next-upload drop|html200|html500", after which the next scan upload is taken and its
// connection dropped without an answer, or answered with an HTML page of that status;
// "redirect-next METHOD PATH-PREFIX STATUS self|URL", after which the next such request is
// answered with that redirect to itself or to the address, unread; "redirect-next-kept ..." the
// same for a request taken first (an upload stored, a pairing made); "redirect-every ..." for
// every such request until "redirect-off"; "sync", answered "synced N" once every request taken
// so far is printed.
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "support/server_stand_in.hpp"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage(const char* self) {
    std::cerr << "usage: " << self
              << " [--port N] [--grade-letter L] [--grade-score S] [--partial] [--claim-code C]"
                 " [--pickup-code NNNNNN] [--publish | --expire] [--publish-after N] [--verdict JSON]\n";
    return 2;
}

// "redirect-next METHOD PATH-PREFIX STATUS self|URL" and its kin (see the top of the file);
// false when the verb is none of them. Answers on standard output.
bool run_redirect_command(zorvan::testing::ServerModel& model, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "redirect-off") {
        model.stop_redirects();
        std::cout << "redirects off" << std::endl;
        return true;
    }
    if (verb != "redirect-next" && verb != "redirect-next-kept" && verb != "redirect-every") return false;
    zorvan::testing::StandInRedirect redirect;
    std::string target;
    std::string rest;
    words >> redirect.method >> redirect.prefix >> redirect.status >> target;
    const bool complete = !words.fail() && !(words >> rest);
    if (!complete || redirect.status < 300 || redirect.status > 399 || !redirect.prefix.starts_with('/')) {
        std::cout << "? " << line << " (" << verb << " METHOD PATH-PREFIX 3XX self|URL)" << std::endl;
        return true;
    }
    if (target != "self") redirect.location = target;
    redirect.keep = verb == "redirect-next-kept";
    redirect.every = verb == "redirect-every";
    model.redirect_requests(std::move(redirect));
    std::cout << "redirect set: " << line << std::endl;
    return true;
}

// "publish ID" and the like: sets that session's stage; "long-claim-url BYTES" pads the next
// claim link. Answers on standard output.
void run_session_command(zorvan::testing::ServerModel& model, const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string id = space == std::string::npos ? std::string() : line.substr(space + 1);
    const std::string status = verb == "publish" ? "published" : verb == "expire" ? "expired" : verb;
    if (verb == "hold-next-upload" || verb == "hold-next-status") {
        char* end = nullptr;
        const unsigned long seconds = std::strtoul(id.c_str(), &end, 10);
        if (id.empty() || *end != '\0' || seconds == 0 || seconds > 3600) {
            std::cout << "? " << line << " (" << verb << " SECONDS, 1 to 3600)" << std::endl;
            return;
        }
        const bool upload = verb == "hold-next-upload";
        if (upload) {
            model.hold_next_scan_upload(std::chrono::seconds(seconds));
        } else {
            model.hold_next_status(std::chrono::seconds(seconds));
        }
        std::cout << (upload ? "next scan upload" : "next session status") << " is held " << seconds << " s"
                  << std::endl;
        return;
    }
    // The next scan upload is taken (its session turns "uploaded") and then its connection is
    // dropped without an answer, or answered with an HTML page of that status.
    if (verb == "keep-next-upload") {
        if (id == "drop") {
            model.take_next_scan_upload_answering(zorvan::testing::dropped_connection());
        } else if (id == "html200" || id == "html500") {
            model.take_next_scan_upload_answering(zorvan::testing::html_answer(
                id == "html200" ? 200 : 500, "<html><body>Welcome to the network</body></html>"));
        } else {
            std::cout << "? " << line << " (keep-next-upload drop|html200|html500)" << std::endl;
            return;
        }
        std::cout << "next scan upload is kept and answered " << id << std::endl;
        return;
    }
    if (verb == "long-claim-url") {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(id.c_str(), &end, 10);
        if (id.empty() || *end != '\0' || bytes > 100'000'000) {
            std::cout << "? " << line << " (long-claim-url BYTES, at most 100000000)" << std::endl;
            return;
        }
        model.pad_next_claim_url(static_cast<std::size_t>(bytes));
        std::cout << "next claim link has " << bytes << " bytes" << std::endl;
        return;
    }
    if (id.empty() || !model.set_session_status(id, status)) {
        std::cout << "? " << line << " (publish|expire|uploaded|created SESSION-ID)" << std::endl;
        return;
    }
    std::cout << "session " << id << " is " << status << std::endl;
}

// Lines waiting on standard input, read without blocking; false once it is closed.
bool read_input_lines(std::string& pending, std::vector<std::string>& lines, int timeout_ms) {
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, timeout_ms) <= 0) return true;
    if ((in.revents & (POLLNVAL | POLLERR)) != 0) return false;
    if ((in.revents & (POLLIN | POLLHUP)) == 0) return true;
    char buffer[512];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        pending.erase(0, end + 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zorvan::testing;
    StandInSettings settings;
    unsigned long port = 8787;
    std::string pickup_code;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--port" && has_value) {
            char* end = nullptr;
            port = std::strtoul(argv[++i], &end, 10);
            if (*end != '\0' || port == 0 || port > 65535) return usage(argv[0]);
        } else if (arg == "--grade-letter" && has_value) {
            settings.grade.letter = argv[++i];
        } else if (arg == "--grade-score" && has_value) {
            char* end = nullptr;
            settings.grade.score = std::strtod(argv[++i], &end);
            if (*end != '\0') return usage(argv[0]);
        } else if (arg == "--partial") {
            settings.grade.partial = true;
        } else if (arg == "--claim-code" && has_value) {
            settings.upload_claim_code = argv[++i];
        } else if (arg == "--pickup-code" && has_value) {
            pickup_code = argv[++i];
        } else if (arg == "--publish") {
            settings.status_after_upload = "published";
        } else if (arg == "--expire") {
            settings.status_after_upload = "expired";
        } else if (arg == "--publish-after" && has_value) {
            char* end = nullptr;
            const unsigned long reads = std::strtoul(argv[++i], &end, 10);
            if (*end != '\0' || reads == 0 || reads > 1000000) return usage(argv[0]);
            settings.publish_after_reads = static_cast<unsigned>(reads);
        } else if (arg == "--verdict" && has_value) {
            const auto verdict = nlohmann::json::parse(argv[++i], nullptr, false);
            if (!verdict.is_object()) {
                std::cerr << "--verdict wants a JSON object\n";
                return usage(argv[0]);
            }
            settings.verdict_json = verdict.dump();
        } else {
            return usage(argv[0]);
        }
    }

    try {
        ServerStandIn stand_in(settings, static_cast<std::uint16_t>(port));
        // The server's public ids are bare; the program writes them with their "ZV-" prefix.
        StandInCertificate certificate;
        certificate.public_id = "7Q4K2M8XW";
        if (pickup_code.empty()) {
            pickup_code = stand_in.model().issue_pickup_code(certificate);
        } else {
            stand_in.model().add_pickup_code(pickup_code, certificate);
        }
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::cout << "Zorvan reference server on " << stand_in.url() << "\n"
                  << "  run the program with ZORVAN_SERVER=" << stand_in.url() << "\n"
                  << "  pickup-check code: " << pickup_code << "\n"
                  << "Ctrl-C stops it." << std::endl;
        std::size_t shown = 0;
        unsigned held = 0;
        unsigned held_statuses = 0;
        unsigned syncs = 0;
        bool input_open = true;
        std::string pending;
        while (!g_stop) {
            std::vector<std::string> lines;
            if (input_open) {
                input_open = read_input_lines(pending, lines, 100);
            } else {
                ::usleep(100 * 1000);
            }
            const auto print_requests = [&] {
                const auto requests = stand_in.requests();
                for (; shown < requests.size(); ++shown) {
                    std::cout << requests[shown].method << " " << requests[shown].target << std::endl;
                }
            };
            for (const auto& line : lines) {
                // Every request taken before "sync" is printed before its answer, so that a test
                // that waits for the answer counts them all.
                if (line == "sync") {
                    print_requests();
                    std::cout << "synced " << ++syncs << std::endl;
                } else if (!run_redirect_command(stand_in.model(), line)) {
                    run_session_command(stand_in.model(), line);
                }
            }
            // A held upload is printed only once answered: its hold is said as it begins.
            for (const unsigned now = stand_in.model().held_scan_uploads(); held < now; ++held) {
                std::cout << "a scan upload is held" << std::endl;
            }
            for (const unsigned now = stand_in.model().held_statuses(); held_statuses < now; ++held_statuses) {
                std::cout << "a session status is held" << std::endl;
            }
            print_requests();
        }
    } catch (const std::exception& e) {
        std::cerr << "zorvan-reference-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
