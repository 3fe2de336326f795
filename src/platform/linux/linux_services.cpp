/*
 * Answers performance-counter calls like a Windows machine with no counter objects. Queries are
 * real handles in queries_, opened and closed under mutex_, and a query is valid only while it is
 * open and of kind CounterQuery. No counter is ever created.
 */
#include "platform/linux/linux_services.hpp"

namespace zorvan::win::linux_backend {

// ---- counters: queries open, no counter objects ----
std::uint32_t LinuxPerfCounters::open_query(const char16_t*, std::uint64_t, PdhQuery* query) {
    std::lock_guard lock(mutex_);
    if (query == nullptr) return kPdhInvalidArgument;
    *query = queries_.open(HandleKind::CounterQuery);
    return 0;
}

OpenHandles LinuxPerfCounters::open_handles() const {
    std::lock_guard lock(mutex_);
    return queries_.open_handles();
}

std::uint32_t LinuxPerfCounters::add_english_counter(PdhQuery query, const char16_t*, std::uint64_t, PdhCounter*) {
    std::lock_guard lock(mutex_);
    // A known query gets no-object and an unknown one gets invalid-handle. The counter
    // out-parameter is never written.
    return queries_.find(query, HandleKind::CounterQuery) ? kPdhCstatusNoObject : kPdhInvalidHandle;
}

std::uint32_t LinuxPerfCounters::collect_query_data(PdhQuery query) {
    std::lock_guard lock(mutex_);
    return queries_.find(query, HandleKind::CounterQuery) ? kPdhNoData : kPdhInvalidHandle;
}

std::uint32_t LinuxPerfCounters::get_formatted_counter_value(PdhCounter, std::uint32_t, std::uint32_t*,
                                                             PdhFmtCounterValue*) {
    // No counter handle is ever issued, so any counter passed here is invalid.
    return kPdhInvalidHandle;
}

std::uint32_t LinuxPerfCounters::get_formatted_counter_array(PdhCounter, std::uint32_t, std::uint32_t*, std::uint32_t*,
                                                             std::span<std::uint8_t>) {
    return kPdhInvalidHandle;
}

std::uint32_t LinuxPerfCounters::close_query(PdhQuery query) {
    std::lock_guard lock(mutex_);
    return queries_.close(query, HandleKind::CounterQuery) ? 0 : kPdhInvalidHandle;
}

}  // namespace zorvan::win::linux_backend
