#include "app/commands/app_info.hpp"

#include <gtest/gtest.h>

#include "app/state/app_state.hpp"
#include "platform/fake/fake_platform.hpp"

namespace za = zorvan::app;

TEST(AppInfo, AnswersAndLogsWithoutARuntimeVersionOrCredentials) {
    zorvan::win::fake::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    za::AppState state(fake.clock);  // 2024-05-01T10:00:00Z
    const auto info = za::app_info(state, platform, "https://ops:hunter2@zorvan.test");
    EXPECT_EQ(
        za::write_app_info(info),
        R"({"version":"0.3.4","buildHash":"d6ca4aa3d3cc","elevated":false,"server":"https://ops:hunter2@zorvan.test"})");
    EXPECT_EQ(*state.log.lock(),
              "[1714557600] zorvan 0.3.4 build d6ca4aa3d3cc | admin false | webview2 ? | server https://zorvan.test\n");
}
