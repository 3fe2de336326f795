// zorvan-reference-server: the stand-in for the Zorvan server, for trying the program locally.
// Listens on 127.0.0.1 only; point the program at it with ZORVAN_SERVER=http://127.0.0.1:PORT.
//
//   zorvan-reference-server [--port N] [--grade-letter L] [--grade-score S] [--partial]
//                           [--claim-code C] [--pickup-code NNNNNN] [--publish]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "support/server_stand_in.hpp"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage(const char* self) {
    std::cerr << "usage: " << self
              << " [--port N] [--grade-letter L] [--grade-score S] [--partial] [--claim-code C]"
                 " [--pickup-code NNNNNN] [--publish]\n";
    return 2;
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
            settings.publish_on_upload = true;
        } else {
            return usage(argv[0]);
        }
    }

    try {
        ServerStandIn stand_in(settings, static_cast<std::uint16_t>(port));
        if (pickup_code.empty()) {
            pickup_code = stand_in.model().issue_pickup_code();
        } else {
            stand_in.model().add_pickup_code(pickup_code, StandInCertificate{});
        }
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::cout << "Zorvan reference server on " << stand_in.url() << "\n"
                  << "  run the program with ZORVAN_SERVER=" << stand_in.url() << "\n"
                  << "  pickup-check code: " << pickup_code << "\n"
                  << "Ctrl-C stops it." << std::endl;
        std::size_t shown = 0;
        while (!g_stop) {
            ::usleep(100 * 1000);
            const auto requests = stand_in.requests();
            for (; shown < requests.size(); ++shown) {
                std::cout << requests[shown].method << " " << requests[shown].target << std::endl;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "zorvan-reference-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
