// The claim expiry parser on any text: no crash and no undefined arithmetic (its sums wrap by
// rule, they never overflow a signed type); a text not ending in "Z" never parses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/history/claim_expiry.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = zorvan::app::parse_claim_expiry(text);
    if (value) FUZZ_CHECK(!text.empty() && text.back() == 'Z');
    (void)zorvan::app::parse_i64_strict(text);
    return 0;
}
