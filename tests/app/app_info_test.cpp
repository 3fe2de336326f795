#include "app/commands/app_info.hpp"

#include <gtest/gtest.h>

#include "app/state/app_state.hpp"
#include "app/test_platform.hpp"

namespace za = zorvan::app;
namespace zt = zorvan::testing;

TEST(AppInfo, AnswersAndLogsWithoutARuntimeVersionOrCredentials) {
    zt::TestPlatform tp;
    za::AppState state(tp.fake.clock);
    const auto info = za::app_info(state, tp.platform, "https://ops:hunter2@zorvan.test");
    EXPECT_EQ(za::write_app_info(info),
              R"({"version":"0.3.4","buildHash":"d6ca4aa3d3cc","elevated":false,"server":"https://ops:hunter2@zorvan.test"})");
    EXPECT_EQ(*state.log.lock(),
              "[1714557600] zorvan 0.3.4 build d6ca4aa3d3cc | admin false | webview2 ? | server https://zorvan.test\n");
}
