// The firmware table parser on any block: it reads nothing outside the block (ASan), every
// structure and string it gives lies inside the block, and every text made from the table is
// valid UTF-8 within its limit, whatever field offset is asked for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "scanner/parse/smbios.hpp"

namespace zs = zorvan::scanner;

namespace {

bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    auto table = zs::parse_rsmb(block);
    if (!table.ok()) {
        FUZZ_CHECK(zorvan::base::is_valid_utf8(table.error()));
        return 0;
    }
    for (const auto& s : table.value().structures) {
        FUZZ_CHECK(inside(s.formatted, block));
        for (const auto& text : s.strings) FUZZ_CHECK(!text.empty() && inside(text, block));
        // One past the area too: a field there must read as none, not past the end.
        for (std::size_t offset = 0; offset <= s.formatted.size() + 4; ++offset) {
            if (s.byte_at(offset)) FUZZ_CHECK(offset < s.formatted.size());
            if (s.dword_at(offset)) FUZZ_CHECK(offset + 4 <= s.formatted.size());
            (void)s.word_at(offset);
            for (const std::size_t limit : {zs::kSmbiosTextLimit, std::size_t{16}}) {
                const auto text = zs::smbios_text(s, offset, limit);
                if (!text) continue;
                FUZZ_CHECK(zorvan::base::is_valid_utf8(*text));
                FUZZ_CHECK(zorvan::base::count_chars(*text) <= limit);
            }
        }
    }
    for (const std::uint8_t type : {zs::kSmbiosSystemInformation, zs::kSmbiosBaseboard, zs::kSmbiosMemoryDevice}) {
        (void)table.value().first_of(type);
    }
    (void)table.value().version_at_least(3, 2);
    return 0;
}
