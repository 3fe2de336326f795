#pragma once
// Fixture roots for the Linux backend: a temporary folder laid out like the machine's /sys,
// /proc and /etc, built by the test. Paths are given as the machine names them
// ("/sys/class/power_supply/BAT0/capacity"); link() makes the relative symlinks the kernel
// makes for class entries, so a fixture resolves exactly as the real tree does.
//
//     SysTree tree;
//     tree.file("/sys/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0/capacity", "87\n")
//         .link("/sys/class/power_supply/BAT0", "/sys/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0");
//     LinuxPlatform machine(tree.root());
//
// Trees a test prefers to keep as files live in tests/fixtures/sys/<name>/ (symlinks committed
// as they are); committed_sys_root(name) finds one.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace zorvan::testing {

class SysTree {
public:
    const std::filesystem::path& root() const { return dir_.path(); }

    // The host path of a machine path inside the tree.
    std::filesystem::path at(std::string_view path) const {
        return root() / std::filesystem::path(path).relative_path();
    }

    SysTree& folder(std::string_view path) {
        std::filesystem::create_directories(at(path));
        return *this;
    }

    SysTree& file(std::string_view path, std::string_view text) {
        return bytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    SysTree& bytes(std::string_view path, std::span<const std::uint8_t> data) {
        const auto host = at(path);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return *this;
    }

    // A symlink at path to target, written relative to the link's folder as the kernel writes
    // them ("/sys/class/drm/card0" -> "../../devices/pci0000:00/0000:00:02.0/drm/card0").
    SysTree& link(std::string_view path, std::string_view target) {
        const std::filesystem::path where(path);
        const auto relative = std::filesystem::path(target).lexically_relative(where.parent_path());
        return raw_link(path, relative.string());
    }

    // A symlink holding exactly the text given (absolute targets, targets that leave the tree).
    SysTree& raw_link(std::string_view path, std::string_view target) {
        const auto host = at(path);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::create_symlink(std::filesystem::path(target), host);
        return *this;
    }

private:
    TempDir dir_;
};

// tests/fixtures/sys/<name>: a fixture root kept in the source tree.
inline std::filesystem::path committed_sys_root(std::string_view name) {
    const char* data = std::getenv("ZORVAN_TEST_DATA");
    return std::filesystem::path(data != nullptr ? data : "tests") / "fixtures" / "sys" / std::string(name);
}

}  // namespace zorvan::testing
