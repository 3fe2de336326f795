// submit_screen_test end to end: the page's record into the current session at the stand-in.
#include <gtest/gtest.h>

#include "app/upload/screen_test_step.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

// count_marks gives the length of a top-level "defects" array and nothing else. A defects object,
// the string "3", an array inside a top-level array, a bare number and null all give zero; the
// first case's three elements give 3.
TEST(ScreenTestMarks, CountsTheDefectsArrayOnly) {
    struct Case {
        const char* test;
        std::size_t marks;
    };
    const Case cases[] = {
        {R"({"defects":[{"x":1},{"x":2},{"x":3}]})", 3},
        {R"({"defects":[]})", 0},
        {R"({"version":1})", 0},
        {R"({"defects":{"x":1}})", 0},
        {R"({"defects":"3"})", 0},
        {R"([{"defects":[1]}])", 0},
        {"5", 0},
        {"null", 0},
    };
    // Every case string must parse, since .value() is taken at once; the streamed text names the
    // failing case.
    for (const auto& c : cases) EXPECT_EQ(app::count_marks(base::parse_json_value(c.test).value()), c.marks) << c.test;
}

class ScreenTestCommand : public UploadFixture {};

constexpr const char* kTest =
    R"({"test":{"version":1,"screen":{"width":1920,"height":1080},"colors":["black","white","red","green","blue","gray"],)"
    R"("defects":[{"x":10,"y":20,"color":"black"},{"x":30,"y":40,"color":"white"},{"x":5,"y":6,"color":"gray"}],"durationMs":41250}})";

// Before any submit there is no session to send into. The command fails as a server-kind error
// with a null report, sends no request and logs nothing. An empty argument object fails earlier,
// with a message naming the missing `test` argument.
TEST_F(ScreenTestCommand, BeforeAnySubmitNothingIsSent) {
    const Reply reply = call("submit_screen_test", kTest);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, R"({"detail":"nothing uploaded","kind":"server","report":null})");
    EXPECT_TRUE(stand_in.requests().empty());
    EXPECT_TRUE(log().empty());

    const Reply missing = call("submit_screen_test", "{}");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("invalid args `test` for command `submit_screen_test`"), std::string::npos);
}

TEST_F(ScreenTestCommand, GoesIntoTheCurrentSessionWithItsTokenKeysSorted) {
    ASSERT_TRUE(call("submit").ok);
    const StandInSession s = stand_in.model().sessions().back();
    const Reply reply = call("submit_screen_test", kTest);
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, "null");

    const auto request = stand_in.requests().back();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, "/api/v1/sessions/" + s.id + "/screen-test");
    EXPECT_EQ(request.header("authorization"), "Bearer " + s.token);
    EXPECT_EQ(request.body,
              R"({"colors":["black","white","red","green","blue","gray"],"defects":[{"color":"black","x":10,"y":20},)"
              R"({"color":"white","x":30,"y":40},{"color":"gray","x":5,"y":6}],"durationMs":41250,)"
              R"("screen":{"height":1080,"width":1920},"version":1})");
    EXPECT_EQ(stand_in.model().sessions().back().screen_tests, std::vector<std::string>{request.body});
    EXPECT_EQ(log_lines().back(), "screen test sent (3 marks)");
}

TEST_F(ScreenTestCommand, RefusalsAreTheirKindWithoutAProblemReport) {
    ASSERT_TRUE(call("submit").ok);
    const StandInSession s = stand_in.model().sessions().back();

    // A value that is not an object goes out unchanged; the stand-in refuses it.
    const Reply odd = call("submit_screen_test", R"({"test":5})");
    EXPECT_FALSE(odd.ok);
    EXPECT_EQ(stand_in.requests().back().body, "5");
    EXPECT_EQ(value_of(odd.json)["kind"], "rejected");
    EXPECT_TRUE(value_of(odd.json)["report"].is_null());
    EXPECT_EQ(log_lines().back(), "screen test failed: API error invalid_payload (HTTP 400)");

    ASSERT_TRUE(stand_in.model().set_session_status(s.id, "expired"));
    const Reply expired = call("submit_screen_test", kTest);
    EXPECT_FALSE(expired.ok);
    EXPECT_EQ(value_of(expired.json)["kind"], "expired");
    EXPECT_TRUE(value_of(expired.json)["report"].is_null());

    // The next PUT under the sessions path is answered with this HTML 502 instead of the session's
    // normal answer.
    stand_in.model().fail_next("PUT", "/api/v1/sessions/", html_answer(502, "<html>bad gateway</html>"));
    const Reply server = call("submit_screen_test", kTest);
    EXPECT_EQ(value_of(server.json)["kind"], "server");
    EXPECT_TRUE(stand_in.model().diagnostics().empty());
    EXPECT_EQ(log_lines().back(), "screen test failed: non-API response (HTTP 502)");
}

}  // namespace
}  // namespace zorvan::testing
