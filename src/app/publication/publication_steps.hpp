#pragma once
// Whether sent reports were published: the poll of the session just uploaded (for the done
// screen) and the refresh of every pending history record (for the history screen). Both
// bring the history records up to date from the server's answers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/history/entry.hpp"
#include "app/history/history_store.hpp"
#include "base/record_fields.hpp"
#include "base/result.hpp"
#include "server_api/session_status.hpp"

namespace zorvan::app {

inline constexpr std::string_view kNothingUploadedText = "nothing uploaded";

enum class PublicationState { Published, Expired, Waiting, Unknown };

std::string_view to_text(PublicationState s);

// The poll's answer: the certificate's address and id only when published.
struct PollResult {
    PublicationState state = PublicationState::Waiting;
    std::optional<std::string> certificate_url;
    std::optional<std::string> public_id;
    bool operator==(const PollResult&) const = default;
};

template <base::FieldsOf<PollResult> R, class F>
void describe(R& r, F&& f) {
    f("state", r.state);
    f("certificateUrl", r.certificate_url);
    f("publicId", r.public_id);
}

// A certificate makes it published whatever the stage says; an expired stage without one is
// expired; any other stage is still waiting. A failure that got no answer from our server (no
// answer at all, or another's page below 500) is waiting too, so the page keeps asking; the
// server's own refusal, or a failure of 500 and above, is unknown.
// The status of one session applied to its first record in a fresh load, and the list saved.
// Nothing is saved when no record has the id.
base::Result<base::Unit, IoError> apply_status_to_history(const AppHandle& app, const std::filesystem::path& path,
                                                          std::string_view session_id,
                                                          const api::SessionStatus& status);

PollResult reduce_poll(const base::Result<api::SessionStatus, api::ApiError>& outcome);

// poll_status: the current session's status through its own client; a status answered also
// updates the session's history record, if there is one. Fails only with "poisoned lock: ...",
// "nothing uploaded" or a failed task's text.
base::Result<PollResult, std::string> poll_status(const AppHandle& app);

// Records neither published nor known to be expired, in file order.
std::vector<Entry> pending_entries(const std::vector<Entry>& entries);

// What a refresh did: the whole history after it, how many records it asked the server about,
// and how many of those questions got no answer it could use (no server reached, a refused or
// unusable answer, a record not asked once the run's time was up). A list that comes back
// unchanged is not a list brought up to date when a question went unanswered: the page says so.
struct RefreshedHistory {
    std::vector<Entry> entries;
    std::size_t asked = 0;
    std::size_t unanswered = 0;
};

// history_refresh: asks about every pending record, applies each answer to a fresh load of the
// file (so a record removed meanwhile stays removed) and answers the whole history with the
// count of questions and of those unanswered. Fails with "no data folder", a save's text or a
// failed task's text.
base::Result<RefreshedHistory, std::string> refresh_history(const AppHandle& app);

}  // namespace zorvan::app
