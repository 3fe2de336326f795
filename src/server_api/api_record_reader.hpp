#pragma once
// How the server's records are read: the strict record reader (base/record_reader.hpp) over
// each record's field list, with the wording every server answer fault has:
//   "invalid type: {found}, expected {what}" (a number too large or negative for its field:
//   "invalid value: ..."), "duplicate field `{key}`", "missing field `{key}`",
//   "invalid type: {found}, expected struct {Name}",
//   "invalid length {n}, expected struct {Name} with {m} elements",
// each with the position where reading stopped (the value; for a missing field the record).
#include <string_view>

#include "base/json_reader.hpp"
#include "base/record_reader.hpp"
#include "base/result.hpp"

namespace zorvan::api {

const base::ReadStyle& server_read_style();

template <class T>
base::Result<T, base::JsonError> read_server_record(const base::JsonNode& node) {
    return base::read_record<T>(node, server_read_style());
}

// Parses the text strictly, then reads the record.
template <class T>
base::Result<T, base::JsonError> read_server_record(std::string_view text) {
    return base::read_record_text<T>(text, server_read_style());
}

}  // namespace zorvan::api
