#pragma once
// Byte builders for SMBIOS tables: one structure at a time, fields written at the offsets the
// SMBIOS reference gives them (the 4-byte header included), strings numbered as they are added.
//
//     SmbiosTableBuilder t;
//     t.add(SmbiosStructureBuilder(1, 27).text(4, "Northwind").text(5, "Aero 14"))
//      .end_of_table();
//     auto block = t.rsmb(3, 4);   // what GetSystemFirmwareTable("RSMB") answers
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::testing {

class SmbiosStructureBuilder {
public:
    // A formatted area of `length` bytes (header included), zero-filled.
    SmbiosStructureBuilder(std::uint8_t type, std::uint8_t length, std::uint16_t handle = 0)
        : formatted_(length < 4 ? 4 : length, 0) {
        formatted_[0] = type;
        formatted_[1] = length;
        word(2, handle);
    }

    SmbiosStructureBuilder& byte(std::size_t at, std::uint8_t v) { return put(at, v, 1); }
    SmbiosStructureBuilder& word(std::size_t at, std::uint16_t v) { return put(at, v, 2); }
    SmbiosStructureBuilder& dword(std::size_t at, std::uint32_t v) { return put(at, v, 4); }
    SmbiosStructureBuilder& bytes(std::size_t at, std::span<const std::uint8_t> v) {
        for (std::size_t i = 0; i < v.size(); ++i) byte(at + i, v[i]);
        return *this;
    }

    // Adds a string and writes its number into the byte at `at`.
    SmbiosStructureBuilder& text(std::size_t at, std::string s) {
        strings_.push_back(std::move(s));
        return byte(at, static_cast<std::uint8_t>(strings_.size()));
    }
    // Adds a string that no field refers to.
    SmbiosStructureBuilder& extra_string(std::string s) {
        strings_.push_back(std::move(s));
        return *this;
    }

    // The formatted area, each string with its 0 byte, and the closing 0 byte (two 0 bytes for
    // a structure without strings).
    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> out = formatted_;
        for (const auto& s : strings_) {
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
        }
        if (strings_.empty()) out.push_back(0);
        out.push_back(0);
        return out;
    }

private:
    SmbiosStructureBuilder& put(std::size_t at, std::uint64_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            if (at + i < formatted_.size()) formatted_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        return *this;
    }

    std::vector<std::uint8_t> formatted_;
    std::vector<std::string> strings_;
};

