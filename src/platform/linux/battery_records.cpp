/*
 * Converts one kernel battery's readings into the byte records the battery class returns.
 * read_battery gathers the attributes in one pass; both record builders choose a capacity unit
 * through unit_of so the two records agree, scale micro-units to milli-units, and write unknown
 * markers where a value is missing or does not fit 32 bits. battery_tag hashes the identifying
 * texts.
 */
#include "platform/linux/battery_records.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/battery_class_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

namespace {

constexpr std::uint32_t kRateUnknown = kBatteryUnknownRate;
// Written as the voltage when voltage_now is missing, negative or too large.
constexpr std::uint32_t kVoltageUnknown = 0xFFFFFFFF;
constexpr std::uint8_t kRechargeable = 1;

// A kernel reading in micro-units as the milli-unit number the records carry; unknown for a
// missing, negative or oversized one.
std::optional<std::uint32_t> milli(std::optional<std::int64_t> micro) {
    if (!micro || *micro < 0) return std::nullopt;
    const std::int64_t value = *micro / 1000;
    // A value at or above the unknown-capacity marker becomes unknown, so a real reading can never
    // equal the marker.
    if (value >= static_cast<std::int64_t>(kBatteryUnknownCapacity)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// µAh at the design voltage (µV) as mWh. The kernel allows each reading the whole 64-bit
// range, so the product is formed in 128 bits; a capacity beyond what the record's 32-bit
// field carries is unknown, as is a missing or negative reading.
std::optional<std::uint32_t> charge_to_mwh(std::optional<std::int64_t> micro_ah, std::optional<std::int64_t> micro_v) {
    if (!micro_ah || !micro_v || *micro_ah < 0 || *micro_v <= 0) return std::nullopt;
    // Example: 5,000,000 µAh at 11,100,000 µV gives 5.55e13, divided by 1e9 is 55,500 mWh.
    const __int128 mwh = static_cast<__int128>(*micro_ah) * *micro_v / 1'000'000'000;
    if (mwh >= kBatteryUnknownCapacity) return std::nullopt;
    return static_cast<std::uint32_t>(mwh);
}

enum class CapacityUnit { Energy, Charge, Relative };

// Energy readings win whenever either full value exists; charge readings are used only with a
// positive design voltage to convert them; otherwise capacities are percentages.
CapacityUnit unit_of(const BatteryReadings& r) {
    if (r.energy_full_design || r.energy_full) return CapacityUnit::Energy;
    if (r.voltage_min_design && *r.voltage_min_design > 0 && (r.charge_full_design || r.charge_full)) {
        return CapacityUnit::Charge;
    }
    return CapacityUnit::Relative;
}

// 32-bit FNV-1a; the default seed starts a fresh hash and passing an earlier result continues it.
std::uint32_t fnv1a(std::string_view text, std::uint32_t hash = 2166136261u) {
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The discharge (negative) or charge rate in mW; none when the kernel reports neither power
// nor current with voltage, or when current times voltage (formed in 128 bits) leaves the
// 64-bit range. The caller keeps only what the record's 32-bit field carries.
std::optional<std::int64_t> rate_mw(const BatteryReadings& r) {
    // power_now is preferred over current times voltage and only scaled from µW to mW, sign kept.
    if (r.power_now) return *r.power_now / 1000;
    if (!r.current_now || !r.voltage_now || *r.voltage_now < 0) return std::nullopt;
    // Example: -1,500,000 µA at 12,000,000 µV gives -18,000 mW.
    const __int128 mw = static_cast<__int128>(*r.current_now) * *r.voltage_now / 1'000'000'000;
    // The lower bound is the negated maximum rather than INT64_MIN, so negating the result later
    // cannot overflow.
    if (mw > std::numeric_limits<std::int64_t>::max() || mw < -std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(mw);
}

}  // namespace

BatteryReadings read_battery(const SysRoot& root, const PowerSupply& supply) {
    const auto number = [&](std::string_view name) { return supply_number(root, supply, name); };
    BatteryReadings r;
    // A supply with no present attribute is taken as present.
    r.present = number("present").value_or(1) != 0;
    r.energy_full_design = number("energy_full_design");
    r.energy_full = number("energy_full");
    r.energy_now = number("energy_now");
    r.charge_full_design = number("charge_full_design");
    r.charge_full = number("charge_full");
    r.charge_now = number("charge_now");
    r.voltage_min_design = number("voltage_min_design");
    r.voltage_now = number("voltage_now");
    r.power_now = number("power_now");
    r.current_now = number("current_now");
    r.capacity_percent = number("capacity");
    r.cycle_count = number("cycle_count");
    r.technology = supply_text(root, supply, "technology").value_or("");
    r.status = supply_text(root, supply, "status").value_or("");
    r.manufacturer = supply_text(root, supply, "manufacturer");
    r.model_name = supply_text(root, supply, "model_name");
    r.serial_number = supply_text(root, supply, "serial_number");
    return r;
}

std::uint32_t battery_tag(const PowerSupply& supply, const BatteryReadings& readings) {
    // An absent battery gets tag 0, which the device's information and status requests reject.
    if (!readings.present) return 0;
    std::uint32_t hash = fnv1a(supply.name);
    // The newline separators make name "a" with serial "bc" feed different bytes to the hash than
    // name "ab" with serial "c".
    hash = fnv1a("\n" + readings.serial_number.value_or(""), hash);
    hash = fnv1a("\n" + readings.model_name.value_or(""), hash);
    // 0 is reserved for an empty slot, so a present battery whose hash comes out 0 is given 1.
    return hash == 0 ? 1 : hash;
}

std::string chemistry_of(std::string_view technology) {
    struct Word {
        std::string_view kernel;
        std::string_view chemistry;
    };
    // The kernel's words for the ACPI battery types; the chemistry is that type's short form.
    static constexpr std::array<Word, 6> kWords{{
        {"Li-ion", "LION"},
        {"Li-poly", "LiP"},
        {"NiMH", "NiMH"},
        {"NiCd", "NiCd"},
        {"LiFe", "LiFe"},
        {"LiMn", "LiMn"},
    }};
    // The match is exact and case-sensitive: "li-ion" gives an empty chemistry.
    for (const auto& w : kWords) {
        if (w.kernel == technology) return std::string(w.chemistry);
    }
    return {};
}

std::vector<std::uint8_t> battery_information_record(const BatteryReadings& r) {
    namespace layout = battery_information;
    std::vector<std::uint8_t> out(layout::kSize, 0);
    std::uint32_t capabilities = kBatterySystemBattery;
    std::optional<std::uint32_t> designed;
    std::optional<std::uint32_t> full;
    switch (unit_of(r)) {
        case CapacityUnit::Energy:
            designed = milli(r.energy_full_design);
            full = milli(r.energy_full);
            break;
        case CapacityUnit::Charge:
            designed = charge_to_mwh(r.charge_full_design, r.voltage_min_design);
            full = charge_to_mwh(r.charge_full, r.voltage_min_design);
            break;
        case CapacityUnit::Relative:
            // In relative mode both capacities are 100 and the status record's capacity is a
            // percentage.
            capabilities |= kBatteryCapacityRelative;
            designed = 100;
            full = 100;
            break;
    }
    put_le<std::uint32_t>(out, layout::kCapabilitiesAt, capabilities);
    out[layout::kTechnologyAt] = kRechargeable;
    const std::string chemistry = chemistry_of(r.technology);
    // At most kChemistrySize bytes are copied with no terminator; an empty chemistry copies
    // nothing and the field stays zero.
    std::memcpy(out.data() + layout::kChemistryAt, chemistry.data(),
                std::min<std::size_t>(chemistry.size(), layout::kChemistrySize));
    put_le<std::uint32_t>(out, layout::kDesignedCapacityAt, designed.value_or(kBatteryUnknownCapacity));
    put_le<std::uint32_t>(out, layout::kFullChargedCapacityAt, full.value_or(kBatteryUnknownCapacity));
    // A missing or negative count becomes 0; one beyond 32 bits is clamped to 0xFFFFFFFF.
    const std::int64_t cycles = r.cycle_count.value_or(0);
    put_le<std::uint32_t>(out, layout::kCycleCountAt,
                          cycles < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(cycles, 0xFFFFFFFF)));
    return out;
}

std::vector<std::uint8_t> battery_status_record(const BatteryReadings& r, bool external_power) {
    namespace layout = battery_status;
    std::vector<std::uint8_t> out(layout::kSize, 0);
    std::uint32_t state = external_power ? kBatteryPowerOnLine : 0;
    // Only the exact words "Discharging" and "Charging" set a direction; "Full" or "Not charging"
    // leave both flags clear.
    const bool discharging = r.status == "Discharging";
    const bool charging = r.status == "Charging";
    if (discharging) state |= kBatteryDischarging;
    if (charging) state |= kBatteryCharging;

    std::optional<std::uint32_t> capacity;
    switch (unit_of(r)) {
        case CapacityUnit::Energy: capacity = milli(r.energy_now); break;
        case CapacityUnit::Charge: capacity = charge_to_mwh(r.charge_now, r.voltage_min_design); break;
        case CapacityUnit::Relative:
            // A percentage outside 0 to 100 is left unknown rather than clamped.
            if (r.capacity_percent && *r.capacity_percent >= 0 && *r.capacity_percent <= 100) {
                capacity = static_cast<std::uint32_t>(*r.capacity_percent);
            }
            break;
    }

    std::uint32_t rate = kRateUnknown;
    if (const auto mw = rate_mw(r)) {
        // Drivers differ in the sign they give; the state says which way the energy flows.
        const std::int64_t magnitude = *mw < 0 ? -*mw : *mw;
        if (magnitude < std::numeric_limits<std::int32_t>::max()) {
            // When the status is neither charging nor discharging the rate is written as 0 even
            // though a value was read.
            const std::int32_t signed_rate = discharging ? -static_cast<std::int32_t>(magnitude)
                                             : charging  ? static_cast<std::int32_t>(magnitude)
                                                         : 0;
            // memcpy keeps the two's-complement bits: -15,000 is stored as 0xFFFFC568.
            std::memcpy(&rate, &signed_rate, 4);
        }
    }
    put_le<std::uint32_t>(out, layout::kPowerStateAt, state);
    put_le<std::uint32_t>(out, layout::kCapacityAt, capacity.value_or(kBatteryUnknownCapacity));
    put_le<std::uint32_t>(out, layout::kVoltageAt, milli(r.voltage_now).value_or(kVoltageUnknown));
    put_le<std::uint32_t>(out, layout::kRateAt, rate);
    return out;
}

}  // namespace zorvan::win::linux_backend
