// The firmware table of the laptop in tests/guest/laptop.json, laid out as the kernel offers it
// under /sys/firmware/dmi/tables (the structures and a 64-bit entry point). This machine is a
// virtual one without a firmware table, so the program cannot tell which device it runs on;
// host-e2e and scripts/screenshots mount this table over /sys/firmware in a private mount
// namespace, so the program sees the laptop's identity and memory modules.
//
//   node firmware_table.mjs OUT_DIR    writes OUT_DIR/dmi/tables/{DMI,smbios_entry_point}
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { loadLaptop, memoryArrayStructure, memoryDeviceStructure, smbiosStructure } from "../guest/machine.mjs";

// The UUID as the firmware stores it from version 2.6 on: the first three fields little-endian.
function uuidBytes(text) {
  const b = Buffer.from(text.replaceAll("-", ""), "hex");
  b.subarray(0, 4).reverse();
  b.subarray(4, 6).reverse();
  b.subarray(6, 8).reverse();
  return b;
}

// System Information (type 1): maker, product, version, serial, UUID, wake-up type.
function systemStructure(system) {
  const f = Buffer.alloc(23);
  [1, 2, 3, 4].forEach((n, i) => f.writeUInt8(n, i));
  uuidBytes(system.uuid).copy(f, 4);
  f.writeUInt8(0x06, 20);                       // woken by the power switch
  return smbiosStructure(1, 0x0100, f, [system.manufacturer, system.product, system.version, system.serial]);
}

// Baseboard (type 2): maker, product, version, serial, a motherboard.
function baseboardStructure(board) {
  const f = Buffer.alloc(11);
  [1, 2, 3, 4].forEach((n, i) => f.writeUInt8(n, i));
  f.writeUInt8(0x01, 5);                        // feature flags: hosting board
  f.writeUInt16LE(0xffff, 7);                   // no chassis handle
  f.writeUInt8(0x0a, 9);                        // board type: motherboard
  return smbiosStructure(2, 0x0200, f, [board.manufacturer, board.product, board.version, board.serial]);
}

export function firmwareTable(laptop = loadLaptop()) {
  return Buffer.concat([
    systemStructure(laptop.system),
    baseboardStructure(laptop.baseboard),
    memoryArrayStructure(laptop.memoryArray),
    ...laptop.memoryModules.map((m) => memoryDeviceStructure(m, laptop.memoryArray.handle)),
    smbiosStructure(127, 0xfeff, Buffer.alloc(0), []),
  ]);
}

// The 64-bit entry point ("_SM3_", version 3.2) of a table of this length.
function entryPoint(length) {
  const e = Buffer.alloc(24);
  e.write("_SM3_", 0, "latin1");
  e.writeUInt8(24, 6);
  e.writeUInt8(3, 7);
  e.writeUInt8(2, 8);
  e.writeUInt8(0, 9);
  e.writeUInt8(1, 10);                          // entry point revision
  e.writeUInt32LE(length, 12);
  let sum = 0;
  for (const byte of e) sum += byte;
  e.writeUInt8((256 - (sum % 256)) % 256, 5);
  return e;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = join(process.argv[2], "dmi", "tables");
  mkdirSync(dir, { recursive: true });
  const table = firmwareTable();
  writeFileSync(join(dir, "DMI"), table);
  writeFileSync(join(dir, "smbios_entry_point"), entryPoint(table.length));
}
