#pragma once
// One variable of this test process's own environment, set to the test's bytes (which need not
// be UTF-8) or unset for the test's length, and put back as it was at the end.
#include <cstdlib>
#include <optional>
#include <string>

namespace zorvan::testing {

class ProcessVariable {
public:
    ProcessVariable(std::string name, std::optional<std::string> bytes) : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str())) before_ = before;
        set(bytes);
    }
    ~ProcessVariable() { set(before_); }
    ProcessVariable(const ProcessVariable&) = delete;
    ProcessVariable& operator=(const ProcessVariable&) = delete;

    void set(const std::optional<std::string>& bytes) {
        if (bytes)
            ::setenv(name_.c_str(), bytes->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace zorvan::testing
