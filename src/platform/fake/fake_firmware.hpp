#pragma once
// Firmware tables by provider and id, with a hook before every call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeFirmware final : public Firmware {
public:
    // Stores the table for (provider, id); set_smbios wraps a structure table in the 8-byte header.
    void set_table(std::uint32_t provider, std::uint32_t id, std::vector<std::uint8_t> bytes);
    void set_smbios(std::uint8_t major, std::uint8_t minor, std::span<const std::uint8_t> structures);
    std::uint32_t fail_error = 0;  // every call fails with this when not 0
    std::size_t calls() const;
    // Runs at the start of every call with its number (0, 1, ...): a test changes the table or
    // fail_error there to mimic a table that changed, or a failure, between the probe and the read.
    void set_before_call(std::function<void(std::size_t call)> hook);

    std::uint32_t get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                            std::span<std::uint8_t> buffer) override;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> tables_;
    std::size_t calls_ = 0;
    std::function<void(std::size_t)> before_call_;
};

}  // namespace zorvan::win::fake
