#pragma once
// The application handle: what the host holds for the life of the program and lends to a
// command that asks for it. It reaches the platform services, the registered state and the
// application's local data folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::app {

struct AppState;

// The application identifier; it names the data folder.
inline constexpr std::string_view kAppIdentifier = "app.zorvan.desktop";

class AppHandle {
public:
    AppHandle(win::Platform& platform, std::shared_ptr<AppState> state)
        : platform_(platform), state_(std::move(state)) {}

    win::Platform& platform() const { return platform_; }
    AppState& state() const { return *state_; }
    const std::shared_ptr<AppState>& shared_state() const { return state_; }

    // The local application-data folder joined with the identifier (on Linux
    // $XDG_DATA_HOME or ~/.local/share, then app.zorvan.desktop); none when the platform
    // cannot resolve the folder.
    std::optional<std::filesystem::path> local_data_dir() const;

private:
    win::Platform& platform_;
    std::shared_ptr<AppState> state_;
};

}  // namespace zorvan::app
