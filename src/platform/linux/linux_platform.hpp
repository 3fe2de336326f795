#pragma once
// The Linux backend: one object per group, answering from this machine.
#include <string>

#include "platform/handle_table.hpp"
#include "platform/linux/linux_perf_counters.hpp"
#include "platform/linux/linux_registry.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/linux_system.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPlatform {
public:
    LinuxRegistry registry;
    LinuxDeviceSetup setup;
    LinuxProcessToken token;
    LinuxEnvironment environment;
    LinuxClock clock;
    LinuxUserProxySettings user_proxy;
    LinuxProcesses processes;
    LinuxKnownFolders folders;
    LinuxFirmware firmware;
    LinuxMemory memory{firmware};
    LinuxProcessor processor;
    LinuxPower power;
    LinuxRandom random;
    LinuxFiles files;
    LinuxDisplayConfig display;
    LinuxPerfCounters perf;
    LinuxThreads threads;
    LinuxPipes pipes;

    Platform platform() {
        return Platform{registry, setup,     token, environment, clock, user_proxy, processes, folders, firmware,
                        memory,   processor, power, random,      files, display,    perf,      threads, pipes};
    }

    // Handles still open, by kind ("registry keys: 1, tokens: 2"); empty when all are closed.
    std::string open_handles() const {
        OpenHandles open;
        open.add(registry.open_handles());
        open.add(setup.open_handles());
        open.add(token.open_handles());
        open.add(perf.open_handles());
        open.add(threads.open_handles());
        return open.text();
    }
};

}  // namespace zorvan::win::linux_backend
