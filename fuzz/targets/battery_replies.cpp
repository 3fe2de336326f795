// A battery driver answering with any bytes: the pack is read through the real requests (tag,
// information record, identity texts) from a driver whose every reply comes from the input,
// each as a length byte and that many bytes, a reply's stated size possibly past the caller's
// buffer. No read outside a buffer (ASan); the pack's texts are valid UTF-8 within 64
// characters (chemistry 32), and the records of one or more packs combine without a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "fuzz_check.hpp"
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
    return 0;
}
