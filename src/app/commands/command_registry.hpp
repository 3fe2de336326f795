#pragma once
// The full command table of the program. Each group of commands registers itself here with
// one line; a name the table does not hold answers as an unknown command.
#include <memory>

#include "app/dispatch/command_table.hpp"

namespace zorvan::app {

// app_info and open_link.
void register_app_commands(CommandTable& table);

// submit: the upload road.
void register_submit_command(CommandTable& table);

// check_pair, check_scan and check_submit: the pickup check (upload/pickup_steps.hpp).
void register_pickup_commands(CommandTable& table);

// history_list, history_copies, history_refresh, history_remove, history_clear and
// history_set_aside.
void register_history_commands(CommandTable& table);

// poll_status and submit_screen_test: the session the last submit stored.
void register_session_commands(CommandTable& table);

// scan, storage_access and unlock_storage: the preview scan and the drive-health access.
void register_drive_commands(CommandTable& table);

// cooling_start, cooling_progress and cooling_stop: the cooling load test (cooling_commands.hpp).
void register_cooling_commands(CommandTable& table);

std::shared_ptr<const CommandTable> build_command_table();

}  // namespace zorvan::app
