#pragma once
// Test doubles for the platform services the application layer uses: a settable clock, a
// settable data folder, a scripted environment, a process starter that records what it was
// asked to start, and inert stand-ins for the rest.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::testing {

class TestClock : public win::Clock {
public:
    std::int64_t now_ms = 1714557600000;  // 2024-05-01T10:00:00Z
    std::int64_t unix_time_ms() override { return now_ms; }
    std::uint64_t monotonic_ns() override { return 0; }
    void sleep_ms(std::uint32_t) override {}
};

class TestFolders : public win::KnownFolders {
public:
    std::optional<std::u16string> local;
    std::optional<std::u16string> local_app_data() override { return local; }
};

class TestEnvironment : public win::Environment {
public:
    std::map<std::u16string, std::u16string> vars;
    std::optional<std::u16string> get_variable(const std::u16string& name) override {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
};

class TestProcesses : public win::Processes {
public:
    std::mutex mutex;
    std::vector<std::pair<std::u16string, std::u16string>> started;
    bool succeed = true;
    bool create_process(const std::u16string& program, const std::u16string& argument) override {
        std::lock_guard<std::mutex> l(mutex);
        started.emplace_back(program, argument);
        if (!succeed) win::set_last_error(win::kErrorFileNotFound);
        return succeed;
    }
    std::uint32_t current_process_id() override { return 4242; }
    std::optional<std::u16string> module_file_name() override { return u"/opt/zorvan/zorvan"; }
};

class NoRegistry : public win::Registry {
public:
    std::int32_t get_value(win::RegKey, const char16_t*, const char16_t*, std::uint32_t, std::uint32_t*,
                           std::uint8_t*, std::uint32_t*) override {
        return 2;
    }
    std::int32_t open_key(win::RegKey, const char16_t*, std::uint32_t, std::uint32_t, win::RegKey*) override { return 2; }
    std::int32_t enum_key(win::RegKey, std::uint32_t, char16_t*, std::uint32_t*) override { return 259; }
    std::int32_t close_key(win::RegKey) override { return 0; }
};

class NoDevices : public win::DeviceSetup {
public:
    win::DevInfoSet get_class_devs(const win::Guid*, const char16_t*, std::uint32_t) override {
        return win::kInvalidHandle;
    }
    bool enum_device_interfaces(win::DevInfoSet, const win::Guid&, std::uint32_t, win::DeviceInterfaceData*) override {
        return false;
    }
    bool get_device_interface_detail(win::DevInfoSet, const win::DeviceInterfaceData&, std::span<std::uint8_t>,
                                     std::uint32_t*, win::DevInfoData*) override {
        return false;
    }
    bool enum_device_info(win::DevInfoSet, std::uint32_t, win::DevInfoData*) override { return false; }
    bool get_device_registry_property(win::DevInfoSet, const win::DevInfoData&, std::uint32_t, std::uint32_t*,
                                      std::span<std::uint8_t>, std::uint32_t*) override {
        return false;
    }
    win::RegKey open_dev_reg_key(win::DevInfoSet, const win::DevInfoData&, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::uint32_t) override {
        return win::kInvalidHandle;
    }
    bool destroy_device_info_list(win::DevInfoSet) override { return true; }
};

class NoToken : public win::ProcessToken {
public:
    bool open_process_token(std::uint32_t, win::Handle*) override {
        win::set_last_error(win::kErrorAccessDenied);
        return false;
    }
    bool get_token_information(win::Handle, std::uint32_t, std::span<std::uint8_t>, std::uint32_t*) override {
        return false;
    }
    bool close_token(win::Handle) override { return true; }
};

class NoProxy : public win::UserProxySettings {
public:
    bool get_ie_proxy_config_for_current_user(win::IeProxyConfig*) override { return false; }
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
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every service at once, bundled as the program bundles them.
struct TestPlatform {
    NoRegistry registry;
    NoDevices setup;
    NoToken token;
    TestEnvironment environment;
    TestClock clock;
    NoProxy user_proxy;
    TestProcesses processes;
    TestFolders folders;
    win::Platform platform{registry, setup, token, environment, clock, user_proxy, processes, folders};
};

inline std::u16string to_u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace zorvan::testing
