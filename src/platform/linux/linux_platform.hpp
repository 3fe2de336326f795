#pragma once
// The Linux backend: one object per group, answering from the machine under a root folder
// ("/" on a running machine; a fixture tree in tests). Devices and registry keys come from the
// registered providers (linux_providers.cpp); tests may hand in lists of their own.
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
#include "platform/linux/linux_perf_counters.hpp"
#include "platform/linux/linux_pipes.hpp"
#include "platform/linux/linux_power.hpp"
#include "platform/linux/linux_processes.hpp"
#include "platform/linux/linux_processor.hpp"
#include "platform/linux/linux_providers.hpp"
#include "platform/linux/linux_random.hpp"
#include "platform/linux/linux_registry.hpp"
#include "platform/linux/linux_threads.hpp"
#include "platform/linux/linux_token.hpp"
#include "platform/linux/linux_user_proxy.hpp"
#include "platform/linux/sys_root.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPlatform {
public:
    explicit LinuxPlatform(std::filesystem::path root_folder = "/",
                           LinuxProviders provider_lists = registered_providers())
        : root(std::move(root_folder)), providers(std::move(provider_lists)) {}
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Declared first: the groups hold references to the root and the providers.
    const SysRoot root;
    const LinuxProviders providers;
    LinuxRegistry registry{root, providers.registry_values};
    LinuxDeviceSetup setup{root, providers.device_classes, registry};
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
    LinuxFiles files{root, providers.devices};
    LinuxDisplayConfig display{root};
    LinuxPerfCounters perf{root};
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
        open.add(files.open_handles());
        open.add(token.open_handles());
        open.add(perf.open_handles());
        open.add(pipes.open_handles());
        open.add(threads.open_handles());
        return open.text();
    }
};

}  // namespace zorvan::win::linux_backend