class SmbiosTableBuilder {
public:
    SmbiosTableBuilder& add(const SmbiosStructureBuilder& s) { return raw(s.build()); }
    // Bytes appended as they are: cut or malformed structures.
    SmbiosTableBuilder& raw(std::span<const std::uint8_t> bytes) {
        table_.insert(table_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    SmbiosTableBuilder& end_of_table(std::uint16_t handle = 0xFEFF) {
        return add(SmbiosStructureBuilder(127, 4, handle));
    }

    // The structure table alone, as the kernel's /sys/firmware/dmi/tables/DMI holds it.
    const std::vector<std::uint8_t>& table() const { return table_; }

    // The block GetSystemFirmwareTable answers: calling method 0, the version, DMI revision 0,
    // the table's length, the table.
    std::vector<std::uint8_t> rsmb(std::uint8_t major, std::uint8_t minor) const {
        return rsmb_with_length(major, minor, static_cast<std::uint32_t>(table_.size()));
    }
    // The same with a length field of the test's choosing.
    std::vector<std::uint8_t> rsmb_with_length(std::uint8_t major, std::uint8_t minor, std::uint32_t length) const {
        std::vector<std::uint8_t> out{0, major, minor, 0};
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        out.insert(out.end(), table_.begin(), table_.end());
        return out;
    }

private:
    std::vector<std::uint8_t> table_;
};

// ---- entry points, as the kernel shows them in /sys/firmware/dmi/tables/smbios_entry_point ----

inline void fix_checksum(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t from, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    bytes[at] = static_cast<std::uint8_t>(bytes[at] - sum);
}

inline void put_le(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 64-bit entry point "_SM3_" (24 bytes, SMBIOS 3.x).
inline std::vector<std::uint8_t> entry_point_64(std::uint8_t major, std::uint8_t minor, std::uint32_t table_size,
                                                std::uint8_t docrev = 0) {
    std::vector<std::uint8_t> ep(24, 0);
    std::copy_n("_SM3_", 5, ep.begin());
    ep[6] = 24;
    ep[7] = major;
    ep[8] = minor;
    ep[9] = docrev;
    ep[10] = 1;  // entry point revision
    put_le(ep, 12, table_size, 4);
    put_le(ep, 16, 0x000F0000, 8);
    fix_checksum(ep, 5, 0, 24);
    return ep;
}

// The 32-bit entry point "_SM_" with its "_DMI_" part (31 bytes, SMBIOS 2.x).
inline std::vector<std::uint8_t> entry_point_32(std::uint8_t major, std::uint8_t minor, std::uint16_t table_size,
                                                std::uint16_t structures) {
    std::vector<std::uint8_t> ep(31, 0);
    std::copy_n("_SM_", 4, ep.begin());
    ep[5] = 31;
    ep[6] = major;
    ep[7] = minor;
    put_le(ep, 8, 0x100, 2);  // largest structure
    std::copy_n("_DMI_", 5, ep.begin() + 16);
    put_le(ep, 22, table_size, 2);
    put_le(ep, 24, 0x000F0000, 4);
    put_le(ep, 28, structures, 2);
    ep[30] = static_cast<std::uint8_t>(major << 4 | (minor & 0x0F));  // BCD revision
    fix_checksum(ep, 21, 16, 15);
    fix_checksum(ep, 4, 0, 31);
    return ep;
}

// ---- the structures of a laptop ----------------------------------------------------------

struct SystemFields {
    std::string manufacturer;
    std::string product;
    std::string version;
    std::string serial;
    std::array<std::uint8_t, 16> uuid{};
    std::uint8_t length = 27;  // 8 is the SMBIOS 2.0 layout, which ends with the serial
};

// System Information (type 1); empty texts are left out (string number 0).
inline SmbiosStructureBuilder system_information(const SystemFields& f, std::uint16_t handle = 0x0001) {
    SmbiosStructureBuilder s(1, f.length, handle);
    if (!f.manufacturer.empty()) s.text(4, f.manufacturer);
    if (!f.product.empty()) s.text(5, f.product);
    if (!f.version.empty()) s.text(6, f.version);
    if (!f.serial.empty()) s.text(7, f.serial);
    s.bytes(8, f.uuid);
    return s;
}

// Baseboard Information (type 2) with a serial at offset 7 (none when empty).
inline SmbiosStructureBuilder baseboard(const std::string& serial, std::uint16_t handle = 0x0002) {
    SmbiosStructureBuilder s(2, 15, handle);
    s.text(4, "Board maker").text(5, "0X7N2R");
    if (!serial.empty()) s.text(7, serial);
    return s;
}

// Physical Memory Array (type 16): its use (3 = system memory) and number of devices.
inline SmbiosStructureBuilder memory_array(std::uint16_t handle, std::uint16_t devices, std::uint8_t use = 3,
                                           std::uint8_t length = 23) {
    return SmbiosStructureBuilder(16, length, handle).byte(4, 3).byte(5, use).byte(6, 3).word(13, devices);
}

struct DeviceFields {
    std::uint16_t array = 0x1000;
    std::uint16_t size = 8192;  // the size word: MiB, or KiB with the top bit, or 0x7FFF
    std::uint32_t extended_size = 0;
    std::string locator = "DIMM A";
    std::uint8_t type = 0x1A;
    std::uint16_t speed = 3200;
    std::uint32_t extended_speed = 0;
    std::string manufacturer = "Samsung";
    std::string serial = "4F2A9C17";
    std::string part_number = "M471A1K43DB1-CWE";
    std::uint8_t length = 40;  // 0x28, the SMBIOS 3.0 layout; 92 (0x5C) reaches the extended speed
};

// Memory Device (type 17) with the fields the scanner reads; each field only when the length
// reaches it, as firmware of older layouts writes them.
inline SmbiosStructureBuilder memory_device(const DeviceFields& f, std::uint16_t handle = 0x1100) {
    SmbiosStructureBuilder s(17, f.length, handle);
    s.word(4, f.array).word(6, 0xFFFE).word(8, 64).word(10, 64).word(12, f.size).byte(14, 0x0D);
    if (f.length > 16 && !f.locator.empty()) s.text(16, f.locator);
    s.byte(18, f.type).word(19, 0x0080).word(21, f.speed);
    if (f.length > 23 && !f.manufacturer.empty()) s.text(23, f.manufacturer);
    if (f.length > 24 && !f.serial.empty()) s.text(24, f.serial);
    if (f.length > 26 && !f.part_number.empty()) s.text(26, f.part_number);
    s.dword(28, f.extended_size).dword(84, f.extended_speed);
    return s;
}

}  // namespace zorvan::testing
