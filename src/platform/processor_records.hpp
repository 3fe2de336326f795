#pragma once
// The byte records GetLogicalProcessorInformationEx answers for cores and packages, field by
// field: what the backends write and the scanner's core count walks. Offsets are in bytes from
// the record's start; numbers are little-endian. The relation values and the SMT flag are
// kRelation* and kLtpPcSmt (platform/win_system.hpp).
#include <cstddef>

#include "platform/record_layout.hpp"

namespace zorvan::win {

// SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX: what the record describes and its whole size, which
// is where the next record starts; for a core or a package the PROCESSOR_RELATIONSHIP follows.
namespace logical_processor_information_ex {
inline constexpr std::size_t kRelationshipAt = 0;
inline constexpr std::size_t kSizeAt = 4;  // 32 bits, this record's bytes, its group masks included
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kProcessorAt = kHeaderSize;
static_assert(misplaced_field({{kRelationshipAt, 4}, {kSizeAt, 4}}, kHeaderSize) == kEveryFieldInPlace);
}  // namespace logical_processor_information_ex

// PROCESSOR_RELATIONSHIP: its fixed part, then GroupCount GROUP_AFFINITY records.
namespace processor_relationship {
inline constexpr std::size_t kFlagsAt = 0;            // one byte
inline constexpr std::size_t kEfficiencyClassAt = 1;  // one byte
inline constexpr std::size_t kReservedAt = 2;         // 20 bytes
inline constexpr std::size_t kGroupCountAt = 22;      // 16 bits
inline constexpr std::size_t kFixedSize = 24;         // the group masks start here
static_assert(misplaced_field({{kFlagsAt, 1}, {kEfficiencyClassAt, 1}, {kReservedAt, 20}, {kGroupCountAt, 2}},
                              kFixedSize) == kEveryFieldInPlace);
}  // namespace processor_relationship

// GROUP_AFFINITY: which logical processors of one group the record holds (bit n: processor n).
namespace group_affinity {
inline constexpr std::size_t kMaskAt = 0;       // 64 bits
inline constexpr std::size_t kGroupAt = 8;      // 16 bits
inline constexpr std::size_t kReservedAt = 10;  // three 16-bit words
inline constexpr std::size_t kSize = 16;
static_assert(misplaced_field({{kMaskAt, 8}, {kGroupAt, 2}, {kReservedAt, 6}}, kSize) == kEveryFieldInPlace);
}  // namespace group_affinity

}  // namespace zorvan::win
