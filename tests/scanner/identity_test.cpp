// The SMBIOS read and the identity section on the scripted firmware table.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "builders/smbios_builder.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/identity.hpp"

namespace zorvan::scanner {
namespace {

using testing::SmbiosStructureBuilder;
using testing::SmbiosTableBuilder;
using testing::SystemFields;

constexpr std::array<std::uint8_t, 16> kUuidBytes{0x44, 0x45, 0x4C, 0x4C, 0x51, 0x00, 0x10, 0x35,
                                                  0x80, 0x52, 0xB4, 0xC0, 0x4F, 0x4B, 0x4B, 0x32};

// The system information fields most tests start from. Tests copy them and change one field at a
// time, so the expected manufacturer, serial and UUID texts in later assertions come back to these
// values.
SystemFields laptop_system() {
    SystemFields f;
    f.manufacturer = "Northwind Computers";
    f.product = "Aero 14 G3";
    f.version = "A01";
    f.serial = "NWC7F3K2Q9";
    f.uuid = kUuidBytes;
    return f;
}

// Wraps the block as a successful SmbiosRead and runs collect_identity on a fresh fake platform.
// include_raw defaults to false, so raw_smbios stays empty unless a test asks for it.
IdentityInfo identity_of(const std::vector<std::uint8_t>& block, bool include_raw = false) {
    win::fake::FakePlatform machine;
    auto platform = machine.platform();
    return collect_identity(platform, SmbiosRead(block), include_raw);
}

// Builds the RSMB block at version 3.4 unless told otherwise. The version passed here is what
// picks the UUID byte order in the tests below.
IdentityInfo identity_of(const SmbiosTableBuilder& t, std::uint8_t major = 3, std::uint8_t minor = 4) {
    return identity_of(t.rsmb(major, minor));
}

// Two firmware calls, the size probe and then the read, show there is no retry or third call. The
// result equals the builder's whole rsmb block, header included, not just the table bytes.
TEST(ReadSmbiosTable, ProbesThenReadsExactlyTheAnsweredBytes) {
    win::fake::FakePlatform machine;
    SmbiosTableBuilder t;
    t.add(testing::system_information(laptop_system())).end_of_table();
    machine.firmware.set_smbios(3, 4, t.table());
    auto platform = machine.platform();
    const SmbiosRead read = read_smbios_table(platform);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, t.rsmb(3, 4));
    EXPECT_EQ(machine.firmware.calls(), 2u);
}

// Each case hooks the fake firmware before every call. The call index counts from 0, so call 1 is
// the read that follows the size probe. Codes 5, 87 and 122 get a bracketed name in the expected
// text; 1168 gets none.
TEST(ReadSmbiosTable, FailuresBecomeTheWindowsErrorText) {
    struct Case {
        const char* what;
        std::function<void(win::fake::FakeFirmware&, std::size_t call)> before;
        std::string reason;
    };
    // With nothing set, the fake firmware has no table, and the expected text carries code 1168.
    const Case cases[] = {
        {"no table", [](auto&, std::size_t) {}, "GetSystemFirmwareTable: Win32 error 1168"},
        {"size query refused", [](auto& f, std::size_t) { f.fail_error = win::kErrorAccessDenied; },
         "GetSystemFirmwareTable: Win32 error 5 (access denied)"},
        {"read refused after the probe",
         [](auto& f, std::size_t call) {
             // A 30-byte table lets the probe succeed, so the failure is forced on the second call
             // only.
             f.set_smbios(3, 4, std::vector<std::uint8_t>(30, 0));
             if (call == 1) f.fail_error = win::kErrorInvalidParameter;
         },
         "GetSystemFirmwareTable: Win32 error 87 (invalid parameter)"},
        {"table grew between the calls",
         [](auto& f, std::size_t call) {
             // The probe sees 30 bytes but the read sees 31. The buffer sized from the probe is
             // then one byte short, and setting the last error makes the text name 122.
             f.set_smbios(3, 4, std::vector<std::uint8_t>(call == 0 ? 30 : 31, 0));
             if (call == 1) win::set_last_error(win::kErrorInsufficientBuffer);
         },
         "GetSystemFirmwareTable: Win32 error 122 (buffer too small)"},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        // The hook captures machine by reference, and machine lives for the whole iteration, so
        // every call of the hook sees the same firmware.
        machine.firmware.set_before_call([&](std::size_t call) { c.before(machine.firmware, call); });
        auto platform = machine.platform();
        const SmbiosRead read = read_smbios_table(platform);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.error(), c.reason) << c.what;
        // The identity section reports the read's text as its reason.
        const IdentityInfo info = collect_identity(platform, read, true);
        EXPECT_EQ(info.status, ProbeStatus::Error);
        EXPECT_EQ(info.reason, c.reason);
        EXPECT_EQ(info.raw_smbios, std::nullopt);
    }
}

