#include "platform/fake/fake_perf.hpp"

#include <algorithm>
#include <cstring>

#include "base/text.hpp"
#include "platform/wide.hpp"

namespace zorvan::win::fake {

void FakePerfCounters::set_counter(std::string_view path, FakeCounter counter) {
    std::lock_guard lock(mutex_);
    counters_[base::ascii_lower(base::to_utf16(path))] = std::move(counter);
}

std::size_t FakePerfCounters::open_query_count() const {
    std::lock_guard lock(mutex_);
    return queries_.size();
}

std::uint32_t FakePerfCounters::open_query(const char16_t*, std::uint64_t, PdhQuery* query) {
    std::lock_guard lock(mutex_);
    if (query == nullptr) return kPdhInvalidArgument;
    if (open_status != 0) return open_status;
    *query = next_++;
    queries_[*query] = 0;
    return 0;
}

std::uint32_t FakePerfCounters::add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t,
                                                    PdhCounter* counter) {
    std::lock_guard lock(mutex_);
    if (queries_.find(query) == queries_.end()) return kPdhInvalidHandle;
    if (path == nullptr || counter == nullptr) return kPdhInvalidArgument;
    auto it = counters_.find(base::ascii_lower(path));
    if (it == counters_.end()) return kPdhCstatusNoObject;
    if (it->second.add_status != 0) return it->second.add_status;
    *counter = next_++;
    added_[*counter] = Added{query, it->first};
    return 0;
}

std::uint32_t FakePerfCounters::collect_query_data(PdhQuery query) {
    std::lock_guard lock(mutex_);
    auto it = queries_.find(query);
    if (it == queries_.end()) return kPdhInvalidHandle;
    if (collect_status != 0) return collect_status;
    ++it->second;
    return 0;
}

std::uint32_t FakePerfCounters::get_formatted_counter_value(PdhCounter counter, std::uint32_t, std::uint32_t* type,
                                                            PdhFmtCounterValue* value) {
    std::lock_guard lock(mutex_);
    auto a = added_.find(counter);
    if (a == added_.end() || value == nullptr) return kPdhInvalidHandle;
    const std::size_t collected = queries_[a->second.query];
    const auto& readings = counters_[a->second.path].readings;
    if (type) *type = 0;
    if (collected == 0 || readings.empty()) {
        value->c_status = kPdhCstatusInvalidData;
        return kPdhInvalidData;
    }
    const FakeCounterReading& r = readings[std::min(collected, readings.size()) - 1];
    value->c_status = r.c_status;
    value->double_value = r.value;
    value->long_value = static_cast<std::int32_t>(r.value);
    value->large_value = static_cast<std::int64_t>(r.value);
    return r.status;
}

std::uint32_t FakePerfCounters::get_formatted_counter_array(PdhCounter counter, std::uint32_t, std::uint32_t* buffer_size,
                                                            std::uint32_t* item_count, std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    auto a = added_.find(counter);
    if (a == added_.end()) return kPdhInvalidHandle;
    if (buffer_size == nullptr || item_count == nullptr) return kPdhInvalidArgument;
    const std::size_t collected = queries_[a->second.query];
    const auto& arrays = counters_[a->second.path].arrays;
    if (collected == 0 || arrays.empty()) return kPdhInvalidData;
    const auto& items = arrays[std::min(collected, arrays.size()) - 1];
    std::vector<std::u16string> names;
    std::size_t needed = items.size() * kPdhFmtCounterValueItemSize;
    for (const auto& item : items) {
        names.push_back(base::to_utf16(item.instance));
        needed += (names.back().size() + 1) * 2;
    }
    *item_count = static_cast<std::uint32_t>(items.size());
    if (*buffer_size < needed || buffer.size() < needed) {
        *buffer_size = static_cast<std::uint32_t>(needed);
        return kPdhMoreData;
    }
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(needed), 0);
    std::size_t name_at = items.size() * kPdhFmtCounterValueItemSize;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint8_t* rec = buffer.data() + i * kPdhFmtCounterValueItemSize;
        const auto name_ptr = reinterpret_cast<std::uint64_t>(buffer.data() + name_at);  // as PDH does
        std::memcpy(rec, &name_ptr, 8);
        std::memcpy(rec + kPdhItemStatusOffset, &items[i].c_status, 4);
        std::memcpy(rec + kPdhItemValueOffset, &items[i].value, 8);
        put_wide_z(buffer.data() + name_at, names[i], names[i].size() + 1);
        name_at += (names[i].size() + 1) * 2;
    }
    *buffer_size = static_cast<std::uint32_t>(needed);
    return 0;
}

std::uint32_t FakePerfCounters::close_query(PdhQuery query) {
    std::lock_guard lock(mutex_);
    if (queries_.erase(query) == 0) return kPdhInvalidHandle;
    for (auto it = added_.begin(); it != added_.end();) {
        it = it->second.query == query ? added_.erase(it) : std::next(it);
    }
    return 0;
}

}  // namespace zorvan::win::fake
