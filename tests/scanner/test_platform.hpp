#pragma once
// Minimal test doubles of the platform groups the scanner uses, and the one place that bundles
// them into a win::Platform. They behave like the Windows calls they stand for.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fake/fake_platform.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner::fakes {

// RegGetValueW over an in-memory map: a null data pointer probes the size; a buffer smaller
// than the value gives ERROR_MORE_DATA with the needed size; a missing value gives
// ERROR_FILE_NOT_FOUND. A null subkey reads under the key itself.
class TestRegistry : public win::Registry {
public:
    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Call {
        bool subkey_null = false;
        std::uint32_t flags = 0;
        bool data_null = false;
        std::uint32_t size_in = 0;
    };

    void set(win::RegKey root, const std::u16string& subkey, const std::u16string& name, Value v) {
        values_[{root, subkey, name}] = std::move(v);
    }
    // A UTF-16 text stored with its terminator (as RegSetValueExW is normally called) or without.
    void set_text(win::RegKey root, const std::u16string& subkey, const std::u16string& name,
                  const std::u16string& text, bool terminator = true, std::uint32_t type = win::kRegSz) {
        std::vector<std::uint8_t> bytes;
        for (char16_t u : text) {
            bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        if (terminator) bytes.insert(bytes.end(), {0, 0});
        set(root, subkey, name, {type, std::move(bytes)});
    }
    void set_dword(win::RegKey root, const std::u16string& subkey, const std::u16string& name, std::uint32_t v) {
        set(root, subkey, name,
            {win::kRegDword,
             {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}});
    }

    // Runs after every size probe (to change a value between the two calls).
    std::function<void()> after_probe;
    std::vector<Call> calls;

    std::int32_t get_value(win::RegKey key, const char16_t* subkey, const char16_t* value, std::uint32_t flags,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) override {
        calls.push_back({subkey == nullptr, flags, data == nullptr, data_size ? *data_size : 0});
        const auto it = values_.find({key, subkey ? std::u16string(subkey) : std::u16string(), value});
        if (it == values_.end()) return static_cast<std::int32_t>(win::kErrorFileNotFound);
        const Value& v = it->second;
        const auto size = static_cast<std::uint32_t>(v.bytes.size());
        if (type) *type = v.type;
        if (data == nullptr) {
            *data_size = size;
            if (after_probe) after_probe();
            return 0;
        }
        if (*data_size < size) {
            *data_size = size;
            return static_cast<std::int32_t>(win::kErrorMoreData);
        }
        if (size) std::memcpy(data, v.bytes.data(), size);
        *data_size = size;
        return 0;
    }
    std::int32_t open_key(win::RegKey, const char16_t*, std::uint32_t, std::uint32_t, win::RegKey*) override {
        return static_cast<std::int32_t>(win::kErrorFileNotFound);
    }
    std::int32_t enum_key(win::RegKey, std::uint32_t, char16_t*, std::uint32_t*) override {
        return static_cast<std::int32_t>(win::kErrorNoMoreItems);
    }
    std::int32_t close_key(win::RegKey) override { return 0; }

private:
    std::map<std::tuple<win::RegKey, std::u16string, std::u16string>, Value> values_;
};

// SetupAPI over a list of interface members. The detail call writes the path after the 4-byte
// size field and fails with ERROR_INSUFFICIENT_BUFFER when it does not fit.
class TestDeviceSetup : public win::DeviceSetup {
public:
    struct Member {
        std::u16string path;
        bool detail_fails = false;
    };
    std::vector<Member> members;
    std::optional<std::uint32_t> enum_fails_at;  // enumeration stops here although members remain
    bool bad_arguments = false;                  // a call received arguments the real one rejects