// Read errors pass through as the reason, cut to 500 characters (600 'r's give 500). Blocks that
// fail to parse report the parser's text instead: 5 bytes are too few for the header, and a header
// claiming 1200 bytes with none following is refused.
TEST(CollectIdentity, ReadAndParseFailuresAreErrorsWithTheirText) {
    struct Case {
        SmbiosRead read;
        std::string reason;
    };
    const Case cases[] = {
        {base::make_err(std::string("SMBIOS read panicked")), "SMBIOS read panicked"},
        {base::make_err(std::string(600, 'r')), std::string(500, 'r')},
        {std::vector<std::uint8_t>(5, 0), "RSMB buffer too short (5 bytes)"},
        {SmbiosTableBuilder().rsmb_with_length(3, 4, 1200), "RSMB header length 1200 exceeds buffer (0 bytes)"},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform machine;
        auto platform = machine.platform();
        const IdentityInfo info = collect_identity(platform, c.read, true);
        EXPECT_EQ(info.status, ProbeStatus::Error);
        EXPECT_EQ(info.reason, c.reason);
        // A failed read or parse leaves every identity field empty; nothing is partly filled.
        EXPECT_EQ(info.manufacturer, std::nullopt);
        EXPECT_EQ(info.raw_smbios, std::nullopt);
    }
}

// The board serial is kept verbatim, slashes included. The model comes from the product because
// this manufacturer is not the one maker handled in the model test below.
TEST(CollectIdentity, FillsEveryFieldFromSystemAndBoard) {
    SmbiosTableBuilder t;
    t.add(testing::system_information(laptop_system()))
        .add(testing::baseboard("/7F3K2Q9/CNWS1002300A2/"))
        .end_of_table();
    const IdentityInfo info = identity_of(t);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.reason, std::nullopt);
    EXPECT_EQ(info.manufacturer, "Northwind Computers");
    EXPECT_EQ(info.model, "Aero 14 G3");
    EXPECT_EQ(info.smbios_uuid, "4C4C4544-0051-3510-8052-B4C04F4B4B32");
    EXPECT_EQ(info.bios_serial, "NWC7F3K2Q9");
    EXPECT_EQ(info.board_serial, "/7F3K2Q9/CNWS1002300A2/");
    EXPECT_EQ(info.raw_smbios, std::nullopt);
}

