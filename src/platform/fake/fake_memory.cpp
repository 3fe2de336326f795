/*
 * Reports a memory status filled in by the constructor and an installed total. Public fields let a
 * test change either value or make either call fail.
 */
#include "platform/fake/fake_memory.hpp"

#include <cstdint>

namespace zorvan::win::fake {

FakeMemory::FakeMemory() {
    status.length = kMemoryStatusExSize;
    status.memory_load = 40;
    // 16 GiB total physical memory, of which 9 GiB is available.
    status.total_phys = 16ull << 30;
    status.avail_phys = 9ull << 30;
    status.total_page_file = 20ull << 30;
    status.avail_page_file = 12ull << 30;
    status.total_virtual = 128ull << 40;
    status.avail_virtual = 127ull << 40;
}

bool FakeMemory::global_memory_status_ex(MemoryStatusEx* out) {
    // As with the real call, the caller must set length before calling.
    if (out == nullptr || out->length != kMemoryStatusExSize) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (status_error != 0) {
        set_last_error(status_error);
        return false;
    }
    *out = status;
    // length is restored after the copy, even if a test altered status.length.
    out->length = kMemoryStatusExSize;
    return true;
}

bool FakeMemory::get_physically_installed_system_memory(std::uint64_t* total_kib) {
    if (!installed_kib) {
        // The failure code comes from installed_error whenever installed_kib is empty.
        set_last_error(installed_error);
        return false;
    }
    *total_kib = *installed_kib;
    return true;
}

}  // namespace zorvan::win::fake
