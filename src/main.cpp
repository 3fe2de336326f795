// Program entry.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config/app_context.hpp"
#include "app/entry/helper_mode.hpp"
#include "host/call_channel.hpp"
#include "host/web_host.hpp"

int main(int argc, char** argv) {
    using namespace zorvan;
    const std::vector<std::string> args(argv, argv + argc);
    host::HostOptions options{app::build_app_context(app::embedded_assets()),
                              [](std::string name, std::string, host::Reply reply) {
                                  reply(false, host::error_value("Command " + name + " not found"));
                              },
                              [] { return true; }, std::getenv("ZORVAN_AUTOMATION") && std::string(std::getenv("ZORVAN_AUTOMATION")) == "1"};
    auto built = host::WebHost::build(std::move(options));
    // If build fails, main returns 0 and run is never called.
    if (!built) return 0;
    return (*built)->run();
}
