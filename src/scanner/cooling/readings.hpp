#pragma once
// What one cooling tick makes of the raw answers: which counter values count, the hottest
// thermal zone, the power status flags and the registry's nominal clock. Pure functions.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win.hpp"
#include "scanner/windows/registry_value.hpp"

namespace zorvan::scanner {

// How the thermal-zone counter reports: tenths of kelvin, kelvin, or no counter.
enum class TemperatureCounter { None, HighPrecision, Plain };

inline constexpr double kKelvinOffset = 273.15;

// A formatted counter value that counts: the call returned 0, its status is valid or new data
// and the value is finite.
std::optional<double> counter_double(std::uint32_t call_status, const win::PdhFmtCounterValue& value);

// The processor's performance in per cent of its nominal clock, when strictly between 0 and 1000.
std::optional<double> valid_performance(std::optional<double> pct);

// A nominal clock in MHz, when strictly between 100 and 20,000.
std::optional<double> valid_base_mhz(std::optional<double> mhz);

// The busy share clamped to 0..100.
std::optional<double> busy_share(std::optional<double> pct);

// The hottest zone in °C among the item_count PDH_FMT_COUNTERVALUE_ITEM_W records at the start
// of items (PdhGetFormattedCounterArrayW with PDH_FMT_DOUBLE): items whose status is not valid
// or new data are skipped, and so are readings outside 5..125 °C (a zone reading 0 K is a
// sensor that has nothing to say). None when no zone is left, or the records do not fit.
std::optional<double> hottest_zone_celsius(std::span<const std::uint8_t> items, std::uint32_t item_count,
                                           TemperatureCounter kind);

// On mains power and battery saver from GetSystemPowerStatus; each none when unknown.
struct PowerFlags {
    std::optional<bool> on_ac;
    std::optional<bool> saver;
};
PowerFlags power_flags(bool call_succeeded, const win::SystemPowerStatus& status);

// The "~MHz" registry value as a clock: a DWORD, a QWORD, or binary data of exactly 4 or 8
// bytes (little-endian); any other value gives none.
std::optional<double> registry_mhz(const std::optional<RegistryValue>& value);

}  // namespace zorvan::scanner
