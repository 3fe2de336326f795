# Turns a PEM bundle into a C++ source holding its bytes (cmake -P, at build time):
#   cmake -DINPUT=<bundle.pem> -DOUTPUT=<ca_bundle.cpp> -P embed_ca_bundle.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Line breaks every 32 bytes keep the generated file readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include \"server_api/ca_bundle.hpp\"

namespace zorvan::api {
namespace {
const unsigned char kRoots[${size}] = {
${bytes}
};
}  // namespace

std::span<const unsigned char> built_in_roots() { return {kRoots, sizeof kRoots}; }

}  // namespace zorvan::api
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
