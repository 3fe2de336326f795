#pragma once
// The envelope the server wraps every refusal in: {"error": {"code", "message", "details"?}}.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/record_fields.hpp"
#include "server_api/text_bounds.hpp"

namespace zorvan::api {

struct ErrorDetail {
    std::string code;
    std::string message;
    std::optional<nlohmann::json> details;  // null and absent both mean none
};

template <base::FieldsOf<ErrorDetail> R, class F>
void describe(R& r, F&& f) {
    f("code", r.code, kCodeText);
    f("message", r.message);  // any length: the answer rule cuts it to kMessageBytes
    f("details", r.details);
}

inline std::string_view record_name(const ErrorDetail&) { return "ErrorDetail"; }

struct ErrorBody {
    ErrorDetail error;
};

template <base::FieldsOf<ErrorBody> R, class F>
void describe(R& r, F&& f) {
    f("error", r.error);
}

inline std::string_view record_name(const ErrorBody&) { return "ErrorBody"; }

}  // namespace zorvan::api