// Version 2.6 and later (3.x included) gives the reversed reading of the first three groups; 2.5,
// and 0.0 with no version known, keep stored order. Length decides whether the UUID is read at
// all. It fills offsets 8 to 23, so length 24 is just enough and 23 drops it.
TEST(CollectIdentity, UuidByteOrderFollowsTheVersion) {
    struct Case {
        std::uint8_t major, minor, length;
        std::array<std::uint8_t, 16> bytes;
        std::optional<std::string> uuid;
    };
    std::array<std::uint8_t, 16> zeros{};
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    const Case cases[] = {
        {3, 4, 27, kUuidBytes, "4C4C4544-0051-3510-8052-B4C04F4B4B32"},
        {2, 6, 27, kUuidBytes, "4C4C4544-0051-3510-8052-B4C04F4B4B32"},
        {2, 5, 27, kUuidBytes, "44454C4C-5100-1035-8052-B4C04F4B4B32"},
        {0, 0, 27, kUuidBytes, "44454C4C-5100-1035-8052-B4C04F4B4B32"},  // no version known
        {3, 0, 24, kUuidBytes, "4C4C4544-0051-3510-8052-B4C04F4B4B32"},  // just long enough
        {3, 0, 23, kUuidBytes, std::nullopt},
        {2, 0, 8, kUuidBytes, std::nullopt},  // the SMBIOS 2.0 layout ends with the serial
        // Nothing is special: all zeros and all ones are reported as they are.
        {3, 4, 27, zeros, "00000000-0000-0000-0000-000000000000"},
        {3, 4, 27, ones, "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SystemFields f = laptop_system();
        f.uuid = c.bytes;
        f.length = c.length;
        SmbiosTableBuilder t;
        // No end_of_table here. The table ends right after the system structure, and the parse
        // still accepts it.
        t.add(testing::system_information(f));
        const IdentityInfo info = identity_of(t, c.major, c.minor);
        EXPECT_EQ(info.smbios_uuid, c.uuid) << int(c.major) << "." << int(c.minor) << " length " << int(c.length);
        // The short layouts still give the texts before the UUID.
        EXPECT_EQ(info.manufacturer, "Northwind Computers");
        EXPECT_EQ(info.bios_serial, "NWC7F3K2Q9");
    }
}

TEST(CollectIdentity, SystemStructureLastInATableCutInsideItsStringsIsKept) {
    // The table ends without the string set's closing 0 byte, or before the serial's own 0 byte:
    // the texts that are there still name the machine.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{2}}) {
        // Cut 1 removes the second byte of the closing double 0. Cut 2 also removes the serial's
        // own terminator. The system structure is placed last so the cut falls at the table's end.
        auto system = testing::system_information(laptop_system()).build();
        system.resize(system.size() - cut);
        SmbiosTableBuilder t;
        // raw appends the cut bytes unchanged after the baseboard, whose serial must still be
        // read.
        t.add(testing::baseboard("BOARD-1")).raw(system);
        const IdentityInfo info = identity_of(t);
        EXPECT_EQ(info.status, ProbeStatus::Ok) << cut;
        EXPECT_EQ(info.manufacturer, "Northwind Computers") << cut;
        EXPECT_EQ(info.model, "Aero 14 G3") << cut;
        EXPECT_EQ(info.bios_serial, "NWC7F3K2Q9") << cut;
        EXPECT_EQ(info.smbios_uuid, "4C4C4544-0051-3510-8052-B4C04F4B4B32") << cut;
        EXPECT_EQ(info.board_serial, "BOARD-1") << cut;
    }
}

// For one maker name, matched after trimming and ignoring case but only as the whole string
// ("Lenovo Group" fails), the version becomes the model. When that version is blank, or is the
// maker name again, the product is used instead. An empty product with a blank version gives no
// model. Other makers always use the product, even with an empty manufacturer.
TEST(CollectIdentity, ModelIsTheVersionOnlyForThatOneMaker) {
    struct Case {
        std::string manufacturer, product, version;
        std::optional<std::string> model;
    };
    const Case cases[] = {
        {"LENOVO", "20XY0001AB", "Book 14 Gen 2", "Book 14 Gen 2"},
        {"lenovo", "20XY0001AB", "Book 14 Gen 2", "Book 14 Gen 2"},
        {"  Lenovo ", "20XY0001AB", "Book 14 Gen 2", "Book 14 Gen 2"},
        {"LENOVO", "20XY0001AB", "Lenovo", "20XY0001AB"},
        {"LENOVO", "20XY0001AB", " LENOVO ", "20XY0001AB"},
        {"LENOVO", "20XY0001AB", "", "20XY0001AB"},
        {"LENOVO", "20XY0001AB", "   ", "20XY0001AB"},
        {"LENOVO", "", "", std::nullopt},
        {"Lenovo Group", "20XY0001AB", "Book 14 Gen 2", "20XY0001AB"},
        {"Northwind", "Aero 14", "A01", "Aero 14"},
        {"", "Aero 14", "A01", "Aero 14"},
    };
    for (const auto& c : cases) {
        SystemFields f = laptop_system();
        f.manufacturer = c.manufacturer;
        f.product = c.product;
        f.version = c.version;
        SmbiosTableBuilder t;
        t.add(testing::system_information(f));
        EXPECT_EQ(identity_of(t).model, c.model) << c.manufacturer << " / " << c.product << " / " << c.version;
    }
}

