#pragma once
// Readable failure output for the client's values in GoogleTest messages.
#include <ostream>

#include "server_api/api_error.hpp"

namespace zorvan::api {

inline void PrintTo(const ApiError& error, std::ostream* os) { *os << format_api_error(error); }

}  // namespace zorvan::api
