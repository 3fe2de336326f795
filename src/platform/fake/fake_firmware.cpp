/*
 * Serves firmware tables by provider and id, counts calls and runs an optional hook before each
 * one. get_system_firmware_table takes the hook and a call number under the lock and runs the hook
 * unlocked, so the hook may call set_table. It then relocks and answers, checking fail_error first
 * and a missing table second.
 */
#include "platform/fake/fake_firmware.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/buffer_reply.hpp"
#include "platform/raw_records.hpp"

namespace zorvan::win::fake {

void FakeFirmware::set_table(std::uint32_t provider, std::uint32_t id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    tables_[{provider, id}] = std::move(bytes);
}

void FakeFirmware::set_smbios(std::uint8_t major, std::uint8_t minor, std::span<const std::uint8_t> structures) {
    // The SMBIOS table is stored under the RSMB provider with id 0. .value() throws if the table
    // cannot be built.
    set_table(kFirmwareProviderRsmb, 0, build_raw_smbios(major, minor, 0, structures).value());
}

std::size_t FakeFirmware::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeFirmware::set_before_call(std::function<void(std::size_t)> hook) {
    std::lock_guard lock(mutex_);
    before_call_ = std::move(hook);
}

std::uint32_t FakeFirmware::get_system_firmware_table(std::uint32_t provider, std::uint32_t table_id,
                                                      std::span<std::uint8_t> buffer) {
    std::function<void(std::size_t)> hook;
    std::size_t call = 0;
    {
        std::lock_guard lock(mutex_);
        hook = before_call_;
        // Numbers start at 0 and are taken before the hook runs, so each call sees a distinct
        // number even when calls overlap.
        call = calls_++;
    }
    // The hook runs without the lock; taking the lock inside it would otherwise deadlock.
    if (hook) hook(call);
    std::lock_guard lock(mutex_);
    if (fail_error != 0) {
        set_last_error(fail_error);
        return 0;
    }
    auto it = tables_.find({provider, table_id});
    if (it == tables_.end()) {
        set_last_error(kErrorNotFound);
        return 0;
    }
    return reply_with_size(it->second, buffer);
}

}  // namespace zorvan::win::fake
