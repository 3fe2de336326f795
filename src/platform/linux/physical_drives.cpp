/*
 * Opens \\.\PhysicalDrive{n} and \\.\C: as OpenedDrive handles and answers their control codes.
 * open lists the block disks and picks one by its number or as the system volume. It opens the
 * disk's node, and any controller node, only when read or write access is asked, and the resulting
 * DriveNodes go into the OpenedDrive. device_io_control copies the request, then hands it to
 * fixed-reply builders or to query_property, nvme_log and ata_pass_through. Those check every
 * length and offset the caller gives against the request and the output before touching the
 * device.
 */
#include "platform/linux/physical_drives.hpp"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/linux/block_disks.hpp"
#include "platform/linux/drive_passthrough.hpp"
#include "platform/linux/storage_replies.hpp"

namespace zorvan::win::linux_backend {

namespace {

// Lowercase, since claims and open compare these against the lowercased path.
constexpr std::u16string_view kDrivePrefix = u"\\\\.\\physicaldrive";
constexpr std::u16string_view kSystemVolume = u"\\\\.\\c:";

constexpr std::uint32_t kNvmeAllNamespaces = 0xFFFFFFFF;
// Caps on one request's data, so a caller's length cannot ask for an arbitrarily large buffer; 64
// KiB is 128 sectors of 512 bytes for ATA.
constexpr std::uint32_t kLargestLogRead = 64 * 1024;
constexpr std::uint32_t kLargestAtaRead = 64 * 1024;

namespace query = storage_property_query;
namespace protocol = storage_protocol_specific_data;
namespace ata = ata_pass_through_ex;

// The protocol data's fields where they sit in the query and in the reply.
constexpr std::size_t protocol_field(std::size_t field) { return kProtocolDataAt + field; }

// FILE_READ_DATA and FILE_WRITE_DATA, the specific rights a disk open may ask for.
constexpr std::uint32_t kFileReadData = 0x1;
constexpr std::uint32_t kFileWriteData = 0x2;

// Writes the reply cut to the output, as a buffered driver does, after checking that the
// output holds at least the reply's fixed part.
bool answer(std::span<const std::uint8_t> reply, std::size_t fixed_part, std::span<std::uint8_t> output,
            std::uint32_t* bytes_returned) {
    if (output.size() < fixed_part) return fail_with(kErrorInsufficientBuffer);
    *bytes_returned = reply_cut(reply, output);
    return true;
}

// The descriptors a handle holds. Both are empty after an access-0 open, and the handle then
// answers only from the BlockDisk data.
struct DriveNodes {
    std::optional<Fd> disk;        // open when the handle may read or write
    std::optional<Fd> controller;  // an NVMe disk's controller
    // The error nvme_log gives when neither node is open: access denied by default, or the error
    // the controller's open returned.
    std::uint32_t controller_error = kErrorAccessDenied;
};

class OpenedDrive final : public OpenedDevice {
public:
    // number and partition are what the device-number reply is built from; partition stays 0 for a
    // PhysicalDrive path and is the volume's partition for C:.
    OpenedDrive(BlockDisk disk, std::uint32_t number, std::uint32_t partition, DriveNodes nodes)
        : disk_(std::move(disk)), number_(number), partition_(partition), nodes_(std::move(nodes)) {}

