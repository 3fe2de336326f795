#pragma once
// What a command body sees of its call: the page's named arguments, and on request the values
// the host supplies itself: the registered state, the application handle and the calling
// window. Argument failures come back as the host's rejection, so a body reads its arguments
// first and returns the rejection as it is:
//
//     auto url = call.text_arg("url");
//     if (!url.ok()) return base::make_err(url.error());
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/dispatch/answer.hpp"
#include "app/dispatch/call_args.hpp"
#include "base/result.hpp"

namespace zorvan::app {

class Invocation {
public:
    Invocation(std::shared_ptr<AppHandle> app, std::string command, base::JsonPart arguments, win::Handle window)
        : app_(std::move(app)), args_(std::move(command), std::move(arguments)), window_(window) {}

    const std::string& command() const { return args_.command(); }

    base::Result<std::string, Rejection> text_arg(std::string_view key) const;
    base::Result<std::optional<std::vector<std::string>>, Rejection> optional_texts_arg(std::string_view key) const;
    base::Result<nlohmann::json, Rejection> value_arg(std::string_view key) const;

    // The argument `state`.
    AppState& state() const { return app_->state(); }
    const std::shared_ptr<AppState>& shared_state() const { return app_->shared_state(); }
    // The application handle.
    AppHandle& app() const { return *app_; }
    const std::shared_ptr<AppHandle>& shared_app() const { return app_; }
    win::Platform& platform() const { return app_->platform(); }
    // The calling window's native handle; 0 when the host has none.
    win::Handle window() const { return window_; }

private:
    std::shared_ptr<AppHandle> app_;
    CallArgs args_;
    win::Handle window_;
};

}  // namespace zorvan::app
