#pragma once
// The one failure value of every server operation, its two texts (display and log) and the
// failure kind the page is told. What a failure means (whether another route may be tried,
// whether the server may have acted on it) is read from it in one place: failure_meaning.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "server_api/send_stage.hpp"

namespace zorvan::api {

struct ApiError {
    // No usable answer: the request was not sent, or no answer came, or its body could not be read.
    struct Network {
        std::string text;  // the HTTP client's description of the fault
        // The request's body had gone out whole (also when an answer came that could not be read):
        // the server may have acted on it. False for a request without a body.
        bool body_sent = false;
        SendStage stage = SendStage::NoConnection;
        // The status of an answer that began but could not be read whole (cut off, too large, not
        // UTF-8, one redirect too many), or of a proxy's refusal to open the way; 0 when none came.
        std::uint16_t status = 0;
        bool proxy_refused = false;  // `status` is a proxy's refusal of the tunnel it was asked for
        bool secure = false;         // sent over https (see Unexpected::secure)
        bool operator==(const Network&) const = default;
    };
    // The server refused with an error envelope.
    struct Api {
        std::string code;
        std::string message;
        std::optional<nlohmann::json> details;  // kept as sent; no text uses it
        std::uint16_t status = 0;
        bool body_sent = false;  // the request's body had gone out whole before the answer
        bool operator==(const Api&) const = default;
    };
    // Anything else: not our server's answer, an answer that does not decode, or a request body
    // that could not be encoded (status 0: nothing was sent).
    struct Unexpected {
        // What came in place of the API's answer.
        enum class Came {
            Page,         // a body that is not the API's JSON: a web page, plain text, nothing
            BadEnvelope,  // an error status in JSON that does not read as the API's envelope
            BadRecord,    // a 2xx in the API's JSON that does not read as the operation's record
            Redirect,     // a 3xx, not followed
            OddStatus,    // a status the API never answers (1xx, 6xx and above)
            NotEncoded,   // nothing: the request body could not be written, nothing was sent
        };
        std::string body;
        std::uint16_t status = 0;
        Came came = Came::Page;
        bool body_sent = false;  // the request's body had gone out whole before the answer
        // Sent over https: once the handshake had checked the server's certificate, nobody but the
        // server's side could answer. Over plain http a machine on the way (a captive portal) can.
        bool secure = false;
        bool elsewhere = false;  // a redirect to another origin
        bool operator==(const Unexpected&) const = default;
    };

    std::variant<Network, Api, Unexpected> value;

    template <class V>
    bool is() const {
        return std::holds_alternative<V>(value);
    }
    template <class V>
    const V& as() const {
        return std::get<V>(value);
    }
    // Whether the request's body had gone out whole, whatever the kind.
    bool body_sent() const {
        return std::visit([](const auto& e) { return e.body_sent; }, value);
    }
    // The answer's status; for Network the status of an answer that began (0 when none came).
    std::uint16_t status() const {
        return std::visit([](const auto& e) { return e.status; }, value);
    }
    bool operator==(const ApiError&) const = default;
};

// The body of the Unexpected error for an answer whose status is not the API's.
inline constexpr std::string_view kRedirectNotFollowed = "not a Zorvan API response: a redirect, not followed";
inline constexpr std::string_view kStatusNotTheApis = "not a Zorvan API response: a status the API never answers";

// What a request came to on the wire, for the error made of it.
struct Wire {
    bool body_sent = false;  // the request's body had gone out whole
    bool secure = false;     // sent over https
};

ApiError network_error(std::string text, Wire wire = {});
ApiError unexpected_answer(std::uint16_t status, std::string body, ApiError::Unexpected::Came came, Wire wire = {});
// A redirect not followed; `elsewhere` when it leads to another origin.
ApiError redirect_answer(std::uint16_t status, Wire wire = {}, bool elsewhere = false);
// A 2xx JSON answer the operation's record reader refused, with the reader's description.
ApiError refused_record(std::uint16_t status, std::string description, Wire wire = {});
// The request body could not be written: nothing is sent.
ApiError encode_failure(const std::string& description);

// Display text: the message of a problem report and of the log's detail. It may quote the
// answer's body (a page's first characters), so the page shows failure_words instead.
std::string format_api_error(const ApiError& error);
// Short text for log lines; never carries server-supplied text beyond the error code.
std::string summarize_api_error(const ApiError& error);

// What the page is told. The application layer turns this into its own failure record.
enum class FailureKind { Network, Server, Expired, RateLimited, BadCode, Rejected, Upgrade, BadAnswer };

// "network", "server", "expired", "rateLimited", "badCode", "rejected", "upgrade" or "badAnswer".
const char* failure_kind_name(FailureKind kind);

}  // namespace zorvan::api
