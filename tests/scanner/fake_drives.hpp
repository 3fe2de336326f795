/*
 * Scripts physical drives on the fake platform. add_drive registers a device at a drive's path and
 * wires every answer from a ScriptedDrive. nvme_drive and sata_drive return preset scripts that a
 * test can alter field by field before adding them. The property query answers according to its
 * input, while the geometry and ATA answers are fixed when the drive is added.
 */
#pragma once
// Physical drives on the fake platform, scripted the way a storage driver answers: the device
// descriptor and seek penalty, the geometry, and the NVMe or ATA health requests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builders/ata_smart_sector.hpp"
#include "builders/nvme_health_log.hpp"
#include "builders/storage_descriptor.hpp"
#include "platform/fake/fake_platform.hpp"

namespace zorvan::scanner::testing_drives {

// n = 3 gives the runtime text \\.\PhysicalDrive3, since each doubled backslash in the literal is
// one character.
inline std::string drive_path(std::uint32_t n) { return "\\\\.\\PhysicalDrive" + std::to_string(n); }

struct ScriptedDrive {
    zorvan::testing::StorageDescriptor descriptor;
    std::optional<bool> seek_penalty = false;  // none: the query fails
    std::uint64_t disk_size = 512'110'190'592;
    std::optional<std::vector<std::uint8_t>> nvme_reply;  // none: the query fails with nvme_error
    std::uint32_t nvme_error = win::kErrorInvalidFunction;
    std::optional<std::vector<std::uint8_t>> ata_reply;  // none: the request fails with ata_error
    std::uint32_t ata_error = win::kErrorAccessDenied;
};

inline win::fake::FakeFileDevice& add_drive(win::fake::FakePlatform& m, std::uint32_t n, const ScriptedDrive& d) {
    auto& device = m.files.add_device(drive_path(n));
    // The lambda captures d by copy, so changing or destroying the script after add_drive returns
    // leaves the device unchanged. An input shorter than 8 bytes is refused before any byte is
    // read. Otherwise the first byte picks the answer: 0 the descriptor, 7 the seek penalty, 50
    // the NVMe reply, anything else an invalid function.
    device.on(win::kIoctlStorageQueryProperty, [d](std::span<const std::uint8_t> in) -> win::fake::IoctlReply {
        if (in.size() < 8) return {win::kErrorInvalidParameter, {}};
        switch (in[0]) {
            case 0: return {0, d.descriptor.bytes()};
            case 7:
                if (!d.seek_penalty) return {win::kErrorInvalidFunction, {}};
                return {0, zorvan::testing::seek_penalty_reply(*d.seek_penalty)};
            case 50:
                if (!d.nvme_reply) return {d.nvme_error, {}};
                return {0, *d.nvme_reply};
            default: return {win::kErrorInvalidFunction, {}};
        }
    });
    device.reply(win::kIoctlDiskGetDriveGeometryEx, zorvan::testing::geometry_reply(d.disk_size));
    // The ATA answer ignores the request's input: either these fixed bytes or ata_error, for every
    // passthrough call.
    if (d.ata_reply) {
        device.reply(win::kIoctlAtaPassThrough, *d.ata_reply);
    } else {
        device.fail(win::kIoctlAtaPassThrough, d.ata_error);
    }
    return device;
}

inline ScriptedDrive nvme_drive(std::string serial = "NV-1") {
    ScriptedDrive d;
    d.descriptor = {"NVMe", "Fast 512", "1.0", std::move(serial), win::kBusTypeNvme};
    zorvan::testing::NvmeHealthLog log;
    // helper_drives_test expects 1234 power-on hours from this log.
    log.power_on_hours = {1234, 0};
    d.nvme_reply = zorvan::testing::nvme_reply(log.bytes());
    return d;
}

inline ScriptedDrive sata_drive(std::string serial = "SA-1") {
    ScriptedDrive d;
    d.descriptor = {std::nullopt, "Northdisk NS256S", "NS02", std::move(serial), win::kBusTypeSata};
    // The SMART sector holds rows for attributes 9 and 194; helper_drives_test reads a temperature
    // of 31 from this reply.
    d.ata_reply =
        zorvan::testing::ata_reply(zorvan::testing::ata_smart_sector({{9, 100, 100, 77}, {194, 100, 100, 31}}));
    return d;
}

}  // namespace zorvan::scanner::testing_drives
