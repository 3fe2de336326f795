#pragma once
// The firmware table of the fixture laptop (tests/fixtures/sys/dmi-laptop): a machine whose
// maker keeps its marketing name in the version string, with two memory slots and two
// modules. The committed DMI file is exactly this table (checked by the platform suite).
#include <cstdint>
#include <vector>

#include "builders/smbios_builder.hpp"

namespace zorvan::testing {

inline SmbiosTableBuilder dmi_laptop_table() {
    SmbiosTableBuilder t;
    t.add(SmbiosStructureBuilder(0, 26, 0x0000).text(4, "LENOVO").text(5, "ZR1ET10W (1.10 )").text(8, "06/08/2023"));
    SystemFields system;
    system.manufacturer = "LENOVO";
    system.product = "20XY0001AB";
    system.version = "Book 14 Gen 2";
    system.serial = "PF2ABC7Q";
    system.uuid = {0x44, 0x45, 0x4C, 0x4C, 0x51, 0x00, 0x10, 0x35, 0x80, 0x52, 0xB4, 0xC0, 0x4F, 0x4B, 0x4B, 0x32};
    t.add(system_information(system, 0x0001)
              .text(25, "LENOVO_MT_20XY_BU_Book_FM_Book 14 Gen 2")
              .text(26, "Book 14 Gen 2"));
    t.add(baseboard("L1HF16S00AB", 0x0002));
    t.add(memory_array(0x1000, 2));
    DeviceFields a;
    a.locator = "ChannelA-DIMM0";
    a.size = 8192;
    a.type = 0x1A;
    a.speed = 3200;
    a.manufacturer = "Samsung";
    a.serial = "4F2A9C17";
    a.part_number = "M471A1K43DB1-CWE";
    t.add(memory_device(a, 0x1100));
    DeviceFields b = a;
    b.locator = "ChannelB-DIMM0";
    b.manufacturer = "SK Hynix";
    b.serial = "00000000";
    b.part_number = "HMA81GS6DJR8N-XN";
    t.add(memory_device(b, 0x1101));
    t.end_of_table();
    return t;
}

}  // namespace zorvan::testing
