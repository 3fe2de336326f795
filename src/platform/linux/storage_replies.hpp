#pragma once
// The byte records Windows' storage stack answers about a disk, made from what sysfs tells:
// STORAGE_DEVICE_DESCRIPTOR, DEVICE_SEEK_PENALTY_DESCRIPTOR, DISK_GEOMETRY_EX and
// STORAGE_DEVICE_NUMBER.
#include <cstdint>
#include <vector>

#include "platform/linux/block_disks.hpp"

namespace zorvan::win::linux_backend {

// The fixed part, then each text that is known, 0-terminated.
std::vector<std::uint8_t> device_descriptor(const BlockDisk& disk);

std::vector<std::uint8_t> seek_penalty_descriptor(bool incurs_seek_penalty);

// The geometry of a disk of that many bytes: 255 heads, 63 sectors per track.
std::vector<std::uint8_t> geometry_ex(std::uint64_t size_bytes, std::uint32_t bytes_per_sector, bool removable);

std::vector<std::uint8_t> device_number(std::uint32_t number, std::uint32_t partition);

}  // namespace zorvan::win::linux_backend
