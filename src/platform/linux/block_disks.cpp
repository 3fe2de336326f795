#include "platform/linux/block_disks.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/linux/ata_identify.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

namespace {

// Windows' STORAGE_BUS_TYPE codes a Linux disk can stand for.
constexpr std::uint32_t kBusUnknown = 0;
constexpr std::uint32_t kBusScsi = 1;
constexpr std::uint32_t kBusSd = 12;
constexpr std::uint32_t kBusMmc = 13;

// Sysfs folders are followed at most this deep beneath a device-mapper or md device.
constexpr int kMaxStack = 8;
// The SCSI peripheral type of CD and DVD drives.
constexpr std::string_view kScsiTypeOptical = "5";

// The non-empty pieces of text between separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string_view> components(std::string_view path) { return split(path, '/'); }

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ata3" with the prefix "ata" -> true.
bool numbered(std::string_view name, std::string_view prefix) {
    return name.starts_with(prefix) && all_digits(name.substr(prefix.size()));
}

std::string parent_of(std::string_view path) {
    const auto cut = path.rfind('/');
    return std::string(cut == std::string_view::npos || cut == 0 ? std::string_view("/") : path.substr(0, cut));
}

std::optional<std::string> text_at(const SysRoot& root, const std::string& path) {
    auto text = root.read_text(path);
    if (!text || text->empty()) return std::nullopt;
    return std::move(text).value();
}

std::optional<std::uint64_t> number_at(const SysRoot& root, const std::string& path) {
    const auto text = text_at(root, path);
    std::uint64_t value = 0;
    if (!text) return std::nullopt;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Disks that are not drives, by name and by what their folder holds.
bool is_drive(const SysRoot& root, const std::string& name) {
    for (const std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"}) {
        if (name.starts_with(prefix)) return false;
    }
    if (name.starts_with("mmcblk") &&
        (name.find("boot") != std::string::npos || name.find("rpmb") != std::string::npos)) {
        return false;
    }
    const std::string dir = "/sys/block/" + name;
    if (root.exists(dir + "/partition") || root.exists(dir + "/dm") || root.exists(dir + "/md") ||
        root.exists(dir + "/loop")) {
        return false;
    }
    if (text_at(root, dir + "/hidden") == "1") return false;
    return text_at(root, dir + "/device/type") != kScsiTypeOptical;
}

std::uint32_t bus_of(const SysRoot& root, const std::string& sys_path) {
    for (const auto c : components(sys_path)) {
        if (numbered(c, "usb")) return kBusTypeUsb;
        if (c == "nvme" || c == "nvme-subsystem") return kBusTypeNvme;
        if (numbered(c, "ata")) return kBusTypeSata;
        if (c == "mmc_host") return text_at(root, sys_path + "/device/type") == "SD" ? kBusSd : kBusMmc;
    }
    for (const auto c : components(sys_path)) {
        if (numbered(c, "host")) return kBusScsi;
    }
    return kBusUnknown;
}

// The unit serial number page: a 4-byte header, then the serial text.
std::optional<std::string> vpd_serial(const SysRoot& root, const std::string& device) {
    const auto page = root.read_bytes(device + "/vpd_pg80", 260);
    if (!page || page->size() <= 4) return std::nullopt;
    std::string text(page->begin() + 4, page->end());
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// The USB device a disk sits on: the nearest folder above it with a vendor id.
std::optional<std::string> usb_serial(const SysRoot& root, std::string dir) {
    while (dir.size() > 1) {
        if (root.exists(dir + "/idVendor")) return text_at(root, dir + "/serial");
        dir = parent_of(dir);
    }
    return std::nullopt;
}

// The ATA device behind a libata disk: "devP.T" on port P for SCSI target T, or "devP.C.0" for
// a disk behind a port multiplier (channel C).
std::optional<AtaIdentity> ata_identity(const SysRoot& root, const std::string& sys_path) {
    std::string_view port;
    std::vector<std::string_view> address;  // host, channel, target, lun
    for (const auto c : components(sys_path)) {
        if (numbered(c, "ata")) port = c.substr(3);
        if (std::count(c.begin(), c.end(), ':') == 3) address = split(c, ':');
    }
    if (port.empty() || address.size() != 4) return std::nullopt;
    const std::string dev = "dev" + std::string(port) + ".";
    for (const std::string& name : {dev + std::string(address[2]), dev + std::string(address[1]) + ".0"}) {
        if (const auto id = text_at(root, "/sys/class/ata_device/" + name + "/id")) return parse_ata_identify(*id);
    }
    return std::nullopt;
}

void describe_nvme(const SysRoot& root, BlockDisk& disk) {
    // A namespace sits in its controller's folder; one shared by several controllers sits in its
    // subsystem and lists its paths ("nvme0c0n1": controller nvme0) under multipath/.
    std::string controller = parent_of(disk.sys_path);
    if (disk.sys_path.find("/nvme-subsystem/") != std::string::npos) {
        const auto paths = root.list("/sys/block/" + disk.name + "/multipath");
        if (!paths || paths->empty()) return;
        const std::string& first = paths->front();
        const auto cut = first.find('c', 4);
        if (cut == std::string::npos) return;
        auto resolved = root.resolve("/sys/class/nvme/" + first.substr(0, cut));
        if (!resolved) return;
        controller = std::move(resolved).value();
    }
    disk.product = text_at(root, controller + "/model");
    disk.serial = text_at(root, controller + "/serial");
    disk.revision = text_at(root, controller + "/firmware_rev");
    disk.controller = "/dev/" + std::string(path_name(controller));
}

void describe_scsi(const SysRoot& root, BlockDisk& disk) {
    const std::string device = "/sys/block/" + disk.name + "/device";
    disk.vendor = text_at(root, device + "/vendor");
    disk.product = text_at(root, device + "/model");
    disk.revision = text_at(root, device + "/rev");
    disk.serial = vpd_serial(root, device);
    if (disk.bus_type == kBusTypeUsb && !disk.serial) disk.serial = usb_serial(root, disk.sys_path);
    if (disk.bus_type != kBusTypeSata) return;
    // The SCSI layer shows the first 16 characters of the model: take IDENTIFY's when it is
    // the same drive.
    const auto id = ata_identity(root, disk.sys_path);
    if (!id || !id->model || (disk.product && !id->model->starts_with(*disk.product))) return;
    disk.vendor.reset();
    disk.product = id->model;
    disk.revision = id->firmware;
    disk.serial = id->serial;
}

void describe_other(const SysRoot& root, BlockDisk& disk) {
    const std::string dir = "/sys/block/" + disk.name;
    if (disk.bus_type == kBusSd || disk.bus_type == kBusMmc) {
        disk.product = text_at(root, dir + "/device/name");
        disk.serial = text_at(root, dir + "/device/serial");
        disk.revision = text_at(root, dir + "/device/fwrev");
        return;
    }
    disk.serial = text_at(root, dir + "/serial");  // virtio disks carry one
}

std::optional<BlockDisk> read_disk(const SysRoot& root, const std::string& name) {
    auto resolved = root.resolve("/sys/block/" + name);
    if (!resolved) return std::nullopt;
    BlockDisk disk;
    disk.name = name;
    disk.sys_path = std::move(resolved).value();
    disk.node = "/dev/" + name;
    disk.bus_type = bus_of(root, disk.sys_path);
    const std::string dir = "/sys/block/" + name;
    if (disk.bus_type == kBusTypeNvme) {
        describe_nvme(root, disk);
    } else if (root.exists(dir + "/device/model")) {
        describe_scsi(root, disk);
    } else {
        describe_other(root, disk);
    }
    disk.removable = text_at(root, dir + "/removable") == "1";
    if (const auto rotational = text_at(root, dir + "/queue/rotational")) disk.rotational = *rotational == "1";
    // The size is in 512-byte sectors whatever the disk's own block size.
    disk.size_bytes = number_at(root, dir + "/size").value_or(0) * 512;
    disk.logical_block_size =
        static_cast<std::uint32_t>(number_at(root, dir + "/queue/logical_block_size").value_or(512));
    return disk;
}

// The disk a block device folder belongs to, following partitions up and stacked devices down.
std::optional<SystemVolume> volume_of(const SysRoot& root, const std::string& block_dir,
                                      const std::vector<BlockDisk>& disks, std::uint32_t partition, int depth) {
    if (depth > kMaxStack) return std::nullopt;
    auto resolved = root.resolve(block_dir);
    if (!resolved) return std::nullopt;
    std::string dir = std::move(resolved).value();
    if (const auto number = number_at(root, dir + "/partition")) {
        partition = static_cast<std::uint32_t>(*number);
        dir = parent_of(dir);
    }
    for (std::size_t i = 0; i < disks.size(); ++i) {
        if (disks[i].sys_path == dir) return SystemVolume{i, partition};
    }
    const auto slaves = root.list(dir + "/slaves");
    if (!slaves || slaves->empty()) return std::nullopt;
    return volume_of(root, "/sys/class/block/" + slaves->front(), disks, 0, depth + 1);
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<BlockDisk> list_block_disks(const SysRoot& root) {
    std::vector<BlockDisk> disks;
    const auto names = root.list("/sys/block");
    if (!names) return disks;
    for (const auto& name : *names) {
        if (!is_drive(root, name)) continue;
        if (auto disk = read_disk(root, name)) disks.push_back(std::move(*disk));
    }
    std::sort(disks.begin(), disks.end(),
              [](const BlockDisk& a, const BlockDisk& b) { return natural_less(a.sys_path, b.sys_path); });
    return disks;
}

std::optional<SystemVolume> find_system_volume(const SysRoot& root, const std::vector<BlockDisk>& disks) {
    const auto mounts = root.read_text("/proc/self/mountinfo", std::size_t{1024} * 1024);
    if (!mounts) return std::nullopt;
    // "36 25 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw": the last mount on "/" is the
    // one in force. Its device number leads to the disk; a file system with an anonymous
    // device number (btrfs) is found through its source.
    std::string device;
    std::string source;
    for (const auto line : split(*mounts, '\n')) {
        const auto words = split(line, ' ');
        if (words.size() < 5 || words[4] != "/") continue;
        device = std::string(words[2]);
        source.clear();
        const auto dash = std::find(words.begin(), words.end(), std::string_view("-"));
        if (dash != words.end() && words.end() - dash >= 3) source = std::string(dash[2]);
    }
    if (device.empty()) return std::nullopt;
    if (auto volume = volume_of(root, "/sys/dev/block/" + device, disks, 0, 0)) return volume;
    if (!source.starts_with("/dev/")) return std::nullopt;
    return volume_of(root, "/sys/class/block/" + std::string(path_name(source)), disks, 0, 0);
}

}  // namespace zorvan::win::linux_backend
