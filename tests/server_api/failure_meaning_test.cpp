// What a failed request means, over every kind of failure: how far it got, whether another route
// may be tried, its kind, what an upload of a report does, and the words a person reads.
#include <gtest/gtest.h>

#include "server_api/failure_meaning.hpp"
#include "server_api/fallback.hpp"

namespace zorvan::api {
namespace {

using Came = ApiError::Unexpected::Came;

// How the request went: over https or not, its body out whole or not.
struct Way {
    // Whether the request went over https.
    bool secure = true;
    // Whether the request's body went out whole. It is false too for a request without a body.
    bool body_sent = true;
};
constexpr Way kHttpsWhole{true, true};
constexpr Way kHttpWhole{false, true};
constexpr Way kNotWhole{true, false};  // before the body went out whole, or a request without one

// Builds a Network error with a fixed transport text. A status of 0 is used for the cases that
// give none.
ApiError network(SendStage stage, Way way, std::uint16_t status = 0, bool proxy_refused = false) {
    ApiError::Network e;
    e.text = "Recv failure: Connection reset by peer";
    e.stage = stage;
    e.body_sent = way.body_sent;
    e.secure = way.secure;
    e.status = status;
    e.proxy_refused = proxy_refused;
    return ApiError{e};
}

// The body holds HTML markup on purpose, so the words test can check that no '<' ever reaches the
// text a person reads.
ApiError came(Came what, std::uint16_t status, Way way, bool elsewhere = false) {
    ApiError::Unexpected e;
    e.body = "not a Zorvan API response: <html><body>status page</body></html>";
    e.status = status;
    e.came = what;
    e.body_sent = way.body_sent;
    e.secure = way.secure;
    e.elsewhere = elsewhere;
    return ApiError{e};
}

// An Api envelope with the message "m". body_sent defaults to true, the whole-body case.
ApiError envelope(std::string code, std::uint16_t status, bool body_sent = true) {
    return ApiError{ApiError::Api{std::move(code), "m", std::nullopt, status, body_sent}};
}

// Each case fixes the reach, whether another route may be tried, the kind and the upload road.
// Over https after a whole body, a 4xx page gives Refused with no other route; over http or to a
// GET, another route may be tried. A 500 or 503 envelope gives ServerError and AskThenWithdraw,
// while a 502 or 504 envelope after a whole body gives Lost and AskThenKeep.
TEST(FailureMeaning, ReachRouteAndKindOfEveryFailure) {
    struct Case {
        const char* what;
        ApiError error;
        Reach reach;
        bool another_route;
        FailureKind kind;
        // Defaults to Fail, so only cases naming keep or withdraw expect an upload to be asked
        // about.
        UploadRoad upload = UploadRoad::Fail;
    };
    using R = Reach;
    using K = FailureKind;
    constexpr UploadRoad keep = UploadRoad::AskThenKeep;
    constexpr UploadRoad withdraw = UploadRoad::AskThenWithdraw;
    const Case cases[] = {
        // Nothing came.
        {"not made", network(SendStage::NotMade, kNotWhole), R::NotSent, true, K::Network},
        {"no connection", network(SendStage::NoConnection, kNotWhole), R::NotConnected, true, K::Network},
        {"cut off before the body went whole", network(SendStage::Connected, kNotWhole), R::CutOff, true, K::Network},
        {"reset after the whole body, https", network(SendStage::Connected, kHttpsWhole), R::Lost, false, K::Network,
         keep},
        {"reset after the whole body, http", network(SendStage::Connected, kHttpWhole), R::Lost, false, K::Network,
         keep},
        // A proxy's refusal is the proxy's, whatever went to it.
        {"tunnel refused 407", network(SendStage::NoConnection, kNotWhole, 407, true), R::ProxyRefused, true,
         K::Network},
        {"tunnel refused 403", network(SendStage::NoConnection, kNotWhole, 403, true), R::ProxyRefused, true,
         K::Network},
        {"407 then a reset after the whole body", network(SendStage::Connected, kHttpWhole, 407), R::ProxyRefused, true,
         K::Network},
        {"407 page", came(Came::Page, 407, kHttpWhole), R::ProxyRefused, true, K::Network},
        // An answer whose body could not be read, by its status.
        {"403 then a reset, https", network(SendStage::Connected, kHttpsWhole, 403), R::Refused, false, K::Network},
        {"403 then a reset, http", network(SendStage::Connected, kHttpWhole, 403), R::Refused, true, K::Network},
        {"200 then a reset, https", network(SendStage::Connected, kHttpsWhole, 200), R::Lost, false, K::Network, keep},
        {"not UTF-8 after the whole body, https", network(SendStage::Connected, kHttpsWhole, 200), R::Lost, false,
         K::Network, keep},
        {"not UTF-8 after the whole body, http", network(SendStage::Connected, kHttpWhole, 200), R::Unusable, true,
         K::Network, keep},
        {"not UTF-8 to a GET", network(SendStage::Connected, kNotWhole, 200), R::Unusable, true, K::Network},
        {"a redirect loop", network(SendStage::Connected, kNotWhole, 307), R::Unusable, true, K::Network},
        // Pages: over https after a whole body only the server's side answers.
        {"200 page after the whole body, https", came(Came::Page, 200, kHttpsWhole), R::Lost, false, K::Network, keep},
        {"200 page after the whole body, http", came(Came::Page, 200, kHttpWhole), R::Unusable, true, K::Network, keep},
        {"200 page to a GET", came(Came::Page, 200, kNotWhole), R::Unusable, true, K::Network},
        {"404 page after the whole body, https", came(Came::Page, 404, kHttpsWhole), R::Refused, false, K::Network},
        {"429 page after the whole body, https", came(Came::Page, 429, kHttpsWhole), R::Refused, false, K::Network},
        {"404 page after the whole body, http", came(Came::Page, 404, kHttpWhole), R::Refused, true, K::Network},
        {"404 page to a GET", came(Came::Page, 404, kNotWhole), R::Refused, true, K::Network},
        {"503 page after the whole body, https", came(Came::Page, 503, kHttpsWhole), R::Lost, false, K::Server, keep},
        {"503 page after the whole body, http", came(Came::Page, 503, kHttpWhole), R::Lost, false, K::Server, keep},
        {"522 page after the whole body", came(Came::Page, 522, kHttpsWhole), R::Lost, false, K::Server, keep},
        {"503 page to a GET", came(Came::Page, 503, kNotWhole), R::Unusable, false, K::Server},
        {"500 JSON that is not the envelope", came(Came::BadEnvelope, 500, kHttpsWhole), R::Lost, false, K::Server,
         keep},
        {"400 JSON that is not the envelope", came(Came::BadEnvelope, 400, kHttpsWhole), R::Refused, false, K::Network},
        {"a status the API never answers", came(Came::OddStatus, 101, kHttpsWhole), R::Lost, false, K::Network, keep},
        // Redirects: over plain http a portal sends the request to its own address.
        {"307 to itself after the whole body, https", came(Came::Redirect, 307, kHttpsWhole), R::Lost, false,
         K::Network, keep},
        {"308 elsewhere after the whole body, https", came(Came::Redirect, 308, kHttpsWhole, true), R::Lost, false,
         K::Network, keep},
        {"302 elsewhere after the whole body, http", came(Came::Redirect, 302, kHttpWhole, true), R::Unusable, true,
         K::Network, keep},
        {"302 to itself after the whole body, http", came(Came::Redirect, 302, kHttpWhole), R::Lost, false, K::Network,
         keep},
        {"302 elsewhere to a GET", came(Came::Redirect, 302, kNotWhole, true), R::Unusable, true, K::Network},
        // A record of the API that does not read came from the server.
        {"a record that does not read after the whole body, http", came(Came::BadRecord, 200, kHttpWhole), R::Lost,
         false, K::BadAnswer, keep},
        {"a record that does not read to a GET", came(Came::BadRecord, 200, kNotWhole), R::Unusable, true,
         K::BadAnswer},
        {"not encoded", came(Came::NotEncoded, 0, {false, false}), R::NotSent, true, K::Network},
        // The API's envelope is the server's own word.
        {"invalid_code", envelope("invalid_code", 400), R::Refused, false, K::BadCode},
        {"rate_limited 429", envelope("rate_limited", 429), R::Refused, false, K::RateLimited},
        {"500 envelope", envelope("internal", 500), R::ServerError, false, K::Server, withdraw},
        {"503 rate_limited envelope", envelope("rate_limited", 503), R::ServerError, false, K::RateLimited, withdraw},
        {"502 envelope after the whole body", envelope("bad_gateway", 502), R::Lost, false, K::Server, keep},
        {"504 envelope after the whole body", envelope("timeout", 504), R::Lost, false, K::Server, keep},
        {"504 envelope before the whole body", envelope("timeout", 504, false), R::ServerError, false, K::Server},
    };
    // is_retriable must agree with another_route, and answer_lost must be true exactly when the
    // reach is Lost.
    for (const Case& c : cases) {
        const FailureMeaning m = failure_meaning(c.error);
        // Wrapping one side in std::string makes EXPECT_EQ compare the names' text, not their
        // pointers.
        EXPECT_EQ(reach_name(m.reach), std::string(reach_name(c.reach))) << c.what;
        EXPECT_EQ(m.another_route, c.another_route) << c.what;
        EXPECT_EQ(is_retriable(c.error), c.another_route) << c.what;
        EXPECT_STREQ(failure_kind_name(m.kind), failure_kind_name(c.kind)) << c.what;
        EXPECT_EQ(m.answer_lost(), c.reach == Reach::Lost) << c.what;
        // The enum is cast to int so that a failure prints numbers.
        EXPECT_EQ(static_cast<int>(m.upload), static_cast<int>(c.upload)) << c.what;
    }
}

// Each text must start with a fixed phrase and hold a given fragment. It must never hold '<', even
// where the error's body is HTML.
TEST(FailureMeaning, WordsSayWhatCameAndNeverAPagesMarkup) {
    struct Case {
        ApiError error;
        const char* starts;
        const char* holds;
    };
    const Case cases[] = {
        {network(SendStage::NoConnection, kNotWhole), "cannot reach the server: ", "reset by peer"},
        {network(SendStage::Connected, kNotWhole), "the connection broke off before the request was answered",
         "reset by peer"},
        {network(SendStage::Connected, kHttpWhole, 407),
         "the proxy refused the request (HTTP 407: it asks for a login)", "nothing reached the server"},
        {network(SendStage::Connected, kNotWhole, 307), "not the server's answer: ", "HTTP 307"},
        {network(SendStage::Connected, kHttpsWhole), "the request went out whole and no usable answer came",
         "reset by peer"},
        {came(Came::Page, 503, kHttpsWhole), "the request went out whole and no usable answer came",
         "a web page or other text (HTTP 503)"},
        {came(Came::Page, 200, kHttpWhole), "not the server's answer: ", "a web page or other text (HTTP 200)"},
        {came(Came::Page, 404, kHttpsWhole), "refused: ", "(HTTP 404)"},
        {came(Came::Redirect, 302, kHttpWhole, true),
         "not the server's answer: ", "a redirect to another address (HTTP 302), not followed"},
        {envelope("internal", 500), "m (internal, HTTP 500)", "HTTP 500"},
    };
    // starts_with and find are used so that only the phrase and the fragment are fixed, not the
    // whole text.
    for (const Case& c : cases) {
        const std::string words = failure_words(c.error);
        EXPECT_TRUE(words.starts_with(c.starts)) << words;
        EXPECT_NE(words.find(c.holds), std::string::npos) << words;
        // A page's markup must never reach the words, not even inside a quoted excerpt.
        EXPECT_EQ(words.find('<'), std::string::npos) << words;
    }
}

}  // namespace
}  // namespace zorvan::api
