#pragma once
// The program as its requests to the server name it: {"version": the client's version}. The
// first-run report is this record alone; the session and pairing requests carry it as "app".
#include <string>

#include "base/record_fields.hpp"

namespace zorvan::api {

struct ClientApp {
    std::string version;
};

template <base::FieldsOf<ClientApp> R, class F>
void describe(R& r, F&& f) {
    f("version", r.version);
}

}  // namespace zorvan::api
