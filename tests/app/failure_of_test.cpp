// The page's failure for a server error: its kind, the words a person reads, whether the request
// reached the server whole and its answer was lost, how far it got, and how that reaches the page.
#include "app/steps/failures.hpp"

#include <gtest/gtest.h>

#include "base/json_writer.hpp"

namespace za = zorvan::app;
namespace api = zorvan::api;

namespace {

using Came = api::ApiError::Unexpected::Came;

// Builds a network failure that reached `stage`, copying the wire's body_sent and secure flags and
// the status, which stays 0 when no status came; the text is the same for every case.
api::ApiError after(api::SendStage stage, api::Wire wire, std::uint16_t status = 0) {
    api::ApiError::Network e;
    e.text = "Server returned nothing (no headers, no data)";
    e.stage = stage;
    e.body_sent = wire.body_sent;
    e.secure = wire.secure;
    e.status = status;
    return api::ApiError{e};
}

TEST(FailureOf, ThePageIsToldWhatTheAnswerMeant) {
    struct Case {
        const char* what;
        api::ApiError error;
        const char* kind;
        const char* reach;
        bool answer_lost;
    };
    // Both wire flags are set; the table pairs this with answers read as lost, while {true, false}
    // turns the same page after the body into unusable.
    const api::Wire https_whole{true, true};
    // Each row gives the expected kind, reach and answer_lost; a gateway's 503 page counts as a
    // server kind yet is still lost, while the API's own 500 is a serverError that was not lost.
    const Case cases[] = {
        {"reset after the body", after(api::SendStage::Connected, https_whole), "network", "lost", true},
        {"no connection", after(api::SendStage::NoConnection, {}), "network", "notConnected", false},
        {"a page after the body, https", api::unexpected_answer(200, "x", Came::Page, https_whole), "network", "lost",
         true},
        {"a portal's page after the body, http", api::unexpected_answer(200, "x", Came::Page, {true, false}), "network",
         "unusable", false},
        {"a gateway's 503 page after the body", api::unexpected_answer(503, "x", Came::Page, https_whole), "server",
         "lost", true},
        {"the API's 500", api::ApiError{api::ApiError::Api{"internal", "m", std::nullopt, 500, true}}, "server",
         "serverError", false},
        {"the API's refusal", api::ApiError{api::ApiError::Api{"invalid_code", "m", std::nullopt, 400, true}},
         "badCode", "refused", false},
        {"a proxy's 407 before a reset", after(api::SendStage::Connected, {true, false}, 407), "network",
         "proxyRefused", false},
    };
    for (const Case& c : cases) {
        const za::CommandFailure f = za::failure_of(c.error);
        EXPECT_EQ(f.kind, c.kind) << c.what;
        EXPECT_EQ(f.reach, std::optional<std::string>(c.reach)) << c.what;
        EXPECT_EQ(f.answer_lost, c.answer_lost) << c.what;
        // No row here ends the send, so send_ended stays false for all eight.
        EXPECT_FALSE(f.send_ended) << c.what;
    }
}

TEST(FailureOf, ThePageReadsAnswerLostOnlyWhenItIsSet) {
    const auto lost = za::failure_of(after(api::SendStage::Connected, {true, true}));
    // The detail is prefixed by what the reach means, and the answerLost key appears because it is
    // true.
    EXPECT_EQ(zorvan::base::write_value(za::failure_to_value(lost)),
              R"x({"answerLost":true,"detail":"the request went out whole and no usable answer came: Server returned )x"
              R"x(nothing (no headers, no data)","kind":"network","reach":"lost","report":null})x");
    const auto not_sent = za::failure_of(after(api::SendStage::NoConnection, {}));
    // With answer_lost false the key is left out entirely rather than written as false.
    EXPECT_EQ(
        zorvan::base::write_value(za::failure_to_value(not_sent)),
        R"x({"detail":"cannot reach the server: Server returned nothing (no headers, no data)","kind":"network",)x"
        R"x("reach":"notConnected","report":null})x");
    // A failure of no request says nothing of one.
    EXPECT_EQ(zorvan::base::write_value(za::failure_to_value(za::task_failure("task 3 panicked"))),
              R"({"detail":"task 3 panicked","kind":"server","report":null})");
}

}  // namespace
