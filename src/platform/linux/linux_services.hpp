#pragma once
// The performance counters of the Linux backend: for now they answer as a Windows machine
// without such counter objects would.
#include <mutex>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxPerfCounters final : public PerfCounters {
public:
    std::uint32_t open_query(const char16_t* data_source, std::uint64_t user_data, PdhQuery* query) override;
    // No counter object is known here: every path answers PDH_CSTATUS_NO_OBJECT.
    std::uint32_t add_english_counter(PdhQuery query, const char16_t* path, std::uint64_t user_data,
                                      PdhCounter* counter) override;
    std::uint32_t collect_query_data(PdhQuery query) override;
    std::uint32_t get_formatted_counter_value(PdhCounter counter, std::uint32_t format, std::uint32_t* type,
                                              PdhFmtCounterValue* value) override;
    std::uint32_t get_formatted_counter_array(PdhCounter counter, std::uint32_t format, std::uint32_t* buffer_size,
                                              std::uint32_t* item_count, std::span<std::uint8_t> buffer) override;
    std::uint32_t close_query(PdhQuery query) override;
    OpenHandles open_handles() const;

private:
    mutable std::mutex mutex_;
    HandleTable<> queries_;
};

}  // namespace zorvan::win::linux_backend
