/*
 * Turns raw counter, power-status and registry answers into checked readings. Each function
 * returns none when its input is unusable. Counter statuses pass through counts(), and thermal
 * zones are read field by field from a packed item buffer. The range checks drop readings outside
 * their window; only busy_share clamps instead.
 */
#include "scanner/cooling/readings.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvan::scanner {

namespace {

// Only the valid and new-data statuses count. A value with any other status is dropped.
bool counts(std::uint32_t c_status) {
    return c_status == win::kPdhCstatusValidData || c_status == win::kPdhCstatusNewData;
}

}  // namespace

std::optional<double> counter_double(std::uint32_t call_status, const win::PdhFmtCounterValue& value) {
    if (call_status != 0 || !counts(value.c_status) || !std::isfinite(value.double_value)) return std::nullopt;
    return value.double_value;
}

std::optional<double> valid_performance(std::optional<double> pct) {
    if (pct && *pct > 0.0 && *pct < 1000.0) return pct;
    return std::nullopt;
}

std::optional<double> valid_base_mhz(std::optional<double> mhz) {
    if (mhz && *mhz > 100.0 && *mhz < 20000.0) return mhz;
    return std::nullopt;
}

std::optional<double> busy_share(std::optional<double> pct) {
    if (!pct) return std::nullopt;
    return std::clamp(*pct, 0.0, 100.0);
}

std::optional<double> hottest_zone_celsius(std::span<const std::uint8_t> items, std::uint32_t item_count,
                                           TemperatureCounter kind) {
    if (kind == TemperatureCounter::None) return std::nullopt;
    // The records come from the counter library: check they lie inside the buffer.
    if (std::uint64_t{item_count} * win::kPdhFmtCounterValueItemSize > items.size()) return std::nullopt;
    std::optional<double> hottest;
    for (std::uint32_t i = 0; i < item_count; ++i) {
        const std::uint8_t* item = items.data() + std::size_t{i} * win::kPdhFmtCounterValueItemSize;
        std::uint32_t c_status = 0;
        double value = 0.0;
        // memcpy reads the fields without needing the item addresses to be aligned.
        std::memcpy(&c_status, item + win::kPdhItemStatusOffset, sizeof c_status);
        std::memcpy(&value, item + win::kPdhItemValueOffset, sizeof value);
        if (!counts(c_status)) continue;
        const double celsius =
            kind == TemperatureCounter::HighPrecision ? value / 10.0 - kKelvinOffset : value - kKelvinOffset;
        if (!std::isfinite(celsius) || celsius < 5.0 || celsius > 125.0) continue;
        if (!hottest || celsius > *hottest) hottest = celsius;
    }
    return hottest;
}

PowerFlags power_flags(bool call_succeeded, const win::SystemPowerStatus& status) {
    // A failed call leaves both flags unknown.
    if (!call_succeeded) return {};
    PowerFlags flags;
    // Any AC line status other than offline or online leaves on_ac unknown.
    if (status.ac_line_status == win::kAcLineOffline) flags.on_ac = false;
    if (status.ac_line_status == win::kAcLineOnline) flags.on_ac = true;
    // Saver is always known once the call succeeded: it is true only for flag value 1.
    flags.saver = status.system_status_flag == 1;
    return flags;
}

std::optional<double> registry_mhz(const std::optional<RegistryValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* d = std::get_if<RegistryValue::Dword>(&value->value)) return static_cast<double>(d->value);
    if (const auto* q = std::get_if<RegistryValue::Qword>(&value->value)) return static_cast<double>(q->value);
    if (const auto* b = std::get_if<RegistryValue::Bytes>(&value->value)) {
        if (b->bytes.size() != 4 && b->bytes.size() != 8) return std::nullopt;
        std::uint64_t v = 0;
        // Bytes are read little-endian: 0x10 0x27 0x00 0x00 gives 10000.
        for (std::size_t i = 0; i < b->bytes.size(); ++i) v |= std::uint64_t{b->bytes[i]} << (8 * i);
        return static_cast<double>(v);
    }
    return std::nullopt;
}

}  // namespace zorvan::scanner
