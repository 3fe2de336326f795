#include "app/history/claim_expiry.hpp"

#include <gtest/gtest.h>

namespace za = zorvan::app;

namespace {

struct ExpiryCase {
    const char* text;
    std::optional<std::int64_t> ms;
};

void PrintTo(const ExpiryCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

const ExpiryCase kCases[] = {
    {"2024-05-01T10:00:00Z", 1714557600000},
    {"2024-05-01T10:00:00.5Z", 1714557600500},
    {"2024-05-01T10:00:00.05Z", 1714557600050},
    {"2024-05-01T10:00:00.123456Z", 1714557600123},
    {"2024-05-01T10:00:00.Z", 1714557600000},  // empty fraction reads as 0
    {"+2024-05-01T10:00:00Z", 1714557600000},
    {"2024-02-30T00:00:00Z", 1709251200000},  // runs on into March
    {"2000-02-29T12:34:56Z", 951827696000},
    {"1970-01-01T00:00:00Z", 0},
    {"1969-12-31T23:59:59Z", -1000},
    {"2024-05-01T-1:00:00Z", 1714518000000},  // 2024-04-30T23:00:00Z  // clock fields of any sign simply add
    {"2024-05-01T10:00:61Z", 1714557661000},
    // 64-bit wrap-around: (2^63 - 1) hours is -1 hour modulo 2^64 ms, 2^62 + 1 hours is +1 hour.
    {"1970-01-01T9223372036854775807:00:00Z", -3600000},
    {"1970-01-01T4611686018427387905:00:00Z", 3600000},
    {"-9223372036854775808-01-01T00:00:00Z", std::nullopt},    // the year cannot carry a "-"
    {"9223372036854775807-01-01T00:00:00Z", -62198793216000},  // wraps, never traps
    {"2024-05-01T10:00:00+03:30", std::nullopt},
    {"2024-05-01t10:00:00z", std::nullopt},
    {"2024-05-01T10:00Z", std::nullopt},
    {" 2024-05-01T10:00:00Z", std::nullopt},
    {"2024-13-01T10:00:00Z", std::nullopt},
    {"2024-00-01T10:00:00Z", std::nullopt},
    {"2024-05-00T10:00:00Z", std::nullopt},
    {"2024-05-32T10:00:00Z", std::nullopt},
    {"2024-05-01-02T10:00:00Z", std::nullopt},
    {"2024-05T10:00:00Z", std::nullopt},
    {"2024-05-01 10:00:00Z", std::nullopt},
    {"2024-05-01T10:00:00.5aZ", std::nullopt},
    {"2024-05-01T10:00:00.a5Z", std::nullopt},
    {"2024-05-01T10:00:00.\xc3\xa9Z", std::nullopt},           // non-ASCII in the fraction
    {"2024-05-01T10:00:00.1234xZ", 1714557600123},             // only three characters count
    {"2024-05-01T10:00:99999999999999999999Z", std::nullopt},  // beyond 64 bits
    {"", std::nullopt},
    {"Z", std::nullopt},
};

class ClaimExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ClaimExpiry, ParsesAsTheServerMeansIt) {
    const auto& c = GetParam();
    EXPECT_EQ(za::parse_claim_expiry(c.text), c.ms) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ClaimExpiry, ::testing::ValuesIn(kCases));

TEST(StrictInteger, SignsDigitsAndRange) {
    EXPECT_EQ(za::parse_i64_strict("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(za::parse_i64_strict("+9223372036854775807"), INT64_MAX);
    EXPECT_EQ(za::parse_i64_strict("9223372036854775808"), std::nullopt);
    EXPECT_EQ(za::parse_i64_strict("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(za::parse_i64_strict("+"), std::nullopt);
    EXPECT_EQ(za::parse_i64_strict("1 "), std::nullopt);
    EXPECT_EQ(za::parse_i64_strict("007"), 7);
}

za::Entry with_claim(std::string expires, bool code, bool url) {
    za::Entry e;
    e.session_id = "s";
    e.claim_expires_at = std::move(expires);
    if (code) e.claim_code = "CODE";
    if (url) e.claim_url = "https://z/claim";
    return e;
}

TEST(ClaimExpiryRule, ClearsBothFromTheInstantOnAndReportsChange) {
    const std::uint64_t at = 1714557600000;
    std::vector<za::Entry> list = {with_claim("2024-05-01T10:00:00Z", true, true)};
    EXPECT_FALSE(za::apply_claim_expiry(list, at - 1));
    EXPECT_TRUE(list[0].claim_code);
    EXPECT_TRUE(za::apply_claim_expiry(list, at));
    EXPECT_FALSE(list[0].claim_code);
    EXPECT_FALSE(list[0].claim_url);
    EXPECT_FALSE(list[0].expired);
    EXPECT_EQ(list[0].claim_expires_at, "2024-05-01T10:00:00Z");

    std::vector<za::Entry> half = {with_claim("2024-05-01T10:00:00.5Z", true, true)};
    EXPECT_FALSE(za::apply_claim_expiry(half, at + 499));
    EXPECT_TRUE(za::apply_claim_expiry(half, at + 500));
}

TEST(ClaimExpiryRule, NothingToClearOrNeverExpiring) {
    const std::uint64_t later = 4000000000000;
    std::vector<za::Entry> url_only = {with_claim("2024-05-01T10:00:00Z", false, true)};
    EXPECT_TRUE(za::apply_claim_expiry(url_only, later));
    EXPECT_FALSE(url_only[0].claim_url);

    std::vector<za::Entry> none = {with_claim("2024-05-01T10:00:00Z", false, false)};
    EXPECT_FALSE(za::apply_claim_expiry(none, later));

    std::vector<za::Entry> keep = {with_claim("1969-12-31T23:59:59Z", true, true), with_claim("not a time", true, true),
                                   with_claim("1970-01-01T9223372036854775807:00:00Z", true, true)};
    EXPECT_FALSE(za::apply_claim_expiry(keep, later));
    for (const auto& e : keep) EXPECT_TRUE(e.claim_code && e.claim_url);
}

}  // namespace