    bool device_io_control(std::uint32_t code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                           std::uint32_t* bytes_returned) override {
        *bytes_returned = 0;
        // Input and output may be one buffer: the request is copied before anything is written.
        const std::vector<std::uint8_t> request(input.begin(), input.end());
        switch (code) {
            case kIoctlStorageQueryProperty: return query_property(request, output, bytes_returned);
            case kIoctlStorageGetDeviceNumber:
                return answer(device_number(number_, partition_), storage_device_number::kSize, output, bytes_returned);
            case kIoctlDiskGetDriveGeometryEx:
                // A reader without a card in it has no geometry.
                if (disk_.size_bytes == 0) return fail_with(kErrorNotReady);
                return answer(geometry_ex(disk_.size_bytes, disk_.logical_block_size, disk_.removable),
                              disk_geometry_ex::kSize, output, bytes_returned);
            case kIoctlAtaPassThrough: return ata_pass_through(request, output, bytes_returned);
            default: return fail_with(kErrorInvalidFunction);
        }
    }

private:
    bool query_property(const std::vector<std::uint8_t>& request, std::span<std::uint8_t> output,
                        std::uint32_t* bytes_returned) {
        // The query's fixed part must be present before its type and property id are read.
        if (request.size() < query::kFixedSize) return fail_with(kErrorInvalidParameter);
        if (le_u32(request, query::kQueryTypeAt) != kPropertyStandardQuery) return fail_with(kErrorNotSupported);
        switch (le_u32(request, query::kPropertyIdAt)) {
            case kStorageDeviceProperty:
                return answer(device_descriptor(disk_), storage_descriptor_header::kSize, output, bytes_returned);
            case kStorageDeviceSeekPenaltyProperty:
                // rotational is optional: when it is unknown, the property is reported as
                // unsupported rather than guessed.
                if (!disk_.rotational) return fail_with(kErrorNotSupported);
                return answer(seek_penalty_descriptor(*disk_.rotational), storage_descriptor_header::kSize, output,
                              bytes_returned);
            case kStorageDeviceProtocolSpecificProperty: return nvme_log(request, output, bytes_returned);
            default: return fail_with(kErrorNotSupported);
        }
    }

