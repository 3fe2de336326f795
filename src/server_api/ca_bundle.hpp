#pragma once
// The public root certification authorities the server certificate is checked against,
// built into the program (PEM), so no store of the machine is consulted at run time.
#include <span>

namespace zorvan::api {

std::span<const unsigned char> built_in_roots();

}  // namespace zorvan::api
