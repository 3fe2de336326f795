// The storage device descriptor and seek penalty replies on any bytes: no read outside them
// (ASan); the drive's texts are valid UTF-8, not empty and within their limits; the bus follows
// the bus type.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "scanner/storage/drive_properties.hpp"

namespace zs = zorvan::scanner;

namespace {

void check_text(const std::optional<std::string>& text, std::size_t limit) {
    if (!text) return;
    FUZZ_CHECK(!text->empty());
    FUZZ_CHECK(zorvan::base::is_valid_utf8(*text));
    FUZZ_CHECK(zorvan::base::count_chars(*text) <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> reply(data, size);
    if (const auto p = zs::parse_device_descriptor(reply)) {
        check_text(p->model, zs::kModelLimit);
        check_text(p->serial, zs::kSerialLimit);
        check_text(p->firmware, zs::kFirmwareLimit);
        FUZZ_CHECK(p->bus == zs::drive_bus_of(p->bus_type));
        FUZZ_CHECK(p->media_type == zs::MediaType::Unknown);
    }
    (void)zs::media_from_seek_penalty(reply);
    return 0;
}
