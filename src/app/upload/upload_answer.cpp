#include "app/upload/upload_answer.hpp"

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
    // An answer that came before the body went out whole was to a report the server never had.
    if (!error.body_sent()) return UploadAnswer::Failed;
    // No answer at all (status 0) reads as one that could not be used.
    return by_status(error.status());
}

}  // namespace zorvan::app
