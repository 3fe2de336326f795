#include "platform/fake/fake_platform.hpp"

namespace zorvan::win::fake {

Platform FakePlatform::platform() {
    return Platform{registry, setup,     token,  environment, clock, user_proxy, processes, folders, firmware,
                    memory,   processor, power,  random,      files, display,    perf,      threads, pipes};
}

std::string FakePlatform::open_handles() const {
    std::string out;
    auto add = [&out](const char* what, std::size_t n) {
        if (n == 0) return;
        if (!out.empty()) out += ", ";
        out += what;
        out += ": ";
        out += std::to_string(n);
    };
    add("files", files.open_handle_count());
    add("registry keys", registry.open_handle_count());
    add("device sets", setup.open_set_count());
    add("tokens", token.open_count());
    add("pipes, events and processes", pipes.open_handle_count());
    add("counter queries", perf.open_query_count());
    return out;
}

}  // namespace zorvan::win::fake
