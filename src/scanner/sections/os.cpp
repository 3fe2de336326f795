/*
 * Reads the Windows product name, version and build from the CurrentVersion registry key. The
 * product name's "Windows 10" becomes "Windows 11" when the build number is 22000 or higher, and
 * the version comes from DisplayVersion, falling back to ReleaseId. The architecture is always
 * "x64".
 */
#include "scanner/sections/os.hpp"

#include <charconv>

#include "base/text.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::string_view kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// Windows 11 kept the product name of Windows 10 in the registry; its builds start here.
constexpr std::uint32_t kFirstWindows11Build = 22000;
constexpr std::size_t kOsNameLimit = 128;
constexpr std::size_t kVersionLimit = 64;

}  // namespace

std::optional<std::uint32_t> parse_build_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        // Checking every character first rejects blanks, "-" and a second "+", which the digit
        // loop below never lets through.
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow, so "4294967296" gives none.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

OsInfo collect_os(win::Platform& platform) {
    auto read = [&](std::string_view name) {
        return read_registry_text(platform.registry, win::kHkeyLocalMachine, kCurrentVersionKey, name);
    };
    OsInfo os;
    const auto build = read("CurrentBuildNumber");
    auto product = read("ProductName");
    if (product) {
        const auto number = build ? parse_build_number(*build) : std::nullopt;
        if (number && *number >= kFirstWindows11Build) {
            // Only the first "Windows 10" is replaced; 10 is its length. Build "22631" meets the
            // threshold.
            const auto at = product->find("Windows 10");
            if (at != std::string::npos) product->replace(at, 10, "Windows 11");
        }
        os.name = base::clean_text(std::move(*product), kOsNameLimit);
    }
    // DisplayVersion replaced ReleaseId; when it is present it wins even if it cleans to nothing.
    if (auto display_version = read("DisplayVersion")) {
        os.version = base::clean_text(std::move(*display_version), kVersionLimit);
    } else if (auto release_id = read("ReleaseId")) {
        os.version = base::clean_text(std::move(*release_id), kVersionLimit);
    }
    // The build text is cleaned and kept even when it did not parse as a number.
    if (build) os.build = base::clean_text(*build, kVersionLimit);
    os.arch = "x64";
    return os;
}

}  // namespace zorvan::scanner
