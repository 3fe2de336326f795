// The laptop in the box, made from tests/guest/laptop.json: the firmware pieces QEMU cannot
// describe with its own options (memory modules as raw SMBIOS structures, a battery, an AC
// adapter and a thermal zone as an ACPI table) and the emulator's command line.
//
//   node machine.mjs firmware OUT_DIR        writes smbios-*.bin and laptop.asl
//   node machine.mjs qemu-args KERNEL INITRD FIRMWARE_DIR WORK_DIR
//                                            makes the boot's own disk images in WORK_DIR and
//                                            prints the command line, one argument per line
import { readFileSync, writeFileSync, openSync, closeSync, ftruncateSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const laptopPath = join(dirname(fileURLToPath(import.meta.url)), "laptop.json");

export function loadLaptop(path = laptopPath) {
  return JSON.parse(readFileSync(path, "utf8"));
}

// One SMBIOS structure: the formatted area (type, length, handle, fields) and its string set.
export function smbiosStructure(type, handle, fields, strings) {
  const length = 4 + fields.length;
  const head = Buffer.alloc(4);
  head.writeUInt8(type, 0);
  head.writeUInt8(length, 1);
  head.writeUInt16LE(handle, 2);
  const tail = strings.length === 0
    ? Buffer.from([0, 0])
    : Buffer.concat([...strings.map((s) => Buffer.from(s + "\0", "latin1")), Buffer.from([0])]);
  return Buffer.concat([head, fields, tail]);
}

// Physical Memory Array (type 16), system memory on the board, without error correction.
export function memoryArrayStructure(array) {
  const f = Buffer.alloc(19);
  f.writeUInt8(0x03, 0);                        // location: system board
  f.writeUInt8(0x03, 1);                        // use: system memory
  f.writeUInt8(0x03, 2);                        // error correction: none
  f.writeUInt32LE(array.maxCapacityKiB, 3);
  f.writeUInt16LE(0xfffe, 7);                   // no error information
  f.writeUInt16LE(array.slots, 9);              // number of memory devices
  f.writeBigUInt64LE(0n, 11);                   // extended maximum capacity (unused)
  return smbiosStructure(16, array.handle, f, []);
}

// Memory Device (type 17) in the 40-byte layout, a SO-DIMM of one rank.
export function memoryDeviceStructure(module, arrayHandle) {
  const f = Buffer.alloc(36);
  f.writeUInt16LE(arrayHandle, 0);
  f.writeUInt16LE(0xfffe, 2);                   // no error information
  f.writeUInt16LE(64, 4);                       // total width
  f.writeUInt16LE(64, 6);                       // data width
  if (module.sizeMiB >= 0x7fff) throw new Error("module sizes above 32 GiB need the extended size");
  f.writeUInt16LE(module.sizeMiB, 8);
  f.writeUInt8(0x0d, 10);                       // form factor: SODIMM
  f.writeUInt8(0, 11);                          // device set
  f.writeUInt8(1, 12);                          // device locator: string 1
  f.writeUInt8(2, 13);                          // bank locator: string 2
  f.writeUInt8(module.typeCode, 14);
  f.writeUInt16LE(0x0080, 15);                  // type detail: synchronous
  f.writeUInt16LE(module.speedMhz, 17);
  f.writeUInt8(3, 19);                          // manufacturer: string 3
  f.writeUInt8(4, 20);                          // serial number: string 4
  f.writeUInt8(0, 21);                          // asset tag: none
  f.writeUInt8(5, 22);                          // part number: string 5
  f.writeUInt8(1, 23);                          // attributes: one rank
  f.writeUInt32LE(0, 24);                       // extended size (unused)
  f.writeUInt16LE(module.speedMhz, 28);         // configured speed
  f.writeUInt16LE(1200, 30);                    // minimum, maximum and configured voltage (mV)
  f.writeUInt16LE(1200, 32);
  f.writeUInt16LE(1200, 34);
  const strings = [module.locator, module.bank, module.manufacturer, module.serial, module.partNumber];
  return smbiosStructure(17, module.handle, f, strings);
}

function aslString(text) {
  if (!/^[\x20-\x7e]*$/.test(text) || text.includes('"') || text.includes("\\")) {
    throw new Error(`text not usable in the ACPI table: ${text}`);
  }
  return `"${text}"`;
}

// A secondary ACPI table with the battery (BAT0), the AC adapter (AC) and one thermal zone.
// The battery answers _BIX (with the cycle count) in milliwatt-hours.
export function laptopAsl(laptop) {
  const b = laptop.battery;
  const tenthsKelvin = (c) => 2732 + c * 10;
  return `DefinitionBlock ("", "SSDT", 2, "ZORVAN", "LAPTOP", 1)
{
    Scope (\\_SB)
    {
        Device (AC)
        {
            Name (_HID, "ACPI0003")
            Name (_PCL, Package () { \\_SB })
            Method (_STA, 0, NotSerialized) { Return (0x0F) }
            Method (_PSR, 0, NotSerialized) { Return (${laptop.ac.online ? 1 : 0}) }
        }

        Device (BAT0)
        {
            Name (_HID, EisaId ("PNP0C0A"))
            Name (_UID, One)
            Name (_PCL, Package () { \\_SB })
            Method (_STA, 0, NotSerialized) { Return (0x1F) }
            Method (_BIX, 0, NotSerialized)
            {
                Return (Package (0x14)
                {
                    Zero,                       // revision
                    Zero,                       // power unit: mW / mWh
                    ${b.designMwh},
                    ${b.fullChargeMwh},
                    One,                        // rechargeable
                    ${b.designVoltageMv},
                    ${Math.round(b.designMwh / 10)},
                    ${Math.round(b.designMwh / 30)},
                    ${b.cycleCount},
                    100000,                     // measurement accuracy
                    0xFFFFFFFF,
                    0xFFFFFFFF,
                    0xFFFFFFFF,
                    0xFFFFFFFF,
                    100,
                    100,
                    ${aslString(b.model)},
                    ${aslString(b.serial)},
                    ${aslString(b.type)},
                    ${aslString(b.oem)}
                })
            }
            Method (_BST, 0, NotSerialized)
            {
                // ${laptop.ac.online ? "charging" : "discharging"}, rate, remaining, voltage
                Return (Package (0x04) { ${laptop.ac.online ? 2 : 1}, ${b.dischargeRateMw}, ${b.remainingMwh}, ${b.designVoltageMv} })
            }
        }

        ThermalZone (TZ0)
        {
            Method (_TMP, 0, NotSerialized) { Return (${tenthsKelvin(laptop.thermalZone.celsius)}) }
            Method (_CRT, 0, NotSerialized) { Return (${tenthsKelvin(laptop.thermalZone.criticalCelsius)}) }
        }
    }
}
`;
}

export function writeFirmware(laptop, outDir) {
  writeFileSync(join(outDir, "smbios-16.bin"), memoryArrayStructure(laptop.memoryArray));
  laptop.memoryModules.forEach((m, i) => {
    writeFileSync(join(outDir, `smbios-17-${i}.bin`), memoryDeviceStructure(m, laptop.memoryArray.handle));
  });
  writeFileSync(join(outDir, "laptop.asl"), laptopAsl(laptop));
}

// Option values are separated by commas on QEMU's command line; a comma inside a value is
// written twice.
const q = (text) => String(text).replaceAll(",", ",,");

function smbiosOptions(fields) {
  return Object.entries(fields).map(([k, v]) => `${k}=${q(v)}`).join(",");
}

export function qemuArgs(laptop, { kernel, initrd, firmwareDir, workDir }) {
  const cpu = laptop.cpu;
  const args = [
    "-accel", "tcg",
    "-machine", "q35,smbios-entry-point-type=64",
    "-m", `${laptop.memoryMiB}M`,
    "-smp", `${cpu.sockets * cpu.cores * cpu.threads},sockets=${cpu.sockets},cores=${cpu.cores},threads=${cpu.threads}`,
    "-cpu", `max,vendor=${q(cpu.vendor)},model-id=${q(cpu.brand)}`,
    "-nodefaults", "-no-reboot", "-display", "none", "-vga", "none", "-nic", "none",
    "-kernel", kernel,
    "-initrd", initrd,
    "-append", "console=ttyS0 loglevel=4 panic=-1 8250.nr_uarts=2",
    // ttyS0: the kernel's console; ttyS1: the results, framed by the guest's init.
    "-serial", `file:${join(workDir, "console.log")}`,
    "-serial", `file:${join(workDir, "results.log")}`,
    "-smbios", `type=1,${smbiosOptions(laptop.system)}`,
    "-smbios", `type=2,${smbiosOptions(laptop.baseboard)}`,
    "-smbios", `file=${join(firmwareDir, "smbios-16.bin")}`,
    ...laptop.memoryModules.flatMap((_, i) => ["-smbios", `file=${join(firmwareDir, `smbios-17-${i}.bin`)}`]),
    "-acpitable", `file=${join(firmwareDir, "laptop.aml")}`,
    "-device", `virtio-gpu-pci,edid=on,xres=${laptop.display.xres},yres=${laptop.display.yres}`,
  ];
  let port = 0;
  for (const d of laptop.drives) {
    // Each boot has its own sparse images: QEMU locks the images it has open.
    const image = join(workDir, `${d.name}.img`);
    const fd = openSync(image, "w");
    ftruncateSync(fd, d.sizeBytes);
    closeSync(fd);
    args.push("-drive", `if=none,id=${d.name},format=raw,file=${q(image)}`);
    if (d.bus === "nvme") {
      args.push("-device", `nvme,drive=${d.name},serial=${q(d.serial)},smart_critical_warning=${d.criticalWarning}`);
    } else {
      // On the chipset's own SATA controller (q35 always has one, its ports are ide.0 to ide.5).
      args.push("-device", `ide-hd,drive=${d.name},bus=ide.${port++},model=${q(d.model)},serial=${q(d.serial)},` +
                `ver=${q(d.firmware)},rotation_rate=${d.rotationRate}`);
    }
  }
  return args;
}

const isMain = process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href;
const [command, ...rest] = isMain ? process.argv.slice(2) : [];
if (command === "firmware") {
  writeFirmware(loadLaptop(), rest[0]);
} else if (command === "qemu-args") {
  const [kernel, initrd, firmwareDir, workDir] = rest;
  process.stdout.write(qemuArgs(loadLaptop(), { kernel, initrd, firmwareDir, workDir }).join("\n") + "\n");
} else if (command !== undefined) {
  console.error(`unknown command: ${command}`);
  process.exit(2);
}
