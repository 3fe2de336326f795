// The display section on the scripted platform: finding the built-in panel in the display
// configuration, its EDID in the registry, and every outcome of the section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/text.hpp"
#include "builders/edid_builder.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/sections/display.hpp"
#include "scanner/sections/internal_panel.hpp"

namespace zorvan::scanner {
namespace {

using testing::EdidBuilder;

// Device path of the built-in panel's target; the section reads the '#'-separated parts after
// DISPLAY to find the registry key below.
constexpr const char* kDevicePath =
    "\\\\?\\DISPLAY#BOE0A1C#4&1a2b3c4d&0&UID265988#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
// Where the section looks for the panel's EDID for kDevicePath: the two parts after DISPLAY become
// subkeys under Enum\DISPLAY, followed by Device Parameters.
constexpr const char* kEdidKey =
    "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\BOE0A1C\\4&1a2b3c4d&0&UID265988\\Device Parameters";

// One path of a topology: its target, and the source mode it points at (when it has one).
struct Path {
    // Embedded DisplayPort counts as a built-in panel, so a default Path qualifies.
    std::uint32_t technology = win::kOutputTechnologyDisplayPortEmbedded;
    bool available = true;
    std::string device_path = kDevicePath;  // empty: the target name request fails
    // Width and height of a source mode; when empty the path points at no mode.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> mode;
    // The target's refresh as numerator over denominator; 60'000 / 1'000 is 60 Hz.
    win::Rational refresh{60'000, 1'000};
    std::uint32_t mode_type = win::kModeInfoTypeSource;
    std::optional<std::uint32_t> mode_index;  // overrides the index of the mode added
};

// Builds the topology answered for one set of query flags. Each path gets target id 100 + i on
// adapter {0x1234, 0}, and the same pair keys its target name, which is how the section gets from
// a path to its device path and EDID key. A mode is appended only when the path has one.
void set_paths(win::fake::FakePlatform& fake, std::uint32_t flags, const std::vector<Path>& paths) {
    win::fake::FakeTopology topology;
    for (std::uint32_t i = 0; i < paths.size(); ++i) {
        const Path& p = paths[i];
        win::DisplayConfigPathInfo info{};
        info.target_info.adapter_id = {0x1234, 0};
        info.target_info.id = 100 + i;
        info.target_info.output_technology = p.technology;
        info.target_info.target_available = p.available ? 1 : 0;
        info.target_info.refresh_rate = p.refresh;
        if (p.mode) {
            win::DisplayConfigModeInfo mode{};
            mode.info_type = p.mode_type;
            mode.source_mode.width = p.mode->first;
            mode.source_mode.height = p.mode->second;
            // By default the index is the list size before the push, so it points at the mode
            // being added; mode_index can aim it elsewhere.
            info.source_info.mode_info_idx = p.mode_index.value_or(static_cast<std::uint32_t>(topology.modes.size()));
            topology.modes.push_back(mode);
        }
        topology.paths.push_back(info);
        // No name is registered for an empty device path, so the name request for that target
        // fails.
        if (!p.device_path.empty()) fake.display.set_target_name({0x1234, 0}, 100 + i, p.device_path);
    }
    // Only the topology for these flags is replaced; the active list and the full list are set
    // separately.
    fake.display.set_topology(flags, std::move(topology));
}

void set_edid(win::fake::FakePlatform& fake, std::vector<std::uint8_t> bytes, std::uint32_t type = win::kRegBinary) {
    fake.registry.set_value(win::kHkeyLocalMachine, kEdidKey, "EDID", type, std::move(bytes));
}

// Runs the section and expects no handle left open afterwards, whatever the outcome.
DisplayInfo panel_of(win::fake::FakePlatform& fake, bool include_raw = false) {
    auto platform = fake.platform();
    auto info = collect_display(platform, include_raw);
    EXPECT_EQ(fake.open_handles(), "");
    return info;
}

// A single 1920x1080 60 Hz timing and two 0xFE texts. A serial of 0 gives no panel_serial.
const std::vector<std::uint8_t> kPanelEdid = EdidBuilder()
                                                 .manufacturer("BOE")
                                                 .product(0x0A1C)
                                                 .serial(0)
                                                 .timing(0, EdidBuilder::at_rate(1920, 1080, 60))
                                                 .text(2, 0xFE, "BOE CQ")
                                                 .text(3, 0xFE, "NE160QDM-NY1")
                                                 .bytes();

// Every panel field the section reports must be empty together; this is checked on each Error and
// Unavailable outcome.
void expect_all_null(const DisplayInfo& info) {
    EXPECT_FALSE(info.width);
    EXPECT_FALSE(info.height);
    EXPECT_FALSE(info.refresh_hz);
    EXPECT_FALSE(info.panel_manufacturer);
    EXPECT_FALSE(info.panel_id);
    EXPECT_FALSE(info.panel_serial);
    EXPECT_FALSE(info.raw_edid);
}

TEST(CollectDisplay, ActivePanelWithEdid) {
    win::fake::FakePlatform fake;
    set_paths(fake, win::kQdcOnlyActivePaths, {Path{.mode = std::pair{1920u, 1080u}}});
    set_edid(fake, kPanelEdid);
    const auto info = panel_of(fake, true);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_FALSE(info.reason);
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    EXPECT_EQ(info.refresh_hz, 60u);
    EXPECT_EQ(info.panel_manufacturer, "BOE");
    EXPECT_EQ(info.panel_id, "NE160QDM-NY1");  // the last 0xFE text
    EXPECT_FALSE(info.panel_serial);
    EXPECT_EQ(info.raw_edid, base::encode_base64(kPanelEdid));
    // Without raw data asked for, the bytes stay out.
    EXPECT_FALSE(panel_of(fake, false).raw_edid);
}

TEST(CollectDisplay, PanelOnlyInTheFullListHasNoMode) {
    win::fake::FakePlatform fake;
    // The active list holds only an HDMI target, so the panel must come from the full list.
    set_paths(fake, win::kQdcOnlyActivePaths,
              {Path{.technology = win::kOutputTechnologyHdmi, .mode = std::pair{3840u, 2160u}}});
    // This mode and 240 Hz rate differ from the EDID so that the test shows the full list's values
    // are ignored.
    set_paths(fake, win::kQdcAllPaths, {Path{.mode = std::pair{2560u, 1600u}, .refresh = {240, 1}}});
    set_edid(fake, kPanelEdid);
    auto info = panel_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.refresh_hz, 60u);  // the full list's mode and rate are not used

