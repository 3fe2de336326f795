#include "server_api/api_answer.hpp"

#include "base/text.hpp"
#include "server_api/api_record_reader.hpp"
#include "server_api/error_body.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

bool declares_json(const std::string* content_type) {
    if (content_type == nullptr) return false;
    for (const char c : *content_type) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
    }
    return content_type->find("application/json") != std::string::npos;
}

namespace {

constexpr std::string_view kWithheldToken = "[upload token]";

// Every occurrence of the secret replaced, before any cut: a cut must not leave half of it.
std::string without_secret(std::string_view text, const ExcerptRule& rule) {
    std::string out(text);
    if (!rule.secret || rule.secret->empty()) return out;
    for (std::size_t at = out.find(*rule.secret); at != std::string::npos;
         at = out.find(*rule.secret, at + kWithheldToken.size())) {
        out.replace(at, rule.secret->size(), kWithheldToken);
    }
    return out;
}

}  // namespace

std::string answer_excerpt(std::string_view body, std::size_t chars, const ExcerptRule& rule) {
    if (rule.answer_holds_secret)
        return "(" + std::to_string(body.size()) + " bytes, not shown: the answer may hold a token)";
    if (!rule.secret || rule.secret->empty()) return base::truncate_chars(body, chars);
    return base::truncate_chars(without_secret(body, rule), chars);
}

base::Result<JsonAnswer, ApiError> screen_answer(base::Result<HttpAnswer, SendFailure> sent, const ExcerptRule& rule) {
    using base::make_err;
    using Came = ApiError::Unexpected::Came;
    if (!sent) {
        SendFailure failure = std::move(sent).error();
        return make_err(ApiError{ApiError::Network{std::move(failure.text), failure.body_sent, failure.stage,
                                                   failure.status, failure.proxy_refused, failure.secure}});
    }
    HttpAnswer answer = std::move(sent).value();
    const Wire wire{answer.body_sent, answer.secure};
    // Only 2xx, 4xx and 5xx are the API's. A redirect reaching this point was not followed (it
    // led elsewhere, or its request carried a body): whatever it holds, it is not the server's
    // word. Its Location may hold a token and is not shown.
    if (answer.status >= 300 && answer.status <= 399)
        return make_err(redirect_answer(answer.status, wire, answer.elsewhere));
    const bool api_status =
        (answer.status >= 200 && answer.status <= 299) || (answer.status >= 400 && answer.status <= 599);
    if (!api_status)
        return make_err(unexpected_answer(answer.status, std::string(kStatusNotTheApis), Came::OddStatus, wire));
    const bool json = declares_json(answer.header("content-type"));
    // The body is checked before the content type is looked at: a bad body is no answer at all.
    if (!base::is_valid_utf8(answer.body)) {
        return make_err(ApiError{ApiError::Network{"the answer's body is not valid UTF-8", answer.body_sent,
                                                   SendStage::Connected, answer.status, false, answer.secure}});
    }
    if (!json) {
        return make_err(unexpected_answer(
            answer.status, "not a Zorvan API response: " + answer_excerpt(answer.body, kNotJsonExcerptChars, rule),
            Came::Page, wire));
    }
    if (answer.status >= 200 && answer.status <= 299) {
        return JsonAnswer{answer.status, std::move(answer.body), wire};
    }
    auto envelope = read_server_record<ErrorBody>(answer.body);
    if (!envelope) {
        return make_err(unexpected_answer(answer.status, answer_excerpt(answer.body, kBadEnvelopeExcerptChars, rule),
                                          Came::BadEnvelope, wire));
    }
    ErrorDetail& e = envelope.value().error;
    // The server's own message is shown like an excerpt: an echoed token goes no further. It is
    // cut after the token is withheld, so no cut leaves a piece of it.
    return make_err(ApiError{ApiError::Api{without_secret(e.code, rule),
                                           base::cut_to_bytes(without_secret(e.message, rule), kMessageBytes),
                                           std::move(e.details), answer.status, answer.body_sent}});
}

}  // namespace zorvan::api
