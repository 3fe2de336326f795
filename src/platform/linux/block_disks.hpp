#pragma once
// The machine's whole disks as Windows numbers its physical drives: every disk in /sys/block
// that is a drive (not a partition, loop, RAM, zram, device-mapper, md or optical device), in
// a stable order (by the device's place in /sys/devices, numbers compared as numbers), with
// what the storage stack tells about it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

struct BlockDisk {
    std::string name;            // "sda"
    std::string sys_path;        // "/sys/devices/pci0000:00/0000:00:17.0/ata1/.../block/sda"
    std::uint32_t bus_type = 0;  // Windows' STORAGE_BUS_TYPE
    std::optional<std::string> vendor;
    std::optional<std::string> product;
    std::optional<std::string> revision;
    std::optional<std::string> serial;
    bool removable = false;
    std::optional<bool> rotational;
    std::uint64_t size_bytes = 0;
    std::uint32_t logical_block_size = 512;
    std::string node;                       // "/dev/sda"
    std::optional<std::string> controller;  // an NVMe disk's controller node, "/dev/nvme0"
};

std::vector<BlockDisk> list_block_disks(const SysRoot& root);

// The volume that holds "/": its disk's index in disks and its partition number (0 when the
// file system sits on the whole disk). Found through /proc/self/mountinfo, following
// device-mapper and md devices down to the disk beneath them.
struct SystemVolume {
    std::size_t disk = 0;
    std::uint32_t partition = 0;
};
std::optional<SystemVolume> find_system_volume(const SysRoot& root, const std::vector<BlockDisk>& disks);

// Text order in which runs of digits compare as numbers ("ata2" before "ata10").
bool natural_less(std::string_view a, std::string_view b);

}  // namespace zorvan::win::linux_backend
