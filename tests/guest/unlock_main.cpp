// Runs inside the guest: the application's side of the drive-health exchange, as unlock_storage
// runs it, on the Linux backend. The guest runs as root, so the program given is started
// directly in its helper mode; it reads the emulated drives and answers through the socket.
// Prints the records the exchange returned as the helper's document.
//
//   zorvan-guest-unlock <program>
//
// Exit codes: 0 the exchange returned drive records; 1 usage; 3 declined or failed (its text is
// on stderr); 4 the records came back but a handle of the exchange was left open.
#include <cstdio>
#include <string>
#include <variant>

#include "platform/linux/linux_platform.hpp"
#include "scanner/admin/admin_document.hpp"
#include "scanner/admin/helper_exchange.hpp"
#include "support/program_at.hpp"

namespace zs = zorvan::scanner;
namespace win = zorvan::win;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program>\n", argv[0]);
        return 1;
    }
    win::linux_backend::LinuxPlatform machine;
    const win::Platform real = machine.platform();
    zorvan::testing::ProgramAt processes(real.processes, argv[1]);
    win::Platform platform = processes.platform(real);

    auto outcome = zs::read_drive_health_elevated(platform, 0);
    if (std::holds_alternative<zs::HelperDeclined>(outcome)) {
        std::fprintf(stderr, "declined\n");
        return 3;
    }
    if (const auto* failed = std::get_if<zs::HelperFailed>(&outcome)) {
        std::fprintf(stderr, "failed: %s\n", failed->text.c_str());
        return 3;
    }
    const std::string document = zs::write_admin_smart({std::get<zs::HelperDrives>(std::move(outcome)).drives});
    std::fwrite(document.data(), 1, document.size(), stdout);
    if (const std::string open = machine.open_handles(); !open.empty()) {
        std::fprintf(stderr, "handles left open: %s\n", open.c_str());
        return 4;
    }
    std::fprintf(stderr, "drive records returned\n");
    return 0;
}
