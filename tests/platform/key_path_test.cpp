// Registry paths and the parts of RegGetValueW every backend answers alike.
#include <gtest/gtest.h>

#include <vector>

#include "platform/key_path.hpp"
#include "platform/registry_reply.hpp"

namespace zorvan::win {
namespace {

// Each case shows that leading, trailing and doubled backslashes add no empty names, so a path of
// backslashes alone normalises to the empty string.
TEST(KeyPath, EmptyNamesCountForNothingAndCaseOnlyInTheId) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"SOFTWARE\\Vendor", u"SOFTWARE\\Vendor"},
        {u"\\SOFTWARE\\\\Vendor\\", u"SOFTWARE\\Vendor"},
        {u"\\\\\\", u""},
        {u"", u""},
        {u"A", u"A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalise_key_path(in), out);

    // key_path_id normalises and then lowercases only A–Z: 'X' becomes 'x', while the accented
    // capital is kept as it is.
    EXPECT_EQ(key_path_id(u"\\SOFTWARE\\Vendor\\\u00C9X\\"), u"software\\vendor\\\u00C9x");  // only ASCII folds
    // Two paths that differ only in ASCII case and in doubled separators get the same id.
    EXPECT_EQ(key_path_id(u"Software\\VENDOR"), key_path_id(u"software\\\\vendor"));

    // join_key_path drops separators at the seam and at the end, and an empty side yields the
    // other side alone.
    EXPECT_EQ(join_key_path(u"SOFTWARE", u"Vendor\\Key\\"), u"SOFTWARE\\Vendor\\Key");
    EXPECT_EQ(join_key_path(u"", u"\\Vendor"), u"Vendor");
    EXPECT_EQ(join_key_path(u"SOFTWARE", u""), u"SOFTWARE");

    // split_key_path cuts at the last backslash; a path with none gives an empty parent and the
    // whole path as the leaf.
    EXPECT_EQ(split_key_path(u"SOFTWARE\\Vendor\\Key"),
              std::pair(std::u16string_view(u"SOFTWARE\\Vendor"), std::u16string_view(u"Key")));
    EXPECT_EQ(split_key_path(u"SOFTWARE"), std::pair(std::u16string_view(), std::u16string_view(u"SOFTWARE")));
}

TEST(KeyPath, PredefinedKeysAreTheSevenRoots) {
    // The accepted range is 0x80000000 through 0x80000006; the refused values on each side and far
    // below show that both bounds are checked.
    for (RegKey key : {RegKey{0x80000000}, kHkeyCurrentUser, kHkeyLocalMachine, RegKey{0x80000006}}) {
        EXPECT_TRUE(is_predefined_key(key)) << key;
    }
    for (RegKey key : {RegKey{0}, RegKey{0x7FFFFFFF}, RegKey{0x80000007}, RegKey{0x1000}}) {
        EXPECT_FALSE(is_predefined_key(key)) << key;
    }
}

TEST(KeyPath, KeysAreFoundBelowARootOrAnOpenKey) {
    std::vector<KeyId> asked;
    // exists records every id it is asked about, so the test can tell which lookups reached it; it
    // answers true for any path under "software".
    const auto exists = [&asked](const KeyId& id) {
        asked.push_back(id);
        return id.second.starts_with(u"software");
    };
    HandleTable<KeyId> handles;
    KeyId id;
    // The id pairs the root with key_path_id of the sub-path, folded and with the trailing
    // backslash gone.
    ASSERT_EQ(find_key(handles, kHkeyLocalMachine, u"SOFTWARE\\Vendor\\", exists, &id), 0);
    EXPECT_EQ(id, KeyId(kHkeyLocalMachine, u"software\\vendor"));
    // A root with a null sub-path is answered at once with an empty path, without asking exists.
    ASSERT_EQ(find_key(handles, kHkeyCurrentUser, nullptr, exists, &id), 0);  // a root always exists
    EXPECT_EQ(id, KeyId(kHkeyCurrentUser, u""));
    // Only the first lookup reached exists, which shows that the root case above skipped it.
    EXPECT_EQ(asked, std::vector<KeyId>{KeyId(kHkeyLocalMachine, u"software\\vendor")});
    // "SYSTEM" folds to "system", which exists refuses, so find_key returns the not-found status.
    EXPECT_EQ(find_key(handles, kHkeyLocalMachine, u"SYSTEM", exists, &id),
              static_cast<std::int32_t>(kErrorFileNotFound));

    // An open registry-key handle stands for its KeyId: a sub-path is joined below the stored
    // path, and a null sub-path gives the key itself.
    const Handle vendor = handles.open(HandleKind::RegistryKey, KeyId(kHkeyLocalMachine, u"software\\vendor"));
    ASSERT_EQ(find_key(handles, vendor, u"Key", exists, &id), 0);
    EXPECT_EQ(id, KeyId(kHkeyLocalMachine, u"software\\vendor\\key"));
    ASSERT_EQ(find_key(handles, vendor, nullptr, exists, &id), 0);
    EXPECT_EQ(id, KeyId(kHkeyLocalMachine, u"software\\vendor"));

    const Handle file = handles.open(HandleKind::File, KeyId(kHkeyLocalMachine, u""));
    handles.close(vendor);
    // Each is refused as an invalid handle: a value the table never issued, a handle of another
    // kind, and a handle already closed.
    for (RegKey bad : {RegKey{0x1234}, RegKey{file}, RegKey{vendor}}) {
        EXPECT_EQ(find_key(handles, bad, u"Key", exists, &id), static_cast<std::int32_t>(kErrorInvalidHandle));
    }
}

// check_get_value_arguments refuses flags that admit no type and a data buffer without a size;
// null data with a null size is accepted.
TEST(RegistryReply, ArgumentsAreCheckedBeforeAnyKeyIsLookedFor) {
    std::uint8_t data[4] = {};
    std::uint32_t size = 4;
    EXPECT_EQ(check_get_value_arguments(kRrfRtAny, data, &size), 0);
    EXPECT_EQ(check_get_value_arguments(kRrfRtRegSz, nullptr, nullptr), 0);
    EXPECT_EQ(check_get_value_arguments(0, nullptr, &size), static_cast<std::int32_t>(kErrorInvalidParameter));
    EXPECT_EQ(check_get_value_arguments(kRrfNoExpand, nullptr, &size),
              static_cast<std::int32_t>(kErrorInvalidParameter));  // a flag, but no type admitted
    EXPECT_EQ(check_get_value_arguments(kRrfRtAny, data, nullptr), static_cast<std::int32_t>(kErrorInvalidParameter));
}

// When the type filter refuses a value, type and size keep their starting values (99 and 0); when
// it admits one, both are written.
TEST(RegistryReply, TypeFilterThenProbeThenCopy) {
    const std::vector<std::uint8_t> dword{7, 0, 0, 0};
    struct Case {
        std::uint32_t flags;
        std::uint32_t value_type;
        std::int32_t status;
    };
    const Case cases[] = {
        {kRrfRtAny, kRegDword, 0},
        {kRrfRtRegDword, kRegDword, 0},
        {kRrfRtRegSz | kRrfRtRegDword, kRegDword, 0},
        {kRrfRtRegSz, kRegDword, static_cast<std::int32_t>(kErrorUnsupportedType)},
        {kRrfRtRegBinary, kRegDwordBigEndian, static_cast<std::int32_t>(kErrorUnsupportedType)},  // only ANY admits it
        {kRrfRtAny, kRegDwordBigEndian, 0},
        {kRrfRtRegExpandSz, kRegExpandSz, 0},
        {kRrfRtRegNone, kRegNone, 0},
    };
    for (const auto& c : cases) {
        // A null data pointer makes each call a probe that reports the size without copying.
        std::uint32_t type = 99, size = 0;
        EXPECT_EQ(answer_get_value(c.flags, c.value_type, dword, &type, nullptr, &size), c.status)
            << c.flags << " " << c.value_type;
        EXPECT_EQ(type, c.status == 0 ? c.value_type : 99u);
        EXPECT_EQ(size, c.status == 0 ? 4u : 0u);
    }
    std::uint8_t small[2];
    std::uint32_t size = 2;
    // A 2-byte buffer is too small for the 4-byte value: the result is the more-data status and
    // size is set to the 4 bytes needed.
    EXPECT_EQ(answer_get_value(kRrfRtAny, kRegDword, dword, nullptr, small, &size),
              static_cast<std::int32_t>(kErrorMoreData));
    EXPECT_EQ(size, 4u);
}

}  // namespace
}  // namespace zorvan::win
