// The root folder the Linux backend reads from: paths as the machine names them, class entries
// followed into /sys/devices, nothing read from outside the root.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <vector>

#include "base/text.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/linux/sys_root.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::win::linux_backend {
namespace {

using zorvan::testing::SysTree;

// The battery's real location under /sys/devices, which the /sys/class entry links to.
constexpr const char* kBattery = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0";

TEST(SysRoot, ClassEntriesLeadIntoTheDeviceTree) {
    SysTree tree;
    tree.file(std::string(kBattery) + "/capacity", "87\n")
        .file(std::string(kBattery) + "/model_name", "  5B10W13975 \n")
        .link("/sys/class/power_supply/BAT0", kBattery)
        .file("/sys/devices/LNXSYSTM:00/LNXPWRBN:00/power_supply/AC/online", "1\n")
        .link("/sys/class/power_supply/AC", "/sys/devices/LNXSYSTM:00/LNXPWRBN:00/power_supply/AC");
    const SysRoot root(tree.root());

    // AC is expected first although the BAT0 link was made first.
    EXPECT_EQ(root.list("/sys/class/power_supply").value(), (std::vector<std::string>{"AC", "BAT0"}));
    // resolve answers with the machine's path, starting at /sys, not a host path under the fixture
    // folder.
    EXPECT_EQ(root.resolve("/sys/class/power_supply/BAT0").value(), kBattery);
    // ".." after a class entry steps back from where the entry leads, as the kernel resolves it.
    EXPECT_EQ(root.resolve("/sys/class/power_supply/BAT0/..").value(),
              "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply");
    EXPECT_EQ(root.read_text("/sys/class/power_supply/BAT0/capacity").value(), "87");
    // Leading and trailing whitespace, including the newline, is trimmed.
    EXPECT_EQ(root.read_text("/sys/class/power_supply/BAT0/model_name").value(), "5B10W13975");
    EXPECT_EQ(path_name(root.resolve("/sys/class/power_supply/AC").value()), "AC");
    EXPECT_TRUE(root.exists("/sys/class/power_supply/AC/online"));
    EXPECT_FALSE(root.exists("/sys/class/power_supply/BAT1"));
    // host_path is the one call here that gives the file's real location in the fixture folder.
    EXPECT_EQ(root.host_path("/sys/class/power_supply/BAT0/capacity").value(),
              tree.at(std::string(kBattery) + "/capacity"));

    auto fd = root.open("/sys/class/power_supply/AC/online", O_RDONLY);
    ASSERT_TRUE(fd.ok());
    EXPECT_GE(fd->get(), 0);
}

TEST(SysRoot, NothingIsReadFromOutsideTheRoot) {
    SysTree outside;
    outside.file("/secret", "host file\n");
    SysTree tree;
    // Links can climb out, be absolute, point to themselves or name a host file. Every one is
    // judged against the root alone.
    tree.file("/etc/hostname", "inside\n")
        .raw_link("/sys/class/net/up", "../../../../..")  // steps above the root
        .raw_link("/sys/class/net/abs", "/etc/hostname")  // absolute: read from the root
        .raw_link("/sys/class/net/loop", "loop")          // never ends
        .raw_link("/sys/class/net/out", outside.at("/secret").string());
    const SysRoot root(tree.root());

    struct Case {
        const char* path;
        std::uint32_t error;  // 0: readable
    } cases[] = {
        {"/../etc/hostname", kErrorAccessDenied},
        {"/sys/../../etc/hostname", kErrorAccessDenied},
        {"/sys/class/net/up/etc/hostname", kErrorAccessDenied},
        {"etc/hostname", kErrorInvalidParameter},
        {"", kErrorInvalidParameter},
        {"/etc/missing", kErrorFileNotFound},
        {"/sys/class/net/loop", kErrorGenFailure},
        {"/sys/class/net/out", kErrorFileNotFound},  // the host path read as a path inside the root
        {"/sys/class/net/abs", 0},
        {"/sys/./class/../../etc//hostname", 0},
    };
    for (const auto& c : cases) {
        const auto text = root.read_text(c.path);
        if (c.error == 0) {
            ASSERT_TRUE(text.ok()) << c.path << ": " << text.error();
            EXPECT_EQ(*text, "inside") << c.path;
        } else {
            ASSERT_FALSE(text.ok()) << c.path;
            EXPECT_EQ(text.error(), c.error) << c.path;
        }
    }
}

TEST(SysRoot, SizesAreCappedAndBytesKeptAsTheyAre) {
    SysTree tree;
    const std::vector<std::uint8_t> edid = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x0A};
    tree.bytes("/sys/class/drm/card0-eDP-1/edid", edid).file("/proc/big", std::string(5000, 'x'));
    const SysRoot root(tree.root());
    // Bytes come back unchanged; no trimming is applied to binary reads.
    EXPECT_EQ(root.read_bytes("/sys/class/drm/card0-eDP-1/edid", 256).value(), edid);
    EXPECT_EQ(root.read_bytes("/sys/class/drm/card0-eDP-1/edid", 9).value(), edid);
    // The cap is the largest size allowed: a 9-byte file passes a cap of 9 and fails a cap of 8
    // with kErrorInvalidData, rather than being cut short.
    EXPECT_EQ(root.read_bytes("/sys/class/drm/card0-eDP-1/edid", 8).error(), kErrorInvalidData);
    EXPECT_EQ(root.read_text("/proc/big", 4999).error(), kErrorInvalidData);
    // Without a cap argument, a 5000-byte file is read in full.
    EXPECT_EQ(root.read_text("/proc/big").value().size(), 5000u);
    // Listing a file fails with ENOTDIR, mapped to its Win32 code.
    EXPECT_EQ(root.list("/proc/big").error(), errno_to_win32(ENOTDIR));
    EXPECT_EQ(root.list("/sys/class/missing").error(), kErrorFileNotFound);
}

