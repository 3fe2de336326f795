#pragma once
// The smallest server record, {"name": text}, for the tests of the request plumbing: the
// answer rule, the wire and the connection fallback read their answers into it.
#include <string>

#include "server_api/record_reader.hpp"

namespace zorvan::api {

struct Named {
    std::string name;
};

inline const RecordReader<Named>& named_reader() {
    static const RecordReader<Named> reader("struct Named",
                                            {required_field<Named, std::string>("name", &Named::name, read_string)});
    return reader;
}

}  // namespace zorvan::api
