#pragma once
// Reading the claim expiry time the server sent ("2024-05-01T10:00:00.5Z") as Unix
// milliseconds, and the rule that clears a record's claim once that instant has passed.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/history/entry.hpp"

namespace zorvan::app {

// Signed 64-bit decimal: optional "+" or "-", then one or more ASCII digits, nothing else.
std::optional<std::int64_t> parse_i64_strict(std::string_view text);

// Unix time in milliseconds of a "Y-M-DTh:m:s[.fff]Z" text, or none. Only month (1-12) and
// day (1-31) are range-checked; a day past its month's end runs into the next month and the
// clock fields simply add. The arithmetic wraps around in 64 bits instead of failing.
std::optional<std::int64_t> parse_claim_expiry(std::string_view text);

// Clears claimCode and claimUrl of every record whose claim expired at or before now_ms.
// Answers whether any record changed. A time before 1970 never expires.
bool apply_claim_expiry(std::vector<Entry>& entries, std::uint64_t now_ms);

}  // namespace zorvan::app
