#pragma once
// The Linux backend: one object per group, answering from this machine.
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
};

}  // namespace zorvan::win::linux_backend
