#pragma once
// The smallest server record, {"name": text}, for the tests of the request plumbing: the
// answer rule, the wire and the connection fallback read their answers into it.
#include <string>

#include "base/record_fields.hpp"

namespace zorvan::api {

struct Named {
    std::string name;
};

template <base::FieldsOf<Named> R, class F>
void describe(R& r, F&& f) {
    f("name", r.name);
}

inline std::string_view record_name(const Named&) { return "Named"; }

}  // namespace zorvan::api
