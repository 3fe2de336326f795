/*
 * Builds the poisoned-lock failure, and turns any failure into JSON through its describe field
 * list.
 */
#include "app/state/command_failure.hpp"

#include "base/record_writer.hpp"

namespace zorvan::app {

CommandFailure poisoned_lock_failure() {
    return CommandFailure{"server", std::string(kPoisonedLockText), std::nullopt};
}

nlohmann::json failure_to_value(CommandFailure failure) { return base::json_value(failure); }

}  // namespace zorvan::app
