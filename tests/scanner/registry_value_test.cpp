#include <gtest/gtest.h>

#include "scanner/windows/registry_value.hpp"
#include "test_platform.hpp"

namespace zorvan::scanner {
namespace {

using fakes::TestRegistry;
using Bytes = std::vector<std::uint8_t>;

constexpr win::RegKey kRoot = win::kHkeyLocalMachine;
const std::u16string kSubkey = u"SOFTWARE\\Test";

struct Case {
    const char* label;
    TestRegistry::Value stored;
    std::optional<RegistryValue> expected;
};

RegistryValue text(std::string t) { return {RegistryValue::Text{std::move(t)}}; }
RegistryValue bytes(Bytes b) { return {RegistryValue::Bytes{std::move(b)}}; }

TEST(ReadRegistryValue, EachTypeAsRegGetValueWReturnsIt) {
    const std::vector<Case> cases = {
        {"text with terminator", {win::kRegSz, {'A', 0, 'b', 0, 0, 0}}, text("Ab")},
        {"terminator only", {win::kRegSz, {0, 0}}, text("")},
        {"length 0", {win::kRegSz, {}}, std::nullopt},
        {"no terminator", {win::kRegSz, {'x', 0, 'y', 0, 'z', 0}}, text("xyz")},
        {"odd byte count keeps whole units", {win::kRegSz, {'x', 0, 'y'}}, text("x")},
        {"embedded NUL", {win::kRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, text("a")},
        {"expand string", {win::kRegExpandSz, {'%', 0, 'W', 0, 0, 0}}, text("%W")},
        {"non-ASCII text", {win::kRegSz, {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}}, text("\xC3\xA9\xF0\x9F\x98\x80")},
        {"lone surrogate", {win::kRegSz, {0x00, 0xD8, 'A', 0, 0, 0}}, text("\xEF\xBF\xBD" "A")},
        {"dword", {win::kRegDword, {0x78, 0x56, 0x34, 0x12}}, RegistryValue{RegistryValue::Dword{0x12345678}}},
        {"short dword", {win::kRegDword, {1, 0}}, std::nullopt},
        {"qword", {win::kRegQword, {1, 2, 3, 4, 5, 6, 7, 0x80}},
         RegistryValue{RegistryValue::Qword{0x8007060504030201ULL}}},
        {"short qword", {win::kRegQword, {1, 2, 3, 4}}, std::nullopt},
        {"4-byte binary stays bytes", {win::kRegBinary, {1, 2, 3, 4}}, bytes({1, 2, 3, 4})},
        {"multi-string keeps every terminator",
         {win::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
         bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
        {"big-endian dword is bytes", {win::kRegDwordBigEndian, {0, 0, 0, 1}}, bytes({0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestRegistry registry;
        registry.set(kRoot, kSubkey, u"v", c.stored);
        EXPECT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "v"), c.expected);
    }
}

TEST(ReadRegistryValue, ProbesWithAnyTypeThenReadsWithTheProbedSize) {
    TestRegistry registry;
    registry.set_text(kRoot, kSubkey, u"v", u"hello");
    ASSERT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "v"), text("hello"));
    ASSERT_EQ(registry.calls.size(), 2u);
    EXPECT_TRUE(registry.calls[0].data_null);
    EXPECT_EQ(registry.calls[0].flags, win::kRrfRtAny);
    EXPECT_FALSE(registry.calls[1].data_null);
    EXPECT_EQ(registry.calls[1].flags, win::kRrfRtAny);
    EXPECT_EQ(registry.calls[1].size_in, 12u);  // not the two spare bytes
    EXPECT_FALSE(registry.calls[0].subkey_null);
}

TEST(ReadRegistryValue, EmptySubkeyReadsUnderTheRootItself) {
    TestRegistry registry;
    registry.set_text(0x1234, u"", u"DriverDesc", u"Panel");
    EXPECT_EQ(read_registry_value(registry, 0x1234, "", "DriverDesc"), text("Panel"));
    ASSERT_FALSE(registry.calls.empty());
    for (const auto& call : registry.calls) EXPECT_TRUE(call.subkey_null);
}

TEST(ReadRegistryValue, MissingOrGrownValueGivesNothing) {
    TestRegistry registry;
    EXPECT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "absent"), std::nullopt);

    registry.set_text(kRoot, kSubkey, u"grows", u"1.0");
    registry.after_probe = [&] { registry.set_text(kRoot, kSubkey, u"grows", u"1.0.1234"); };
    EXPECT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "grows"), std::nullopt);
}

TEST(ReadRegistryText, OnlyStringKindsCount) {
    TestRegistry registry;
    registry.set_dword(kRoot, kSubkey, u"n", 7);
    registry.set_text(kRoot, kSubkey, u"s", u"seven");
    EXPECT_EQ(read_registry_text(registry, kRoot, "SOFTWARE\\Test", "n"), std::nullopt);
    EXPECT_EQ(read_registry_text(registry, kRoot, "SOFTWARE\\Test", "s"), "seven");
}

}  // namespace
}  // namespace zorvan::scanner
