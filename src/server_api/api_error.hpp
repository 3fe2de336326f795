#pragma once
// The one failure value of every server operation, its two texts (display and log) and the
// failure kind the page is told.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace zorvan::api {

struct ApiError {
    // No usable answer: the request was not sent or its answer could not be read.
    struct Network {
        std::string text;  // the HTTP client's description of the fault
        // The request's body had gone out whole (also when an answer came that could not be
        // read): the server may have acted on it. False for a request without a body.
        bool body_sent = false;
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
        std::string body;
        std::uint16_t status = 0;
        // A 2xx answer declared as JSON that does not read as the operation's record: the
        // connection worked and the server answered, wrongly (malformed, or a text past its bound).
        bool record_refused = false;
        bool body_sent = false;  // the request's body had gone out whole before the answer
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
    // The answer's status; 0 for Network, which has no answer.
    std::uint16_t status() const {
        if (const auto* e = std::get_if<Api>(&value)) return e->status;
        if (const auto* e = std::get_if<Unexpected>(&value)) return e->status;
        return 0;
    }
    bool operator==(const ApiError&) const = default;
};

ApiError network_error(std::string text, bool body_sent = false);
// `body_sent`: the request's body had gone out whole before the answer came.
ApiError unexpected_answer(std::uint16_t status, std::string body, bool body_sent = false);
// A 2xx JSON answer the operation's record reader refused, with the reader's description.
ApiError refused_record(std::uint16_t status, std::string description, bool body_sent = false);
// The request body could not be written: nothing is sent.
ApiError encode_failure(const std::string& description);

// Display text: the detail the page shows and the message of a problem report.
std::string format_api_error(const ApiError& error);
// Short text for log lines; never carries server-supplied text beyond the error code.
std::string summarize_api_error(const ApiError& error);

// What the page is told. The application layer turns this into its own failure record.
enum class FailureKind { Network, Server, Expired, RateLimited, BadCode, Rejected, Upgrade, BadAnswer };

// "network", "server", "expired", "rateLimited", "badCode", "rejected", "upgrade" or "badAnswer".
const char* failure_kind_name(FailureKind kind);

struct ClassifiedFailure {
    FailureKind kind = FailureKind::Server;
    std::string detail;
    std::optional<std::string> report;  // a problem report's reference, filled in by the caller
    std::string kind_name() const { return failure_kind_name(kind); }
    bool operator==(const ClassifiedFailure&) const = default;
};

FailureKind failure_kind_of(const ApiError& error);
// Kind, the display text as detail, and no report.
ClassifiedFailure classify_api_error(const ApiError& error);

}  // namespace zorvan::api
