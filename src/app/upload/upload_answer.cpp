/*
 * Translates api::failure_meaning's upload road one-to-one into the upload step's UploadAnswer.
 */
#include "app/upload/upload_answer.hpp"

#include "server_api/failure_meaning.hpp"

namespace zorvan::app {

UploadAnswer upload_answer_meaning(const api::ApiError& error) {
    switch (api::failure_meaning(error).upload) {
        case api::UploadRoad::Fail: return UploadAnswer::Failed;
        case api::UploadRoad::AskThenWithdraw: return UploadAnswer::ServerError;
        case api::UploadRoad::AskThenKeep: return UploadAnswer::Unanswered;
    }
    // Reached only for a road outside the three cases, which is treated as unanswered.
    return UploadAnswer::Unanswered;
}

}  // namespace zorvan::app