    win::DevInfoSet get_class_devs(const win::Guid*, const char16_t*, std::uint32_t) override { return 1; }
    bool enum_device_interfaces(win::DevInfoSet, const win::Guid&, std::uint32_t index,
                                win::DeviceInterfaceData* data) override {
        if (data->cb_size != 32) bad_arguments = true;
        if ((enum_fails_at && index >= *enum_fails_at) || index >= members.size()) {
            win::set_last_error(win::kErrorNoMoreItems);
            return false;
        }
        data->reserved = index;
        return true;
    }
    bool get_device_interface_detail(win::DevInfoSet, const win::DeviceInterfaceData& data,
                                     std::span<std::uint8_t> detail, std::uint32_t* required_size,
                                     win::DevInfoData* device) override {
        std::uint32_t cb_size = 0;
        if (detail.size() >= 4) std::memcpy(&cb_size, detail.data(), 4);
        if (cb_size != 8 || required_size != nullptr || device != nullptr) bad_arguments = true;
        const Member& m = members.at(static_cast<std::size_t>(data.reserved));
        const std::size_t needed = 4 + 2 * (m.path.size() + 1);
        if (m.detail_fails || needed > detail.size()) {
            win::set_last_error(m.detail_fails ? win::kErrorInvalidParameter : win::kErrorInsufficientBuffer);
            return false;
        }
        for (std::size_t i = 0; i <= m.path.size(); ++i) {
            const char16_t u = i < m.path.size() ? m.path[i] : u'\0';
            detail[4 + 2 * i] = static_cast<std::uint8_t>(u & 0xff);
            detail[5 + 2 * i] = static_cast<std::uint8_t>(u >> 8);
        }
        return true;
    }
    bool enum_device_info(win::DevInfoSet, std::uint32_t, win::DevInfoData*) override { return false; }
    bool get_device_registry_property(win::DevInfoSet, const win::DevInfoData&, std::uint32_t, std::uint32_t*,
                                      std::span<std::uint8_t>, std::uint32_t*) override {
        return false;
    }
    win::RegKey open_dev_reg_key(win::DevInfoSet, const win::DevInfoData&, std::uint32_t, std::uint32_t,
                                 std::uint32_t, std::uint32_t) override {
        return win::kInvalidHandle;
    }
    bool destroy_device_info_list(win::DevInfoSet) override { return true; }
};

// The process token: counts open and closed handles so tests can check none is leaked.
class TestToken : public win::ProcessToken {
public:
    bool open_ok = true;
    bool query_ok = true;
    std::uint32_t elevation = 0;
    int opened = 0;
    int closed = 0;

    bool open_process_token(std::uint32_t access, win::Handle* token) override {
        if (!open_ok || access != win::kTokenQuery) {
            win::set_last_error(win::kErrorAccessDenied);
            return false;
        }
        ++opened;
        *token = 42;
        return true;
    }
    bool get_token_information(win::Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                               std::uint32_t* return_length) override {
        if (!query_ok || token != 42 || info_class != win::kTokenElevationClass || buffer.size() < 4) {
            win::set_last_error(win::kErrorInvalidParameter);
            return false;
        }
        std::memcpy(buffer.data(), &elevation, 4);
        *return_length = 4;
        return true;
    }
    bool close_token(win::Handle) override {
        ++closed;
        return true;
    }
};

// A monotonic clock that advances by `step` at every reading.
class TestClock : public win::Clock {
public:
    std::uint64_t now = 1'000'000;
    std::int64_t step = 1'000;
    std::int64_t unix_time_ms() override { return 1'700'000'000'000; }
    std::uint64_t monotonic_ns() override {
        const std::uint64_t v = now;
        now += step;
        return v;
    }
    void sleep_ms(std::uint32_t) override {}
};

class TestEnvironment : public win::Environment {
public:
    std::optional<std::u16string> get_variable(const std::u16string&) override { return std::nullopt; }
};

class TestUserProxy : public win::UserProxySettings {
public:
    bool get_ie_proxy_config_for_current_user(win::IeProxyConfig*) override {
        win::set_last_error(win::kErrorFileNotFound);
        return false;
    }
};

class TestProcesses : public win::Processes {
public:
    bool create_process(const std::u16string&, const std::u16string&) override { return false; }
    std::uint32_t current_process_id() override { return 4242; }
    std::optional<std::u16string> module_file_name() override { return std::nullopt; }
};

class TestFolders : public win::KnownFolders {
public:
    std::optional<std::u16string> local_app_data() override { return std::nullopt; }
};

// Every double of one test machine.
struct TestMachine {
    TestRegistry registry;
    TestDeviceSetup setup;
    TestToken token;
    TestEnvironment environment;
    TestClock clock;
    TestUserProxy user_proxy;
    TestProcesses processes;
    TestFolders folders;
    // Groups the scanner's own doubles do not cover come from the shared scripted backend.
    win::fake::FakePlatform rest;
};

// The only place a win::Platform is assembled for scanner tests.
inline win::Platform make_platform(TestMachine& m) {
    return win::Platform{m.registry,        m.setup,          m.token,         m.environment,    m.clock,
                         m.user_proxy,      m.processes,      m.folders,       m.rest.firmware,  m.rest.memory,
                         m.rest.processor,  m.rest.power,     m.rest.random,   m.rest.files,     m.rest.display,
                         m.rest.perf,       m.rest.threads,   m.rest.pipes};
}

}  // namespace zorvan::scanner::fakes
