/*
 * Tests read_registry_value and read_registry_text against a FakeRegistry that stores a type code
 * and raw bytes per value name and logs every get-value call. One table-driven test stores each
 * registry type's bytes and compares the decoded RegistryValue (text, dword, qword or raw bytes),
 * or nothing, with the expected result. The other tests check the two-call pattern: a size probe
 * with no buffer, then a read with a buffer of the probed size. They also check reads under an
 * already opened key with an empty subkey, and that a value which grows between the two calls
 * gives nothing.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_registry.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {
namespace {

using win::fake::FakeRegistry;
using Bytes = std::vector<std::uint8_t>;

constexpr win::RegKey kRoot = win::kHkeyLocalMachine;
constexpr const char* kSubkey = "SOFTWARE\\Test";

// The type code and the raw bytes are placed in the fake exactly as they would sit in the
// registry, so the decoding under test starts from bytes.
struct Stored {
    std::uint32_t type = 0;
    Bytes bytes;
};

struct Case {
    const char* label;
    Stored stored;
    // nullopt means the read must give nothing, for example a zero-length string or a dword
    // shorter than 4 bytes.
    std::optional<RegistryValue> expected;
};

RegistryValue text(std::string t) { return {RegistryValue::Text{std::move(t)}}; }
RegistryValue bytes(Bytes b) { return {RegistryValue::Bytes{std::move(b)}}; }

TEST(ReadRegistryValue, EachTypeAsRegGetValueWReturnsIt) {
    // String bytes are UTF-16LE pairs, so {'A',0,'b',0,0,0} is "Ab" followed by its terminator.
    // Text stops at the first NUL unit, and a trailing odd byte is dropped. Non-ASCII units come
    // out as UTF-8, and a lone surrogate becomes the replacement character. Numbers are
    // little-endian, so {0x78,0x56,0x34,0x12} reads as 0x12345678. Multi-strings and big-endian
    // dwords stay raw bytes.
    const std::vector<Case> cases = {
        {"text with terminator", {win::kRegSz, {'A', 0, 'b', 0, 0, 0}}, text("Ab")},
        {"terminator only", {win::kRegSz, {0, 0}}, text("")},
        {"length 0", {win::kRegSz, {}}, std::nullopt},
        {"no terminator", {win::kRegSz, {'x', 0, 'y', 0, 'z', 0}}, text("xyz")},
        {"odd byte count keeps whole units", {win::kRegSz, {'x', 0, 'y'}}, text("x")},
        {"embedded NUL", {win::kRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, text("a")},
        {"expand string", {win::kRegExpandSz, {'%', 0, 'W', 0, 0, 0}}, text("%W")},
        {"non-ASCII text", {win::kRegSz, {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}}, text("\xC3\xA9\xF0\x9F\x98\x80")},
        {"lone surrogate",
         {win::kRegSz, {0x00, 0xD8, 'A', 0, 0, 0}},
         text("\xEF\xBF\xBD"
              "A")},
        {"dword", {win::kRegDword, {0x78, 0x56, 0x34, 0x12}}, RegistryValue{RegistryValue::Dword{0x12345678}}},
        {"short dword", {win::kRegDword, {1, 0}}, std::nullopt},
        {"qword",
         {win::kRegQword, {1, 2, 3, 4, 5, 6, 7, 0x80}},
         RegistryValue{RegistryValue::Qword{0x8007060504030201ULL}}},
        {"short qword", {win::kRegQword, {1, 2, 3, 4}}, std::nullopt},
        {"4-byte binary stays bytes", {win::kRegBinary, {1, 2, 3, 4}}, bytes({1, 2, 3, 4})},
        {"multi-string keeps every terminator",
         {win::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
         bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
        {"big-endian dword is bytes", {win::kRegDwordBigEndian, {0, 0, 0, 1}}, bytes({0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE attaches the case label to any failure raised in this iteration.
        SCOPED_TRACE(c.label);
        // Each case gets a fresh registry, so a value stored by one case cannot show through in
        // the next.
        FakeRegistry registry;
        registry.set_value(kRoot, kSubkey, "v", c.stored.type, c.stored.bytes);
        EXPECT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "v"), c.expected);
    }
}

TEST(ReadRegistryValue, ProbesWithAnyTypeThenReadsWithTheProbedSize) {
    FakeRegistry registry;
    registry.set_string(kRoot, kSubkey, "v", "hello");
    ASSERT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "v"), text("hello"));
    const auto calls = registry.get_value_log();
    ASSERT_EQ(calls.size(), 2u);
    // The first call passes no data buffer and only learns the size and type.
    EXPECT_TRUE(calls[0].data_null);
    EXPECT_EQ(calls[0].flags, win::kRrfRtAny);
    EXPECT_FALSE(calls[1].data_null);
    EXPECT_EQ(calls[1].flags, win::kRrfRtAny);
    // "hello" is 5 UTF-16 units plus a terminator, (5 + 1) × 2 = 12 bytes. The read asks for
    // exactly that many bytes and adds no extra room.
    EXPECT_EQ(calls[1].size_in, 12u);  // not the two spare bytes
    // The narrow subkey reaches the platform call converted to UTF-16.
    EXPECT_EQ(calls[0].subkey, u"SOFTWARE\\Test");
}

TEST(ReadRegistryValue, EmptySubkeyReadsUnderTheOpenedKeyItself) {
    FakeRegistry registry;
    registry.set_string(kRoot, "SYSTEM\\Class\\{display}\\0000", "DriverDesc", "Panel");
    win::RegKey key = 0;
    // The key is opened directly, so the read below starts from this handle rather than from the
    // root.
    ASSERT_EQ(registry.open_key(kRoot, u"SYSTEM\\Class\\{display}\\0000", 0, win::kKeyRead, &key), 0);
    EXPECT_EQ(read_registry_value(registry, key, "", "DriverDesc"), text("Panel"));
    const auto calls = registry.get_value_log();
    ASSERT_FALSE(calls.empty());
    // An empty subkey is passed to the platform as no subkey at all, not as an empty string.
    for (const auto& call : calls) EXPECT_EQ(call.subkey, std::nullopt);
    // A return of 0 shows that the handle opened above is released at the end.
    EXPECT_EQ(registry.close_key(key), 0);
}

TEST(ReadRegistryValue, MissingOrGrownValueGivesNothing) {
    FakeRegistry registry;
    EXPECT_EQ(read_registry_value(registry, kRoot, "SOFTWARE\\Test", "absent"), std::nullopt);

    FakeRegistry growing;
    growing.set_string(kRoot, kSubkey, "grows", "1.0");
    // The hook runs before each get-value call and receives that call's index. Index 1 is the
    // sized read that follows the probe.
    growing.set_before_get_value([&growing](std::size_t call) {
        if (call == 1) growing.set_string(kRoot, kSubkey, "grows", "1.0.1234");  // between probe and read
    });
    // The probe sized the buffer for "1.0", which is 4 units or 8 bytes. The stored value is now
    // "1.0.1234", 9 units or 18 bytes, so the read cannot fit and gives nothing.
    EXPECT_EQ(read_registry_value(growing, kRoot, "SOFTWARE\\Test", "grows"), std::nullopt);
    // Exactly two calls were made: the reader does not retry with a larger buffer.
    EXPECT_EQ(growing.get_value_log().size(), 2u);
}

// read_registry_text returns text only for string types. A stored number gives nullopt and is not
// converted to text.
TEST(ReadRegistryText, OnlyStringKindsCount) {
    FakeRegistry registry;
    registry.set_dword(kRoot, kSubkey, "n", 7);
    registry.set_string(kRoot, kSubkey, "s", "seven");
    EXPECT_EQ(read_registry_text(registry, kRoot, "SOFTWARE\\Test", "n"), std::nullopt);
    EXPECT_EQ(read_registry_text(registry, kRoot, "SOFTWARE\\Test", "s"), "seven");
}

}  // namespace
}  // namespace zorvan::scanner
