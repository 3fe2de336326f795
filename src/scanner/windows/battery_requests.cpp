/*
 * Builds the battery class's request buffers, sends them through win::Files, checks each reply's
 * length and parses the fixed little-endian records. A caller opens the battery and asks for its
 * tag, then passes that tag to the information, status and string queries. Every query goes
 * through request, so a reply that is too short or too long is turned into an error before any
 * parser reads it.
 */
#include "scanner/windows/battery_requests.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/battery_class_records.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

namespace {

namespace query_tag = win::battery_query_tag;
namespace query_information = win::battery_query_information;
namespace information = win::battery_information;
namespace wait_status = win::battery_wait_status;
namespace status_record = win::battery_status;

// The string reply has room for 128 UTF-16 units. The decoded text is then cut to kStringLimit
// characters.
constexpr std::size_t kStringBufferSize = 256;
constexpr std::size_t kStringLimit = 64;

// One request whose reply must fill at least `needed` bytes of output.
BatteryReply<std::uint32_t> request(win::Files& files, win::Handle battery, std::uint32_t code,
                                    std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                    std::size_t needed) {
    std::uint32_t returned = 0;
    // The error code is read right after the failed call, before anything else can overwrite it.
    if (!files.device_io_control(battery, code, input, output, &returned)) return base::make_err(win::get_last_error());
    // A count above the buffer's size is also refused, so callers can slice the buffer by the
    // returned count.
    if (returned < needed || returned > output.size()) return base::make_err(win::kErrorInvalidData);
    return returned;
}

// Only the tag and the level are written; every other byte stays zero from the value
// initialisation.
std::array<std::uint8_t, query_information::kSize> information_query(std::uint32_t tag, std::uint32_t level) {
    std::array<std::uint8_t, query_information::kSize> query{};
    win::put_le<std::uint32_t>(query, query_information::kBatteryTagAt, tag);
    win::put_le<std::uint32_t>(query, query_information::kInformationLevelAt, level);
    return query;  // rate 0
}

}  // namespace

// Fields sit at fixed offsets. Technology is a single byte and chemistry is four raw bytes copied
// unchanged; every other field is a little-endian 32-bit value.
std::optional<BatteryInformation> parse_battery_information(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < information::kSize) return std::nullopt;
    BatteryInformation info;
    info.capabilities = win::le_u32(bytes, information::kCapabilitiesAt);
    info.technology = bytes[information::kTechnologyAt];
    std::copy_n(bytes.begin() + information::kChemistryAt, information::kChemistrySize, info.chemistry.begin());
    info.designed_capacity = win::le_u32(bytes, information::kDesignedCapacityAt);
    info.full_charged_capacity = win::le_u32(bytes, information::kFullChargedCapacityAt);
    info.default_alert1 = win::le_u32(bytes, information::kDefaultAlert1At);
    info.default_alert2 = win::le_u32(bytes, information::kDefaultAlert2At);
    info.critical_bias = win::le_u32(bytes, information::kCriticalBiasAt);
    info.cycle_count = win::le_u32(bytes, information::kCycleCountAt);
    return info;
}

std::optional<BatteryStatus> parse_battery_status(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < status_record::kSize) return std::nullopt;
    BatteryStatus status;
    status.power_state = win::le_u32(bytes, status_record::kPowerStateAt);
    status.capacity = win::le_u32(bytes, status_record::kCapacityAt);
    status.voltage = win::le_u32(bytes, status_record::kVoltageAt);
    // The unsigned word is reinterpreted as two's complement, so a stored 4294967295 reads as -1.
    status.rate = static_cast<std::int32_t>(win::le_u32(bytes, status_record::kRateAt));
    return status;
}

win::Handle open_battery(win::Files& files, std::string_view path) {
    const std::u16string wide = base::encode_wide(path);
    // Opens for both reading and writing and shares both, so other handles on the same battery can
    // also be opened.
    return files.create_file(wide.c_str(), win::kGenericRead | win::kGenericWrite,
                             win::kFileShareRead | win::kFileShareWrite, win::kOpenExisting, win::kFileAttributeNormal);
}

BatteryReply<std::uint32_t> query_battery_tag(win::Files& files, win::Handle battery) {
    const std::array<std::uint8_t, query_tag::kSize> wait{};  // do not wait for a battery to arrive
    std::array<std::uint8_t, query_tag::kSize> tag{};
    auto got = request(files, battery, win::kIoctlBatteryQueryTag, wait, tag, tag.size());
    if (!got) return base::make_err(got.error());
    // Reached only when the reply filled the whole tag record, so this read is in bounds.
    return win::le_u32(tag, query_tag::kTagAt);
}

BatteryReply<BatteryInformation> query_battery_information(win::Files& files, win::Handle battery, std::uint32_t tag) {
    const auto query = information_query(tag, win::kBatteryInformationLevel);
    std::array<std::uint8_t, information::kSize> record{};
    auto got = request(files, battery, win::kIoctlBatteryQueryInformation, query, record, record.size());
    if (!got) return base::make_err(got.error());
    // The parse cannot fail here: the array is exactly information::kSize bytes, which is the
    // parser's minimum.
    return *parse_battery_information(record);
}

BatteryReply<BatteryStatus> query_battery_status(win::Files& files, win::Handle battery, std::uint32_t tag) {
    std::array<std::uint8_t, wait_status::kSize> wait{};
    // No timeout, no power state or capacity to wait for.
    win::put_le<std::uint32_t>(wait, wait_status::kBatteryTagAt, tag);
    std::array<std::uint8_t, status_record::kSize> record{};
    auto got = request(files, battery, win::kIoctlBatteryQueryStatus, wait, record, record.size());
    if (!got) return base::make_err(got.error());
    // The parse cannot fail here: the record array is exactly status_record::kSize bytes long.
    return *parse_battery_status(record);
}

std::optional<std::string> battery_query_string(win::Files& files, win::Handle battery, std::uint32_t tag,
                                                std::uint32_t level) {
    const auto query = information_query(tag, level);
    std::array<std::uint8_t, kStringBufferSize> buffer{};
    // A needed size of 0 accepts a reply of any length up to the buffer, because texts vary in
    // length.
    auto got = request(files, battery, win::kIoctlBatteryQueryInformation, query, buffer, 0);
    if (!got) return std::nullopt;
    // Drops an odd trailing byte so that only whole UTF-16 units are decoded. Example: 7 returned
    // bytes become 6, which is three units.
    const std::size_t bytes = *got & ~std::size_t{1};
    const std::u16string units = base::utf16le_units(std::span(buffer).first(bytes));
    // clean_text decides what is kept and applies the kStringLimit cut.
    return base::clean_text(base::wide_to_string(units, units.size()), kStringLimit);
}

}  // namespace zorvan::scanner
