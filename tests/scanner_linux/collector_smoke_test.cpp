// The real collector on this machine's Linux backend: a complete report comes out whatever the
// machine has, every section with its status, and the text is valid JSON.
#include <gtest/gtest.h>

#include "base/json_reader.hpp"
#include "platform/linux/linux_platform.hpp"
#include "scanner/collector.hpp"
#include "scanner/model/report_json.hpp"

namespace zs = zorvan::scanner;

// Runs the full scan on the real Linux backend with a fixed identifier and nonce. The version and
// build hash expected below are fixed in the test.
TEST(CollectorOnThisMachine, EverySectionIsPresentWithAStatus) {
    zorvan::win::linux_backend::LinuxPlatform machine;
    auto platform = machine.platform();
    const auto report = zs::scan_machine(platform, "00000000-0000-4000-8000-000000000000", "preview", true, {});
    const auto text = zs::write_report_json(report);
    const auto parsed = zorvan::base::parse_json_value(text);
    // On failure, the parser's description of the error is printed.
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    const auto& v = *parsed;
    EXPECT_EQ(v["schemaVersion"], 1);
    EXPECT_EQ(v["app"]["version"], "0.3.4");
    EXPECT_EQ(v["app"]["buildHash"], "d6ca4aa3d3cc");
    EXPECT_EQ(v["session"]["nonce"], "preview");
    EXPECT_EQ(v["os"]["arch"], "x64");
    for (const char* section : {"identity", "cpu", "memory", "display", "battery"}) {
        ASSERT_TRUE(v.contains(section)) << section;
        // Each section's status must be one of three words, whatever hardware the machine has.
        const auto status = v[section]["status"].get<std::string>();
        EXPECT_TRUE(status == "ok" || status == "unavailable" || status == "error") << section << ": " << status;
    }
    // Both lists must be arrays. An empty array passes, and every entry present must carry its own
    // status.
    for (const char* list : {"gpus", "storage"}) {
        ASSERT_TRUE(v[list].is_array()) << list;
        for (const auto& entry : v[list]) EXPECT_TRUE(entry.contains("status")) << list;
    }
}