// A 300-character serial is cut to 128. A board serial of spaces only is trimmed to nothing and
// reported as absent.
TEST(CollectIdentity, SerialsAreCutAndBlanksAreNone) {
    SystemFields f = laptop_system();
    f.serial = std::string(300, 'S');
    SmbiosTableBuilder t;
    t.add(testing::system_information(f)).add(testing::baseboard("    "));
    const IdentityInfo info = identity_of(t);
    EXPECT_EQ(info.bios_serial, std::string(128, 'S'));
    EXPECT_EQ(info.board_serial, std::nullopt);
}

// The first baseboard's serial is empty, yet the second board's serial is not used in its place.
TEST(CollectIdentity, OnlyTheFirstBoardCounts) {
    SmbiosTableBuilder t;
    t.add(testing::baseboard("", 0x0200)).add(testing::baseboard("SECOND", 0x0201));
    const IdentityInfo info = identity_of(t);
    EXPECT_EQ(info.board_serial, std::nullopt);
    SmbiosTableBuilder u;
    u.add(testing::baseboard("FIRST", 0x0200)).add(testing::baseboard("SECOND", 0x0201));
    EXPECT_EQ(identity_of(u).board_serial, "FIRST");
}

TEST(CollectIdentity, TableWithoutSystemOrBoardIsOkWithNothingFound) {
    SmbiosTableBuilder t;
    // Only a type 0 structure is present. The section is Ok with every field empty, and no reason
    // is given.
    t.add(SmbiosStructureBuilder(0, 24).text(4, "BIOS vendor")).end_of_table();
    const IdentityInfo info = identity_of(t);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.reason, std::nullopt);
    EXPECT_EQ(info.manufacturer, std::nullopt);
    EXPECT_EQ(info.model, std::nullopt);
    EXPECT_EQ(info.smbios_uuid, std::nullopt);
    EXPECT_EQ(info.bios_serial, std::nullopt);
    EXPECT_EQ(info.board_serial, std::nullopt);
    // A structure cut short hides the ones after it, and the section is still ok.
    SmbiosTableBuilder cut;
    // This 4-byte header claims a 30-byte structure, so the walk treats the start of the system
    // structure as part of it and never finds that structure.
    cut.raw(std::vector<std::uint8_t>{0, 30, 0, 0}).add(testing::system_information(laptop_system()));
    const IdentityInfo after_cut = identity_of(cut);
    EXPECT_EQ(after_cut.status, ProbeStatus::Ok);
    EXPECT_EQ(after_cut.manufacturer, std::nullopt);
}

TEST(CollectIdentity, RawTableIsTheWholeBlockWithinItsCap) {
    SmbiosTableBuilder t;
    t.add(testing::system_information(laptop_system())).end_of_table();
    const auto block = t.rsmb(3, 4);
    const IdentityInfo info = identity_of(block, true);
    // The raw table is the base64 of the whole RSMB block, header included, and the fields are
    // still parsed next to it.
    EXPECT_EQ(info.raw_smbios, base::encode_base64(block));
    EXPECT_EQ(info.manufacturer, "Northwind Computers");

    // 196,608 bytes are 262,144 base64 characters, the cap; one byte more is left out.
    for (const std::size_t size : {std::size_t{196'608}, std::size_t{196'609}}) {
        SmbiosTableBuilder big;
        // The zero padding is sized so that the padding, the table and the 8-byte header add up to
        // exactly size.
        big.raw(t.table()).raw(std::vector<std::uint8_t>(size - 8 - t.table().size(), 0));
        const IdentityInfo raw = identity_of(big.rsmb(3, 4), true);
        EXPECT_EQ(raw.status, ProbeStatus::Ok);
        EXPECT_EQ(raw.raw_smbios.has_value(), size == 196'608) << size;
        EXPECT_EQ(raw.manufacturer, "Northwind Computers");
    }
}

}  // namespace
}  // namespace zorvan::scanner
