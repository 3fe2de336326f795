#include "app/history/claim_expiry.hpp"

#include <limits>

namespace zorvan::app {

namespace {

// Two's-complement wrapping arithmetic: done in unsigned integers, where wrapping is defined.
using u64 = std::uint64_t;
u64 w(std::int64_t v) { return static_cast<u64>(v); }

// Splits at the first occurrence of sep; none when it is absent.
bool split_once(std::string_view text, char sep, std::string_view& head, std::string_view& tail) {
    const auto at = text.find(sep);
    if (at == std::string_view::npos) return false;
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

// Cuts at the first two separators: three parts, the last holding all the rest.
bool split_three(std::string_view text, char sep, std::string_view (&parts)[3]) {
    std::string_view rest;
    if (!split_once(text, sep, parts[0], rest)) return false;
    return split_once(rest, sep, parts[1], parts[2]);
}

}  // namespace

std::optional<std::int64_t> parse_i64_strict(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate the magnitude; the negative range reaches one further than the positive.
    const u64 limit = negative ? u64{1} << 63 : (u64{1} << 63) - 1;
    u64 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const u64 digit = static_cast<u64>(c - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return static_cast<std::int64_t>(negative ? u64{0} - magnitude : magnitude);
}

std::optional<std::int64_t> parse_claim_expiry(std::string_view text) {
    if (text.empty() || text.back() != 'Z') return std::nullopt;
    text.remove_suffix(1);

    std::string_view date, time;
    if (!split_once(text, 'T', date, time)) return std::nullopt;

    std::string_view date_parts[3];
    if (!split_three(date, '-', date_parts)) return std::nullopt;
    const auto year = parse_i64_strict(date_parts[0]);
    const auto month = parse_i64_strict(date_parts[1]);
    const auto day = parse_i64_strict(date_parts[2]);
    if (!year || !month || !day) return std::nullopt;

    std::string_view clock = time, fraction = "0";
    split_once(time, '.', clock, fraction);

    std::string_view clock_parts[3];
    if (!split_three(clock, ':', clock_parts)) return std::nullopt;
    const auto hour = parse_i64_strict(clock_parts[0]);
    const auto minute = parse_i64_strict(clock_parts[1]);
    const auto second = parse_i64_strict(clock_parts[2]);
    if (!hour || !minute || !second) return std::nullopt;

    // The first three characters of the fraction, padded on the right with "0". A non-ASCII
    // character among them leaves non-digit bytes in the first three bytes, so cutting bytes
    // gives the same verdict as cutting characters.
    std::string millis_text(fraction.substr(0, 3));
    millis_text.resize(3, '0');
    const auto millis = parse_i64_strict(millis_text);
    if (!millis) return std::nullopt;

    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;

    // Days since 0000-03-01 of the proleptic Gregorian calendar, counted in eras of 400 years.
    const std::int64_t y = static_cast<std::int64_t>(*month < 3 ? w(*year) - 1 : w(*year));
    std::int64_t era = y / 400;
    if (y % 400 < 0) era -= 1;
    const u64 yoe = w(y) - w(era) * 400;  // 0..399
    const u64 mp = static_cast<u64>(*month < 3 ? *month + 9 : *month - 3);
    const u64 days = w(era) * 146097 + 365 * yoe + yoe / 4 - yoe / 100 + (153 * mp + 2) / 5 + w(*day);
    const u64 value =
        ((days * 24 + w(*hour)) * 60 + w(*minute)) * 60000 + w(*second) * 1000 + w(*millis) - u64{62162121600000};
    return static_cast<std::int64_t>(value);
}

bool apply_claim_expiry(std::vector<Entry>& entries, std::uint64_t now_ms) {
    bool changed = false;
    for (auto& entry : entries) {
        const auto expiry = parse_claim_expiry(entry.claim_expires_at);
        if (!expiry || *expiry < 0 || static_cast<std::uint64_t>(*expiry) > now_ms) continue;
        if (!entry.claim_code && !entry.claim_url) continue;
        entry.claim_code.reset();
        entry.claim_url.reset();
        changed = true;
    }
    return changed;
}

}  // namespace zorvan::app
