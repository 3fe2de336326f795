// The EDID parser on any bytes: no read outside them (ASan); the manufacturer is three capital
// letters, every text is printable ASCII and every timing has sizes and a finite, positive
// refresh rate.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "scanner/parse/edid.hpp"

namespace {

bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return !text.empty() && text.front() != ' ' && text.back() != ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto edid = zorvan::scanner::parse_edid(std::span<const std::uint8_t>(data, size));
    if (!edid.ok()) {
        FUZZ_CHECK(zorvan::base::is_valid_utf8(edid.error()));
        return 0;
    }
    const auto& info = edid.value();
    if (info.manufacturer) {
        FUZZ_CHECK(info.manufacturer->size() == 3);
        for (const char c : *info.manufacturer) FUZZ_CHECK(c >= 'A' && c <= 'Z');
    }
    for (const auto& text : info.display_texts) FUZZ_CHECK(printable(text));
    if (info.monitor_name) FUZZ_CHECK(printable(*info.monitor_name));
    if (info.serial_text) FUZZ_CHECK(printable(*info.serial_text));
    for (const auto& t : info.timings) {
        FUZZ_CHECK(t.width > 0 && t.height > 0);
        FUZZ_CHECK(std::isfinite(t.refresh_hz) && t.refresh_hz > 0);
    }
    return 0;
}
