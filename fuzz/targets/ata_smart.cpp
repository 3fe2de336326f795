// An ATA SMART pass-through reply on any bytes, read as the drive reader reads it: the status
// byte, then the data sector after the header. The attributes come from whole slots only, never
// with id 0, at most thirty; the health values keep their ranges for every media type.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.hpp"
#include "scanner/storage/ata_smart.hpp"

namespace zs = zorvan::scanner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> reply(data, size);
    // The whole buffer as a sector, and the sector behind a pass-through header when there is one.
    auto sectors = {reply, size > zs::kAtaDataAt ? reply.subspan(zs::kAtaDataAt) : reply.first(0)};
    for (const auto sector : sectors) {
        const auto attributes = zs::smart_attributes(sector);
        FUZZ_CHECK(attributes.size() <= 30);
        FUZZ_CHECK(attributes.size() * 12 + 2 <= sector.size() || attributes.empty());
        for (const auto& a : attributes) {
            FUZZ_CHECK(a.id != 0);
            FUZZ_CHECK(a.raw < (std::uint64_t{1} << 48));
        }
        for (const auto media : {zs::MediaType::Hdd, zs::MediaType::Ssd, zs::MediaType::Unknown}) {
            const zs::Smart s = zs::smart_from_ata(attributes, media);
            if (s.remaining_life_pct) FUZZ_CHECK(*s.remaining_life_pct <= 100 && media != zs::MediaType::Hdd);
            if (s.temperature_c) FUZZ_CHECK(*s.temperature_c >= -50 && *s.temperature_c <= 150);
        }
    }
    return 0;
}
