// What the page is told when the pickup check's request reached the server whole and no usable
// answer came back: one request, and a failure that says its answer was lost.
#include <gtest/gtest.h>

#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

class AnswerLost : public UploadFixture {
protected:
    std::string pair_args(const std::string& code) { return "{\"code\":\"" + code + "\"}"; }

    std::size_t requests_to(const std::string& method, const std::string& prefix) {
        std::size_t n = 0;
        for (const auto& r : stand_in.requests()) n += r.method == method && r.target.starts_with(prefix);
        return n;
    }
};

TEST_F(AnswerLost, APairingAnsweredWithARedirectGoesOnceAndSaysItsAnswerWasLost) {
    const std::string code = stand_in.model().issue_pickup_code();
    stand_in.model().fail_next("POST", "/api/v1/verifications",
                               redirect_answer(307, stand_in.url() + "/api/v1/verifications"));
    const Reply r = call("check_pair", pair_args(code));
    ASSERT_FALSE(r.ok);
    const nlohmann::json failure = value_of(r.json);
    EXPECT_EQ(failure["kind"], "network");
    EXPECT_EQ(failure["answerLost"], true);
    EXPECT_EQ(requests_to("POST", "/api/v1/verifications"), 1u);
    // The code was not used up by a second request: it still pairs.
    EXPECT_TRUE(call("check_pair", pair_args(code)).ok);
}

TEST_F(AnswerLost, APickupScanTakenWholeWithoutAnAnswerSaysSo) {
    ASSERT_TRUE(call("check_pair", pair_args(stand_in.model().issue_pickup_code())).ok);
    ASSERT_TRUE(call("check_scan").ok);
    const std::string prefix = "/api/v1/verifications/";
    for (const ScriptedAnswer& answer : {dropped_connection(), html_answer(200, "<html>portal</html>"),
                                         redirect_answer(308, "http://localhost:1/elsewhere")}) {
        SCOPED_TRACE(answer.status);
        const std::size_t before = requests_to("PUT", prefix);
        stand_in.model().fail_next("PUT", prefix, answer);
        const Reply r = call("check_submit");
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(value_of(r.json)["answerLost"], true) << r.json;
        EXPECT_EQ(requests_to("PUT", prefix) - before, 1u);
    }
    // A refusal says the server did not take it.
    stand_in.model().fail_next("PUT", prefix, error_envelope(429, "rate_limited", "slow"));
    const Reply refused = call("check_submit");
    EXPECT_FALSE(value_of(refused.json).contains("answerLost")) << refused.json;
}

}  // namespace
}  // namespace zorvan::testing
