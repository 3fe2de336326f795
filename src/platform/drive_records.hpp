#pragma once
// The byte records Windows' storage stack exchanges about a drive, field by field: what the
// scanner writes into a request and reads from a reply, and what the Linux backend reads from
// the request and writes into the reply. Offsets are in bytes from the record's start (64-bit
// layout); sizes are the records' fixed parts. Numbers are little-endian; every field not
// marked otherwise is 32 bits wide. Each record checks at compile time that its fields, reserved
// bytes and padding included, follow each other to its size (platform/record_layout.hpp).
#include <cstddef>
#include <cstdint>

#include "platform/record_layout.hpp"

namespace zorvan::win {

// STORAGE_PROPERTY_QUERY, the input of IOCTL_STORAGE_QUERY_PROPERTY.
namespace storage_property_query {
inline constexpr std::size_t kPropertyIdAt = 0;
inline constexpr std::size_t kQueryTypeAt = 4;
// AdditionalParameters is one byte in the declaration; a protocol query puts its whole
// STORAGE_PROTOCOL_SPECIFIC_DATA there, past the fixed size.
inline constexpr std::size_t kAdditionalParametersAt = 8;
inline constexpr std::size_t kPaddingAt = 9;  // three bytes, to the 32-bit alignment
inline constexpr std::size_t kFixedSize = 8;  // PropertyId and QueryType
inline constexpr std::size_t kSize = 12;      // with one byte of AdditionalParameters, padded
static_assert(misplaced_field({{kPropertyIdAt, 4}, {kQueryTypeAt, 4}}, kFixedSize) == kEveryFieldInPlace);
static_assert(misplaced_field({{kPropertyIdAt, 4}, {kQueryTypeAt, 4}, {kAdditionalParametersAt, 1}, {kPaddingAt, 3}},
                              kSize) == kEveryFieldInPlace);
}  // namespace storage_property_query

// The header every storage descriptor starts with (STORAGE_DESCRIPTOR_HEADER): a caller may
// ask for it alone to learn the whole descriptor's size.
namespace storage_descriptor_header {
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kSizeAt = 4;  // the whole descriptor's bytes
inline constexpr std::size_t kSize = 8;
static_assert(misplaced_field({{kVersionAt, 4}, {kSizeAt, 4}}, kSize) == kEveryFieldInPlace);
}  // namespace storage_descriptor_header

// STORAGE_DEVICE_DESCRIPTOR: the header, then the device's fields. The texts are 0-terminated
// and sit after the fixed part; each offset field holds where its text starts (from the
// descriptor's start), or 0 when there is none.
namespace storage_device_descriptor {
inline constexpr std::size_t kDeviceTypeAt = 8;          // one byte, the SCSI peripheral type
inline constexpr std::size_t kDeviceTypeModifierAt = 9;  // one byte
inline constexpr std::size_t kRemovableMediaAt = 10;     // one byte, 0 or 1
inline constexpr std::size_t kCommandQueueingAt = 11;    // one byte
inline constexpr std::size_t kVendorIdOffsetAt = 12;
inline constexpr std::size_t kProductIdOffsetAt = 16;
inline constexpr std::size_t kProductRevisionOffsetAt = 20;
inline constexpr std::size_t kSerialNumberOffsetAt = 24;
inline constexpr std::size_t kBusTypeAt = 28;  // STORAGE_BUS_TYPE
inline constexpr std::size_t kRawPropertiesLengthAt = 32;
inline constexpr std::size_t kRawDevicePropertiesAt = 36;  // one byte in the declaration
inline constexpr std::size_t kPaddingAt = 37;              // three bytes
inline constexpr std::size_t kFixedSize = 40;
static_assert(misplaced_field({{0, storage_descriptor_header::kSize},
                               {kDeviceTypeAt, 1},
                               {kDeviceTypeModifierAt, 1},
                               {kRemovableMediaAt, 1},
                               {kCommandQueueingAt, 1},
                               {kVendorIdOffsetAt, 4},
                               {kProductIdOffsetAt, 4},
                               {kProductRevisionOffsetAt, 4},
                               {kSerialNumberOffsetAt, 4},
                               {kBusTypeAt, 4},
                               {kRawPropertiesLengthAt, 4},
                               {kRawDevicePropertiesAt, 1},
                               {kPaddingAt, 3}},
                              kFixedSize) == kEveryFieldInPlace);
}  // namespace storage_device_descriptor

// DEVICE_SEEK_PENALTY_DESCRIPTOR: the header, then whether the drive pays for seeks (a
// spinning disk does).
namespace device_seek_penalty_descriptor {
inline constexpr std::size_t kIncursSeekPenaltyAt = 8;  // one byte, 0 or 1
inline constexpr std::size_t kPaddingAt = 9;            // three bytes
inline constexpr std::size_t kSize = 12;
static_assert(misplaced_field({{0, storage_descriptor_header::kSize}, {kIncursSeekPenaltyAt, 1}, {kPaddingAt, 3}},
                              kSize) == kEveryFieldInPlace);
}  // namespace device_seek_penalty_descriptor

// DISK_GEOMETRY_EX: the DISK_GEOMETRY, then the disk's size; partition and detection data may
// follow the fixed part.
namespace disk_geometry_ex {
inline constexpr std::size_t kCylindersAt = 0;  // 64 bits, signed
inline constexpr std::size_t kMediaTypeAt = 8;
inline constexpr std::size_t kTracksPerCylinderAt = 12;
inline constexpr std::size_t kSectorsPerTrackAt = 16;
inline constexpr std::size_t kBytesPerSectorAt = 20;
inline constexpr std::size_t kDiskSizeAt = 24;  // 64 bits, signed, in bytes
inline constexpr std::size_t kSize = 32;
static_assert(misplaced_field({{kCylindersAt, 8},
                               {kMediaTypeAt, 4},
                               {kTracksPerCylinderAt, 4},
                               {kSectorsPerTrackAt, 4},
                               {kBytesPerSectorAt, 4},
                               {kDiskSizeAt, 8}},
                              kSize) == kEveryFieldInPlace);
}  // namespace disk_geometry_ex

// STORAGE_DEVICE_NUMBER.
namespace storage_device_number {
inline constexpr std::size_t kDeviceTypeAt = 0;
inline constexpr std::size_t kDeviceNumberAt = 4;
inline constexpr std::size_t kPartitionNumberAt = 8;
inline constexpr std::size_t kSize = 12;
static_assert(misplaced_field({{kDeviceTypeAt, 4}, {kDeviceNumberAt, 4}, {kPartitionNumberAt, 4}}, kSize) ==
              kEveryFieldInPlace);
}  // namespace storage_device_number

// STORAGE_PROTOCOL_SPECIFIC_DATA. In the query it is the AdditionalParameters; in the reply it
// follows the 8-byte STORAGE_PROTOCOL_DATA_DESCRIPTOR header (Version, Size). Either way it
// starts at byte 8, and the data offset counts from its own start.
inline constexpr std::size_t kProtocolDataAt = 8;
static_assert(kProtocolDataAt == storage_property_query::kAdditionalParametersAt &&
              kProtocolDataAt == storage_descriptor_header::kSize);
namespace storage_protocol_specific_data {
inline constexpr std::size_t kProtocolTypeAt = 0;
inline constexpr std::size_t kDataTypeAt = 4;
inline constexpr std::size_t kRequestValueAt = 8;      // the NVMe log page
inline constexpr std::size_t kRequestSubValueAt = 12;  // the low half of the offset into the page
inline constexpr std::size_t kDataOffsetAt = 16;
inline constexpr std::size_t kDataLengthAt = 20;
inline constexpr std::size_t kFixedReturnDataAt = 24;
inline constexpr std::size_t kRequestSubValue2At = 28;  // the high half of the offset into the page
inline constexpr std::size_t kRequestSubValue3At = 32;  // unused here
inline constexpr std::size_t kRequestSubValue4At = 36;  // unused here
inline constexpr std::size_t kSize = 40;
static_assert(misplaced_field({{kProtocolTypeAt, 4},
                               {kDataTypeAt, 4},
                               {kRequestValueAt, 4},
                               {kRequestSubValueAt, 4},
                               {kDataOffsetAt, 4},
                               {kDataLengthAt, 4},
                               {kFixedReturnDataAt, 4},
                               {kRequestSubValue2At, 4},
                               {kRequestSubValue3At, 4},
                               {kRequestSubValue4At, 4}},
                              kSize) == kEveryFieldInPlace);
}  // namespace storage_protocol_specific_data

// The NVMe SMART / Health Information log (log page 2), which the protocol-specific reply
// carries where its data offset says. The report reads the critical warning, the composite
// temperature, the percentage used, the data units written, the power-on hours, the unsafe
// shutdowns and the media errors; the other fields are named so that the layout is checked
// whole. The counters are unsigned 128-bit numbers, little-endian like every field here.
namespace nvme_health_log {
inline constexpr std::size_t kCriticalWarningAt = 0;          // one byte of flags
inline constexpr std::size_t kCompositeTemperatureAt = 1;     // 16 bits, kelvin
inline constexpr std::size_t kAvailableSpareAt = 3;           // one byte, percent
inline constexpr std::size_t kAvailableSpareThresholdAt = 4;  // one byte, percent
inline constexpr std::size_t kPercentageUsedAt = 5;           // one byte, percent of the rated life (may pass 100)
inline constexpr std::size_t kEnduranceGroupWarningAt = 6;    // one byte of flags
inline constexpr std::size_t kReservedAt = 7;                 // 25 bytes
inline constexpr std::size_t kDataUnitsReadAt = 32;           // counter
// Counter, in data units of 1,000 × 512 bytes (512,000 bytes), rounded up.
inline constexpr std::size_t kDataUnitsWrittenAt = 48;
inline constexpr std::size_t kHostReadCommandsAt = 64;          // counter
inline constexpr std::size_t kHostWriteCommandsAt = 80;         // counter
inline constexpr std::size_t kControllerBusyTimeAt = 96;        // counter, minutes
inline constexpr std::size_t kPowerCyclesAt = 112;              // counter
inline constexpr std::size_t kPowerOnHoursAt = 128;             // counter, hours
inline constexpr std::size_t kUnsafeShutdownsAt = 144;          // counter
inline constexpr std::size_t kMediaErrorsAt = 160;              // counter, media and data integrity errors
inline constexpr std::size_t kErrorLogEntriesAt = 176;          // counter
inline constexpr std::size_t kWarningTemperatureTimeAt = 192;   // 32 bits, minutes
inline constexpr std::size_t kCriticalTemperatureTimeAt = 196;  // 32 bits, minutes
inline constexpr std::size_t kTemperatureSensorsAt = 200;       // eight 16-bit readings, kelvin
inline constexpr std::size_t kThermalTransitionCountsAt = 216;  // two 32-bit counts
inline constexpr std::size_t kThermalTimesAt = 224;             // two 32-bit times, seconds
inline constexpr std::size_t kTrailingReservedAt = 232;         // 280 bytes
inline constexpr std::size_t kCounterSize = 16;
inline constexpr std::size_t kSize = 512;
static_assert(misplaced_field({{kCriticalWarningAt, 1},
                               {kCompositeTemperatureAt, 2},
                               {kAvailableSpareAt, 1},
                               {kAvailableSpareThresholdAt, 1},
                               {kPercentageUsedAt, 1},
                               {kEnduranceGroupWarningAt, 1},
                               {kReservedAt, 25},
                               {kDataUnitsReadAt, kCounterSize},
                               {kDataUnitsWrittenAt, kCounterSize},
                               {kHostReadCommandsAt, kCounterSize},
                               {kHostWriteCommandsAt, kCounterSize},
                               {kControllerBusyTimeAt, kCounterSize},
                               {kPowerCyclesAt, kCounterSize},
                               {kPowerOnHoursAt, kCounterSize},
                               {kUnsafeShutdownsAt, kCounterSize},
                               {kMediaErrorsAt, kCounterSize},
                               {kErrorLogEntriesAt, kCounterSize},
                               {kWarningTemperatureTimeAt, 4},
                               {kCriticalTemperatureTimeAt, 4},
                               {kTemperatureSensorsAt, std::size_t{8} * 2},
                               {kThermalTransitionCountsAt, std::size_t{2} * 4},
                               {kThermalTimesAt, std::size_t{2} * 4},
                               {kTrailingReservedAt, 280}},
                              kSize) == kEveryFieldInPlace);
}  // namespace nvme_health_log

// ATA_PASS_THROUGH_EX, the input and output of IOCTL_ATA_PASS_THROUGH; a data-in command's
// data goes where DataBufferOffset says, in the same buffer.
namespace ata_pass_through_ex {
inline constexpr std::size_t kLengthAt = 0;              // 16 bits, the header's own size
inline constexpr std::size_t kAtaFlagsAt = 2;            // 16 bits
inline constexpr std::size_t kPathIdAt = 4;              // one byte
inline constexpr std::size_t kTargetIdAt = 5;            // one byte
inline constexpr std::size_t kLunAt = 6;                 // one byte
inline constexpr std::size_t kReservedByteAt = 7;        // one byte
inline constexpr std::size_t kDataTransferLengthAt = 8;  // bytes
inline constexpr std::size_t kTimeOutValueAt = 12;       // seconds
inline constexpr std::size_t kReservedWordAt = 16;
inline constexpr std::size_t kPaddingAt = 20;           // four bytes, to the 64-bit alignment
inline constexpr std::size_t kDataBufferOffsetAt = 24;  // 64 bits (pointer-sized), from the header's start
inline constexpr std::size_t kPreviousTaskFileAt = 32;  // an ata_task_file
inline constexpr std::size_t kCurrentTaskFileAt = 40;   // an ata_task_file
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
static_assert(kError == kFeatures && kStatus == kCommand);
static_assert(misplaced_field({{kFeatures, 1},
                               {kSectorCount, 1},
                               {kLbaLow, 1},
                               {kLbaMid, 1},
                               {kLbaHigh, 1},
                               {kDevice, 1},
                               {kCommand, 1},
                               {kReserved, 1}},
                              kSize) == kEveryFieldInPlace);
}  // namespace ata_task_file
namespace ata_pass_through_ex {
static_assert(misplaced_field({{kLengthAt, 2},
                               {kAtaFlagsAt, 2},
                               {kPathIdAt, 1},
                               {kTargetIdAt, 1},
                               {kLunAt, 1},
                               {kReservedByteAt, 1},
                               {kDataTransferLengthAt, 4},
                               {kTimeOutValueAt, 4},
                               {kReservedWordAt, 4},
                               {kPaddingAt, 4},
                               {kDataBufferOffsetAt, 8},
                               {kPreviousTaskFileAt, ata_task_file::kSize},
                               {kCurrentTaskFileAt, ata_task_file::kSize}},
                              kSize) == kEveryFieldInPlace);
}  // namespace ata_pass_through_ex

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
