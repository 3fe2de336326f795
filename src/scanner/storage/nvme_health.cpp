#include "scanner/storage/nvme_health.hpp"

#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/win.hpp"
#include "scanner/storage/u128.hpp"

namespace zorvan::scanner {

namespace {

namespace query = win::storage_property_query;
namespace protocol = win::storage_protocol_specific_data;
namespace health = win::nvme_health_log;

// The protocol data's offset (relative to the protocol data) and length locate the log page;
// the fields sit at the same place in the query and in the reply.
constexpr std::size_t kDataOffsetAt = win::kProtocolDataAt + protocol::kDataOffsetAt;
constexpr std::size_t kDataLengthAt = win::kProtocolDataAt + protocol::kDataLengthAt;
constexpr std::uint32_t kSmartHealthLog = 2;

// Counters the report carries as JSON numbers stay below 2^53.
constexpr std::uint64_t kCounterCap = (std::uint64_t{1} << 53) - 1;
// One NVMe data unit is 1000 blocks of 512 bytes.
constexpr std::uint32_t kBytesPerDataUnit = 512'000;
// The composite temperature is accepted from -50 to 150 °C.
constexpr std::uint16_t kLowestKelvin = 223;
constexpr std::uint16_t kHighestKelvin = 423;

std::uint64_t capped_counter(std::span<const std::uint8_t> log, std::size_t at) {
    const U128 value = u128_from_le(log.subspan(at, health::kCounterSize));
    return value.high != 0 || value.low >= kCounterCap ? kCounterCap : value.low;
}

}  // namespace

std::array<std::uint8_t, kHealthRequestSize> build_nvme_health_request() {
    std::array<std::uint8_t, kHealthRequestSize> request{};
    constexpr std::size_t at = win::kProtocolDataAt;
    win::put_le<std::uint32_t>(request, query::kPropertyIdAt, win::kStorageDeviceProtocolSpecificProperty);
    win::put_le<std::uint32_t>(request, query::kQueryTypeAt, win::kPropertyStandardQuery);
    win::put_le<std::uint32_t>(request, at + protocol::kProtocolTypeAt, win::kStorageProtocolTypeNvme);
    win::put_le<std::uint32_t>(request, at + protocol::kDataTypeAt, win::kNvmeDataTypeLogPage);
    win::put_le<std::uint32_t>(request, at + protocol::kRequestValueAt, kSmartHealthLog);
    win::put_le<std::uint32_t>(request, at + protocol::kRequestSubValueAt, 0);
    win::put_le<std::uint32_t>(request, kDataOffsetAt, static_cast<std::uint32_t>(protocol::kSize));
    win::put_le<std::uint32_t>(request, kDataLengthAt, kHealthLogSize);
    return request;
}

std::optional<std::span<const std::uint8_t>> nvme_log_in_reply(std::span<const std::uint8_t> reply) {
    if (reply.size() < kDataLengthAt + 4) return std::nullopt;
    const std::uint32_t length = win::le_u32(reply, kDataLengthAt);
    // The driver's offset may be anything up to 2^32 - 1: the sum is taken in 64 bits.
    const std::uint64_t start = win::kProtocolDataAt + std::uint64_t{win::le_u32(reply, kDataOffsetAt)};
    if (length < kHealthLogSize || start + kHealthLogSize > reply.size()) return std::nullopt;
    return reply.subspan(static_cast<std::size_t>(start), kHealthLogSize);
}

Smart smart_from_nvme_log(std::span<const std::uint8_t> log) {
    Smart s;
    if (log.size() < kHealthLogSize) return s;  // not a whole page: nothing is read from it
    s.critical_warning = log[health::kCriticalWarningAt];
    const std::uint16_t kelvin = win::le_u16(log, health::kCompositeTemperatureAt);
    if (kelvin >= kLowestKelvin && kelvin <= kHighestKelvin) s.temperature_c = static_cast<std::int32_t>(kelvin) - 273;
    s.percentage_used = log[health::kPercentageUsedAt];
    const U128 units_written = u128_from_le(log.subspan(health::kDataUnitsWrittenAt, health::kCounterSize));
    if (const auto bytes = u128_times(units_written, kBytesPerDataUnit)) s.bytes_written = u128_decimal(*bytes);
    s.power_on_hours = capped_counter(log, health::kPowerOnHoursAt);
    s.unsafe_shutdowns = capped_counter(log, health::kUnsafeShutdownsAt);
    s.media_errors = capped_counter(log, health::kMediaErrorsAt);
    return s;
}

}  // namespace zorvan::scanner
