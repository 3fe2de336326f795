// The Linux backend's performance counters on fixture trees laid out like the kernel's /proc and
// /sys (thermal zones as relative links from /sys/class into /sys/devices), and once on this
// machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/linux_perf_counters.hpp"
#include "support/sys_tree.hpp"

namespace zorvan::win::linux_backend {
namespace {

namespace fs = std::filesystem;

// Counter paths in the English form add_english_counter takes; the thermal one names every
// instance with '*'.
constexpr const char16_t* kTime = u"\\Processor Information(_Total)\\% Processor Time";
constexpr const char16_t* kFrequency = u"\\Processor Information(_Total)\\Processor Frequency";
constexpr const char16_t* kPerformance = u"\\Processor Information(_Total)\\% Processor Performance";
constexpr const char16_t* kZones = u"\\Thermal Zone Information(*)\\High Precision Temperature";

// The machine's files as a test lays them out, with the processors' cpufreq folders and
// thermal zones under /sys/devices reached through their class links, as the kernel has them.
class Tree : public testing::SysTree {
public:
    using Files = std::vector<std::pair<std::string, std::string>>;
    // Replaces the file's text, so a test can change /proc/stat between collections.
    void write(const std::string& path, const std::string& text) { file(path, text); }
    void cpufreq(int cpu, const Files& files) {
        for (const auto& [name, text] : files) {
            // Each text gets a trailing newline, like the kernel's own files.
            file("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/" + name, text + "\n");
        }
    }
    // No temp file when millidegrees is empty.
    void zone(int n, const std::string& millidegrees) {
        // The zone's folder exists even without a temp file, so the zone is still listed and its
        // reading is invalid.
        const std::string device = "/sys/devices/virtual/thermal/thermal_zone" + std::to_string(n);
        folder(device);
        if (!millidegrees.empty()) file(device + "/temp", millidegrees + "\n");
        // The class entry is a link into /sys/devices, the way the kernel lays zones out.
        link("/sys/class/thermal/thermal_zone" + std::to_string(n), device);
    }
};

struct Counters {
    // root is declared before perf, so it is built first, and perf gets the member rather than the
    // constructor's parameter. Swapping the two declarations would hand perf a SysRoot that is not
    // yet built. The query opens here.
    explicit Counters(const fs::path& root) : root(root), perf(this->root) {
        EXPECT_EQ(perf.open_query(nullptr, 0, &query), 0u);
    }
    SysRoot root;
    LinuxPerfCounters perf;
    PdhQuery query = 0;

