// What the page is told when the pickup check's request reached the server whole and no usable
// answer came back: one request, and a failure that says its answer was lost. Over https only the
// server's side can answer once the handshake checked its certificate, so a page or a redirect
// after the whole body is its answer, lost; over plain http a captive portal can give them, and
// they are said as an answer that is not the server's.
#include <gtest/gtest.h>

#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

template <class Fixture>
class PickupAnswers : public Fixture {
protected:
    std::string pair_args(const std::string& code) { return "{\"code\":\"" + code + "\"}"; }

    std::size_t requests_to(const std::string& method, const std::string& prefix) {
        std::size_t n = 0;
        for (const auto& r : this->stand_in.requests()) n += r.method == method && r.target.starts_with(prefix);
        return n;
    }

    // The pickup scan answered as given, once: the failure the page is told, after one request.
    nlohmann::json scan_answered(const ScriptedAnswer& answer) {
        const std::string prefix = "/api/v1/verifications/";
        const std::size_t before = requests_to("PUT", prefix);
        this->stand_in.model().fail_next("PUT", prefix, answer);
        const Reply r = this->call("check_submit");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(requests_to("PUT", prefix) - before, 1u);
        return this->value_of(r.json);
    }

    void pair_and_scan() {
        ASSERT_TRUE(this->call("check_pair", pair_args(this->stand_in.model().issue_pickup_code())).ok);
        ASSERT_TRUE(this->call("check_scan").ok);
    }
};

using AnswerLost = PickupAnswers<UploadFixture>;
using AnswerLostOverHttps = PickupAnswers<SecureUploadFixture>;

TEST_F(AnswerLost, APairingAnsweredWithARedirectToItselfGoesOnceAndSaysItsAnswerWasLost) {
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

TEST_F(AnswerLostOverHttps, APickupScanTakenWholeWithoutAUsableAnswerSaysSo) {
    pair_and_scan();
    for (const ScriptedAnswer& answer :
         {dropped_connection(), html_answer(200, "<html>status page</html>"), html_answer(503, "<h1>down</h1>"),
          redirect_answer(308, "https://localhost:1/elsewhere"), redirect_answer(307, "/api/v1/verifications/x")}) {
        SCOPED_TRACE(answer.status);
        const nlohmann::json failure = scan_answered(answer);
        EXPECT_EQ(failure["answerLost"], true) << failure;
        EXPECT_EQ(failure["reach"], "lost") << failure;
        EXPECT_EQ(failure["detail"].get<std::string>().find('<'), std::string::npos) << failure;
    }
    // A refusal says the server did not take it, page or not.
    for (const ScriptedAnswer& answer : {error_envelope(429, "rate_limited", "slow"), html_answer(403, "denied")}) {
        const nlohmann::json refused = scan_answered(answer);
        EXPECT_FALSE(refused.contains("answerLost")) << refused;
        EXPECT_EQ(refused["reach"], "refused") << refused;
    }
}

TEST_F(AnswerLost, OverPlainHttpAPortalsAnswerIsNotTheServers) {
    pair_and_scan();
    EXPECT_EQ(scan_answered(dropped_connection())["answerLost"], true);
    for (const ScriptedAnswer& answer :
         {html_answer(200, "<html>portal</html>"), redirect_answer(302, "http://portal.test/login")}) {
        SCOPED_TRACE(answer.status);
        const nlohmann::json failure = scan_answered(answer);
        EXPECT_FALSE(failure.contains("answerLost")) << failure;
        EXPECT_EQ(failure["reach"], "unusable") << failure;
    }
}

}  // namespace
}  // namespace zorvan::testing
