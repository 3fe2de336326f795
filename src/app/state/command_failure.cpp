#include "app/state/command_failure.hpp"

namespace zorvan::app {

CommandFailure poisoned_lock_failure() { return CommandFailure{"server", std::string(kPoisonedLockText), std::nullopt}; }

nlohmann::json failure_to_value(CommandFailure failure) {
    nlohmann::json value = nlohmann::json::object();
    value["kind"] = std::move(failure.kind);
    value["detail"] = std::move(failure.detail);
    value["report"] = failure.report ? nlohmann::json(std::move(*failure.report)) : nlohmann::json(nullptr);
    return value;
}

}  // namespace zorvan::app
