#pragma once
// The Linux backend: one object per group, answering from the machine under a root folder
// ("/" on a running machine; a fixture tree in tests).
#include <filesystem>
#include <string>

#include "platform/handle_table.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/linux_device_setup.hpp"
#include "platform/linux/linux_display_config.hpp"
#include "platform/linux/linux_environment.hpp"
#include "platform/linux/linux_files.hpp"
#include "platform/linux/linux_firmware.hpp"
#include "platform/linux/linux_known_folders.hpp"
#include "platform/linux/linux_memory.hpp"
#include "platform/linux/linux_power.hpp"
#include "platform/linux/linux_processes.hpp"
#include "platform/linux/linux_processor.hpp"
#include "platform/linux/linux_random.hpp"
#include "platform/linux/linux_registry.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/linux_threads.hpp"
#include "platform/linux/linux_token.hpp"
#include "platform/linux/linux_user_proxy.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPlatform {
public:
    explicit LinuxPlatform(std::filesystem::path root_folder = "/") : root(std::move(root_folder)) {}
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Declared first: every group that reads files holds a reference to it.
    const SysRoot root;
    LinuxRegistry registry{root};
    LinuxDeviceSetup setup;
    LinuxProcessToken token;
    LinuxEnvironment environment;
    LinuxClock clock;
    LinuxUserProxySettings user_proxy;
    LinuxProcesses processes;
    LinuxKnownFolders folders;
    LinuxFirmware firmware{root};
    LinuxMemory memory{root, firmware};
    LinuxProcessor processor{root};
    LinuxPower power{root};
    LinuxRandom random;
    LinuxFiles files;
    LinuxDisplayConfig display{root};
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
        return open.text();
    }
};

}  // namespace zorvan::win::linux_backend
