#pragma once
// A child that runs until its test lets it go: the test makes the file `go`, and the child's
// shell loop ends. Tests use it where a child must still run when they look, which a fixed
// `sleep` cannot promise on a busy machine.
#include <filesystem>
#include <string>

namespace zorvan::testing {

// The shell's words for a wait until the file `go` is there, ending with status 0 when it is; the
// wait gives up once its folder is gone or after a minute, so that a test that never lets it go
// fails instead of hanging.
inline std::string wait_until_let_go(const std::filesystem::path& go) {
    const std::string file = "'" + go.string() + "'";
    return "i=0; while [ ! -e " + file + " ] && [ -d '" + go.parent_path().string() +
           "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i + 1)); done; [ -e " + file + " ]";
}

}  // namespace zorvan::testing
