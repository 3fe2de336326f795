// The battery section on the scripted platform: each battery's requests, the serial filter, the
// combination of packs and every outcome of the section, with every handle closed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "builders/battery_replies.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/battery.hpp"
#include "scanner/windows/battery_requests.hpp"

namespace zorvan::scanner {
namespace {

using testing::battery_string_bytes;
using testing::BatteryInformationBytes;

// One battery interface and what its device answers.
struct Battery {
    // Drives the battery section on a fake platform where each Battery value scripts one device
    // interface. add_battery registers the interface and answers the tag and information requests
    // from the struct's fields. battery_of runs collect_battery and checks that no handle stays
    // open. Each test changes one field from the defaults to reach one outcome: combined packs,
    // unknown capacities, the serial filter, failures that give Error or stay hidden behind an
    // answering pack, and the clean-up of chemistry and name texts. The request layouts the
    // handlers check are what collect_battery must send.
    std::string path = "\\\\?\\ACPI#PNP0C0A#1#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}";
    std::uint32_t open_error = 0;
    // The information handler checks that every request carries this tag; the empty-slot case sets
    // it to 0.
    std::uint32_t tag = 7;
    std::uint32_t tag_error = 0;
    // This is the number of tag reply bytes kept; fewer than 4 gives a short reply.
    std::size_t tag_bytes = 4;
    BatteryInformationBytes info;
    std::uint32_t info_error = 0;
    // This is the number of information reply bytes kept; below 36 the reply is short.
    std::size_t info_bytes = 36;
    // Level -> text; a level without a text fails with ERROR_INVALID_FUNCTION.
    std::map<std::uint32_t, std::vector<std::uint8_t>> strings{
        {win::kBatteryManufactureNameLevel, battery_string_bytes(u"SMP")},
        {win::kBatteryDeviceNameLevel, battery_string_bytes(u"5YHR4")},
        {win::kBatterySerialNumberLevel, battery_string_bytes(u"2F1A")},
    };
};

// Reads a native-order 32-bit value at byte offset at through memcpy, so the offset need not be
// aligned; the caller must keep at + 4 within the span.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Registers the interface under the battery class and a device at the same path, so enumeration
// leads the section to this device's handlers. The lambdas copy b, so the Battery may change after
// the call.
void add_battery(win::fake::FakePlatform& fake, const Battery& b) {
    fake.setup.add_interface(win::kGuidDevclassBattery, b.path);
    auto& device = fake.files.add_device(b.path);
    device.open_error = b.open_error;
    device.on(win::kIoctlBatteryQueryTag, [b](std::span<const std::uint8_t> in) {
        EXPECT_EQ(in.size(), 4u);
        EXPECT_EQ(u32_at(in, 0), 0u);  // no waiting
        std::vector<std::uint8_t> tag(4);
        std::memcpy(tag.data(), &b.tag, 4);
        // Truncating the 4-byte tag to tag_bytes produces the short-reply case; tag_error is
        // returned alongside the bytes either way.
        tag.resize(b.tag_bytes);
        return win::fake::IoctlReply{b.tag_error, tag};
    });
    device.on(win::kIoctlBatteryQueryInformation, [b](std::span<const std::uint8_t> in) {
        EXPECT_EQ(in.size(), 12u);
        EXPECT_EQ(u32_at(in, 0), b.tag);
        EXPECT_EQ(u32_at(in, 8), 0u);
        // The level selects the reply: the information level gets the fixed record, and every
        // other level is looked up in strings.
        const std::uint32_t level = u32_at(in, 4);
        if (level == win::kBatteryInformationLevel) {
            auto bytes = b.info.bytes();
            // Cutting to info_bytes, 36 by default, produces the short information reply.
            bytes.resize(b.info_bytes);
            return win::fake::IoctlReply{b.info_error, bytes};
        }
        const auto it = b.strings.find(level);
        if (it == b.strings.end()) return win::fake::IoctlReply{win::kErrorInvalidFunction, {}};
        return win::fake::IoctlReply{0, it->second};
    });
}

// Every test reads its result through here, so each outcome is also checked for handles left open.
BatteryInfo battery_of(win::fake::FakePlatform& fake) {
    auto platform = fake.platform();
    auto info = collect_battery(platform);
    EXPECT_EQ(fake.open_handles(), "");
    return info;
}

void expect_no_fields(const BatteryInfo& info) {
    EXPECT_FALSE(info.design_mwh);
    EXPECT_FALSE(info.full_charge_mwh);
    EXPECT_FALSE(info.cycle_count);
    EXPECT_FALSE(info.chemistry);
    EXPECT_FALSE(info.manufacturer);
    EXPECT_FALSE(info.device_name);
    EXPECT_FALSE(info.serial);
}

TEST(CollectBattery, OneBattery) {
    win::fake::FakePlatform fake;
    fake.power.status.battery_flag = 1;
    add_battery(fake, Battery{});
    // The default Battery and its default information record give 57000, 48000, 120 and LION; the
    // three texts come from strings.
    const auto info = battery_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_FALSE(info.reason);
    EXPECT_EQ(info.present, true);
    EXPECT_EQ(info.design_mwh, 57000u);
    EXPECT_EQ(info.full_charge_mwh, 48000u);
    EXPECT_EQ(info.cycle_count, 120u);
    EXPECT_EQ(info.chemistry, "LION");
    EXPECT_EQ(info.manufacturer, "SMP");
    EXPECT_EQ(info.device_name, "5YHR4");
    EXPECT_EQ(info.serial, "2F1A");

    // The open and every request as the battery class expects them.
    const auto opens = fake.files.opens();
    // There is one open per battery, for read and write access with read and write sharing.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].access, win::kGenericRead | win::kGenericWrite);
    EXPECT_EQ(opens[0].share, win::kFileShareRead | win::kFileShareWrite);
    EXPECT_EQ(opens[0].disposition, win::kOpenExisting);
    EXPECT_EQ(opens[0].flags, win::kFileAttributeNormal);
    const auto ioctls = fake.files.ioctls();
    // The requests run in a fixed order: the 4-byte tag, the 36-byte information record, then the
    // manufacturer, device name and serial strings, each into a 256-byte buffer.
    ASSERT_EQ(ioctls.size(), 5u);
    EXPECT_EQ(ioctls[0].output_size, 4u);
    EXPECT_EQ(ioctls[1].output_size, 36u);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(ioctls[i].output_size, 256u);
    EXPECT_EQ(u32_at(ioctls[2].input, 4), win::kBatteryManufactureNameLevel);
    EXPECT_EQ(u32_at(ioctls[3].input, 4), win::kBatteryDeviceNameLevel);
    EXPECT_EQ(u32_at(ioctls[4].input, 4), win::kBatterySerialNumberLevel);
}

TEST(CollectBattery, TwoPacksCombined) {
    // The test runs once with and once without the second pack's serial, because one missing
    // serial changes the joined result.
    for (const bool second_has_serial : {true, false}) {
        win::fake::FakePlatform fake;
        Battery first;
        first.info.designed = 23000;
        first.info.full_charged = 20000;
        first.info.cycle_count = 300;
        first.strings[win::kBatterySerialNumberLevel] = battery_string_bytes(u"A1");
        Battery second;
        second.path = "\\\\?\\ACPI#PNP0C0A#2#{72631e54-78a4-11d0-bcf7-00aa00b7b32a}";
        second.info.designed = 24000;
        second.info.full_charged = 21000;
        second.info.cycle_count = 150;
        second.info.chemistry = "LiP";
        second.strings[win::kBatteryManufactureNameLevel] = battery_string_bytes(u"Other");
        if (second_has_serial) {
            second.strings[win::kBatterySerialNumberLevel] = battery_string_bytes(u"B2");
        } else {
            second.strings.erase(win::kBatterySerialNumberLevel);
        }
        add_battery(fake, first);
        add_battery(fake, second);
        const auto info = battery_of(fake);
        EXPECT_EQ(info.status, ProbeStatus::Ok);
        EXPECT_EQ(info.reason, "2 battery packs combined");
        // Capacities add up: 23000 + 24000 = 47000 and 20000 + 21000 = 41000. The cycle count 300
        // is the first pack's and also the larger one. Chemistry and manufacturer come from the
        // first pack only.
        EXPECT_EQ(info.design_mwh, 47000u);
        EXPECT_EQ(info.full_charge_mwh, 41000u);
        EXPECT_EQ(info.cycle_count, 300u);
        EXPECT_EQ(info.chemistry, "LION");  // the first pack's texts
        EXPECT_EQ(info.manufacturer, "SMP");
        // Serials join as A1 + B2; with the second serial missing, the result is null rather than
        // A1 alone.
        EXPECT_EQ(info.serial, second_has_serial ? std::optional<std::string>("A1 + B2") : std::nullopt);
    }
}

TEST(CollectBattery, UnknownCapacitiesGiveNullSumsButACycleCount) {
    win::fake::FakePlatform fake;
    Battery b;
    // With both capacities at 0xFFFFFFFF the totals are null, while a cycle count of 0 is still
    // reported as 0.
    b.info.designed = 0xFFFFFFFF;
    b.info.full_charged = 0xFFFFFFFF;
    b.info.cycle_count = 0;
    add_battery(fake, b);
    const auto info = battery_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_FALSE(info.design_mwh);
    EXPECT_FALSE(info.full_charge_mwh);
    EXPECT_EQ(info.cycle_count, 0u);
}

TEST(CollectBattery, SerialFilter) {
    struct Case {
        std::u16string serial;
        std::optional<std::string> kept;
    } cases[] = {
        {u"0000", std::nullopt},
        {u"----", std::nullopt},
        {u"UNKNOWN", std::nullopt},
        {u"unKnown", std::nullopt},
        {u"0-0 0", std::nullopt},
        {u"  ", std::nullopt},
        {u"0001", "0001"},
        {u"unknown1", "unknown1"},
        {u" 2F1A ", "2F1A"},
        {u"\u00e90", std::nullopt},
        {u"x", "x"},
    };
    // Serials made only of zeros, dashes and spaces, or equal to unknown in any letter case,
    // become null. Other serials are trimmed and kept, so 0001 and unknown1 survive.
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        Battery b;
        b.strings[win::kBatterySerialNumberLevel] = battery_string_bytes(c.serial);
        add_battery(fake, b);
        EXPECT_EQ(battery_of(fake).serial, c.kept);
    }
}

TEST(CollectBattery, EveryOutcomeWithoutAPack) {
    // Returns a setup step that sets the power status battery flag and, when fail is nonzero,
    // makes the power status call fail with that error.
    const auto with_power = [](std::uint8_t flag, std::uint32_t fail = 0) {
        return [flag, fail](win::fake::FakePlatform& fake) {
            fake.power.status.battery_flag = flag;
            fake.power.fail_error = fail;
        };
    };
    // Each variant changes one field of the working defaults to reach one failure.
    Battery empty_slot;
    empty_slot.tag = 0;
    Battery not_system;
    not_system.info.capabilities = 0;
    Battery relative;
    relative.info.capabilities = win::kBatterySystemBattery | win::kBatteryCapacityRelative;
    Battery closed;
    closed.open_error = win::kErrorFileNotFound;
    Battery tag_fails;
    tag_fails.tag_error = win::kErrorDeviceNotConnected;
    Battery info_fails;
    info_fails.info_error = win::kErrorGenFailure;
    Battery short_tag;
    short_tag.tag_bytes = 2;
    Battery short_info;
    short_info.info_bytes = 20;

    struct Case {
        const char* label;
        std::vector<Battery> batteries;
        std::function<void(win::fake::FakePlatform&)> power;
        ProbeStatus status;
        std::optional<std::string> reason;
        std::optional<bool> present;
    } cases[] = {
        {"desktop: no device, no system battery", {}, with_power(128), ProbeStatus::Ok, std::nullopt, false},
        {"no device, power status unknown",
         {},
         with_power(255),
         ProbeStatus::Unavailable,
         "no battery device found; power status unknown",
         std::nullopt},
        {"no device, power status call fails",
         {},
         with_power(1, win::kErrorAccessDenied),
         ProbeStatus::Unavailable,
         "no battery device found; power status unknown",
         std::nullopt},
        {"empty slot while Windows reports a battery",
         {empty_slot},
         with_power(8),
         ProbeStatus::Error,
         "Windows reports a battery but no battery device answered",
         std::nullopt},
        {"a battery that is no system battery", {not_system}, with_power(128), ProbeStatus::Ok, std::nullopt, false},
        {"relative capacity only",
         {relative},
         with_power(0),
         ProbeStatus::Error,
         "battery reports relative capacity, not mWh",
         std::nullopt},
        {"cannot be opened",
         {closed},
         with_power(0),
         ProbeStatus::Error,
         "open battery: Win32 error 2 (not found)",
         std::nullopt},
        {"tag request fails",
         {tag_fails},
         with_power(0),
         ProbeStatus::Error,
         "IOCTL_BATTERY_QUERY_TAG: Win32 error 1167 (device not connected)",
         std::nullopt},
        {"information request fails",
         {info_fails},
         with_power(0),
         ProbeStatus::Error,
         "IOCTL_BATTERY_QUERY_INFORMATION: Win32 error 31 (device not functioning)",
         std::nullopt},
        {"a short tag reply",
         {short_tag},
         with_power(0),
         ProbeStatus::Error,
         "IOCTL_BATTERY_QUERY_TAG: Win32 error 13",
         std::nullopt},
        {"a short information reply",
         {short_info},
         with_power(0),
         ProbeStatus::Error,
         "IOCTL_BATTERY_QUERY_INFORMATION: Win32 error 13",
         std::nullopt},
        {"the first failure is reported",
         {tag_fails, closed},
         with_power(0),
         ProbeStatus::Error,
         "IOCTL_BATTERY_QUERY_TAG: Win32 error 1167 (device not connected)",
         std::nullopt},
    };
    // With no device, the power flag decides the outcome: 128 gives Ok with present false, while
    // 255 or a failing status call gives Unavailable. Once a device exists, the first failure
    // becomes the Error reason, as the tag-then-open case shows.
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        c.power(fake);
        for (std::size_t i = 0; i < c.batteries.size(); ++i) {
            Battery b = c.batteries[i];
            // Every Battery starts with the same path, so appending the index keeps each interface
            // distinct within a case.
            b.path += std::to_string(i);
            add_battery(fake, b);
        }
        const auto info = battery_of(fake);
        EXPECT_EQ(info.status, c.status) << c.label;
        EXPECT_EQ(info.reason, c.reason) << c.label;
        EXPECT_EQ(info.present, c.present) << c.label;
        // No outcome in this table fills any reading, including the Ok ones that report no
        // battery.
        expect_no_fields(info);
    }
}

