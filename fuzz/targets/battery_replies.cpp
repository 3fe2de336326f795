// A battery driver answering with any bytes: the pack is read through the real requests (tag,
// information record, identity texts) from a driver whose every reply comes from the input,
// each as a length byte and that many bytes, a reply's stated size possibly past the caller's
// buffer. No read outside a buffer (ASan); the pack's texts are valid UTF-8 within 64
// characters (chemistry 32), and the records of one or more packs combine without a fault.
// The same bytes also feed the Linux backend's records: read as four 64-bit kernel readings
// (charge, design voltage, current, voltage), the capacity and the rate it reports are the
// exact quotient of their product, or unknown only where that does not fit the 32-bit field.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "platform/linux/battery_records.hpp"
#include "platform/win.hpp"
#include "scanner/sections/battery.hpp"
#include "scanner/windows/battery_requests.hpp"

namespace zs = zorvan::scanner;
namespace win = zorvan::win;

namespace {

class ReplayingBattery final : public win::Files {
public:
    explicit ReplayingBattery(std::span<const std::uint8_t> replies) : rest_(replies) {}

    win::Handle create_file(const char16_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
        return kBattery;
    }
    bool device_io_control(win::Handle device, std::uint32_t, std::span<const std::uint8_t>,
                           std::span<std::uint8_t> output, std::uint32_t* bytes_returned) override {
        FUZZ_CHECK(device == kBattery);
        if (rest_.empty()) {
            win::set_last_error(win::kErrorInvalidData);
            return false;
        }
        const std::size_t stated = rest_[0];
        const auto reply = rest_.subspan(1, std::min(stated, rest_.size() - 1));
        rest_ = rest_.subspan(1 + reply.size());
        std::copy_n(reply.begin(), std::min(reply.size(), output.size()), output.begin());
        *bytes_returned = static_cast<std::uint32_t>(stated);
        return true;
    }
    bool read_file(win::Handle, std::span<std::uint8_t>, std::uint32_t*) override { return false; }
    bool write_file(win::Handle, std::span<const std::uint8_t>, std::uint32_t*) override { return false; }
    bool close_handle(win::Handle device) override { return device == kBattery; }

private:
    static constexpr win::Handle kBattery = 7;
    std::span<const std::uint8_t> rest_;
};

void check_text(const std::optional<std::string>& text, std::size_t limit) {
    if (!text) return;
    FUZZ_CHECK(zorvan::base::is_valid_utf8(*text));
    FUZZ_CHECK(zorvan::base::count_chars(*text) <= limit);
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Kernel readings at any 64-bit value: the product is never wrapped.
void check_linux_records(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 32) return;
    std::int64_t n[4];
    std::memcpy(n, bytes.data(), sizeof n);
    const auto [charge, design_voltage, current, voltage] = n;
    win::linux_backend::BatteryReadings r;
    r.charge_full_design = charge;
    r.voltage_min_design = design_voltage;
    r.current_now = current;
    r.voltage_now = voltage;
    r.status = current < 0 ? "Discharging" : "Charging";
    const auto info = win::linux_backend::battery_information_record(r);
    FUZZ_CHECK(zs::parse_battery_information(info).has_value());
    if (design_voltage > 0) {
        const std::uint32_t designed = u32_at(info, 12);
        const long double exact = static_cast<long double>(charge) * design_voltage / 1e9L;
        if (charge >= 0 && exact < 4294967294.0L) FUZZ_CHECK(designed != win::kBatteryUnknownCapacity);
        if (designed != win::kBatteryUnknownCapacity) FUZZ_CHECK(charge >= 0 && std::fabs(designed - exact) <= 1);
    }
    const auto status = win::linux_backend::battery_status_record(r, false);
    const std::uint32_t raw_rate = u32_at(status, 12);
    const long double exact_rate = std::fabs(static_cast<long double>(current) * voltage / 1e9L);
    if (voltage >= 0 && exact_rate < 2147483646.0L) FUZZ_CHECK(raw_rate != win::kBatteryUnknownRate);
    if (raw_rate != win::kBatteryUnknownRate) {
        std::int32_t rate = 0;
        std::memcpy(&rate, &raw_rate, 4);
        FUZZ_CHECK(voltage >= 0 && std::fabs(std::fabs(static_cast<long double>(rate)) - exact_rate) <= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)zs::parse_battery_information(bytes);
    (void)zs::parse_battery_status(bytes);
    FUZZ_CHECK(zs::parse_battery_status(bytes).has_value() == (size >= 16));

    ReplayingBattery driver(bytes);
    std::vector<zs::BatteryPack> packs;
    for (int i = 0; i < 2; ++i) {
        auto pack = zs::read_battery_pack(driver, R"(\\?\ACPI#PNP0C0A#1#{72631e54-78a4-11d0-bcf7-00aa00b7b32a})");
        if (!pack.ok()) {
            FUZZ_CHECK(zorvan::base::is_valid_utf8(pack.error()));
            continue;
        }
        if (!pack.value()) continue;
        const zs::BatteryPack& p = *pack.value();
        check_text(p.chemistry, 32);
        check_text(p.manufacturer, 64);
        check_text(p.device_name, 64);
        check_text(p.serial, 64);
        if (p.serial) FUZZ_CHECK(zs::is_meaningful_serial(*p.serial));
        packs.push_back(p);
    }
    if (!packs.empty()) (void)zs::combine_packs(packs);
    (void)zs::query_battery_status(driver, 7, 1);
    check_linux_records(bytes);
    return 0;
}
