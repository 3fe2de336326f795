#pragma once
// The envelope the server wraps every refusal in: {"error": {"code", "message", "details"?}}.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server_api/record_reader.hpp"

namespace zorvan::api {

struct ErrorDetail {
    std::string code;
    std::string message;
    std::optional<nlohmann::json> details;  // null and absent both mean none
};

struct ErrorBody {
    ErrorDetail error;
};

const RecordReader<ErrorDetail>& error_detail_reader();
const RecordReader<ErrorBody>& error_body_reader();

}  // namespace zorvan::api
