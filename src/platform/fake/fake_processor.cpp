/*
 * Serves CPUID leaves from a map keyed by leaf and subleaf, and the core and package topology
 * records from a map keyed by relation. The constructor fills both with defaults through the same
 * setters a test uses. set_vendor and set_brand pack text into the registers of leaf 0 and of
 * leaves 0x80000002 to 0x80000004, and set_layout rebuilds both record sets and the active count
 * together. The setters and queries that touch the maps share one mutex.
 */
#include "platform/fake/fake_processor.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::fake {

namespace {
// Copies up to 16 bytes into the four register fields in memory order, four bytes each; a shorter
// view leaves the remaining bytes zero.
CpuidRegs regs_of(std::string_view bytes16) {
    std::uint32_t r[4] = {};
    std::memcpy(r, bytes16.data(), std::min<std::size_t>(bytes16.size(), 16));
    return {r[0], r[1], r[2], r[3]};
}
}  // namespace

FakeProcessor::FakeProcessor() {
    // The first register of leaf 0 gives the highest standard leaf; set_vendor then fills the
    // other three and keeps this one.
    set_cpuid(0x0, 0, {0x16, 0, 0, 0});
    set_vendor("FakeVendorID");
    // The first register of leaf 0x80000000 gives the highest extended leaf, which covers the
    // brand leaves set next.
    set_cpuid(0x80000000, 0, {0x80000008, 0, 0, 0});
    set_brand("Fake Processor 2.00GHz");
    set_cpuid(0x16, 0, {2000, 4000, 100, 0});
    set_layout(4, 2);
    info.processor_architecture = kProcessorArchitectureAmd64;
    info.page_size = 4096;
    info.minimum_application_address = 0x10000;
    info.maximum_application_address = 0x7FFFFFFEFFFF;
    info.active_processor_mask = 0xFF;
    info.number_of_processors = 8;
    info.processor_type = 8664;
    info.allocation_granularity = 65536;
    info.processor_level = 6;
}

void FakeProcessor::set_cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs regs) {
    std::lock_guard lock(mutex_);
    leaves_[{leaf, subleaf}] = regs;
}

// The text is cut or zero-padded to 12 bytes and spread over ebx, edx and ecx in that order, the
// order CPUID returns the vendor text in; operator[] keeps any register already set for leaf 0.
void FakeProcessor::set_vendor(std::string_view twelve_bytes) {
    std::string v(twelve_bytes);
    v.resize(12, '\0');
    std::lock_guard lock(mutex_);
    CpuidRegs& r = leaves_[{0, 0}];
    std::memcpy(&r.ebx, v.data(), 4);
    std::memcpy(&r.edx, v.data() + 4, 4);
    std::memcpy(&r.ecx, v.data() + 8, 4);
}

void FakeProcessor::set_brand(std::string_view up_to_48_bytes) {
    // Longer text is cut at 48 bytes and shorter text is zero-padded, so each of the three brand
    // leaves gets exactly 16 bytes.
    std::string b(up_to_48_bytes.substr(0, 48));
    b.resize(48, '\0');
    for (std::uint32_t i = 0; i < 3; ++i)
        set_cpuid(0x80000002 + i, 0, regs_of(std::string_view(b).substr(std::size_t{i} * 16, 16)));
}

void FakeProcessor::set_layout(std::uint32_t cores, std::uint32_t threads_per_core) {
    std::vector<std::vector<std::uint32_t>> units;
    std::vector<std::uint32_t> all;
    // Example: 4 cores of 2 threads give cores {0,1}, {2,3}, {4,5}, {6,7}, one package holding 0
    // to 7, and an active count of 8.
    for (std::uint32_t c = 0; c < cores; ++c) {
        std::vector<std::uint32_t> unit;
        for (std::uint32_t t = 0; t < threads_per_core; ++t) unit.push_back(c * threads_per_core + t);
        all.insert(all.end(), unit.begin(), unit.end());
        units.push_back(std::move(unit));
    }
    std::lock_guard lock(mutex_);
    records_[kRelationProcessorCore] = build_processor_records(kRelationProcessorCore, units);
    records_[kRelationProcessorPackage] = build_processor_records(kRelationProcessorPackage, {all});
    active_count = cores * threads_per_core;
}

CpuidRegs FakeProcessor::cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    std::lock_guard lock(mutex_);
    auto it = leaves_.find({leaf, subleaf});
    return it == leaves_.end() ? CpuidRegs{} : it->second;
}

bool FakeProcessor::get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                                         std::uint32_t* length) {
    std::lock_guard lock(mutex_);
    if (length == nullptr) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    if (topology_error != 0) {
        set_last_error(topology_error);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // kRelationAll answers the core records followed by the package records.
    if (relation == kRelationAll) {
        bytes = records_[kRelationProcessorCore];
        const auto& pkg = records_[kRelationProcessorPackage];
        bytes.insert(bytes.end(), pkg.begin(), pkg.end());
    } else {
        // A relation never set answers no records, and operator[] leaves an empty entry for it.
        bytes = records_[relation];
    }
    // The span is trimmed to *length, so a caller that declares a size smaller than its buffer is
    // answered as if the buffer were that small.
    return reply_or_insufficient_buffer(bytes, buffer.first(std::min<std::size_t>(*length, buffer.size())), length);
}

std::uint32_t FakeProcessor::get_active_processor_count(std::uint16_t group) {
    if (group == kAllProcessorGroups) return active_count;
    // Example with 72 active: group 1 starts at 64 and answers min(64, 8) = 8; group 2 starts at
    // 128, past 72, so it fails with invalid parameter and returns 0.
    const std::uint64_t first = std::uint64_t{group} * 64;
    if (first < active_count) return static_cast<std::uint32_t>(std::min<std::uint64_t>(64, active_count - first));
    set_last_error(kErrorInvalidParameter);
    return 0;
}

void FakeProcessor::set_records(std::uint32_t relation, std::vector<std::uint8_t> records) {
    std::lock_guard lock(mutex_);
    records_[relation] = std::move(records);
}

void FakeProcessor::get_system_info(SystemInfo* out) { *out = info; }

}  // namespace zorvan::win::fake