    // Without an EDID and without a mode there is nothing to report, so the section fails and
    // clears every field.
    fake.registry.remove_value(win::kHkeyLocalMachine, kEdidKey, "EDID");
    info = panel_of(fake);
    EXPECT_EQ(info.status, ProbeStatus::Error);
    EXPECT_EQ(info.reason, "EDID not found in registry");
    expect_all_null(info);
}

TEST(CollectDisplay, EdidProblemsWithAndWithoutMode) {
    // One byte short of a 128-byte block.
    const std::vector<std::uint8_t> short_edid(kPanelEdid.begin(), kPanelEdid.begin() + 127);
    struct Case {
        const char* label;
        std::optional<std::vector<std::uint8_t>> edid;
        std::uint32_t type = win::kRegBinary;
        std::string device_path = kDevicePath;
        const char* reason;
        bool raw;  // rawEdid is there (raw data asked for)
    } cases[] = {
        {"no value", std::nullopt, win::kRegBinary, kDevicePath, "EDID not found in registry", false},
        {"a text value is no EDID", std::vector<std::uint8_t>{'a', 0, 0, 0}, win::kRegSz, kDevicePath,
         "EDID not found in registry", false},
        {"device path of two parts", kPanelEdid, win::kRegBinary, "\\\\?\\DISPLAY#BOE0A1C",
         "EDID not found in registry", false},
        {"127 bytes", short_edid, win::kRegBinary, kDevicePath, "not an EDID block (127 bytes)", true},
    };
    for (const auto& c : cases) {
        for (const bool with_mode : {true, false}) {
            win::fake::FakePlatform fake;
            Path path{.device_path = c.device_path, .refresh = {59'950, 1'000}};
            if (with_mode) path.mode = std::pair{1920u, 1200u};
            set_paths(fake, win::kQdcOnlyActivePaths, {path});
            if (c.edid) set_edid(fake, *c.edid, c.type);
            const auto info = panel_of(fake, true);
            SCOPED_TRACE(std::string(c.label) + (with_mode ? ", with mode" : ", without mode"));
            EXPECT_EQ(info.reason, c.reason);
            if (!with_mode) {
                EXPECT_EQ(info.status, ProbeStatus::Error);
                expect_all_null(info);
                continue;
            }
            EXPECT_EQ(info.status, ProbeStatus::Ok);
            EXPECT_EQ(info.width, 1920u);
            EXPECT_EQ(info.height, 1200u);
            EXPECT_EQ(info.refresh_hz, 60u);
            EXPECT_FALSE(info.panel_manufacturer);
            EXPECT_FALSE(info.panel_id);
            EXPECT_FALSE(info.panel_serial);
            if (c.raw) {
                EXPECT_EQ(info.raw_edid, base::encode_base64(short_edid));
            } else {
                EXPECT_FALSE(info.raw_edid);
            }
        }
    }
}

TEST(CollectDisplay, EdidLocationFromTheDevicePath) {
    struct Case {
        const char* path;
        std::optional<std::string> key;
    } cases[] = {
        {kDevicePath, kEdidKey},
        {"\\\\?\\\\\\?\\DISPLAY#A#B#C", "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\A\\B\\Device Parameters"},
        {"DISPLAY#A#B", "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\A\\B\\Device Parameters"},
        {"DISPLAY##", "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\\\\\Device Parameters"},
        {"\\\\?\\DISPLAY#BOE0A1C", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edid_key_of(c.path), c.key) << c.path;
    }
}

// The rate is the fastest EDID timing, base or CTA, among those at the size of the first timing;
// the mode's rate wins when it is faster. Rounding is half away from zero: 119'880 / 1'000 =
// 119.88 gives 120 and 595 / 10 = 59.5 gives 60. Width comes from the first timing, else from the
// mode.
TEST(CollectDisplay, RefreshIsTheFastestAtTheFirstSizeOrTheModesRate) {
    const auto t = [](std::uint32_t w, std::uint32_t h, double hz) { return EdidBuilder::at_rate(w, h, hz); };
    struct Case {
        const char* label;
        std::vector<EdidBuilder::Timing> base;
        std::vector<EdidBuilder::Timing> cta;
        std::optional<win::Rational> mode_rate;  // none: the panel has no mode
        std::optional<std::uint64_t> refresh;
        std::optional<std::uint64_t> width;
    } cases[] = {
        {"CTA rate above base and mode",
         {t(1920, 1080, 60)},
         {t(1920, 1080, 144)},
         win::Rational{59'950, 1'000},
         144,
         1920},
        {"other sizes do not count", {t(2560, 1600, 60), t(1920, 1200, 165)}, {}, std::nullopt, 60, 2560},
        {"the mode's rate when faster, whatever its size",
         {t(2560, 1600, 60)},
         {t(1920, 1200, 165)},
         win::Rational{120, 1},
         120,
         2560},
        {"no timings: the mode's size and rate", {}, {}, win::Rational{119'880, 1'000}, 120, 1920},
        {"no timings, no mode", {}, {}, std::nullopt, std::nullopt, std::nullopt},
        {"a half rounds away from zero", {}, {}, win::Rational{595, 10}, 60, 1920},
        {"a denominator of 0 is no rate", {}, {}, win::Rational{60, 0}, std::nullopt, 1920},
        {"a rate rounding to 0 is none", {}, {}, win::Rational{4, 10}, std::nullopt, 1920},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        Path path;
        if (c.mode_rate) {
            path.mode = std::pair{1920u, 1080u};
            path.refresh = *c.mode_rate;
        }
        // Only the active list gives a mode, so a path without a mode rate goes in the full list
        // to leave the panel modeless.
        set_paths(fake, c.mode_rate ? win::kQdcOnlyActivePaths : win::kQdcAllPaths, {path});
        EdidBuilder edid;
        for (std::size_t i = 0; i < c.base.size(); ++i) edid.timing(static_cast<int>(i), c.base[i]);
        // CTA timings go into an extension block only when the case has some.
        if (!c.cta.empty()) edid.cta(c.cta);
        set_edid(fake, edid.bytes());
        const auto info = panel_of(fake);
        EXPECT_EQ(info.status, ProbeStatus::Ok) << c.label;
        EXPECT_EQ(info.refresh_hz, c.refresh) << c.label;
        EXPECT_EQ(info.width, c.width) << c.label;
    }
}

// The id is the last 0xFE text, else the 0xFC monitor name, else the three letters followed by the
// product code as four hex digits (LGD and 0x01E9 give LGD01E9). The serial is a 0xFF text in
// preference to the number, which is printed in decimal.
TEST(CollectDisplay, PanelIdAndSerialFallBackInOrder) {
    struct Case {
        const char* label;
        EdidBuilder edid;
        std::optional<std::string> id;
        std::optional<std::string> serial;
    } cases[] = {
        {"two 0xFE texts: the second",
         EdidBuilder().text(0, 0xFE, "FIRST").text(1, 0xFE, "SECOND").text(2, 0xFC, "NAME"), "SECOND", std::nullopt},
        {"monitor name", EdidBuilder().text(1, 0xFC, "Color LCD").serial(16843009), "Color LCD", "16843009"},
        {"letters and product code", EdidBuilder().manufacturer("LGD").product(0x01E9), "LGD01E9", std::nullopt},
        {"no letters, no text", EdidBuilder().manufacturer_bytes(0x00, 0x21), std::nullopt, std::nullopt},
        {"serial text over the number", EdidBuilder().serial(5414).text(3, 0xFF, "LT133DEVJK00"), "ABC0000",
         "LT133DEVJK00"},
    };
    for (auto& c : cases) {
        win::fake::FakePlatform fake;
        set_paths(fake, win::kQdcOnlyActivePaths, {Path{.mode = std::pair{1920u, 1080u}}});
        set_edid(fake, c.edid.bytes());
        const auto info = panel_of(fake);
        EXPECT_EQ(info.panel_id, c.id) << c.label;
        EXPECT_EQ(info.panel_serial, c.serial) << c.label;
    }
}

TEST(FindInternalPanel, PassesOverPathsThatDoNotQualify) {
    win::fake::FakePlatform fake;
    // The paths are tried in order. HDMI, an unavailable target and an unreadable name are passed
    // over. The first qualifying path, LVDS here, wins over the later internal one.
    set_paths(fake, win::kQdcOnlyActivePaths,
              {
                  Path{.technology = win::kOutputTechnologyHdmi, .device_path = "hdmi#a#b", .mode = std::pair{1u, 1u}},
                  Path{.available = false, .device_path = "off#a#b", .mode = std::pair{2u, 2u}},
                  Path{.device_path = "", .mode = std::pair{3u, 3u}},  // its name cannot be read
                  Path{.technology = win::kOutputTechnologyLvds, .device_path = "lvds#a#b", .mode = std::pair{4u, 4u}},
                  Path{.technology = win::kOutputTechnologyInternal, .device_path = "later#a#b"},
              });
    auto platform = fake.platform();
    auto panel = find_internal_panel(platform.display, win::kQdcOnlyActivePaths);
    // ok() reports the configuration query; the inner optional is empty when no path qualifies.
    ASSERT_TRUE(panel.ok());
    ASSERT_TRUE(*panel);
    EXPECT_EQ((*panel)->device_path, "lvds#a#b");
    EXPECT_EQ((*panel)->mode, (std::pair{4u, 4u}));
    // The target's 60'000 / 1'000 rate arrives as a plain 60.0.
    EXPECT_DOUBLE_EQ((*panel)->refresh, 60.0);

    // UDI embedded and internal targets both qualify, but through the full list even a path with a
    // source mode yields no mode.
    for (const std::uint32_t technology : {win::kOutputTechnologyUdiEmbedded, win::kOutputTechnologyInternal}) {
        set_paths(fake, win::kQdcAllPaths, {Path{.technology = technology, .mode = std::pair{5u, 5u}}});
        panel = find_internal_panel(platform.display, win::kQdcAllPaths);
        ASSERT_TRUE(panel.ok() && *panel);
        EXPECT_FALSE((*panel)->mode);  // only the active-path query gives a mode
    }
}

// A mode is taken only when the path's index falls inside the mode list and that entry is a source
// mode.
TEST(FindInternalPanel, ModeOnlyFromASourceModeWithinTheList) {
    struct Case {
        const char* label;
        Path path;
        bool has_mode;
    } cases[] = {
        {"source mode", Path{.mode = std::pair{1u, 1u}}, true},
        {"target mode", Path{.mode = std::pair{1u, 1u}, .mode_type = win::kModeInfoTypeTarget}, false},
        {"index past the list", Path{.mode = std::pair{1u, 1u}, .mode_index = 1}, false},
        {"no index", Path{}, false},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        set_paths(fake, win::kQdcOnlyActivePaths, {c.path});
        auto platform = fake.platform();
        auto panel = find_internal_panel(platform.display, win::kQdcOnlyActivePaths);
        ASSERT_TRUE(panel.ok() && *panel) << c.label;
        EXPECT_EQ((*panel)->mode.has_value(), c.has_mode) << c.label;
    }
}

TEST(CollectDisplay, ConfigurationFailuresAndNoPanel) {
    struct Case {
        const char* label;
        win::fake::FakeTopology active;
        std::optional<win::fake::FakeTopology> all;
        ProbeStatus status;
        const char* reason;
    } cases[] = {
        {"sizes fail",
         {.sizes_error = 87},
         std::nullopt,
         ProbeStatus::Error,
         "GetDisplayConfigBufferSizes: Win32 error 87 (invalid parameter)"},
        {"query fails",
         {.query_error = 1610},
         std::nullopt,
         ProbeStatus::Error,
         "QueryDisplayConfig: Win32 error 1610"},
        {"no panel in either list", {}, win::fake::FakeTopology{}, ProbeStatus::Unavailable, "no internal panel found"},
        {"the full list fails",
         {},
         win::fake::FakeTopology{.query_error = 5},
         ProbeStatus::Unavailable,
         "no internal panel found"},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform fake;
        fake.display.set_topology(win::kQdcOnlyActivePaths, c.active);
        if (c.all) fake.display.set_topology(win::kQdcAllPaths, *c.all);
        const auto info = panel_of(fake, true);
        EXPECT_EQ(info.status, c.status) << c.label;
        EXPECT_EQ(info.reason, c.reason) << c.label;
        expect_all_null(info);
    }
}

TEST(CollectDisplay, RawEdidOverItsCapIsLeftOut) {
    win::fake::FakePlatform fake;
    set_paths(fake, win::kQdcOnlyActivePaths, {Path{.mode = std::pair{1920u, 1080u}}});
    auto big = kPanelEdid;
    // Base64 gives 4 characters per 3 bytes: 3073 bytes round up to 1025 groups, which is 4100
    // characters and over the cap. 3072 bytes give exactly 4096 and are kept.
    big.resize(3073, 0);  // 4,100 base64 characters
    set_edid(fake, big);
    auto info = panel_of(fake, true);
    EXPECT_EQ(info.status, ProbeStatus::Ok);
    EXPECT_FALSE(info.raw_edid);
    big.resize(3072);
    set_edid(fake, big);
    EXPECT_EQ(panel_of(fake, true).raw_edid->size(), 4096u);
}

// The real panels, found by the full list only (no mode): the report's fields as the fixture's
// table gives them.
TEST(CollectDisplayRealPanels, FieldsAsExpected) {
    const char* data = std::getenv("ZORVAN_TEST_DATA");
    // The fixture folder comes from ZORVAN_TEST_DATA, else "tests" relative to the working
    // directory.
    const auto folder = std::filesystem::path(data != nullptr ? data : "tests") / "fixtures" / "edid";
    std::ifstream in(folder / "panels.json");
    const auto table = nlohmann::json::parse(in);
    for (const auto& [id, panel] : table.items()) {
        std::ifstream hex(folder / (id + ".hex"));
        std::string digits;
        // Only hex digits are kept, so spacing and line breaks in the .hex files do not matter.
        for (char c; hex.get(c);) {
            if (std::isxdigit(static_cast<unsigned char>(c)) != 0) digits.push_back(c);
        }
        std::vector<std::uint8_t> bytes;
        // Digits are taken two at a time; a trailing odd digit is dropped.
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        }
        win::fake::FakePlatform fake;
        // Path{} has no mode and sits only in the full list, so every reported field comes from
        // the EDID alone.
        set_paths(fake, win::kQdcAllPaths, {Path{}});
        set_edid(fake, bytes);
        const auto info = panel_of(fake);
        const auto& e = panel["expected"];
        // A JSON null in the table stands for an empty field.
        const auto text = [](const nlohmann::json& v) {
            return v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
        };
        const auto number = [](const nlohmann::json& v) {
            return v.is_null() ? std::nullopt : std::optional<std::uint64_t>(v.get<std::uint64_t>());
        };
        EXPECT_EQ(to_text(info.status), e["status"].get<std::string>()) << id;
        EXPECT_EQ(info.reason, text(e["reason"])) << id;
        EXPECT_EQ(info.width, number(e["width"])) << id;
        EXPECT_EQ(info.height, number(e["height"])) << id;
        EXPECT_EQ(info.refresh_hz, number(e["refreshHz"])) << id;
        EXPECT_EQ(info.panel_manufacturer, text(e["panelManufacturer"])) << id;
        EXPECT_EQ(info.panel_id, text(e["panelId"])) << id;
        EXPECT_EQ(info.panel_serial, text(e["panelSerial"])) << id;
    }
}

}  // namespace
}  // namespace zorvan::scanner
