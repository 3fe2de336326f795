#include "app/upload/upload_answer.hpp"

#include <variant>

namespace zorvan::app {

namespace {

UploadAnswer by_status(std::uint16_t status) {
    if (status >= 400 && status <= 499) return UploadAnswer::Failed;
    if (status == 502 || status == 504) return UploadAnswer::Unanswered;
    if (status >= 500 && status <= 599) return UploadAnswer::ServerError;
    return UploadAnswer::Unanswered;
}

}  // namespace

UploadAnswer upload_answer_meaning(const api::ApiError& error) {
    if (const auto* e = std::get_if<api::ApiError::Network>(&error.value)) {
        return e->body_sent ? UploadAnswer::Unanswered : UploadAnswer::Failed;
    }
    // An answer that came before the body went out whole was to a report the server never had.
    if (const auto* e = std::get_if<api::ApiError::Api>(&error.value)) {
        return e->body_sent ? by_status(e->status) : UploadAnswer::Failed;
    }
    const auto& e = std::get<api::ApiError::Unexpected>(error.value);
    return e.body_sent ? by_status(e.status) : UploadAnswer::Failed;
}

}  // namespace zorvan::app
