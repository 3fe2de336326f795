#include "scanner/windows/battery_requests.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/le_bytes.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kTagSize = 4;
constexpr std::size_t kQueryInformationSize = 12;  // tag, level, rate
constexpr std::size_t kWaitStatusSize = 20;        // tag, timeout, power state, low, high
constexpr std::size_t kStatusSize = 16;
constexpr std::size_t kStringBufferSize = 256;
constexpr std::size_t kStringLimit = 64;

// One request whose reply must fill at least `needed` bytes of output.
BatteryReply<std::uint32_t> request(win::Files& files, win::Handle battery, std::uint32_t code,
                                    std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                    std::size_t needed) {
    std::uint32_t returned = 0;
    if (!files.device_io_control(battery, code, input, output, &returned)) return base::make_err(win::get_last_error());
    if (returned < needed || returned > output.size()) return base::make_err(win::kErrorInvalidData);
    return returned;
}

std::array<std::uint8_t, kQueryInformationSize> information_query(std::uint32_t tag, std::uint32_t level) {
    std::array<std::uint8_t, kQueryInformationSize> query{};
    win::put_le<std::uint32_t>(query, 0, tag);
    win::put_le<std::uint32_t>(query, 4, level);
    return query;  // rate 0
}

}  // namespace

std::optional<BatteryInformation> parse_battery_information(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < win::kBatteryInformationSize) return std::nullopt;
    BatteryInformation info;
    info.capabilities = win::le_u32(bytes, 0);
    info.technology = bytes[4];
    std::copy_n(bytes.begin() + 8, 4, info.chemistry.begin());
    info.designed_capacity = win::le_u32(bytes, 12);
    info.full_charged_capacity = win::le_u32(bytes, 16);
    info.default_alert1 = win::le_u32(bytes, 20);
    info.default_alert2 = win::le_u32(bytes, 24);
    info.critical_bias = win::le_u32(bytes, 28);
    info.cycle_count = win::le_u32(bytes, 32);
    return info;
}

std::optional<BatteryStatus> parse_battery_status(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kStatusSize) return std::nullopt;
    BatteryStatus status;
    status.power_state = win::le_u32(bytes, 0);
    status.capacity = win::le_u32(bytes, 4);
    status.voltage = win::le_u32(bytes, 8);
    status.rate = static_cast<std::int32_t>(win::le_u32(bytes, 12));
    return status;
}

win::Handle open_battery(win::Files& files, std::string_view path) {
    const std::u16string wide = base::encode_wide(path);
    return files.create_file(wide.c_str(), win::kGenericRead | win::kGenericWrite,
                             win::kFileShareRead | win::kFileShareWrite, win::kOpenExisting, win::kFileAttributeNormal);
}

BatteryReply<std::uint32_t> query_battery_tag(win::Files& files, win::Handle battery) {
    const std::array<std::uint8_t, kTagSize> wait{};  // do not wait for a battery to arrive
    std::array<std::uint8_t, kTagSize> tag{};
    auto got = request(files, battery, win::kIoctlBatteryQueryTag, wait, tag, kTagSize);
    if (!got) return base::make_err(got.error());
    return win::le_u32(tag, 0);
}

BatteryReply<BatteryInformation> query_battery_information(win::Files& files, win::Handle battery, std::uint32_t tag) {
    const auto query = information_query(tag, win::kBatteryInformationLevel);
    std::array<std::uint8_t, win::kBatteryInformationSize> record{};
    auto got = request(files, battery, win::kIoctlBatteryQueryInformation, query, record, record.size());
    if (!got) return base::make_err(got.error());
    return *parse_battery_information(record);
}

BatteryReply<BatteryStatus> query_battery_status(win::Files& files, win::Handle battery, std::uint32_t tag) {
    std::array<std::uint8_t, kWaitStatusSize> wait{};
    win::put_le<std::uint32_t>(wait, 0, tag);  // no timeout, no power state or capacity to wait for
    std::array<std::uint8_t, kStatusSize> record{};
    auto got = request(files, battery, win::kIoctlBatteryQueryStatus, wait, record, record.size());
    if (!got) return base::make_err(got.error());
    return *parse_battery_status(record);
}

std::optional<std::string> battery_query_string(win::Files& files, win::Handle battery, std::uint32_t tag,
                                                std::uint32_t level) {
    const auto query = information_query(tag, level);
    std::array<std::uint8_t, kStringBufferSize> buffer{};
    auto got = request(files, battery, win::kIoctlBatteryQueryInformation, query, buffer, 0);
    if (!got) return std::nullopt;
    const std::size_t bytes = *got & ~std::size_t{1};
    const std::u16string units = base::utf16le_units(std::span(buffer).first(bytes));
    return base::clean_text(base::wide_to_string(units, units.size()), kStringLimit);
}

}  // namespace zorvan::scanner
