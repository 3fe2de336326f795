#pragma once
// The answer rule every server operation ends with: the send's outcome, the answer's content
// type, status and body decide between the operation's record and an ApiError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.hpp"
#include "base/result.hpp"
#include "server_api/api_error.hpp"
#include "server_api/http_agent.hpp"

namespace zorvan::api {

inline constexpr std::size_t kNotJsonExcerptChars = 120;
inline constexpr std::size_t kBadEnvelopeExcerptChars = 200;

// What the texts made of an answer may show of its body. An excerpt goes to the page, into a
// problem report and (through the display text) anywhere an error is shown, so no secret may
// ride in it: the excerpt of an answer that can carry one names only its length, and every
// excerpt is cleared of the token the request carried.
struct ExcerptRule {
    bool answer_holds_secret = false;   // the session and pairing answers carry upload tokens
    std::optional<std::string> secret;  // the request's bearer token
};

// The excerpt of at most `chars` characters that the rule allows.
std::string answer_excerpt(std::string_view body, std::size_t chars, const ExcerptRule& rule);

// A 2xx answer declared as JSON, ready to be decoded as the operation's record.
struct JsonAnswer {
    std::uint16_t status = 0;
    std::string body;
    Wire wire;  // how the request went: a record that does not read is judged by it
};

// True when the content-type value is printable ASCII (and TAB) and names application/json.
bool declares_json(const std::string* content_type);

// Every step of the rule except decoding the record: a send failure, a status that is not 2xx,
// 4xx or 5xx (a redirect not followed), an unreadable or non-UTF-8 body, an answer not declared
// as JSON, and an error status (with or without a readable envelope) each become their
// ApiError; a 2xx JSON answer is handed on.
base::Result<JsonAnswer, ApiError> screen_answer(base::Result<HttpAnswer, SendFailure> sent,
                                                 const ExcerptRule& rule = {});

// The whole rule: decode is (text) -> Result<T, base::JsonError>.
template <class T, class Decode>
base::Result<T, ApiError> read_api_answer(base::Result<HttpAnswer, SendFailure> sent, Decode&& decode,
                                          const ExcerptRule& rule = {}) {
    auto screened = screen_answer(std::move(sent), rule);
    if (!screened) return base::make_err(std::move(screened).error());
    const JsonAnswer& answer = screened.value();
    base::Result<T, base::JsonError> record = decode(std::string_view(answer.body));
    if (!record) return base::make_err(refused_record(answer.status, record.error().describe(), answer.wire));
    return std::move(record).value();
}

}  // namespace zorvan::api
