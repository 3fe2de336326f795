#pragma once
// The byte records Windows' storage stack exchanges about a drive, field by field: what the
// scanner writes into a request and reads from a reply, and what the Linux backend reads from
// the request and writes into the reply. Offsets are in bytes from the record's start (64-bit
// layout); sizes are the records' fixed parts.
#include <cstddef>
#include <cstdint>

namespace zorvan::win {

// STORAGE_PROPERTY_QUERY, the input of IOCTL_STORAGE_QUERY_PROPERTY.
namespace storage_property_query {
inline constexpr std::size_t kPropertyIdAt = 0;
inline constexpr std::size_t kQueryTypeAt = 4;
inline constexpr std::size_t kAdditionalParametersAt = 8;
inline constexpr std::size_t kFixedSize = 8;  // PropertyId and QueryType
inline constexpr std::size_t kSize = 12;      // with one byte of AdditionalParameters, padded
static_assert(kQueryTypeAt + 4 == kFixedSize && kAdditionalParametersAt == kFixedSize);
}  // namespace storage_property_query

// The header every storage descriptor starts with (STORAGE_DESCRIPTOR_HEADER): a caller may
// ask for it alone to learn the whole descriptor's size.
namespace storage_descriptor_header {
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kSizeAt = 4;
inline constexpr std::size_t kSize = 8;
static_assert(kSizeAt + 4 == kSize);
}  // namespace storage_descriptor_header

// STORAGE_DEVICE_DESCRIPTOR: the texts are 0-terminated and sit after the fixed part; each
// offset field holds where its text starts, or 0 when there is none.
namespace storage_device_descriptor {
inline constexpr std::size_t kRemovableMediaAt = 10;
inline constexpr std::size_t kVendorIdOffsetAt = 12;
inline constexpr std::size_t kProductIdOffsetAt = 16;
inline constexpr std::size_t kProductRevisionOffsetAt = 20;
inline constexpr std::size_t kSerialNumberOffsetAt = 24;
inline constexpr std::size_t kBusTypeAt = 28;
inline constexpr std::size_t kFixedSize = 40;  // RawPropertiesLength and one raw byte follow the bus, padded
static_assert(kBusTypeAt + 4 < kFixedSize);
}  // namespace storage_device_descriptor

// DEVICE_SEEK_PENALTY_DESCRIPTOR.
namespace device_seek_penalty_descriptor {
inline constexpr std::size_t kIncursSeekPenaltyAt = 8;  // one byte
inline constexpr std::size_t kSize = 12;
static_assert(kIncursSeekPenaltyAt + 1 <= kSize);
}  // namespace device_seek_penalty_descriptor

// DISK_GEOMETRY_EX: the DISK_GEOMETRY, then the disk's size; partition and detection data may
// follow the fixed part.
namespace disk_geometry_ex {
inline constexpr std::size_t kCylindersAt = 0;
inline constexpr std::size_t kMediaTypeAt = 8;
inline constexpr std::size_t kTracksPerCylinderAt = 12;
inline constexpr std::size_t kSectorsPerTrackAt = 16;
inline constexpr std::size_t kBytesPerSectorAt = 20;
inline constexpr std::size_t kDiskSizeAt = 24;
inline constexpr std::size_t kSize = 32;
static_assert(kDiskSizeAt + 8 == kSize);
}  // namespace disk_geometry_ex

// STORAGE_DEVICE_NUMBER.
namespace storage_device_number {
inline constexpr std::size_t kDeviceTypeAt = 0;
inline constexpr std::size_t kDeviceNumberAt = 4;
inline constexpr std::size_t kPartitionNumberAt = 8;
inline constexpr std::size_t kSize = 12;
static_assert(kPartitionNumberAt + 4 == kSize);
}  // namespace storage_device_number

// STORAGE_PROTOCOL_SPECIFIC_DATA. In the query it is the AdditionalParameters; in the reply it
// follows the 8-byte STORAGE_PROTOCOL_DATA_DESCRIPTOR header (Version, Size). Either way it
// starts at byte 8, and the data offset counts from its own start.
inline constexpr std::size_t kProtocolDataAt = 8;
namespace storage_protocol_specific_data {
inline constexpr std::size_t kProtocolTypeAt = 0;
inline constexpr std::size_t kDataTypeAt = 4;
inline constexpr std::size_t kRequestValueAt = 8;      // the NVMe log page
inline constexpr std::size_t kRequestSubValueAt = 12;  // the low half of the offset into the page
inline constexpr std::size_t kDataOffsetAt = 16;
inline constexpr std::size_t kDataLengthAt = 20;
inline constexpr std::size_t kFixedReturnDataAt = 24;
inline constexpr std::size_t kRequestSubValue2At = 28;  // the high half of the offset into the page
inline constexpr std::size_t kSize = 40;                // two more sub-values follow, unused here
static_assert(kRequestSubValue2At + 3 * sizeof(std::uint32_t) == kSize);
}  // namespace storage_protocol_specific_data

// The NVMe SMART / Health Information log (log page 2), which the protocol-specific reply
// carries where its data offset says: the fields the report reads. The counters are 128-bit.
namespace nvme_health_log {
inline constexpr std::size_t kCriticalWarningAt = 0;       // one byte of flags
inline constexpr std::size_t kCompositeTemperatureAt = 1;  // 16 bits, kelvin
inline constexpr std::size_t kPercentageUsedAt = 5;        // one byte
inline constexpr std::size_t kDataUnitsWrittenAt = 48;
inline constexpr std::size_t kPowerOnHoursAt = 128;
inline constexpr std::size_t kUnsafeShutdownsAt = 144;
inline constexpr std::size_t kMediaErrorsAt = 160;
inline constexpr std::size_t kCounterSize = 16;
inline constexpr std::size_t kSize = 512;
static_assert(kMediaErrorsAt + kCounterSize <= kSize);
}  // namespace nvme_health_log

// ATA_PASS_THROUGH_EX, the input and output of IOCTL_ATA_PASS_THROUGH; a data-in command's
// data goes where DataBufferOffset says, in the same buffer.
namespace ata_pass_through_ex {
inline constexpr std::size_t kLengthAt = 0;  // the header's own size
inline constexpr std::size_t kAtaFlagsAt = 2;
inline constexpr std::size_t kDataTransferLengthAt = 8;
inline constexpr std::size_t kTimeOutValueAt = 12;  // seconds
inline constexpr std::size_t kDataBufferOffsetAt = 24;
inline constexpr std::size_t kPreviousTaskFileAt = 32;
inline constexpr std::size_t kCurrentTaskFileAt = 40;
inline constexpr std::size_t kSize = 48;
}  // namespace ata_pass_through_ex

inline constexpr std::uint16_t kAtaFlagsDrdyRequired = 0x1;
inline constexpr std::uint16_t kAtaFlagsDataIn = 0x2;
inline constexpr std::uint16_t kAtaFlagsDataOut = 0x4;
inline constexpr std::uint16_t kAtaFlags48Bit = 0x8;
inline constexpr std::uint16_t kAtaFlagsUseDma = 0x10;

// The eight registers of an ATA task file, in Windows' order. The first and the seventh mean
// one thing going to the device and another coming back.
namespace ata_task_file {
inline constexpr std::size_t kFeatures = 0;  // sent
inline constexpr std::size_t kError = 0;     // returned
inline constexpr std::size_t kSectorCount = 1;
inline constexpr std::size_t kLbaLow = 2;
inline constexpr std::size_t kLbaMid = 3;
inline constexpr std::size_t kLbaHigh = 4;
inline constexpr std::size_t kDevice = 5;
inline constexpr std::size_t kCommand = 6;  // sent
inline constexpr std::size_t kStatus = 6;   // returned
inline constexpr std::size_t kReserved = 7;
inline constexpr std::size_t kSize = 8;
static_assert(kReserved + 1 == kSize);
}  // namespace ata_task_file
static_assert(ata_pass_through_ex::kPreviousTaskFileAt + ata_task_file::kSize ==
              ata_pass_through_ex::kCurrentTaskFileAt);
static_assert(ata_pass_through_ex::kCurrentTaskFileAt + ata_task_file::kSize == ata_pass_through_ex::kSize);

inline constexpr std::uint8_t kAtaStatusErr = 0x01;

// SMART READ DATA: the SMART command with its subcommand in the features register and the
// signature in LBA mid and high. The device register keeps its two obsolete bits set.
inline constexpr std::uint8_t kAtaCommandSmart = 0xB0;
inline constexpr std::uint8_t kSmartReadData = 0xD0;
inline constexpr std::uint8_t kSmartLbaMid = 0x4F;
inline constexpr std::uint8_t kSmartLbaHigh = 0xC2;
inline constexpr std::uint8_t kAtaDeviceObsoleteBits = 0xA0;

// The SMART attribute ids the report reads. Vendors give the wear and shutdown counts
// different ids; the reader tries them in its own order.
namespace smart_attribute {
inline constexpr std::uint8_t kReallocatedSectorCount = 5;
inline constexpr std::uint8_t kPowerOnHours = 9;
inline constexpr std::uint8_t kRemainingLife = 169;
inline constexpr std::uint8_t kUnexpectedPowerLoss = 174;
inline constexpr std::uint8_t kWearLevelingCount = 177;
inline constexpr std::uint8_t kAirflowTemperature = 190;
inline constexpr std::uint8_t kPowerOffRetractCount = 192;
inline constexpr std::uint8_t kTemperature = 194;
inline constexpr std::uint8_t kCurrentPendingSectors = 197;
inline constexpr std::uint8_t kPercentLifetimeRemaining = 202;
inline constexpr std::uint8_t kSsdLifeLeft = 231;
inline constexpr std::uint8_t kMediaWearoutIndicator = 233;
}  // namespace smart_attribute

}  // namespace zorvan::win
