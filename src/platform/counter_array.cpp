#include "platform/counter_array.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"
#include "platform/wide.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

std::uint32_t counter_array_reply(std::span<const CounterItem> items, std::uint32_t* buffer_size,
                                  std::uint32_t* item_count, std::span<std::uint8_t> buffer) {
    // The records, then the instance names they point to; a record holds its name's offset
    // until the whole reply is in the caller's buffer, where it becomes the address (as PDH does).
    std::vector<std::uint8_t> reply(items.size() * kPdhFmtCounterValueItemSize, 0);
    std::vector<std::size_t> name_offsets;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::uint8_t* rec = reply.data() + i * kPdhFmtCounterValueItemSize;
        std::memcpy(rec + kPdhItemStatusOffset, &items[i].c_status, 4);
        std::memcpy(rec + kPdhItemValueOffset, &items[i].value, 8);
        name_offsets.push_back(reply.size());
        const auto name = wide_bytes_z(base::to_utf16(items[i].instance));
        reply.insert(reply.end(), name.begin(), name.end());
    }
    *item_count = static_cast<std::uint32_t>(items.size());
    const auto room = buffer.first(std::min<std::size_t>(*buffer_size, buffer.size()));
    switch (offer_reply(reply, room, buffer_size)) {
        case ReplyFit::TooSmall: return kPdhMoreData;
        case ReplyFit::TooLarge: return kPdhInvalidData;
        case ReplyFit::Copied: break;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto name_ptr = reinterpret_cast<std::uint64_t>(buffer.data() + name_offsets[i]);
        std::memcpy(buffer.data() + i * kPdhFmtCounterValueItemSize + kPdhItemNameOffset, &name_ptr, 8);
    }
    return 0;
}

}  // namespace zorvan::win
