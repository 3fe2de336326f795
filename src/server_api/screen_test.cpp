#include "server_api/screen_test.hpp"

#include "base/json_writer.hpp"

namespace zorvan::api {

std::string screen_test_path(std::string_view session_id) {
    return std::string(kSessionsPath) + "/" + std::string(session_id) + "/screen-test";
}

// The generic value keeps its objects as ordered maps and its integers as integers, so the
// writer's form is the one the server is promised; it has no failing case.
std::string screen_test_body(const nlohmann::json& test) { return base::write_value(test); }

base::Result<base::Unit, ApiError> run_screen_test_upload(std::shared_ptr<const UploadSession> session,
                                                          nlohmann::json test) {
    const ApiRequest request{"PUT", screen_test_path(session->created.session_id), session->created.upload_token,
                             screen_test_body(test)};
    return call_api_ignoring_answer(session->client, request);
}

}  // namespace zorvan::api
