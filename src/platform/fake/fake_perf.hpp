#pragma once
// Scripted PDH counters: per counter path whether it can be added, one reading per collection
// (the last repeats), and instance arrays for wildcard counters. Open queries are counted.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counter_array.hpp"
#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

struct FakeCounterReading {
    std::uint32_t status = 0;  // what PdhGetFormattedCounterValue returns
    std::uint32_t c_status = kPdhCstatusValidData;
    double value = 0.0;
};

// One instance of a wildcard counter: its name, CStatus and value.
using FakeCounterItem = CounterItem;

struct FakeCounter {
    std::uint32_t add_status = 0;
    std::vector<FakeCounterReading> readings;          // single-value reads, one per collection
    std::vector<std::vector<FakeCounterItem>> arrays;  // array reads, one per collection
};

class FakePerfCounters final : public PerfCounters {
public:
    void set_counter(std::string_view path, FakeCounter counter);  // unknown paths cannot be added
    std::uint32_t open_status = 0;
    std::uint32_t collect_status = 0;
    // Queries opened and not closed (their counters close with them).
    OpenHandles open_handles() const;

    std::uint32_t open_query(const char16_t* data_source, std::uint64_t user_data, PdhQuery* query) override;
    std::uint32_t add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t user_data,
                                      PdhCounter* counter) override;
    std::uint32_t collect_query_data(PdhQuery query) override;
    std::uint32_t get_formatted_counter_value(PdhCounter counter, std::uint32_t format, std::uint32_t* type,
                                              PdhFmtCounterValue* value) override;
    std::uint32_t get_formatted_counter_array(PdhCounter counter, std::uint32_t format, std::uint32_t* buffer_size,
                                              std::uint32_t* item_count, std::span<std::uint8_t> buffer) override;
    std::uint32_t close_query(PdhQuery query) override;

private:
    struct Added {
        PdhQuery query = 0;
        std::u16string path;
    };
    std::size_t collections(PdhQuery query) const;

    mutable std::mutex mutex_;
    std::map<std::u16string, FakeCounter> counters_;
    HandleTable<std::size_t> queries_;  // each holds its collections so far
    HandleTable<Added> added_;
};

}  // namespace zorvan::win::fake
