/*
 * Builds rejections: a plain text escaped as a JSON string, or a CommandFailure turned into a
 * generic value and written as JSON.
 */
#include "app/dispatch/answer.hpp"

#include "base/json_writer.hpp"

namespace zorvan::app {

Rejection reject_text(std::string_view text) {
    Rejection r;
    base::append_json_string(r.json, text);
    return r;
}

Rejection reject_failure(CommandFailure failure) {
    return Rejection{base::write_value(failure_to_value(std::move(failure)))};
}

}  // namespace zorvan::app