// The failing device is enumerated first, yet the answering one makes the section Ok with no
// reason, so a failure does not override a pack that answered.
TEST(CollectBattery, AFailingBatteryNeverHidesOneThatAnswered) {
    win::fake::FakePlatform fake;
    Battery closed;
    closed.open_error = win::kErrorAccessDenied;
    closed.path = "\\\\?\\first";
    add_battery(fake, closed);
    add_battery(fake, Battery{});
    const auto info = battery_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_FALSE(info.reason);
    EXPECT_EQ(info.design_mwh, 57000u);
}

// When the battery class cannot be listed, the section reports Error and present has no value
// rather than false.
TEST(CollectBattery, TheListThatCannotBeMade) {
    win::fake::FakePlatform fake;
    fake.setup.fail_class(win::kGuidDevclassBattery, win::kErrorAccessDenied);
    const auto info = battery_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Error);
    EXPECT_EQ(info.reason, "SetupDiGetClassDevs(battery) failed");
    EXPECT_FALSE(info.present);
    expect_no_fields(info);
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(CollectBattery, TextsAndChemistry) {
    struct Case {
        const char* label;
        std::string_view chemistry;
        std::vector<std::uint8_t> name;  // the device name reply
        std::optional<std::string> expected_chemistry;
        std::optional<std::string> expected_name;
    } cases[] = {
        {"padded chemistry", std::string_view("LiP\0", 4), battery_string_bytes(u"DELL 5YHR4"), "LiP", "DELL 5YHR4"},
        {"no chemistry", std::string_view("\0\0\0\0", 4), battery_string_bytes(u"  "), std::nullopt, std::nullopt},
        {"a byte that is no UTF-8",
         std::string_view("Li\xFF"
                          "n",
                          4),
         {'A', 0, 'B'},
         "Li\xEF\xBF\xBDn",
         "A"},
        // 128 units of U+7878 fill the buffer: cut to 64 characters.
        {"a text without its terminator, longer than 64", "NiMH", std::vector<std::uint8_t>(256, 'x'), "NiMH",
         repeated("\xE7\xA1\xB8", 64)},
    };
    // Chemistry is a four-byte field: trailing zero bytes are dropped, and all zeros means none.
    // Names are read as UTF-16 units, and blank names become null. The three-byte reply yields
    // only A, and a byte that is not UTF-8 is replaced by a three-byte sequence rather than
    // dropped.
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        Battery b;
        b.info.chemistry = c.chemistry;
        b.strings[win::kBatteryDeviceNameLevel] = c.name;
        add_battery(fake, b);
        const auto info = battery_of(fake);
        EXPECT_EQ(info.chemistry, c.expected_chemistry) << c.label;
        EXPECT_EQ(info.device_name, c.expected_name) << c.label;
    }
}

