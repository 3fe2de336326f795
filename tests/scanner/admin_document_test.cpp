// The helper's document: every form the reader takes, and the faults it names.
#include "scanner/admin/admin_document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zs = zorvan::scanner;

namespace {

// Checks the reader and writer of the helper's drive-health document against each other. A written
// document must parse back and rewrite to the same bytes. Each lenient input must rewrite to one
// canonical text. Each malformed input must fail with a message that names the fault and its
// place. Writing the parsed drives back is what makes the lenient cases comparable, because the
// array form, white space, missing keys and unknown keys all collapse to one output. parse hands
// the text over as a byte span, so inputs may hold any bytes, including a byte-order mark.
zorvan::base::Result<std::vector<zs::DriveSmart>, std::string> parse(const std::string& text) {
    return zs::parse_admin_smart({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The smart block in positional form is ten values, one per smart key, in the order the object
// form writes them (percentageUsed first, temperatureC last), as the limits case below shows; nine
// values are rejected.
const std::string kNulls = "[null,null,null,null,null,null,null,null,null,null]";

// One drive whose text is `drive`, inside the object form.
std::string doc(const std::string& drive) { return R"({"drives":[)" + drive + "]}"; }

}  // namespace

TEST(AdminDocument, WhatTheHelperWritesReadsBack) {
    zs::DriveSmart d;
    d.drive = 3;
    d.serial = "S 1";
    d.bus = zs::DriveBus::Nvme;
    // Fields take extreme values: the largest 64-bit power-on count, the full byte for the
    // warning, a negative temperature and raw bytes at both ends of 0 to 255.
    d.smart.percentage_used = 4;
    d.smart.bytes_written = "340282366920938463463374607431768211455";
    d.smart.critical_warning = 255;
    d.smart.temperature_c = -40;
    d.smart.power_on_hours = 18446744073709551615ULL;
    d.raw = {0, 1, 255};
    // A default-constructed drive rides along, so the written form of an all-empty drive must also
    // read back.
    zs::AdminSmart document{{d, zs::DriveSmart{}}};
    const std::string text = zs::write_admin_smart(document);
    EXPECT_EQ(text.find_first_of(" \n"), text.find("S 1") + 1) << "compact: the only blank is the serial's";
    auto read = parse(text);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->size(), 2u);
    // Rewriting the parsed drives must give the exact same bytes, which checks every field and not
    // only the drive count.
    EXPECT_EQ(zs::write_admin_smart({*read}), text);
    // An empty document still writes the object with an empty list.
    EXPECT_EQ(zs::write_admin_smart({}), R"({"drives":[]})");
}

TEST(AdminDocument, LenientFormsReadAlike) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // the document as the helper would write it
    };
    const std::string nulls_smart = R"({"percentageUsed":null,"remainingLifePct":null,"bytesWritten":null,)"
                                    R"("powerOnHours":null,"unsafeShutdowns":null,"mediaErrors":null,)"
                                    R"("criticalWarning":null,"reallocatedSectors":null,"pendingSectors":null,)"
                                    R"("temperatureC":null})";
    // plain is the canonical text that every lenient case must rewrite to, except the temperature
    // and limits cases: drive 0 on sata, serial null, every smart key null and no raw bytes.
    const std::string plain = doc(R"({"drive":0,"serial":null,"bus":"sata","smart":)" + nulls_smart + R"(,"raw":[]})");
    const std::string warm = R"({"percentageUsed":null,"remainingLifePct":null,"bytesWritten":null,)"
                             R"("powerOnHours":null,"unsafeShutdowns":null,"mediaErrors":null,)"
                             R"("criticalWarning":null,"reallocatedSectors":null,"pendingSectors":null,)"
                             R"("temperatureC":-5})";
    // The array forms nest as document = [drives], drive = [drive, serial, bus, smart, raw] and
    // smart = ten positional values. In object form a missing serial or smart key reads as null,
    // so an empty smart object matches all ten nulls. The limits case maps each position to its
    // key: 4294967295 passes for drive, 18446744073709551615 passes for the first smart slot, 255
    // is the top critical warning and -2147483648 is the lowest temperature.
    const Case cases[] = {
        {"array forms throughout", "[[[0,null,\"sata\"," + kNulls + ",[]]]]", plain},
        {"white space of all four kinds", " \t\r\n[ [ [ 0 ,\n null , \"sata\" ,\t" + kNulls + " , [ ] ] ] ]\r\n ",
         plain},
        {"serial left out", doc(R"({"drive":0,"bus":"sata","smart":{},"raw":[]})"), plain},
        {"bus as a one-word object", doc(R"({"drive":0,"bus":{"sata":null},"smart":{},"raw":[]})"), plain},
        {"unknown keys skipped at every level",
         R"({"v":[1,{"x":null}],"drives":[{"drive":0,"extra":{"a":[]},"bus":"sata","smart":{"other":1},"raw":[]}],"z":"y"})",
         plain},
        {"smart with its temperature only", doc(R"({"drive":0,"bus":"sata","smart":{"temperatureC":-5},"raw":[]})"),
         doc(R"({"drive":0,"serial":null,"bus":"sata","smart":)" + warm + R"(,"raw":[]})")},
        {"limits of each number",
         doc(R"({"drive":4294967295,"serial":"A","bus":"usb","smart":[18446744073709551615,0,"0",0,0,0,255,0,0,-2147483648],"raw":[0,255]})"),
         doc(R"({"drive":4294967295,"serial":"A","bus":"usb","smart":{"percentageUsed":18446744073709551615,)"
             R"("remainingLifePct":0,"bytesWritten":"0","powerOnHours":0,"unsafeShutdowns":0,"mediaErrors":0,)"
             R"("criticalWarning":255,"reallocatedSectors":0,"pendingSectors":0,"temperatureC":-2147483648},"raw":[0,255]})")},
        {"no drive", R"({"drives":[]})", R"({"drives":[]})"},
        {"no drive, array form", "[[]]", R"({"drives":[]})"},
    };
    for (const auto& c : cases) {
        auto read = parse(c.text);
        // ASSERT ends the test at the first case that fails to parse, so the cases after it are
        // not run.
        ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
        EXPECT_EQ(zs::write_admin_smart({*read}), c.expected) << c.what;
    }
}

