#pragma once
// One fake of every group, wired together (device driver keys open in the fake registry), for a
// test to script and hand down as a Platform.
#include <string>

#include "platform/fake/fake_clock.hpp"
#include "platform/fake/fake_display.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_files.hpp"
#include "platform/fake/fake_firmware.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_memory.hpp"
#include "platform/fake/fake_perf.hpp"
#include "platform/fake/fake_pipes.hpp"
#include "platform/fake/fake_power.hpp"
#include "platform/fake/fake_processes.hpp"
#include "platform/fake/fake_processor.hpp"
#include "platform/fake/fake_random.hpp"
#include "platform/fake/fake_registry.hpp"
#include "platform/fake/fake_setup.hpp"
#include "platform/fake/fake_threads.hpp"
#include "platform/fake/fake_token.hpp"
#include "platform/fake/fake_user_proxy.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakePlatform {
public:
    FakeRegistry registry;
    FakeDeviceSetup setup{registry};
    FakeProcessToken token;
    FakeEnvironment environment;
    FakeClock clock;
    FakeUserProxySettings user_proxy;
    FakeProcesses processes;
    FakeKnownFolders folders;
    FakeFirmware firmware;
    FakeMemory memory;
    FakeProcessor processor;
    FakePower power;
    FakeRandom random;
    FakeFiles files;
    FakeDisplayConfig display;
    FakePerfCounters perf;
    FakeThreads threads;
    FakePipes pipes;

    Platform platform();
    // Handles still open, by kind ("files: 1, registry keys: 2"); empty when all are closed.
    std::string open_handles() const;
};

}  // namespace zorvan::win::fake
