/*
 * Scripts PDH counters. Each query lives in a handle table whose value counts its collections;
 * each added counter lives in a second table with its query and lower-cased path. A read picks the
 * reading or array for the current count, so the n-th collect_query_data exposes the n-th scripted
 * entry and the last entry repeats once the list runs out. Closing a query also closes its
 * counters.
 */
#include "platform/fake/fake_perf.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text.hpp"
#include "platform/counter_array.hpp"

namespace zorvan::win::fake {

void FakePerfCounters::set_counter(std::string_view path, FakeCounter counter) {
    std::lock_guard lock(mutex_);
    // Paths are stored lower-cased, so counters are added by path in any ASCII case.
    counters_[base::ascii_lower(base::to_utf16(path))] = std::move(counter);
}

OpenHandles FakePerfCounters::open_handles() const {
    std::lock_guard lock(mutex_);
    return queries_.open_handles();
}

namespace {

// The whole-number forms of a planted reading. A reading they cannot hold (not a number, an
// infinity, out of range) leaves them 0: casting it would be undefined, and tests plant such
// readings on purpose.
template <typename Int>
Int whole_part(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    // For int32, lowest is -2^31, so 2147483647.5 casts to 2147483647 while 2147483648.0 gives 0.
    constexpr double past_highest = -lowest;  // 2^31 or 2^63, exactly representable
    if (value < lowest || value >= past_highest) return 0;
    // The cast truncates toward zero; for example, -1.7 becomes -1.
    return static_cast<Int>(value);
}

}  // namespace

// Callers already hold the mutex, so this does not lock. A closed query yields 0, and its counters
// read as never collected.
std::size_t FakePerfCounters::collections(PdhQuery query) const {
    const std::size_t* n = queries_.find(query, HandleKind::CounterQuery);
    return n ? *n : 0;
}

std::uint32_t FakePerfCounters::open_query(const char16_t*, std::uint64_t, PdhQuery* query) {
    std::lock_guard lock(mutex_);
    if (query == nullptr) return kPdhInvalidArgument;
    if (open_status != 0) return open_status;
    *query = queries_.open(HandleKind::CounterQuery, 0);
    return 0;
}

std::uint32_t FakePerfCounters::add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t,
                                                    PdhCounter* counter) {
    std::lock_guard lock(mutex_);
    if (queries_.find(query, HandleKind::CounterQuery) == nullptr) return kPdhInvalidHandle;
    if (path == nullptr || counter == nullptr) return kPdhInvalidArgument;
    auto it = counters_.find(base::ascii_lower(path));
    if (it == counters_.end()) return kPdhCstatusNoObject;
    if (it->second.add_status != 0) return it->second.add_status;
    *counter = added_.open(HandleKind::Counter, Added{query, it->first});
    return 0;
}

std::uint32_t FakePerfCounters::collect_query_data(PdhQuery query) {
    std::lock_guard lock(mutex_);
    std::size_t* collected = queries_.find(query, HandleKind::CounterQuery);
    if (collected == nullptr) return kPdhInvalidHandle;
    if (collect_status != 0) return collect_status;
    // The count advances only on success, so a failed collect does not expose the next reading.
    ++*collected;
    return 0;
}

std::uint32_t FakePerfCounters::get_formatted_counter_value(PdhCounter counter, std::uint32_t, std::uint32_t* type,
                                                            PdhFmtCounterValue* value) {
    std::lock_guard lock(mutex_);
    const Added* a = added_.find(counter, HandleKind::Counter);
    if (a == nullptr || value == nullptr) return kPdhInvalidHandle;
    const std::size_t collected = collections(a->query);
    const auto& readings = counters_[a->path].readings;
    // The type is always reported as 0.
    if (type) *type = 0;
    if (collected == 0 || readings.empty()) {
        value->c_status = kPdhCstatusInvalidData;
        return kPdhInvalidData;
    }
    // The index is min(collected, size) - 1. With 3 readings, collection 1 reads index 0 and
    // collection 5 reads index 2, the last.
    const FakeCounterReading& r = readings[std::min(collected, readings.size()) - 1];
    value->c_status = r.c_status;
    value->double_value = r.value;
    // The whole-number forms are derived from the double; readings they cannot hold become 0.
    value->long_value = whole_part<std::int32_t>(r.value);
    value->large_value = whole_part<std::int64_t>(r.value);
    // The scripted status is returned even though the value has already been filled in.
    return r.status;
}

std::uint32_t FakePerfCounters::get_formatted_counter_array(PdhCounter counter, std::uint32_t,
                                                            std::uint32_t* buffer_size, std::uint32_t* item_count,
                                                            std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    const Added* a = added_.find(counter, HandleKind::Counter);
    if (a == nullptr) return kPdhInvalidHandle;
    if (buffer_size == nullptr || item_count == nullptr) return kPdhInvalidArgument;
    const std::size_t collected = collections(a->query);
    const auto& arrays = counters_[a->path].arrays;
    // No collection yet, or no scripted arrays, means there is no data to return.
    if (collected == 0 || arrays.empty()) return kPdhInvalidData;
    // The array is chosen by the same index rule as single readings.
    const auto& items = arrays[std::min(collected, arrays.size()) - 1];
    return counter_array_reply(items, buffer_size, item_count, buffer);
}

std::uint32_t FakePerfCounters::close_query(PdhQuery query) {
    std::lock_guard lock(mutex_);
    if (!queries_.close(query, HandleKind::CounterQuery)) return kPdhInvalidHandle;
    // Counters added to this query close with it, so none outlive their query.
    added_.close_if([query](const auto& counter) { return counter.value.query == query; });
    return 0;
}

}  // namespace zorvan::win::fake