    // An NVMe log page: the protocol data says which page, where its data goes (relative to
    // the protocol data) and how long it is. The reply repeats the protocol data after an
    // 8-byte descriptor header and puts the page where it said.
    bool nvme_log(const std::vector<std::uint8_t>& request, std::span<std::uint8_t> output,
                  std::uint32_t* bytes_returned) {
        if (disk_.bus_type != kBusTypeNvme) return fail_with(kErrorNotSupported);
        if (request.size() < kProtocolDataAt + protocol::kSize) return fail_with(kErrorInvalidParameter);
        if (le_u32(request, protocol_field(protocol::kProtocolTypeAt)) != kStorageProtocolTypeNvme ||
            le_u32(request, protocol_field(protocol::kDataTypeAt)) != kNvmeDataTypeLogPage) {
            return fail_with(kErrorNotSupported);
        }
        const std::uint32_t page = le_u32(request, protocol_field(protocol::kRequestValueAt));
        // SubValue is the low half and SubValue2 the high half of the page offset; SubValue 0x1000
        // with SubValue2 1 reads from offset 0x100001000.
        const std::uint64_t offset =
            le_u32(request, protocol_field(protocol::kRequestSubValueAt)) |
            (std::uint64_t{le_u32(request, protocol_field(protocol::kRequestSubValue2At))} << 32);
        const std::uint64_t data_offset = le_u32(request, protocol_field(protocol::kDataOffsetAt));
        const std::uint64_t length = le_u32(request, protocol_field(protocol::kDataLengthAt));
        // The page id must fit the one byte nvme_get_log_page takes, and the data must not overlap
        // the protocol data. The length must be a nonzero multiple of 4 up to 64 KiB: 512 passes,
        // while 510 and 0 fail.
        if (page > 0xFF || data_offset < protocol::kSize || length == 0 || length % 4 != 0 ||
            length > kLargestLogRead) {
            return fail_with(kErrorInvalidParameter);
        }
        // Sums of the caller's offsets are taken in 64 bits.
        const std::uint64_t end = kProtocolDataAt + data_offset + length;
        // Example: 512 bytes at data_offset protocol::kSize need kProtocolDataAt + protocol::kSize
        // + 512 bytes of output, which is also what bytes_returned reports.
        if (end > output.size()) return fail_with(kErrorInsufficientBuffer);
        // The controller node is preferred for the log read; the disk node is used only when no
        // controller was opened.
        const Fd* device = nodes_.controller ? &*nodes_.controller : nodes_.disk ? &*nodes_.disk : nullptr;
        if (device == nullptr) return fail_with(nodes_.controller_error);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        auto read = nvme_get_log_page(*device, static_cast<std::uint8_t>(page), kNvmeAllNamespaces, offset, data);
        if (!read) return fail_with(read.error());
        // Zeroing the whole reply first leaves as zeros any gap between the protocol data and the
        // page, and the header's other fields.
        std::fill(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
        constexpr auto kDescriptorSize = static_cast<std::uint32_t>(kProtocolDataAt + protocol::kSize);
        // Version and Size both give the header plus the protocol data, not counting the page.
        put_le<std::uint32_t>(output, storage_descriptor_header::kVersionAt, kDescriptorSize);
        put_le<std::uint32_t>(output, storage_descriptor_header::kSizeAt, kDescriptorSize);
        std::copy(request.begin() + kProtocolDataAt, request.begin() + kProtocolDataAt + protocol::kSize,
                  output.begin() + kProtocolDataAt);
        std::copy(data.begin(), data.end(),
                  output.begin() + static_cast<std::ptrdiff_t>(kProtocolDataAt + data_offset));
        *bytes_returned = static_cast<std::uint32_t>(end);
        return true;
    }

    bool ata_pass_through(const std::vector<std::uint8_t>& request, std::span<std::uint8_t> output,
                          std::uint32_t* bytes_returned) {
        // Windows refuses pass-through on a handle opened without read and write access.
        if (!nodes_.disk) return fail_with(kErrorAccessDenied);
        // The request must hold its whole fixed structure, and its Length field must name that
        // same size.
        if (request.size() < ata::kSize || le_u16(request, ata::kLengthAt) != ata::kSize) {
            return fail_with(kErrorInvalidParameter);
        }
        if (output.size() < ata::kSize) return fail_with(kErrorInsufficientBuffer);
        const std::uint16_t flags = le_u16(request, ata::kAtaFlagsAt);
        // Nothing this program sends writes to a drive: such requests are not carried.
        if ((flags & kAtaFlagsDataOut) != 0) return fail_with(kErrorNotSupported);
        // Only the direction, 48-bit and DMA flags are carried into the command; both task files
        // are copied as sent.
        AtaCommand command;
        command.data_in = (flags & kAtaFlagsDataIn) != 0;
        command.extended = (flags & kAtaFlags48Bit) != 0;
        command.dma = (flags & kAtaFlagsUseDma) != 0;
        // The timeout in seconds is clamped to 1..600 and then turned into milliseconds: 0 becomes
        // 1000, 30 becomes 30000 and 5000 becomes 600000.
        command.timeout_ms =
            std::max<std::uint32_t>(1, std::min<std::uint32_t>(le_u32(request, ata::kTimeOutValueAt), 600)) * 1000;
        std::copy_n(request.begin() + ata::kPreviousTaskFileAt, ata_task_file::kSize, command.previous.begin());
        std::copy_n(request.begin() + ata::kCurrentTaskFileAt, ata_task_file::kSize, command.current.begin());
        // A command without data-in reads nothing back, so its length is 0 and its buffer offset
        // goes unchecked.
        const std::uint64_t length = command.data_in ? le_u32(request, ata::kDataTransferLengthAt) : 0;
        const std::uint64_t data_at = le_u64(request, ata::kDataBufferOffsetAt);
        // Only whole 512-byte sectors up to 64 KiB are allowed: 512 and 65536 pass, while 0, 1000
        // and 66048 fail.
        if (command.data_in && (length == 0 || length % 512 != 0 || length > kLargestAtaRead)) {
            return fail_with(kErrorInvalidParameter);
        }
        // The data must start after the fixed structure and end inside the output.
        if (command.data_in && (data_at < ata::kSize || data_at + length > output.size())) {
            return fail_with(kErrorInvalidParameter);
        }
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        auto registers = run_ata_command(*nodes_.disk, command, data);
        if (!registers) return fail_with(registers.error());
        // The reply is the caller's structure with its two task files replaced by the registers
        // the device returned, then the read data at the caller's offset.
        std::copy_n(request.begin(), ata::kSize, output.begin());
        std::copy(registers->previous.begin(), registers->previous.end(), output.begin() + ata::kPreviousTaskFileAt);
        std::copy(registers->current.begin(), registers->current.end(), output.begin() + ata::kCurrentTaskFileAt);
        std::copy(data.begin(), data.end(), output.begin() + static_cast<std::ptrdiff_t>(data_at));
        *bytes_returned = static_cast<std::uint32_t>(command.data_in ? data_at + length : ata::kSize);
        return true;
    }

    BlockDisk disk_;
    std::uint32_t number_;
    std::uint32_t partition_;
    DriveNodes nodes_;
};

// n of "\\.\PhysicalDrive{n}", written as Windows writes it (no sign, no leading zero).
std::optional<std::uint32_t> drive_number(std::u16string_view path) {
    const std::string digits = base::from_utf16(path.substr(kDrivePrefix.size()));
    // Only plain decimal is accepted: "3" and "10" pass, while "" and "03" fail. from_chars also
    // rejects a sign and any value too large for 32 bits.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

}  // namespace

// Claims any path that starts with the drive prefix, in any letter case; whether the number is
// valid is only known in open, which answers not found.
bool PhysicalDrives::claims(std::u16string_view path) const {
    const std::u16string lower = base::ascii_lower(path);
    return lower == kSystemVolume || lower.starts_with(kDrivePrefix);
}

SysResult<std::unique_ptr<OpenedDevice>> PhysicalDrives::open(const SysRoot& root, const OpenRequest& request) {
    std::vector<BlockDisk> disks = list_block_disks(root);
    std::size_t index = 0;
    std::uint32_t partition = 0;
    // For C:, the disk index and partition come from find_system_volume over the same disk list.
    if (base::ascii_lower(request.path) == kSystemVolume) {
        const auto volume = find_system_volume(root, disks);
        if (!volume) return base::make_err(kErrorFileNotFound);
        index = volume->disk;
        partition = volume->partition;
    } else {
        const auto n = drive_number(request.path);
        // Drive numbers index the listed disks directly, so with three disks only 0, 1 and 2 open.
        if (!n || *n >= disks.size()) return base::make_err(kErrorFileNotFound);
        index = *n;
    }
    BlockDisk& disk = disks[index];

    DriveNodes nodes;
    const std::uint32_t access = request.desired_access;
    // Access 0 opens no node at all, so such a handle still works without rights to the device.
    const bool reads = (access & (kGenericRead | kFileReadData)) != 0;
    const bool writes = (access & (kGenericWrite | kFileWriteData)) != 0;
    if (reads || writes) {
        auto fd = root.open(disk.node, (writes ? O_RDWR : O_RDONLY) | O_NONBLOCK);
        if (!fd) return base::make_err(fd.error());
        nodes.disk = std::move(fd).value();
        if (disk.controller) {
            // A failed controller open does not fail the drive open; its error is kept for the
            // NVMe log request that would need the controller.
            auto controller = root.open(*disk.controller, O_RDWR);
            if (controller) {
                nodes.controller = std::move(controller).value();
            } else {
                nodes.controller_error = controller.error();
            }
        }
    }
    return std::unique_ptr<OpenedDevice>(
        std::make_unique<OpenedDrive>(std::move(disk), static_cast<std::uint32_t>(index), partition, std::move(nodes)));
}

}  // namespace zorvan::win::linux_backend
