/*
 * Builds the Platform that hands each fake to the code under test, and sums the open handles of
 * the fakes that keep handle tables into one text report.
 */
#include "platform/fake/fake_platform.hpp"

namespace zorvan::win::fake {

Platform FakePlatform::platform() {
    return Platform{registry, setup,     token, environment, clock, user_proxy, processes, folders, firmware,
                    memory,   processor, power, random,      files, display,    perf,      threads, pipes};
}

std::string FakePlatform::open_handles() const {
    OpenHandles open;
    open.add(files.open_handles());
    open.add(registry.open_handles());
    open.add(setup.open_handles());
    open.add(token.open_handles());
    // The pipes fake counts pipes, events and helper processes together in one table.
    open.add(pipes.open_handles());
    open.add(perf.open_handles());
    open.add(threads.open_handles());
    return open.text();
}

}  // namespace zorvan::win::fake
