#include "app/commands/command_registry.hpp"
#include "app/commands/open_link.hpp"

namespace zorvan::app {

void register_app_commands(CommandTable& table) {
    table.add("open_link", CommandMode::Inline, [](Invocation& call) -> Answer {
        auto url = call.text_arg("url");
        if (!url.ok()) return base::make_err(url.error());
        return std::string(open_link(call.platform(), url.value()) ? "true" : "false");
    });
}

}  // namespace zorvan::app
