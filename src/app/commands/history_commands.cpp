#include <string>

#include "app/commands/command_registry.hpp"
#include "app/history/history_actions.hpp"
#include "app/history/history_items.hpp"
#include "app/publication/publication_steps.hpp"
#include "base/json_writer.hpp"

namespace zorvan::app {

namespace {

// A change's answer: null, or the name a file that was not a history was kept under, which the
// page then shows once.
std::string change_answer(const ChangeOutcome& outcome) {
    if (!outcome.kept_as) return null_json();
    std::string answer = "{\"keptAs\":";
    base::append_json_string(answer, *outcome.kept_as);
    return answer + "}";
}

}  // namespace

void register_history_commands(CommandTable& table) {
    table.add("history_list", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto entries = list_history(call.app());
        if (!entries) return base::make_err(reject_text(entries.error()));
        return write_history_items(to_history_items(entries.value()));
    });
    // The copies of the list's file set aside that stand in the data folder, and where that is:
    // they may hold claim codes, so the page offers the list and names them while any is there.
    table.add("history_copies", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto copies = kept_history_copies(call.app());
        if (!copies) return base::make_err(reject_text(copies.error()));
        std::string answer = "{\"folder\":";
        base::append_json_string(answer, copies.value().folder);
        answer += ",\"copies\":[";
        for (std::size_t i = 0; i < copies.value().names.size(); ++i) {
            if (i > 0) answer += ',';
            base::append_json_string(answer, copies.value().names[i]);
        }
        return answer + "]}";
    });
    // The list after the refresh, with how many records were asked about and how many of those
    // questions got no usable answer: an unchanged list is then not one brought up to date.
    table.add("history_refresh", CommandMode::Task, [](Invocation& call) -> Answer {
        auto refreshed = refresh_history(call.app());
        if (!refreshed) return base::make_err(reject_text(refreshed.error()));
        return "{\"list\":" + write_history_items(to_history_items(refreshed.value().entries)) +
               ",\"asked\":" + std::to_string(refreshed.value().asked) +
               ",\"unanswered\":" + std::to_string(refreshed.value().unanswered) + "}";
    });
    table.add("history_remove", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto session_id = call.text_arg("sessionId");
        if (!session_id.ok()) return base::make_err(session_id.error());
        auto removed = remove_history(call.app(), session_id.value());
        if (!removed) return base::make_err(reject_text(removed.error()));
        return change_answer(removed.value());
    });
    table.add("history_clear", CommandMode::Inline, [](Invocation& call) -> Answer {
        // The sessions of the list the person agreed to clear, when the page says which.
        auto shown = call.optional_texts_arg("sessionIds");
        if (!shown.ok()) return base::make_err(shown.error());
        auto cleared = clear_history(call.app(), shown.value());
        if (!cleared) return base::make_err(reject_text(cleared.error()));
        // A file that was not a history was kept aside, not deleted: the page says where.
        return change_answer(cleared.value());
    });
    table.add("history_set_aside", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto done = set_aside_history(call.app());
        if (!done) return base::make_err(reject_text(done.error()));
        // Set aside: where the file went. Still (or again) a history: the list it holds, not moved.
        // Nothing in the file's place at all is said apart: the page words that note its own way.
        if (done.value().kept_as) return change_answer(ChangeOutcome{done.value().kept_as});
        std::string answer = "{\"list\":" + write_history_items(to_history_items(done.value().entries));
        if (done.value().absent) answer += ",\"absent\":true";
        return answer + "}";
    });
}

}  // namespace zorvan::app
