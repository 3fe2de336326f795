/*
 * Reads one drive's health. The drive is reopened with read and write access when possible, and
 * the caller's handle is used otherwise. The NVMe health-log query is tried first and the ATA
 * SMART pass-through second, each only when the drive's bus allows it. Each request builds a fixed
 * buffer, sends it in place, and parses the reply from that same buffer. Every failed step appends
 * one text to a shared list, which becomes the error when no source yields health.
 */
#include "scanner/storage/drive_health.hpp"

#include <cstdio>

#include "base/text.hpp"
#include "scanner/storage/ata_smart.hpp"
#include "scanner/storage/nvme_health.hpp"
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::string_view kNvmeOperation = "NVMe health log";
constexpr std::string_view kAtaOperation = "ATA SMART READ DATA";

bool tries_nvme(const DriveProperties& p) {
    // RAID and unclassified buses are tried both ways. A drive that matches neither test gets an
    // error with no failure texts.
    return p.bus_type == win::kBusTypeNvme || p.bus_type == win::kBusTypeRaid || p.bus == DriveBus::Other;
}

bool tries_ata(const DriveProperties& p) {
    return p.bus_type == win::kBusTypeAta || p.bus_type == win::kBusTypeRaid || p.bus_type == win::kBusTypeSata ||
           p.bus == DriveBus::Other;
}

// One request that uses its buffer both ways; false with the failure text added.
bool send(win::Files& files, win::Handle device, std::uint32_t code, std::span<std::uint8_t> buffer,
          std::string_view operation, std::vector<std::string>& failures) {
    std::uint32_t returned = 0;
    // The same span is passed as input and output, so the reply overwrites the request.
    if (files.device_io_control(device, code, buffer, buffer, &returned)) return true;
    failures.push_back(win32_error_text(operation, win::get_last_error()));
    return false;
}

std::optional<DriveHealth> read_nvme(win::Files& files, win::Handle device, std::vector<std::string>& failures) {
    auto buffer = build_nvme_health_request();
    if (!send(files, device, win::kIoctlStorageQueryProperty, buffer, kNvmeOperation, failures)) return std::nullopt;
    // The send can succeed and still carry no whole log page; that case gets its own failure text.
    const auto log = nvme_log_in_reply(buffer);
    if (!log) {
        failures.push_back(std::string(kNvmeOperation) + ": short reply");
        return std::nullopt;
    }
    // The raw copy is the 512-byte log page alone, without the query header around it.
    return DriveHealth{smart_from_nvme_log(*log), {log->begin(), log->end()}, DriveBus::Nvme};
}

std::optional<DriveHealth> read_ata(win::Files& files, win::Handle device, const DriveProperties& p,
                                    std::vector<std::string>& failures) {
    auto buffer = build_ata_smart_request();
    if (!send(files, device, win::kIoctlAtaPassThrough, buffer, kAtaOperation, failures)) return std::nullopt;
    // The status register is read from the task file that the driver wrote back into the buffer.
    const std::uint8_t status = buffer[kAtaStatusAt];
    if ((status & win::kAtaStatusErr) != 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%#04x", status);
        // %#x writes a zero without its "0x"; the status here always has bit 0 set.
        failures.push_back(std::string(kAtaOperation) + ": device error (status " + hex + ")");
        return std::nullopt;
    }
    const auto sector = std::span<const std::uint8_t>(buffer).subspan(kAtaDataAt, kHealthLogSize);
    const auto attributes = smart_attributes(sector);
    // A sector with no nonzero ids counts as a failure, so an all-zero reply is not reported as
    // health.
    if (attributes.empty()) {
        failures.push_back("ATA SMART data has no attributes");
        return std::nullopt;
    }
    return DriveHealth{smart_from_ata(attributes, p.media_type),
                       {sector.begin(), sector.end()},
                       p.bus == DriveBus::Other ? DriveBus::Sata : p.bus};
}

}  // namespace

HealthRead read_drive_smart(win::Files& files, std::string_view path, win::Handle drive,
                            const DriveProperties& properties) {
    const std::u16string wide = base::encode_wide(path);
    const win::Handle own =
        files.create_file(wide.c_str(), win::kGenericRead | win::kGenericWrite,
                          win::kFileShareRead | win::kFileShareWrite, win::kOpenExisting, win::kFileAttributeNormal);
    const win::Handle device = own != win::kInvalidHandle ? own : drive;

    std::vector<std::string> failures;
    std::optional<DriveHealth> health;
    if (tries_nvme(properties)) health = read_nvme(files, device, failures);
    // ATA is tried only after NVMe gave nothing. On a RAID drive where both fail, failures holds
    // the NVMe text first and then the ATA text.
    if (!health && tries_ata(properties)) health = read_ata(files, device, properties, failures);

    // Only the handle opened here is closed; the caller's handle is left open.
    if (own != win::kInvalidHandle) (void)files.close_handle(own);  // nothing to do if closing fails
    if (health) return std::move(*health);
    return base::make_err(std::move(failures));
}

}  // namespace zorvan::scanner
