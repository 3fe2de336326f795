#pragma once
// The answer of PdhGetFormattedCounterArrayW, shared by both backends: item_count records of
// 24 bytes (the instance name's address, CStatus, the value as a double) followed by the
// instance names they point to, written only when the whole answer fits the caller's buffer.
#include <cstdint>
#include <span>
#include <string>

namespace zorvan::win {

struct CounterItem {
    std::string instance;
    std::uint32_t c_status = 0;
    double value = 0.0;
};

// Answers items into buffer (of *buffer_size bytes at most): 0 when written, PDH_MORE_DATA
// with the size needed when it does not fit, PDH_INVALID_DATA when the answer cannot be sized.
// *item_count is set either way.
std::uint32_t counter_array_reply(std::span<const CounterItem> items, std::uint32_t* buffer_size,
                                  std::uint32_t* item_count, std::span<std::uint8_t> buffer);

}  // namespace zorvan::win