TEST(AdminDocument, FaultsAreNamedAndPlaced) {
    // This prefix holds every drive key except raw, so a case can append raw, or a repeated key,
    // after it.
    const std::string drive_head = R"({"drive":0,"bus":"sata","smart":{},)";
    struct Case {
        const char* what;
        std::string text;
        std::string says;  // part of the description
    };
    // Each message must contain the listed fragment. Duplicate keys are rejected at document,
    // drive and smart level. The bus word is matched case-sensitively. 1.0 counts as a fraction
    // although its value is whole. A number wider than its field names both the value and the
    // width it overflowed.
    const Case cases[] = {
        {"raw missing", doc(R"({"drive":0,"bus":"sata","smart":{}})"), "`raw` missing"},
        {"drives missing", R"({"drive":[]})", "`drives` missing"},
        {"bus twice", doc(drive_head + R"("raw":[],"bus":"nvme"})"), "`bus` given twice"},
        {"unknown bus word", doc(R"({"drive":0,"bus":"NVMe","smart":{},"raw":[]})"), "unknown variant `NVMe`"},
        {"bus object with a value", doc(R"({"drive":0,"bus":{"nvme":1},"smart":{},"raw":[]})"), "`bus` holds map"},
        {"bus object of two words", doc(R"({"drive":0,"bus":{"nvme":null,"sata":null},"smart":{},"raw":[]})"),
         "`bus` holds map"},
        {"drive key twice", doc(R"({"drive":0,"drive":1,"bus":"sata","smart":{},"raw":[]})"), "`drive` given twice"},
        {"drives twice", R"({"drives":[],"drives":[]})", "`drives` given twice"},
        {"smart key twice", doc(R"({"drive":0,"bus":"sata","smart":{"mediaErrors":1,"mediaErrors":1},"raw":[]})"),
         "`mediaErrors` given twice"},
        {"a second document", R"({"drives":[]}{"drives":[]})", "at line 1 column"},
        {"nothing", "", "at line 1 column"},
        {"byte-order mark", "\xEF\xBB\xBF{\"drives\":[]}", "byte-order mark"},
        {"null document", "null", "drive-health document is null"},
        {"document array of two", "[[],[]]", "drive-health document as a sequence of 2 values, expected 1"},
        {"drive array of four", "[[[0,null,\"sata\"," + kNulls + "]]]", "drive record as a sequence of 4 values"},
        {"smart array of nine", "[[[0,null,\"sata\",[null,null,null,null,null,null,null,null,null],[]]]]",
         "smart block as a sequence of 9 values"},
        {"drive past 32 bits", doc(R"({"drive":4294967296,"bus":"sata","smart":{},"raw":[]})"),
         "`drive` holds number 4294967296, out of range for an unsigned 32-bit integer"},
        {"negative drive", doc(R"({"drive":-1,"bus":"sata","smart":{},"raw":[]})"), "out of range"},
        {"drive with a fraction", doc(R"({"drive":1.0,"bus":"sata","smart":{},"raw":[]})"),
         "`drive` holds number 1.0, expected an unsigned 32-bit integer"},
        {"counter past 64 bits",
         doc(R"({"drive":0,"bus":"sata","smart":{"powerOnHours":18446744073709551616},"raw":[]})"),
         "`powerOnHours` holds number 18446744073709551616, out of range"},
        {"critical warning past a byte", doc(R"({"drive":0,"bus":"sata","smart":{"criticalWarning":256},"raw":[]})"),
         "out of range for an unsigned 8-bit integer or null"},
        {"temperature past 32 bits", doc(R"({"drive":0,"bus":"sata","smart":{"temperatureC":-2147483649},"raw":[]})"),
         "out of range for a signed 32-bit integer"},
        {"bytes written as a number", doc(R"({"drive":0,"bus":"sata","smart":{"bytesWritten":5},"raw":[]})"),
         "`bytesWritten` holds number 5, expected a string or null"},
        {"raw byte past 255", doc(drive_head + R"("raw":[1,256]})"), "`raw` holds number 256, out of range"},
        {"raw not a list", doc(drive_head + R"("raw":"AAE="})"), "`raw` holds string, expected an array"},
        {"drive neither map nor list", R"({"drives":[7]})", "drive record is number 7"},
        {"cut in the middle", R"({"drives":[{"drive":0,"bus":"sa)", "at line 1 column"},
    };
    for (const auto& c : cases) {
        auto read = parse(c.text);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_NE(read.error().find(c.says), std::string::npos) << c.what << ": " << read.error();
        // Every fault must carry a line and column, from text cut off mid-word to a range error
        // deep inside a drive.
        EXPECT_NE(read.error().find(" at line "), std::string::npos) << c.what << ": " << read.error();
    }
}

TEST(AdminDocument, NestingIsLimitedLikeEveryOutsideDocument) {
    // The ignored key holds depth empty arrays nested inside each other, followed by a valid empty
    // drives list, so only the depth can make the document fail.
    const auto nested = [](int depth) {
        return R"({"skipped":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"drives":[]})";
    };
    // 127 levels inside the skipped value pass and 128 fail, so the limit applies even to values
    // the reader throws away.
    EXPECT_TRUE(parse(nested(127)).ok()) << parse(nested(127)).error();
    auto deep = parse(nested(128));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().find("recursion limit"), std::string::npos) << deep.error();
}
