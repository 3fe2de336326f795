#pragma once
// The processor description Windows keeps under
// HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor: one subkey per logical processor ("0",
// "1", ...) with the brand text (ProcessorNameString, REG_SZ) and the nominal clock (~MHz,
// REG_DWORD). Here they come from /proc/cpuinfo ("model name", "cpu MHz") and, where the
// kernel's frequency driver tells it, cpufreq's base_frequency, which is the nominal clock
// Windows measures rather than the momentary one /proc/cpuinfo shows.
#include "platform/linux/registry_value_provider.hpp"

namespace zorvan::win::linux_backend {

class CentralProcessorKeys final : public RegistryValueProvider {
public:
    std::u16string prefix() const override;
    std::optional<RegValues> key(const SysRoot& root, std::u16string_view below) override;
    std::vector<std::u16string> subkeys(const SysRoot& root, std::u16string_view below) override;
};

}  // namespace zorvan::win::linux_backend
