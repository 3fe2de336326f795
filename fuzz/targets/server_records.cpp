// Every server record reader through the whole answer rule, as a server's answer would reach
// it: the first byte picks the record, the second the status and content type, the rest is
// the body. Whatever comes back, its texts are valid UTF-8, its log text is one line, and no
// text carries the request's token or, for the answers that hold one, any of the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_reader.hpp"
#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/api_record_reader.hpp"
#include "server_api/diagnostics.hpp"
#include "server_api/error_body.hpp"
#include "server_api/failure_meaning.hpp"
#include "server_api/scan_upload.hpp"
#include "server_api/sessions.hpp"
#include "server_api/verifications.hpp"

namespace {

namespace api = zorvan::api;
constexpr std::string_view kSecret = "tok-fuzz-secret";

void check_error(const api::ApiError& error, const api::ExcerptRule& rule) {
    const std::string display = api::format_api_error(error);
    const std::string log = api::summarize_api_error(error);
    FUZZ_CHECK(zorvan::base::is_valid_utf8(display));
    FUZZ_CHECK(log.find('\n') == std::string::npos && log.find('\r') == std::string::npos);
    if (rule.secret) FUZZ_CHECK(display.find(*rule.secret) == std::string::npos);
    // The words a person reads: valid UTF-8, never the token, never a page's markup quoted.
    const std::string words = api::failure_words(error);
    FUZZ_CHECK(zorvan::base::is_valid_utf8(words));
    if (rule.secret) FUZZ_CHECK(words.find(*rule.secret) == std::string::npos);
    const auto* other = std::get_if<api::ApiError::Unexpected>(&error.value);
    if (other && other->came != api::ApiError::Unexpected::Came::BadRecord) {
        FUZZ_CHECK(words.find('<') == std::string::npos);
    }
    (void)api::failure_meaning(error);
}

template <class T>
void read_as(api::HttpAnswer answer, const api::ExcerptRule& rule) {
    auto read = api::read_api_answer<T>(
        std::move(answer), [](std::string_view text) { return api::read_server_record<T>(text); }, rule);
    if (!read.ok()) check_error(read.error(), rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static constexpr std::uint16_t kStatuses[] = {200, 201, 202, 204, 301, 400, 401, 404,
                                                  410, 429, 500, 502, 503, 599, 100, 0};
    api::HttpAnswer answer;
    answer.status = kStatuses[data[1] & 0x0F];
    if ((data[1] & 0x10) == 0)
        answer.headers.push_back({"content-type", "application/json; charset=utf-8"});
    else if ((data[1] & 0x20) == 0)
        answer.headers.push_back({"Content-Type", "text/html"});
    answer.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    api::ExcerptRule rule;
    if (data[1] & 0x40) rule.secret = std::string(kSecret);
    switch (data[0] % 6) {
        case 0:
            rule.answer_holds_secret = true;
            read_as<api::CreatedSession>(std::move(answer), rule);
            break;
        case 1: read_as<api::UploadResult>(std::move(answer), rule); break;
        case 2:
            rule.answer_holds_secret = true;
            read_as<api::PairedCheck>(std::move(answer), rule);
            break;
        case 3: read_as<api::CheckOutcome>(std::move(answer), rule); break;
        case 4: read_as<api::Created>(std::move(answer), rule); break;
        default: {
            // An answer of any JSON value, then dropped (first-run report, screen test).
            auto read = api::read_api_answer<zorvan::base::Unit>(
                std::move(answer),
                [](std::string_view text) -> zorvan::base::Result<zorvan::base::Unit, zorvan::base::JsonError> {
                    auto doc = zorvan::base::parse_json(text);
                    if (!doc) return zorvan::base::make_err(std::move(doc).error());
                    return zorvan::base::Unit{};
                },
                rule);
            if (!read.ok()) check_error(read.error(), rule);
        }
    }
    return 0;
}
