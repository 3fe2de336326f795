// zorvan-scan-report: runs the real collector on the Linux backend and prints the scan report
// as JSON, keys in declared order, so the scanner can be tried without the window (and run in
// the guest, where the hardware is emulated).
//
//   zorvan-scan-report [--root DIR] [--raw] [--pretty]
//
//   --root DIR  read the machine under DIR instead of / (a fixture tree)
//   --raw       include the raw data, as a scan for upload does
//   --pretty    indent the text (keys keep their order)
//
// Exit codes: 0 the report was printed; 2 the command line or the root folder was refused.
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.hpp"
#include "base/record_writer.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/collector.hpp"
#include "scanner/model/report_fields.hpp"

namespace {

constexpr int kExitUsage = 2;
constexpr const char* kUsage = "usage: zorvan-scan-report [--root DIR] [--raw] [--pretty]\n";
// The session of a report that is only looked at.
constexpr const char* kSessionId = "00000000-0000-4000-8000-000000000000";

struct Options {
    std::string root = "/";
    bool raw = false;
    bool pretty = false;
    bool help = false;
};

int refuse(const std::string& message) {
    std::fprintf(stderr, "zorvan-scan-report: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// The options, or the message that refuses the command line.
std::optional<Options> read_options(const std::vector<std::string_view>& args, std::string* error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--root") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                *error = "--root needs a folder";
                return std::nullopt;
            }
            options.root = std::string(args[++i]);
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "--pretty") {
            options.pretty = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            *error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    return options;
}

// A root that cannot be listed would give a report of nothing but failures: refuse it instead.
std::optional<std::string> unreadable_root(const std::string& root) {
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return "cannot read the root folder " + root + ": " + std::strerror(errno);
    ::closedir(dir);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const auto options = read_options(args, &error);
    if (!options) return refuse(error);
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (auto problem = unreadable_root(options->root)) return refuse(*problem);

    zorvan::win::linux_backend::LinuxPlatform machine(options->root);
    auto platform = machine.platform();
    const auto report = zorvan::scanner::scan_machine(platform, kSessionId, std::string(zorvan::scanner::kPreviewNonce),
                                                      options->raw, {});
    const auto style =
        options->pretty ? zorvan::base::JsonWriter::Style::Pretty : zorvan::base::JsonWriter::Style::Compact;
    const std::string text = zorvan::base::json_text(report, style) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zorvan-scan-report: cannot write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
