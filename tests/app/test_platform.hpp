#pragma once
// The platform the application tests run on: the scripted fake backend, with its clock set to
// 2024-05-01T10:00:00Z, and a temporary folder helper.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fake/fake_platform.hpp"
#include "platform/win.hpp"

namespace zorvan::testing {

inline constexpr std::int64_t kTestNowMs = 1714557600000;  // 2024-05-01T10:00:00Z

struct TestPlatform {
    TestPlatform() { fake.clock.set_unix_time_ms(kTestNowMs); }
    win::fake::FakePlatform fake;
    win::Platform platform = fake.platform();
};

// A temporary folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-app-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::u16string to_u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace zorvan::testing