// Tests the status query outside the section: the request is 20 bytes with the tag first and zeros
// after it, and a three-byte reply fails with kErrorInvalidData instead of giving a partial
// record.
TEST(BatteryQueries, StatusRecordAndShortReplies) {
    win::fake::FakePlatform fake;
    auto& device = fake.files.add_device("\\\\?\\bat");
    device.on(win::kIoctlBatteryQueryStatus, [](std::span<const std::uint8_t> in) {
        EXPECT_EQ(in.size(), 20u);
        EXPECT_EQ(u32_at(in, 0), 9u);
        for (std::size_t at = 4; at < 20; at += 4) EXPECT_EQ(u32_at(in, at), 0u);
        return win::fake::IoctlReply{0, testing::battery_status_bytes(win::kBatteryDischarging, 36000, 11400, -9500)};
    });
    auto& short_device = fake.files.add_device("\\\\?\\short");
    short_device.reply(win::kIoctlBatteryQueryStatus, {1, 2, 3});
    auto platform = fake.platform();
    const win::Handle h = open_battery(platform.files, "\\\\?\\bat");
    const auto status = query_battery_status(platform.files, h, 9);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(*status, (BatteryStatus{win::kBatteryDischarging, 36000, 11400, -9500}));
    const win::Handle s = open_battery(platform.files, "\\\\?\\short");
    const auto short_status = query_battery_status(platform.files, s, 9);
    ASSERT_FALSE(short_status.ok());
    EXPECT_EQ(short_status.error(), win::kErrorInvalidData);
    (void)platform.files.close_handle(h);
    (void)platform.files.close_handle(s);
    // Both handles were opened directly rather than by the section, so the test closes them itself
    // before checking that none remain.
    EXPECT_EQ(fake.open_handles(), "");
    // 36 bytes is the information record the section requests, so 35 is one short; a 15-byte
    // status record is rejected too.
    EXPECT_FALSE(parse_battery_information(std::vector<std::uint8_t>(35)));
    EXPECT_FALSE(parse_battery_status(std::vector<std::uint8_t>(15)));
}

}  // namespace
}  // namespace zorvan::scanner
