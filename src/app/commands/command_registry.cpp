/*
 * Builds the one command table by letting each command group add its entries in turn; callers
 * receive it as a shared const table.
 */
#include "app/commands/command_registry.hpp"

namespace zorvan::app {

std::shared_ptr<const CommandTable> build_command_table() {
    auto table = std::make_shared<CommandTable>();
    register_app_commands(*table);
    register_submit_command(*table);
    register_pickup_commands(*table);
    register_history_commands(*table);
    register_session_commands(*table);
    register_drive_commands(*table);
    register_cooling_commands(*table);
    return table;
}

}  // namespace zorvan::app