// The whole backend on a committed fixture: the groups that read files read them under the root.
TEST(SysRoot, ThePlatformReadsItsGroupsUnderTheRoot) {
    // The whole backend reads the registry, memory, processor and firmware groups from a committed
    // fixture root.
    LinuxPlatform machine(zorvan::testing::committed_sys_root("small-laptop"));
    Platform p = machine.platform();

    std::uint32_t type = 0, size = 64;
    std::vector<std::uint8_t> data(size);
    ASSERT_EQ(p.registry.get_value(kHkeyLocalMachine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                   u"ProductName", kRrfRtRegSz, &type, data.data(), &size),
              0);
    // size comes back in bytes, so it bounds the UTF-16 text that is decoded.
    EXPECT_EQ(base::from_utf16(base::utf16le_units({data.data(), size})), "Debian GNU/Linux 12 (bookworm)");

    MemoryStatusEx memory;
    memory.length = kMemoryStatusExSize;
    ASSERT_TRUE(p.memory.global_memory_status_ex(&memory));
    EXPECT_EQ(memory.total_phys, 8041204ull * 1024);
    EXPECT_EQ(memory.avail_phys, 6021740ull * 1024);
    // The page-file total is physical memory plus swap, both read in KiB and multiplied by 1024.
    EXPECT_EQ(memory.total_page_file, (8041204ull + 1048572) * 1024);
    EXPECT_EQ(memory.memory_load, 26u);

    EXPECT_EQ(p.processor.get_active_processor_count(kAllProcessorGroups), 2u);
    std::uint32_t length = 0;
    // An empty buffer fails the call and only reports the needed length.
    EXPECT_FALSE(p.processor.get_logical_processor_information_ex(kRelationProcessorCore, {}, &length));
    EXPECT_EQ(length, 48u);  // one core holding both threads

    // The call returns 0 bytes, with kErrorFileNotFound as the last error, and no handle stays
    // open afterwards.
    EXPECT_EQ(p.firmware.get_system_firmware_table(kFirmwareProviderRsmb, 0, {}), 0u);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    EXPECT_EQ(machine.open_handles(), "");
}

}  // namespace
}  // namespace zorvan::win::linux_backend
