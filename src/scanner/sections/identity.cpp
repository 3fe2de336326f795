#include "scanner/sections/identity.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zorvan::scanner {

namespace {

constexpr std::size_t kSmbiosSerialLimit = 128;

// System Information (type 1) and Baseboard (type 2) offsets.
constexpr std::size_t kSystemManufacturer = 4;
constexpr std::size_t kSystemProduct = 5;
constexpr std::size_t kSystemVersion = 6;
constexpr std::size_t kSystemSerial = 7;
constexpr std::size_t kSystemUuid = 8;
constexpr std::size_t kUuidSize = 16;
constexpr std::size_t kBoardSerial = 7;

IdentityInfo identity_failed(const std::string& why) {
    IdentityInfo info;
    info.status = ProbeStatus::Error;
    info.reason = make_reason(why);
    return info;
}

// One maker puts its marketing name in the version string and a machine-type number in the
// product name; the version is the name people know, unless it only repeats the maker.
std::optional<std::string> model_of(const std::optional<std::string>& manufacturer,
                                    const std::optional<std::string>& product,
                                    const std::optional<std::string>& version) {
    const bool lenovo = manufacturer && base::ascii_iequal(*manufacturer, "lenovo");
    if (lenovo && version && !base::ascii_iequal(*version, "lenovo")) return version;
    return product;
}

}  // namespace

std::string smbios_uuid_text(std::span<const std::uint8_t, 16> bytes, const SmbiosTable& table) {
    std::array<std::uint8_t, 16> u;
    std::copy(bytes.begin(), bytes.end(), u.begin());
    if (table.version_at_least(2, 6)) {
        std::reverse(u.begin(), u.begin() + 4);
        std::swap(u[4], u[5]);
        std::swap(u[6], u[7]);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[u[i] >> 4]);
        out.push_back(kHex[u[i] & 0xF]);
    }
    return out;
}

IdentityInfo collect_identity(win::Platform&, const SmbiosRead& smbios, bool include_raw) {
    if (!smbios) return identity_failed(smbios.error());
    const auto parsed = parse_rsmb(*smbios);
    if (!parsed) return identity_failed(parsed.error());
    const SmbiosTable& table = *parsed;

    IdentityInfo info;
    info.status = ProbeStatus::Ok;
    std::optional<std::string> product;
    std::optional<std::string> version;
    if (const SmbiosStructure* system = table.first_of(kSmbiosSystemInformation)) {
        info.manufacturer = smbios_text(*system, kSystemManufacturer);
        product = smbios_text(*system, kSystemProduct);
        version = smbios_text(*system, kSystemVersion);
        info.bios_serial = smbios_text(*system, kSystemSerial, kSmbiosSerialLimit);
        // SMBIOS 2.0 structures end with the serial number and carry no UUID.
        if (system->formatted.size() >= kSystemUuid + kUuidSize) {
            info.smbios_uuid = smbios_uuid_text(system->formatted.subspan<kSystemUuid, kUuidSize>(), table);
        }
    }
    info.model = model_of(info.manufacturer, product, version);
    // Only the first board is looked at, whether or not it has a serial.
    if (const SmbiosStructure* board = table.first_of(kSmbiosBaseboard)) {
        info.board_serial = smbios_text(*board, kBoardSerial, kSmbiosSerialLimit);
    }
    if (include_raw) info.raw_smbios = base::encode_raw_base64(*smbios, kRawSmbiosCap);
    return info;
}

}  // namespace zorvan::scanner
