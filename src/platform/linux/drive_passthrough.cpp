#include "platform/linux/drive_passthrough.hpp"

#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

namespace {

namespace task = ata_task_file;

// SAT protocols of ATA PASS-THROUGH.
constexpr std::uint8_t kProtocolNonData = 3;
constexpr std::uint8_t kProtocolPioIn = 4;
constexpr std::uint8_t kProtocolDma = 6;

constexpr std::uint8_t kCheckCondition = 0x02;  // SCSI status
constexpr std::uint16_t kDriverSense = 0x08;    // driver_status: sense data is valid
constexpr std::uint8_t kIllegalRequest = 0x05;  // sense key
constexpr std::uint8_t kStatusReturnDescriptor = 0x09;
constexpr std::uint8_t kDeviceReady = 0x50;  // DRDY and DSC
constexpr std::uint8_t kErrorStatus = 0x51;  // DRDY, DSC and ERR
constexpr std::uint8_t kAborted = 0x04;      // ABRT in the error register

constexpr std::uint8_t kNvmeGetLogPage = 0x02;

// The registers from descriptor-format sense (response codes 0x72, 0x73).
std::optional<AtaRegisters> from_descriptor_sense(std::span<const std::uint8_t> sense) {
    const std::size_t end = std::min<std::size_t>(sense.size(), 8 + std::size_t{sense[7]});
    for (std::size_t at = 8; at + 2 <= end;) {
        const std::size_t length = 2 + std::size_t{sense[at + 1]};
        if (sense[at] == kStatusReturnDescriptor && length >= 14 && at + 14 <= end) {
            const auto d = sense.subspan(at, 14);
            // Each register's current byte follows its previous (upper) byte; device and
            // status have only a current one.
            AtaRegisters r;
            r.current[task::kError] = d[3];
            r.current[task::kSectorCount] = d[5];
            r.current[task::kLbaLow] = d[7];
            r.current[task::kLbaMid] = d[9];
            r.current[task::kLbaHigh] = d[11];
            r.current[task::kDevice] = d[12];
            r.current[task::kStatus] = d[13];
            if ((d[2] & 0x01) != 0) {  // EXTEND: the upper bytes are valid
                r.previous[task::kSectorCount] = d[4];
                r.previous[task::kLbaLow] = d[6];
                r.previous[task::kLbaMid] = d[8];
                r.previous[task::kLbaHigh] = d[10];
            }
            return r;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::array<std::uint8_t, 16> ata_pass_through_16(const AtaCommand& c) {
    std::array<std::uint8_t, 16> cdb{};
    cdb[0] = 0x85;
    const std::uint8_t protocol = !c.data_in ? kProtocolNonData : c.dma ? kProtocolDma : kProtocolPioIn;
    cdb[1] = static_cast<std::uint8_t>((protocol << 1) | (c.extended ? 1 : 0));
    // Data in: transfer from the device, counted in 512-byte blocks, the count in the sector
    // count register. No data: ask for the registers back (check condition).
    cdb[2] = c.data_in ? 0x0E : 0x20;
    const auto& cur = c.current;
    const auto& prev = c.previous;
    const bool ext = c.extended;
    // Each register as a pair, its upper byte (48-bit commands only) first.
    const std::size_t pairs[] = {task::kFeatures, task::kSectorCount, task::kLbaLow, task::kLbaMid, task::kLbaHigh};
    std::size_t at = 3;
    for (const std::size_t reg : pairs) {
        cdb[at++] = ext ? prev[reg] : 0;
        cdb[at++] = cur[reg];
    }
    cdb[13] = cur[task::kDevice];
    cdb[14] = cur[task::kCommand];
    return cdb;
}

base::Result<AtaRegisters, std::uint32_t> ata_registers(const AtaCommand& command, const ScsiOutcome& outcome) {
    const auto sense = outcome.sense;
    const bool has_sense =
        sense.size() >= 8 && (outcome.status == kCheckCondition || (outcome.driver_status & kDriverSense));
    if (has_sense && (sense[0] & 0x7E) == 0x72) {
        if (auto r = from_descriptor_sense(sense)) return *r;
    }
    if (outcome.host_status != 0) return base::make_err(kErrorIoDevice);
    if (outcome.status == 0 && (outcome.driver_status & ~kDriverSense) == 0 && !has_sense) {
        AtaRegisters r{command.current, command.previous};
        r.current[task::kError] = 0;
        r.current[task::kStatus] = kDeviceReady;
        return r;
    }
    if (!has_sense) return base::make_err(kErrorIoDevice);
    const bool fixed = (sense[0] & 0x7E) == 0x70;
    const std::uint8_t key = static_cast<std::uint8_t>((fixed ? sense[2] : sense[1]) & 0x0F);
    // A device that knows no ATA pass-through refuses the command block itself.
    if (key == kIllegalRequest) return base::make_err(kErrorNotSupported);
    AtaRegisters r{command.current, command.previous};
    if (fixed && sense.size() >= 7) {
        // The information field: error, status, device, count.
        r.current[task::kError] = sense[3];
        r.current[task::kStatus] = sense[4];
        r.current[task::kDevice] = sense[5];
        r.current[task::kSectorCount] = sense[6];
        return r;
    }
    r.current[task::kError] = kAborted;
    r.current[task::kStatus] = kErrorStatus;
    return r;
}

SysResult<AtaRegisters> run_ata_command(const Fd& disk, const AtaCommand& command, std::span<std::uint8_t> data) {
    auto cdb = ata_pass_through_16(command);
    std::array<std::uint8_t, 64> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    io.cmdp = cdb.data();
    io.mx_sb_len = static_cast<unsigned char>(sense.size());
    io.sbp = sense.data();
    io.timeout = command.timeout_ms;
    if (command.data_in) {
        io.dxfer_direction = SG_DXFER_FROM_DEV;
        io.dxferp = data.data();
        io.dxfer_len = static_cast<unsigned int>(data.size());
    } else {
        io.dxfer_direction = SG_DXFER_NONE;
    }
    if (::ioctl(disk.get(), SG_IO, &io) < 0) return base::make_err(errno_to_win32(errno));
    const ScsiOutcome outcome{
        io.status, io.host_status, io.driver_status,
        std::span<const std::uint8_t>(sense.data(), std::min<std::size_t>(io.sb_len_wr, sense.size()))};
    return ata_registers(command, outcome);
}

SysResult<base::Unit> nvme_get_log_page(const Fd& device, std::uint8_t page, std::uint32_t nsid, std::uint64_t offset,
                                        std::span<std::uint8_t> data) {
    if (data.empty() || data.size() % 4 != 0) return base::make_err(kErrorInvalidParameter);
    const std::uint32_t dwords = static_cast<std::uint32_t>(data.size() / 4 - 1);  // 0-based
    nvme_admin_cmd cmd{};
    cmd.opcode = kNvmeGetLogPage;
    cmd.nsid = nsid;
    cmd.addr = reinterpret_cast<std::uintptr_t>(data.data());
    cmd.data_len = static_cast<std::uint32_t>(data.size());
    cmd.cdw10 = page | ((dwords & 0xFFFF) << 16);
    cmd.cdw11 = dwords >> 16;
    cmd.cdw12 = static_cast<std::uint32_t>(offset);
    cmd.cdw13 = static_cast<std::uint32_t>(offset >> 32);
    const int result = ::ioctl(device.get(), NVME_IOCTL_ADMIN_CMD, &cmd);
    if (result < 0) return base::make_err(errno_to_win32(errno));
    // A positive result is the command's NVMe status: the controller refused or failed it.
    if (result > 0) return base::make_err(kErrorIoDevice);
    return base::Unit{};
}

}  // namespace zorvan::win::linux_backend
