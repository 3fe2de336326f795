// The page's failure for a server error: whether the request reached the server whole and its
// answer was lost, and how that reaches the page.
#include "app/steps/failures.hpp"

#include <gtest/gtest.h>

#include "base/json_writer.hpp"

namespace za = zorvan::app;
namespace api = zorvan::api;

namespace {

TEST(FailureOf, TheAnswerIsLostOnlyAfterAWholeBodyWithoutAUsableAnswer) {
    const auto refusal = [](std::uint16_t status, bool body_sent) {
        return api::ApiError{api::ApiError::Api{"invalid_code", "m", std::nullopt, status, body_sent}};
    };
    struct Case {
        const char* what;
        api::ApiError error;
        bool answer_lost;
    };
    const Case cases[] = {
        {"reset after the body", api::network_error("reset", true), true},
        {"refused before the body", api::network_error("refused", false), false},
        {"redirect after the body", api::unexpected_answer(307, "x", true), true},
        {"portal page after the body", api::unexpected_answer(200, "x", true), true},
        {"server page after the body", api::unexpected_answer(502, "x", true), true},
        {"record refused after the body", api::refused_record(200, "x", true), true},
        {"4xx page after the body", api::unexpected_answer(404, "x", true), false},
        {"page without a body sent", api::unexpected_answer(502, "x", false), false},
        {"body never encoded", api::encode_failure("x"), false},
        {"the API's refusal", refusal(400, true), false},
        {"the API's 5xx", refusal(503, true), false},
    };
    for (const Case& c : cases) EXPECT_EQ(za::failure_of(c.error).answer_lost, c.answer_lost) << c.what;
}

TEST(FailureOf, ThePageReadsAnswerLostOnlyWhenItIsSet) {
    const auto lost = za::failure_of(api::network_error("Server returned nothing", true));
    EXPECT_EQ(zorvan::base::write_value(za::failure_to_value(lost)),
              R"({"answerLost":true,"detail":"cannot reach the server: Server returned nothing","kind":"network",)"
              R"("report":null})");
    const auto not_sent = za::failure_of(api::network_error("refused"));
    EXPECT_EQ(zorvan::base::write_value(za::failure_to_value(not_sent)),
              R"({"detail":"cannot reach the server: refused","kind":"network","report":null})");
}

}  // namespace
