/*
 * Keeps the publication state of sent reports up to date from the server. poll_status asks about
 * the one session held in the app state, and reduce_poll turns the outcome into a PollResult.
 * refresh_history asks about every pending record in one blocking step. Both write each answer
 * into history.json through apply_status_to_history, which takes the history lock, reloads the
 * file and saves it per answer, so no lock is held while the server is being asked.
 */
#include "app/publication/publication_steps.hpp"

#include <algorithm>
#include <array>

#include "app/history/history_actions.hpp"
#include "app/history/history_store.hpp"
#include "app/history/status_update.hpp"
#include "app/state/app_state.hpp"
#include "app/state/lock_state.hpp"
#include "app/steps/blocking_step.hpp"

namespace zorvan::app {

namespace {

// Indexed by PublicationState's value, so the order must stay that of the enum: Waiting, the third
// value, reads "waiting".
constexpr std::array<std::string_view, 4> kPublicationWords = {"published", "expired", "waiting", "unknown"};

}  // namespace

base::Result<base::Unit, IoError> apply_status_to_history(const AppHandle& app, const std::filesystem::path& path,
                                                          std::string_view session_id,
                                                          const api::SessionStatus& status) {
    const LogSink log = state_log_sink(app);
    // The lock is taken before the load and kept until the function returns, so no other command
    // can change the file between this load and its save.
    auto lock = lock_history_for(path, kTaskLockWait, FolderUse::Create);
    if (!lock) return base::make_err(std::move(lock).error().error);
    auto loaded = load_history_to_change(lock.value(), path, app.platform().clock, log);
    if (!loaded) return base::make_err(std::move(loaded).error());
    Entry* entry = find_entry(loaded.value().entries, session_id);
    // A record removed meanwhile is not an error; the file is left untouched.
    if (entry == nullptr) return base::Unit{};
    apply_session_status(*entry, status);
    auto saved = save_history(path, loaded.value().entries, loaded.value().found, log);
    if (!saved) return base::make_err(std::move(saved).error());
    return base::Unit{};
}

std::string_view to_text(PublicationState s) { return kPublicationWords[static_cast<std::size_t>(s)]; }

PollResult reduce_poll(const base::Result<api::SessionStatus, api::ApiError>& outcome) {
    if (outcome) {
        const api::SessionStatus& status = outcome.value();
        if (status.certificate) {
            return PollResult{PublicationState::Published, status.certificate->url, status.certificate->public_id};
        }
        if (status.status == api::SessionState::Expired) return PollResult{PublicationState::Expired, {}, {}};
        return PollResult{PublicationState::Waiting, {}, {}};
    }
    const api::ApiError& error = outcome.error();
    if (error.is<api::ApiError::Network>()) return PollResult{PublicationState::Waiting, {}, {}};
    // An unexpected answer with a status up to 499 counts as waiting: 404 gives Waiting, 503 gives
    // Unknown. Any error kind other than Network and Unexpected also falls through to Unknown.
    if (const auto* e = std::get_if<api::ApiError::Unexpected>(&error.value); e && e->status <= 499) {
        return PollResult{PublicationState::Waiting, {}, {}};
    }
    return PollResult{PublicationState::Unknown, {}, {}};
}

base::Result<PollResult, std::string> poll_status(const AppHandle& app) {
    using base::make_err;
    std::shared_ptr<const api::UploadSession> session;
    {
        // The session pointer is copied out inside this block so the state lock is released before
        // the network call.
        auto guard = lock_state_text(app.state().session);
        if (!guard) return make_err(std::move(guard).error());
        session = *guard.value();
    }
    if (!session) return make_err(std::string(kNothingUploadedText));
    // Copied before the session pointer is moved into the task below.
    const std::string session_id = session->created.session_id;

    auto task = run_blocking_step([share = std::move(session)]() mutable {
        auto status = api::run_session_status(share);
        share.reset();
        return status;
    });
    if (!task) return make_err(std::move(task).error().detail);
    const auto outcome = std::move(task).value();

    // Only a status the server answered reaches the history; a failed poll leaves the record as it
    // was.
    if (outcome) {
        // The answer does not depend on the history: a record the user removed, or a file that
        // cannot be written, changes nothing here.
        if (const auto path = history_path(app)) (void)apply_status_to_history(app, *path, session_id, outcome.value());
    }
    return reduce_poll(outcome);
}

std::vector<Entry> pending_entries(const std::vector<Entry>& entries) {
    std::vector<Entry> pending;
    for (const Entry& e : entries) {
        // A record with a certificate or marked expired is settled and is not asked about again.
        if (!e.certificate_url && !e.expired) pending.push_back(e);
    }
    return pending;
}

base::Result<RefreshedHistory, std::string> refresh_history(const AppHandle& app) {
    using base::make_err;
    const auto path = history_path(app);
    if (!path) return make_err(std::string(kNoDataFolderText));
    win::Platform& platform = app.platform();

    // A history that could not be read fails the refresh: the page keeps the list it shows.
    auto loaded = read_history(*path, platform.clock, state_log_sink(app));
    if (!loaded) return make_err(loaded.error().describe());
    std::vector<api::StatusQuery> queries;
    for (const Entry& e : pending_entries(loaded.value())) {
        queries.push_back(api::StatusQuery{e.session_id, e.server, e.upload_token, e.claim_expires_at});
    }
    // No history lock across the queries: other commands may change the file meanwhile, and
    // each answer is applied to the file as it is then.
    const std::size_t asked = queries.size();
    auto task = run_blocking_step([&platform, queries = std::move(queries)]() mutable {
        return api::run_session_status_with_proxy(platform.environment, platform.user_proxy, platform.clock,
                                                  std::move(queries));
    });
    if (!task) return make_err(std::move(task).error().detail);
    // min keeps unanswered from wrapping below zero if more answers come back than were asked:
    // with 5 asked and 3 answered, unanswered is 2; with 6 answers it is 0.
    const std::size_t answered_count = std::min(task.value().size(), asked);

    for (const api::EntryStatus& answered : task.value()) {
        // Each answer takes the lock and reloads the file again; the first failed save ends the
        // refresh, with the answers before it already saved.
        auto saved = apply_status_to_history(app, *path, answered.session_id, answered.status);
        if (!saved) return make_err(saved.error().describe());
    }
    // Read again so the page gets the whole file as it now stands, including records that were not
    // pending and changes other commands made meanwhile.
    auto refreshed = read_history(*path, platform.clock, state_log_sink(app));
    if (!refreshed) return make_err(refreshed.error().describe());
    return RefreshedHistory{std::move(refreshed).value(), asked, asked - answered_count};
}

}  // namespace zorvan::app
