// history.json's reader on any bytes, and the round trip of what it accepts: written by the
// store's writer and read again, the records are the same; the page's view of them is JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/history/claim_expiry.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_items.hpp"
#include "base/json_reader.hpp"
#include "base/text.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = zorvan::app::read_history_text(text);
    if (!read.ok()) {
        FUZZ_CHECK(zorvan::base::is_valid_utf8(read.error()));
        return 0;
    }
    const std::string written = zorvan::app::write_history_text(read.value());
    FUZZ_CHECK(zorvan::base::is_valid_utf8(written));
    auto again = zorvan::app::read_history_text(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == read.value());
    FUZZ_CHECK(
        zorvan::base::parse_json(zorvan::app::write_history_items(zorvan::app::to_history_items(read.value()))).ok());
    auto expired = read.value();
    (void)zorvan::app::apply_claim_expiry(expired, 1714557600000);
    return 0;
}
