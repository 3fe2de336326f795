#pragma once
// The application on the fake platform, pointed at the stand-in server on 127.0.0.1 (over plain
// http, or over https with the tests' certificate, which this suite's clients alone trust) with its
// data folder in a temporary directory, and a way to call a command as the page does.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app_handle.hpp"
#include "app/command_call.hpp"
#include "app/commands/command_registry.hpp"
#include "app/state/app_state.hpp"
#include "base/json_reader.hpp"
#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"
#include "support/server_stand_in.hpp"
#include "support/temp_dir.hpp"

namespace zorvan::testing {

// The tests' own certificate and key (made by the build), for an https stand-in.
inline TlsFiles test_tls_files() {
    return TlsFiles{std::string(ZORVAN_TEST_TLS) + "/cert.pem", std::string(ZORVAN_TEST_TLS) + "/key.pem"};
}

class UploadFixture : public ::testing::Test {
protected:
    UploadFixture() = default;
    explicit UploadFixture(std::optional<TlsFiles> tls) : stand_in({}, 0, std::move(tls)) {}

    win::fake::FakePlatform fake;
    win::Platform platform = fake.platform();
    TempDir data;
    ServerStandIn stand_in;
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>(fake.clock);
    std::shared_ptr<app::AppHandle> handle = std::make_shared<app::AppHandle>(platform, state);
    app::Dispatcher dispatcher{app::build_command_table(), handle};

    void SetUp() override {
        fake.folders.local_app_data_path = base::to_utf16(data.path().string());
        fake.environment.set("ZORVAN_SERVER", stand_in.url());
    }

    std::filesystem::path history_file() const { return data.path() / "app.zorvan.desktop" / "history.json"; }

    // Calls the command and waits for its one answer.
    Reply call(const std::string& name, const std::string& args = "{}") { return call_command(dispatcher, name, args); }

    std::string log() {
        auto guard = state->log.lock();
        return *guard;
    }

    // The log's messages without their time stamps.
    std::vector<std::string> log_lines() {
        std::vector<std::string> out;
        const std::string text = log();
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            out.push_back(line.substr(line.find("] ") + 2));
            start = end + 1;
        }
        return out;
    }

    static nlohmann::json value_of(const std::string& json) {
        auto v = base::parse_json_value(json);
        EXPECT_TRUE(v.ok()) << json;
        return v.ok() ? v.value() : nlohmann::json();
    }
};

// The same over https: once the handshake has checked the stand-in's certificate, only it can answer.
class SecureUploadFixture : public UploadFixture {
protected:
    SecureUploadFixture() : UploadFixture(test_tls_files()) {}
};

}  // namespace zorvan::testing
