#pragma once
// The two health commands a drive is sent through Linux: ATA commands wrapped in SCSI ATA
// PASS-THROUGH (16) and sent with SG_IO, and the NVMe admin command Get Log Page sent to the
// controller. Building the command block and reading the device's answer are pure functions;
// the two run_* functions make the ioctl.
#include <array>
#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "platform/drive_records.hpp"
#include "platform/linux/sys_root.hpp"

namespace zorvan::win::linux_backend {

// The registers of an ATA task file in Windows' order (platform/drive_records.hpp names them).
using AtaTaskFile = std::array<std::uint8_t, ata_task_file::kSize>;

struct AtaCommand {
    AtaTaskFile current{};
    AtaTaskFile previous{};  // the upper bytes of a 48-bit command
    bool extended = false;   // a 48-bit command
    bool data_in = false;    // otherwise no data moves
    bool dma = false;
    std::uint32_t timeout_ms = 5000;
};

struct AtaRegisters {
    AtaTaskFile current{};
    AtaTaskFile previous{};
};

// The SCSI command block. Only commands without data ask for the registers with CHECK
// CONDITION: a data-in command that asks for them comes back from some translators as an
// aborted command without registers, although its data arrived.
std::array<std::uint8_t, 16> ata_pass_through_16(const AtaCommand& command);

// What SG_IO reported: the SCSI status, the host and driver status, the sense data.
struct ScsiOutcome {
    std::uint8_t status = 0;
    std::uint16_t host_status = 0;
    std::uint16_t driver_status = 0;
    std::span<const std::uint8_t> sense;
};

// The registers the device left, or the Windows code of a command that never reached it: a
// clean completion leaves the device ready (0x50); a failed one carries its registers in the
// sense data (the ATA Status Return descriptor, or the information field of fixed sense).
base::Result<AtaRegisters, std::uint32_t> ata_registers(const AtaCommand& command, const ScsiOutcome& outcome);

// Sends the command on an open disk; data receives what a data-in command reads.
SysResult<AtaRegisters> run_ata_command(const Fd& disk, const AtaCommand& command, std::span<std::uint8_t> data);

// NVMe admin Get Log Page (opcode 0x02) on an open controller or namespace: the page id, the
// namespace (0xFFFFFFFF for the controller's whole health), the byte offset into the page.
// data's size must be a non-zero multiple of 4.
SysResult<base::Unit> nvme_get_log_page(const Fd& device, std::uint8_t page, std::uint32_t nsid, std::uint64_t offset,
                                        std::span<std::uint8_t> data);

}  // namespace zorvan::win::linux_backend
