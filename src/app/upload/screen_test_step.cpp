/*
 * Sends a screen-test JSON value into the session stored by the last successful submit, then logs
 * the result with the number of defect marks. The session pointer is copied under the state lock,
 * and the lock is released before the network step runs on the blocking pool.
 */
#include "app/upload/screen_test_step.hpp"

#include <string>

#include "app/publication/publication_steps.hpp"
#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/state/log.hpp"
#include "app/steps/blocking_step.hpp"
#include "app/steps/failures.hpp"
#include "server_api/screen_test.hpp"

namespace zorvan::app {

// For example {"defects":[a,b,c]} gives 3, while a top-level array or a non-array "defects" gives
// 0.
std::size_t count_marks(const nlohmann::json& test) {
    if (!test.is_object()) return 0;
    const auto it = test.find("defects");
    return it != test.end() && it->is_array() ? it->size() : 0;
}

base::Result<base::Unit, CommandFailure> submit_screen_test(const AppHandle& app, nlohmann::json test) {
    using base::make_err;
    AppState& state = app.state();
    std::shared_ptr<const api::UploadSession> session;
    {
        auto guard = lock_state(state.session);
        if (!guard) return make_err(std::move(guard).error());
        // The shared_ptr copy keeps this session alive for the send even if a later submit
        // replaces the stored one.
        session = *guard.value();
    }
    if (!session) return make_err(CommandFailure{"server", std::string(kNothingUploadedText), std::nullopt});
    // Counted here because the value is moved into the task below and is empty afterwards.
    const std::size_t marks = count_marks(test);

    auto task = run_blocking_step([share = std::move(session), test = std::move(test)]() mutable {
        return api::run_screen_test_upload(std::move(share), std::move(test));
    });
    // This failure comes from the runtime's task, which is a separate layer from the server's
    // answer checked next.
    if (!task) return make_err(std::move(task).error());
    const auto sent = std::move(task).value();
    if (!sent) {
        append_log(state, "screen test failed: " + api::summarize_api_error(sent.error()));
        return make_err(failure_of(sent.error()));
    }
    append_log(state, "screen test sent (" + std::to_string(marks) + " marks)");
    return base::Unit{};
}

}  // namespace zorvan::app
