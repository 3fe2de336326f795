/*
 * Registers two inline commands. app_info gathers the program's facts, including the server
 * address for the platform's environment, and answers them as JSON. open_link answers true or
 * false for an address the page sends.
 */
#include "app/commands/app_info.hpp"
#include "app/commands/command_registry.hpp"
#include "app/commands/open_link.hpp"
#include "server_api/server_address.hpp"

namespace zorvan::app {

void register_app_commands(CommandTable& table) {
    table.add("app_info", CommandMode::Inline, [](Invocation& call) -> Answer {
        win::Platform& platform = call.platform();
        return write_app_info(app_info(call.state(), platform, api::server_base_url(platform.environment)));
    });
    table.add("open_link", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto url = call.text_arg("url");
        // A missing or non-text url argument is answered with the argument's own error, without
        // going through reject_text.
        if (!url.ok()) return base::make_err(url.error());
        return std::string(open_link(call.platform(), url.value()) ? "true" : "false");
    });
}

}  // namespace zorvan::app
