/*
 * Registers the three drive commands as tasks. scan answers the preview scan's report as JSON,
 * while storage_access and unlock_storage each answer a single word as a JSON string. Every
 * failure text passes through reject_text.
 */
#include "app/commands/command_registry.hpp"
#include "app/drive_access/drive_access_steps.hpp"
#include "app/upload/scan_step.hpp"
#include "base/record_writer.hpp"
#include "scanner/model/report_json.hpp"

namespace zorvan::app {

namespace {

// The view is copied into a std::string before serialising, so the word becomes a quoted JSON
// string.
Answer word_answer(base::Result<std::string_view, std::string> word) {
    if (!word) return base::make_err(reject_text(word.error()));
    return base::json_text(std::string(word.value()));
}

}  // namespace

void register_drive_commands(CommandTable& table) {
    table.add("scan", CommandMode::Task, [](Invocation& call) -> Answer {
        auto report = scan_for_preview(call.app());
        if (!report) return base::make_err(reject_text(report.error()));
        return scanner::write_report_json(report.value());
    });
    table.add("storage_access", CommandMode::Task,
              [](Invocation& call) -> Answer { return word_answer(probe_storage_access(call.app())); });
    // unlock_storage also passes the calling window to the unlock step, along with the app.
    table.add("unlock_storage", CommandMode::Task,
              [](Invocation& call) -> Answer { return word_answer(unlock_storage_access(call.app(), call.window())); });
}

}  // namespace zorvan::app
