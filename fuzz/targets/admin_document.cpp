// The elevated helper's document on any bytes: the reader never reads past the reply, and a
// document it accepts is written back by the helper's own writer into a text the reader accepts
// again, with the same records (what one side writes, the other always reads).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "scanner/admin/admin_document.hpp"

namespace zs = zorvan::scanner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = zs::parse_admin_smart({data, size});
    if (!read.ok()) {
        FUZZ_CHECK(!read.error().empty());
        return 0;
    }
    const std::string written = zs::write_admin_smart({*read});
    const auto again = zs::parse_admin_smart({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->size() == read->size());
    FUZZ_CHECK(zs::write_admin_smart({*again}) == written);
    return 0;
}
