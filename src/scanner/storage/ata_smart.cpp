/*
 * Builds the ATA pass-through buffer for SMART READ DATA, parses the returned data sector into
 * attribute records, and maps those records to the report's health values. Request and reply share
 * one buffer: the header is filled here, and the sector lands at kAtaDataAt, right after it.
 * smart_attributes walks the fixed slot table. smart_from_ata looks up values by id through
 * first_accepted, which tries candidate ids in a fixed order and keeps the first value its check
 * accepts.
 */
#include "scanner/storage/ata_smart.hpp"

#include <initializer_list>
#include <optional>

#include "platform/drive_records.hpp"
#include "platform/le_bytes.hpp"
#include "platform/win.hpp"

namespace zorvan::scanner {

namespace {

// The attribute table: 30 slots of 12 bytes from byte 2 of the sector: id, flags (2 bytes),
// current value, worst value, raw value (6 bytes), reserved.
constexpr std::size_t kFirstSlotAt = 2;
constexpr std::size_t kSlotSize = 12;
// The slots end at byte 2 + 30 × 12 = 362, inside a 512-byte sector.
constexpr std::size_t kSlotCount = 30;

// This value is written into the header's timeout field.
constexpr std::uint32_t kTimeoutSeconds = 5;

// The first attribute with this id; later ones with the same id never count.
const SmartAttribute* first_with_id(const std::vector<SmartAttribute>& attributes, std::uint8_t id) {
    for (const auto& a : attributes) {
        // Only the first match is returned, so a duplicate id later in the table is ignored.
        if (a.id == id) return &a;
    }
    return nullptr;
}

// The first id, in the order given, whose attribute gives a value that is accepted.
template <class Take>
std::optional<std::uint64_t> first_accepted(const std::vector<SmartAttribute>& attributes,
                                            std::initializer_list<std::uint8_t> ids, Take take) {
    for (const std::uint8_t id : ids) {
        const SmartAttribute* a = first_with_id(attributes, id);
        if (a == nullptr) continue;
        // A missing attribute or a rejected value moves on to the next id. For example, a first id
        // whose value is 200 fails the remaining-life check, and the second id is tried.
        if (const auto value = take(*a)) return value;
    }
    return std::nullopt;
}

// Keeps the low four of the six raw bytes, so raw 0x000100000064 gives 0x64 = 100. A present
// attribute is always accepted, even when that value is 0.
std::optional<std::uint64_t> raw_low32(const SmartAttribute& a) { return a.raw & 0xFFFFFFFFu; }

}  // namespace

std::array<std::uint8_t, kHealthRequestSize> build_ata_smart_request() {
    std::array<std::uint8_t, kHealthRequestSize> request{};
    namespace ata = win::ata_pass_through_ex;
    namespace task = win::ata_task_file;
    // The length field holds the header size, not the size of the whole buffer.
    win::put_le<std::uint16_t>(request, ata::kLengthAt, static_cast<std::uint16_t>(ata::kSize));
    win::put_le<std::uint16_t>(request, ata::kAtaFlagsAt, win::kAtaFlagsDrdyRequired | win::kAtaFlagsDataIn);
    win::put_le<std::uint32_t>(request, ata::kDataTransferLengthAt, static_cast<std::uint32_t>(kHealthLogSize));
    win::put_le<std::uint32_t>(request, ata::kTimeOutValueAt, kTimeoutSeconds);
    // The data offset equals the header size, so the drive writes the sector straight after the
    // header in this same buffer.
    win::put_le<std::uint64_t>(request, ata::kDataBufferOffsetAt, kAtaDataAt);
    // One sector, from log address 1 (the SMART data).
    const auto current = std::span(request).subspan(ata::kCurrentTaskFileAt, task::kSize);
    current[task::kFeatures] = win::kSmartReadData;
    current[task::kSectorCount] = 1;
    current[task::kLbaLow] = 1;
    current[task::kLbaMid] = win::kSmartLbaMid;
    current[task::kLbaHigh] = win::kSmartLbaHigh;
    current[task::kDevice] = win::kAtaDeviceObsoleteBits;
    current[task::kCommand] = win::kAtaCommandSmart;
    return request;
}

std::vector<SmartAttribute> smart_attributes(std::span<const std::uint8_t> sector) {
    std::vector<SmartAttribute> out;
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        const auto at = kFirstSlotAt + slot * kSlotSize;
        // For a 100-byte block, slot 7 spans bytes 86 to 97 and is read. Slot 8 would end at 110,
        // so the loop stops after 8 slots.
        if (at + kSlotSize > sector.size()) break;  // a sector cut short holds fewer slots
        // An id of 0 marks an empty slot, which is skipped without ending the walk.
        if (sector[at] == 0) continue;
        std::uint64_t raw = 0;
        // Reads bytes at+5 to at+10 from the most significant byte down. Bytes 10 27 00 00 00 00
        // give 0x2710 = 10000.
        for (std::size_t i = 6; i-- > 0;) raw = (raw << 8) | sector[at + 5 + i];
        // The two flag bytes at at+1 and at+2 are not kept.
        out.push_back({sector[at], sector[at + 3], sector[at + 4], raw});
    }
    return out;
}

Smart smart_from_ata(const std::vector<SmartAttribute>& attributes, MediaType media) {
    namespace id = win::smart_attribute;
    Smart s;
    // Only rotating media is excluded, so a drive of unknown media type still gets a
    // remaining-life value if one is accepted.
    if (media != MediaType::Hdd) {
        s.remaining_life_pct = first_accepted(attributes,
                                              {id::kSsdLifeLeft, id::kWearLevelingCount, id::kPercentLifetimeRemaining,
                                               id::kRemainingLife, id::kMediaWearoutIndicator},
                                              [](const SmartAttribute& a) -> std::optional<std::uint64_t> {
                                                  // Values above 100 are rejected, and the next id in
                                                  // the list is tried.
                                                  if (a.value <= 100) return a.value;
                                                  return std::nullopt;
                                              });
    }
    s.power_on_hours = first_accepted(attributes, {id::kPowerOnHours}, raw_low32);
    s.unsafe_shutdowns = first_accepted(attributes, {id::kUnexpectedPowerLoss, id::kPowerOffRetractCount}, raw_low32);
    s.reallocated_sectors = first_accepted(attributes, {id::kReallocatedSectorCount}, raw_low32);
    s.pending_sectors = first_accepted(attributes, {id::kCurrentPendingSectors}, raw_low32);
    const auto celsius = first_accepted(attributes, {id::kTemperature, id::kAirflowTemperature},
                                        [](const SmartAttribute& a) -> std::optional<std::uint64_t> {
                                            // Only the lowest raw byte counts: raw 0x00320028
                                            // gives 0x28 = 40 °C. A lowest byte of 0 is rejected,
                                            // and the airflow temperature is tried next.
                                            const std::uint64_t lowest = a.raw & 0xFF;
                                            if (lowest >= 1 && lowest <= 150) return lowest;
                                            return std::nullopt;
                                        });
    // An accepted value is at most 150, so the cast cannot overflow.
    if (celsius) s.temperature_c = static_cast<std::int32_t>(*celsius);
    return s;
}

}  // namespace zorvan::scanner