    std::uint32_t add(const char16_t* path, PdhCounter* counter) {
        return perf.add_english_counter(query, path, 0, counter);
    }
    // The counter's value as a double; none when the read does not succeed with valid data.
    std::optional<double> read(PdhCounter counter, std::uint32_t format = kPdhFmtDouble) {
        PdhFmtCounterValue v;
        // A failing call and a status other than valid data both give no value.
        if (perf.get_formatted_counter_value(counter, format, nullptr, &v) != 0 || v.c_status != kPdhCstatusValidData) {
            return std::nullopt;
        }
        return v.double_value;
    }
};

// Builds /proc/stat from the given aggregate cpu line, plus one per-processor line and other lines
// the reader has to pass over.
std::string stat(const std::string& cpu_line) {
    return "cpu  " + cpu_line + "\ncpu0 1 2 3 4 5 6 7 8 0 0\nintr 12345\nctxt 999\n";
}

TEST(LinuxPerfCounters, BusyShareOfAllProcessorsBetweenTwoCollections) {
    Tree tree;
    // user nice system idle iowait irq softirq steal guest guest_nice: guest time is inside
    // user already and must not count twice.
    tree.write("/proc/stat", stat("100 20 50 800 30 0 0 0 70 5"));
    Counters c(tree.root());
    PdhCounter time = 0;
    ASSERT_EQ(c.add(kTime, &time), 0u);
    EXPECT_FALSE(c.read(time)) << "no value before a collection";
    // One collection gives a first sample but no difference yet.
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    EXPECT_FALSE(c.read(time)) << "a rate needs two collections";

    // The counted fields are user, nice, system, idle, iowait, irq, softirq and steal: 1000 ticks
    // at first and 1300 now. Idle plus iowait rises from 830 to 880, and guest's rise of 100 is
    // left out.
    tree.write("/proc/stat", stat("300 20 100 850 30 0 0 0 170 5"));
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    // 300 ticks passed, 50 of them idle.
    EXPECT_NEAR(*c.read(time), 250.0 / 300.0 * 100.0, 1e-9);

    // No tick between two collections gives no value; an unreadable file neither.
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    EXPECT_FALSE(c.read(time));
    // With the file gone, collection still returns 0, but the counter has no value.
    fs::remove(tree.at("/proc/stat"));
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    EXPECT_FALSE(c.read(time));
    EXPECT_EQ(c.perf.close_query(c.query), 0u);
    // Closing the query leaves no handle of any kind.
    EXPECT_EQ(c.perf.open_handles().total(), 0u);
}

TEST(LinuxPerfCounters, ClocksFromCpufreq) {
    Tree tree;
    tree.cpufreq(0, {{"base_frequency", "2000000"}, {"scaling_cur_freq", "3000000"}, {"cpuinfo_max_freq", "4500000"}});
    tree.cpufreq(1, {{"base_frequency", "3000000"}, {"scaling_cur_freq", "3600000"}});
    tree.cpufreq(10, {{"base_frequency", "2500000"}});  // no current clock: counts for the nominal only
    tree.write("/sys/devices/system/cpu/cpufreq/boost", "1\n");
    Counters c(tree.root());
    PdhCounter frequency = 0, performance = 0;
    ASSERT_EQ(c.add(kFrequency, &frequency), 0u);
    ASSERT_EQ(c.add(kPerformance, &performance), 0u);
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    // The frequency is the mean nominal clock over all three processors: (2000 + 3000 + 2500) / 3
    // = 2500 MHz. cpu10 counts even though it has no current clock.
    EXPECT_NEAR(*c.read(frequency), 2500.0, 1e-9);
    // 6.6 GHz running against 5 GHz nominal on the two processors that tell both.
    EXPECT_NEAR(*c.read(performance, kPdhFmtDouble | kPdhFmtNoCap100), 132.0, 1e-9);
    EXPECT_NEAR(*c.read(performance), 100.0, 1e-9) << "capped without PDH_FMT_NOCAP100";
    PdhFmtCounterValue whole;
    // The long format gives the same 2500 as an integer.
    ASSERT_EQ(c.perf.get_formatted_counter_value(frequency, kPdhFmtLong, nullptr, &whole), 0u);
    EXPECT_EQ(whole.long_value, 2500);
}

TEST(LinuxPerfCounters, TheNominalClockIsTheHighestNonBoostFrequency) {
    struct Case {
        const char* name;
        Tree::Files files;
        bool boost_switch;
        std::optional<double> mhz;
    };
    // amd-pstate's nominal clock wins over cpuinfo_max_freq. Among listed states, a top entry 1
    // MHz above the next (2601000 against 2600000 kHz) is taken as the turbo state and dropped;
    // otherwise the highest state in any order is used. cpuinfo_max_freq alone counts only when
    // there is no boost switch.
    const Case cases[] = {
        {"amd-pstate's nominal clock",
         {{"amd_pstate_nominal_freq", "3300000"}, {"cpuinfo_max_freq", "4700000"}},
         true,
         3300},
        {"the turbo state listed as base + 1 MHz",
         {{"scaling_available_frequencies", "2601000 2600000 2000000 1200000 "}},
         true,
         2600},
        {"the highest listed state", {{"scaling_available_frequencies", "1200000 2200000 1800000"}}, true, 2200},
        {"the highest clock without a boost switch", {{"cpuinfo_max_freq", "1800000"}}, false, 1800},
        {"the highest clock may be a boost clock", {{"cpuinfo_max_freq", "4700000"}}, true, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Tree tree;
        tree.cpufreq(0, k.files);
        if (k.boost_switch) tree.write("/sys/devices/system/cpu/cpufreq/boost", "1\n");
        Counters c(tree.root());
        PdhCounter frequency = 0;
        const std::uint32_t added = c.add(kFrequency, &frequency);
        // When no nominal clock can be found, the frequency counter cannot be added at all.
        if (!k.mhz) {
            EXPECT_EQ(added, kPdhCstatusNoCounter);
            continue;
        }
        ASSERT_EQ(added, 0u);
        ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
        EXPECT_NEAR(*c.read(frequency), *k.mhz, 1e-9);
    }
}

TEST(LinuxPerfCounters, ThermalZonesInTenthsOfKelvinInZoneOrder) {
    Tree tree;
    // Temperatures are in millidegrees Celsius and come out in tenths of kelvin: 45050 is 45.05 +
    // 273.15 = 318.2 K, which reads as 3182.
    tree.zone(0, "45050");
    tree.zone(2, "61000");
    tree.zone(10, "-5000");
    tree.zone(1, "");  // a zone whose temperature cannot be read
    Counters c(tree.root());
    PdhCounter zones = 0;
    ASSERT_EQ(c.add(kZones, &zones), 0u);
    std::uint32_t size = 0, count = 0;
    EXPECT_EQ(c.perf.get_formatted_counter_array(zones, kPdhFmtDouble, &size, &count, {}), kPdhInvalidData)
        << "nothing before a collection";
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    // A call with an empty buffer returns kPdhMoreData and sets size; a buffer of that size is
    // then filled.
    ASSERT_EQ(c.perf.get_formatted_counter_array(zones, kPdhFmtDouble, &size, &count, {}), kPdhMoreData);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(c.perf.get_formatted_counter_array(zones, kPdhFmtDouble, &size, &count, buffer), 0u);
    // All four zones are listed, the unreadable one included.
    ASSERT_EQ(count, 4u);
    struct Item {
        std::u16string name;
        std::uint32_t status;
        double value;
    };
    std::vector<Item> items;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each item starts with an 8-byte pointer to its instance name, followed by status and
        // value at the given offsets. The name is read through that pointer while buffer is still
        // alive.
        const std::uint8_t* rec = buffer.data() + i * kPdhFmtCounterValueItemSize;
        std::uint64_t name_at = 0;
        Item item;
        std::memcpy(&name_at, rec, 8);
        std::memcpy(&item.status, rec + kPdhItemStatusOffset, 4);
        std::memcpy(&item.value, rec + kPdhItemValueOffset, 8);
        item.name = reinterpret_cast<const char16_t*>(name_at);
        items.push_back(item);
    }
    // Zones come in numeric order, 10 after 2, not in name order.
    EXPECT_EQ(items[0].name, u"thermal_zone0");
    EXPECT_EQ(items[0].status, kPdhCstatusValidData);
    EXPECT_NEAR(items[0].value, 3182.0, 1e-9);
    EXPECT_EQ(items[1].name, u"thermal_zone1");
    EXPECT_EQ(items[1].status, kPdhCstatusInvalidData);
    EXPECT_EQ(items[2].name, u"thermal_zone2");
    // 61000 gives 334.15 K and -5000 gives 268.15 K, so a zone below freezing still reads
    // positive.
    EXPECT_NEAR(items[2].value, 3341.5, 1e-9);
    EXPECT_EQ(items[3].name, u"thermal_zone10");
    EXPECT_NEAR(items[3].value, 2681.5, 1e-9);
    PdhFmtCounterValue single;
    EXPECT_NE(c.perf.get_formatted_counter_value(zones, kPdhFmtDouble, nullptr, &single), 0u) << "a wildcard counter";
}

TEST(LinuxPerfCounters, MissingSourcesAndUnknownPathsCannotBeAdded) {
    Tree tree;
    // The only file is a processor's topology, so there is no /proc/stat, cpufreq folder or
    // thermal zone.
    tree.write("/sys/devices/system/cpu/cpu0/topology/core_id", "0\n");  // a processor without cpufreq
    Counters c(tree.root());
    PdhCounter counter = 0;
    const char16_t* paths[] = {kTime, kFrequency, kPerformance, kZones, u"\\Thermal Zone Information(*)\\Temperature"};
    // Each known path fails with kPdhCstatusNoCounter because its source is missing.
    for (std::size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(c.add(paths[i], &counter), kPdhCstatusNoCounter) << i;
    EXPECT_EQ(c.add(u"\\Memory\\Available Bytes", &counter), kPdhCstatusNoObject);
    EXPECT_EQ(c.perf.collect_query_data(c.query), kPdhNoData) << "a query without counters";
    EXPECT_EQ(c.perf.add_english_counter(12345, kTime, 0, &counter), kPdhInvalidHandle);
    EXPECT_EQ(c.perf.close_query(c.query), 0u);
    // Once a query is closed, its handle is no longer recognised.
    EXPECT_EQ(c.perf.close_query(c.query), kPdhInvalidHandle);
}

TEST(LinuxPerfCounters, PathsMatchWithoutRegardToCase) {
    Tree tree;
    tree.write("/proc/stat", stat("1 0 1 10 0 0 0 0 0 0"));
    Counters c(tree.root());
    PdhCounter counter = 0;
    // Object, instance and counter names each match in any case.
    EXPECT_EQ(c.add(u"\\PROCESSOR INFORMATION(_total)\\% processor time", &counter), 0u);
}

TEST(LinuxPerfCounters, BusyShareOnThisMachine) {
    // Reads the real /proc/stat of the machine running the test. The 100 ms pause lets ticks pass,
    // so the two collections have a difference.
    Counters c("/");
    PdhCounter time = 0;
    ASSERT_EQ(c.add(kTime, &time), 0u);
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(c.perf.collect_query_data(c.query), 0u);
    const auto busy = c.read(time);
    ASSERT_TRUE(busy);
    // Only the range is checked, since the load varies.
    EXPECT_GE(*busy, 0.0);
    EXPECT_LE(*busy, 100.0);
}

}  // namespace
}  // namespace zorvan::win::linux_backend
