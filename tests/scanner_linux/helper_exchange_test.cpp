// The real exchange on this machine: the program started as its own elevated helper (the tests
// run as root, so directly) over a real socket, a process that connects in the helper's place,
// and a helper that ends without connecting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/linux/linux_platform.hpp"
#include "scanner/admin/helper_exchange.hpp"
#include "support/program_at.hpp"
#include "support/temp_dir.hpp"

namespace zs = zorvan::scanner;
namespace win = zorvan::win;

namespace {

// The exchange on the Linux backend, with `program` as the executable it starts.
zs::HelperOutcome exchange(const std::string& program) {
    win::linux_backend::LinuxPlatform machine;
    const win::Platform real = machine.platform();
    zorvan::testing::ProgramAt processes(real.processes, program);
    win::Platform p = processes.platform(real);
    auto outcome = zs::read_drive_health_elevated(p, 0);
    EXPECT_EQ(machine.open_handles(), "");
    return outcome;
}

std::string describe(const zs::HelperOutcome& outcome) {
    if (const auto* d = std::get_if<zs::HelperDrives>(&outcome)) return "drives " + std::to_string(d->drives.size());
    if (std::holds_alternative<zs::HelperDeclined>(outcome)) return "declined";
    return std::get<zs::HelperFailed>(outcome).text;
}

// A shell script standing in for the executable: the exchange starts it with the helper's two
// arguments ("$1" "$2").
std::string script(const zorvan::testing::TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

TEST(HelperExchangeOnLinux, TheProgramAnswersAsItsOwnHelper) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: the helper starts without a prompt";
    const auto outcome = exchange(ZORVAN_PROGRAM);
    ASSERT_TRUE(std::holds_alternative<zs::HelperDrives>(outcome)) << describe(outcome);
}

TEST(HelperExchangeOnLinux, AnotherProcessThatConnectsFirstIsRefused) {
    zorvan::testing::TempDir dir;
    // The started process lets a child of its own (another process id) write the document.
    const auto outcome =
        exchange(script(dir, "intruder", std::string("\"") + ZORVAN_PROGRAM + "\" \"$1\" \"$2\"\nexit 0"));
    EXPECT_EQ(describe(outcome), "pipe client is not the helper");
}

TEST(HelperExchangeOnLinux, AHelperGivenABadPipeNameEndsWithoutAnswering) {
    zorvan::testing::TempDir dir;
    const auto outcome = exchange(
        script(dir, "bad-name",
               std::string("exec \"") + ZORVAN_PROGRAM + "\" \"$1\" '\\\\.\\pipe\\zorvan-drive-health-bad_name'"));
    EXPECT_EQ(describe(outcome), "helper exited without answering (code 2)");
}
