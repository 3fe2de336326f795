#pragma once
// The screen-test upload: the page's screen-test record, sent into the current upload session.
// The program neither checks nor changes the record; only its written form is the program's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "server_api/api_error.hpp"
#include "server_api/sessions.hpp"

namespace zorvan::api {

// "/api/v1/sessions/{id}/screen-test", the id inserted as it is.
std::string screen_test_path(std::string_view session_id);

// The body: the value as compact JSON, object keys in ascending byte order at every level,
// integers that fit in 64 bits as integers, every other number as the shortest double.
std::string screen_test_body(const nlohmann::json& test);

// Body of the blocking upload task: PUT with the session's bearer token through the session's
// own client (no fallback, no retry). A 2xx answer must be JSON of any kind, then dropped.
base::Result<base::Unit, ApiError> run_screen_test_upload(std::shared_ptr<const UploadSession> session,
                                                          nlohmann::json test);

}  // namespace zorvan::api
