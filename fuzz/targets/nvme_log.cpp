// The NVMe health log on any reply buffer: where the log sits is found without reading past
// the buffer (ASan, and the span stays inside it); the values read from it keep their ranges
// and the 128-bit bytes-written counter prints as plain decimal digits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "scanner/storage/nvme_health.hpp"

namespace zs = zorvan::scanner;

namespace {

constexpr std::uint64_t kCounterCap = (std::uint64_t{1} << 53) - 1;

void check(const zs::Smart& s) {
    if (s.temperature_c) FUZZ_CHECK(*s.temperature_c >= -50 && *s.temperature_c <= 150);
    if (s.percentage_used) FUZZ_CHECK(*s.percentage_used <= 255);
    for (const auto& counter : {s.power_on_hours, s.unsafe_shutdowns, s.media_errors}) {
        if (counter) FUZZ_CHECK(*counter <= kCounterCap);
    }
    if (s.bytes_written) {
        const std::string& digits = *s.bytes_written;
        FUZZ_CHECK(!digits.empty() && digits.size() <= 45);  // 2^128 * 512000 has 45 digits
        FUZZ_CHECK(digits == "0" || digits.front() != '0');
        for (const char c : digits) FUZZ_CHECK(c >= '0' && c <= '9');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> reply(data, size);
    if (const auto log = zs::nvme_log_in_reply(reply)) {
        FUZZ_CHECK(log->size() == zs::kHealthLogSize);
        FUZZ_CHECK(log->data() >= reply.data() && log->data() + log->size() <= reply.data() + reply.size());
        check(zs::smart_from_nvme_log(*log));
    }
    // The log parser alone, on the bytes as they come (a shorter page gives nothing).
    const zs::Smart direct = zs::smart_from_nvme_log(reply);
    if (size < zs::kHealthLogSize) FUZZ_CHECK(!direct.critical_warning && !direct.power_on_hours);
    check(direct);
    return 0;
}
