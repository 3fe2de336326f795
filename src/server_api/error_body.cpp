/*
 * Builds the readers for the server's error envelope, each once as a function-local static. The
 * ErrorBody reader reads its "error" field with the ErrorDetail reader's value reader, so calling
 * it first creates the detail reader. In the detail, code and message are required strings, and
 * details is an optional JSON value of any kind.
 */
#include "server_api/error_body.hpp"

namespace zorvan::api {

const RecordReader<ErrorDetail>& error_detail_reader() {
    static const RecordReader<ErrorDetail> reader(
        "struct ErrorDetail", {
                                  required_field<ErrorDetail, std::string>("code", &ErrorDetail::code, read_string),
                                  required_field<ErrorDetail, std::string>("message", &ErrorDetail::message,
                                                                           read_string),
                                  optional_field<ErrorDetail, nlohmann::json>("details", &ErrorDetail::details,
                                                                              read_any),
                              });
    return reader;
}

const RecordReader<ErrorBody>& error_body_reader() {
    static const RecordReader<ErrorBody> reader(
        "struct ErrorBody",
        {required_field<ErrorBody, ErrorDetail>("error", &ErrorBody::error, error_detail_reader().value_reader())});
    return reader;
}

}  // namespace zorvan::api
