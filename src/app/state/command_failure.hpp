#pragma once
// The structured failure that submit, submit_screen_test, check_pair and check_submit answer
// to the page instead of their result.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/record_fields.hpp"

namespace zorvan::app {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

struct CommandFailure {
    std::string kind;                   // "network", "server", "expired", "rateLimited", "badCode",
                                        // "rejected", "upgrade" or "badAnswer"
    std::string detail;                 // the text shown to the user
    std::optional<std::string> report;  // reference of a problem report, if one was sent
    // The request went out whole and no usable answer came back: the server may have acted on
    // it (made the session, kept the verdict), so the page must not say it never got there.
    bool answer_lost = false;
    // How far a server request got and what came back (api::reach_name: "notConnected",
    // "proxyRefused", "lost", ...), for the page's words; none for a failure of no request.
    std::optional<std::string> reach;
    // Asking again about a send (`check_send`) found that the server does not hold its report:
    // the send ended as this failure; it is not a question that could not be asked.
    bool send_ended = false;

    bool operator==(const CommandFailure&) const = default;
};

template <base::FieldsOf<CommandFailure> R, class F>
void describe(R& r, F&& f) {
    f("kind", r.kind);
    f("detail", r.detail);
    f("report", r.report);
    f("answerLost", r.answer_lost, base::FieldRule::OnlyWhenSet);
    f("reach", r.reach, base::FieldRule::OnlyWhenSet);
    f("sendEnded", r.send_ended, base::FieldRule::OnlyWhenSet);
}

// The failure for a state lock left poisoned by a failed task.
CommandFailure poisoned_lock_failure();

// A generic JSON object with the keys kind, detail and report (null when absent), answerLost
// and sendEnded only when true, and reach only when known; written as text its keys come out
// sorted: answerLost, detail, kind, reach, report, sendEnded.
nlohmann::json failure_to_value(CommandFailure failure);

}  // namespace zorvan::app
