#pragma once
// The processor: CPUID leaves, the core and package records, the processor count and system
// information.
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeProcessor final : public Processor {
public:
    FakeProcessor();  // a 4-core, 8-thread processor that knows leaves up to 0x16
    void set_cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegs regs);
    void set_vendor(std::string_view twelve_bytes);
    void set_brand(std::string_view up_to_48_bytes);
    // cores of threads_per_core logical processors each, numbered in order.
    void set_layout(std::uint32_t cores, std::uint32_t threads_per_core);
    // Records answered for one relation as they are given (malformed ones included).
    void set_records(std::uint32_t relation, std::vector<std::uint8_t> records);
    std::uint32_t topology_error = 0;  // get_logical_processor_information_ex fails with this
    // Logical processors in all groups; group g holds those numbered 64 g to 64 g + 63.
    std::uint32_t active_count = 8;
    SystemInfo info;

    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) override;
    bool get_logical_processor_information_ex(std::uint32_t relation, std::span<std::uint8_t> buffer,
                                              std::uint32_t* length) override;
    std::uint32_t get_active_processor_count(std::uint16_t group) override;
    void get_system_info(SystemInfo* out) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegs> leaves_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> records_;  // relation -> records
};

}  // namespace zorvan::win::fake
