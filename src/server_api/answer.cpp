/*
 * Sorts a transport outcome into either a JSON answer or an ApiError. Transport failures, bodies
 * that are not UTF-8, and answers not declared as JSON become errors. A 2xx JSON answer is passed
 * on, and any other status is read as the server's error envelope.
 */
#include "server_api/answer.hpp"

#include "base/text.hpp"
#include "server_api/error_body.hpp"
#include "server_api/record_reader.hpp"

namespace zorvan::api {

// Rejects any control or non-ASCII byte except TAB, then searches for the media type as a
// case-sensitive substring, so "application/json; charset=utf-8" passes.
bool declares_json(const std::string* content_type) {
    if (content_type == nullptr) return false;
    for (const char c : *content_type) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
    }
    return content_type->find("application/json") != std::string::npos;
}

base::Result<JsonAnswer, ApiError> screen_answer(base::Result<HttpAnswer, std::string> sent) {
    using base::make_err;
    if (!sent) return make_err(network_error(std::move(sent).error()));
    HttpAnswer answer = std::move(sent).value();
    const bool json = declares_json(answer.header("content-type"));
    // The body is checked before the content type is looked at: a bad body is no answer at all.
    if (!base::is_valid_utf8(answer.body)) return make_err(network_error("the answer's body is not valid UTF-8"));
    if (!json) {
        return make_err(unexpected_answer(
            answer.status, "not a Zorvan API response: " + base::truncate_chars(answer.body, kNotJsonExcerptChars)));
    }
    // Every non-2xx status, including 1xx and 3xx, goes on to be read as an error envelope.
    if (answer.status >= 200 && answer.status <= 299) return JsonAnswer{answer.status, std::move(answer.body)};
    auto envelope = read_server_record<ErrorBody>(answer.body);
    if (!envelope) {
        return make_err(unexpected_answer(answer.status, base::truncate_chars(answer.body, kBadEnvelopeExcerptChars)));
    }
    ErrorDetail& e = envelope.value().error;
    // The envelope's code, message and details are moved into the error along with the HTTP
    // status.
    return make_err(ApiError{ApiError::Api{std::move(e.code), std::move(e.message), std::move(e.details), answer.status}});
}

}  // namespace zorvan::api
