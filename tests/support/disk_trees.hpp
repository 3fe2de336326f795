/*
 * Builds fake sysfs and procfs trees in a SysTree for tests, using its chained file, folder and
 * link calls. ata_identify_text renders an IDENTIFY block as text. disk_files, partition and
 * block_links write the files of one device and the links that reach it. The two machine builders
 * combine these helpers. Each device folder sits at a full /sys/devices path and is reached from
 * /sys/block, /sys/class/block and /sys/dev/block by links, so a reader can start from any of
 * those entry points.
 */
#pragma once
// Fixture roots of two machines' disks, laid out as the kernel lays out /sys/block,
// /sys/class, /sys/dev/block and /proc/self/mountinfo:
//   nvme_laptop: one NVMe disk whose third partition carries the root file system through
//     device-mapper, beside a loop device, a zram swap and the device-mapper disk itself;
//   sata_usb_machine: a SATA disk (its model cut to 16 characters by the SCSI layer, whole in
//     its IDENTIFY data) holding "/" on its first partition, a USB stick and a DVD drive.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/sys_tree.hpp"

namespace zorvan::testing {

// The text of /sys/class/ata_device/*/id: 256 words in hexadecimal, eight to a line, with the
// serial (words 10-19), firmware (23-26) and model (27-46) as ATA strings.
inline std::string ata_identify_text(std::string_view model, std::string_view serial, std::string_view firmware) {
    // Starts as 256 zero words, so every word that is not set below prints as 0000.
    std::uint16_t id[256] = {};
    // Packs text two characters per word, first character in the high byte. For example,
    // "SVT02B6Q" at word 23 gives the words "SV", "T0", "2B" and "6Q". The text is padded with
    // blanks to words*2 characters, and longer text is cut to that length.
    const auto put = [&](std::size_t first, std::size_t words, std::string_view text) {
        std::string padded(text);
        padded.resize(words * 2, ' ');
        for (std::size_t i = 0; i < words; ++i) {
            id[first + i] = static_cast<std::uint16_t>((static_cast<unsigned char>(padded[2 * i]) << 8) |
                                                       static_cast<unsigned char>(padded[2 * i + 1]));
        }
    };
    // Serial, firmware and model go to the word ranges named above; the 23-character model is
    // padded with 17 blanks to fill 20 words.
    put(10, 10, serial);
    put(23, 4, firmware);
    put(27, 20, model);
    id[0] = 0x0040;
    std::string out;
    char word[8];
    for (std::size_t i = 0; i < 256; ++i) {
        // Each entry is four hex digits plus one separator, six bytes with the terminator, so the
        // 8-byte buffer is enough. Every eighth word (i = 7, 15, ...) ends a line, giving 32
        // lines.
        std::snprintf(word, sizeof word, "%04x%c", id[i], (i + 1) % 8 ? ' ' : '\n');
        out += word;
    }
    return out;
}

// A block device folder with the files every disk has.
inline void disk_files(SysTree& t, const std::string& dir, std::string_view dev, std::uint64_t sectors, bool rotational,
                       bool removable) {
    // Every device gets the same logical block size of 512; size is written as the sector count
    // passed in.
    t.file(dir + "/dev", std::string(dev) + "\n")
        .file(dir + "/size", std::to_string(sectors) + "\n")
        .file(dir + "/removable", removable ? "1\n" : "0\n")
        .file(dir + "/queue/rotational", rotational ? "1\n" : "0\n")
        .file(dir + "/queue/logical_block_size", "512\n");
}

// Unlike block_links, a partition gets no /sys/block link, only class/block and dev/block links.
// Its folder is nested inside the folder of its disk.
inline void partition(SysTree& t, const std::string& disk_dir, std::string_view name, int number,
                      std::string_view dev) {
    const std::string dir = disk_dir + "/" + std::string(name);
    t.file(dir + "/partition", std::to_string(number) + "\n").file(dir + "/dev", std::string(dev) + "\n");
    t.link("/sys/class/block/" + std::string(name), dir).link("/sys/dev/block/" + std::string(dev), dir);
}

inline void block_links(SysTree& t, std::string_view name, const std::string& dir, std::string_view dev) {
    t.link("/sys/block/" + std::string(name), dir)
        .link("/sys/class/block/" + std::string(name), dir)
        .link("/sys/dev/block/" + std::string(dev), dir);
}

// Partitions 1 and 3 exist and partition 2 is left out. The model and serial are written with
// trailing blanks before the newline.
inline void nvme_laptop(SysTree& t) {
    const std::string ctrl = "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
    const std::string disk = ctrl + "/nvme0n1";
    t.file(ctrl + "/model", "Samsung SSD 980 PRO 1TB                 \n")
        .file(ctrl + "/serial", "S5GXNF0R123456      \n")
        .file(ctrl + "/firmware_rev", "5B2QGXA7\n")
        .link("/sys/class/nvme/nvme0", ctrl);
    disk_files(t, disk, "259:0", 1953525168, false, false);
    block_links(t, "nvme0n1", disk, "259:0");
    partition(t, disk, "nvme0n1p1", 1, "259:1");
    partition(t, disk, "nvme0n1p3", 3, "259:3");

    const std::string loop = "/sys/devices/virtual/block/loop0";
    disk_files(t, loop, "7:0", 0, false, false);
    // The extra loop and dm folders are the only files that set loop0 and dm-0 apart from zram0,
    // apart from sizes; loop0 reports 0 sectors.
    t.folder(loop + "/loop");
    block_links(t, "loop0", loop, "7:0");
    const std::string zram = "/sys/devices/virtual/block/zram0";
    disk_files(t, zram, "252:0", 16777216, false, false);
    block_links(t, "zram0", zram, "252:0");
    const std::string dm = "/sys/devices/virtual/block/dm-0";
    disk_files(t, dm, "254:0", 1900000000, false, false);
    // The slaves link ties dm-0 to nvme0n1p3, the partition under the device-mapper disk.
    t.folder(dm + "/dm").link(dm + "/slaves/nvme0n1p3", disk + "/nvme0n1p3");
    block_links(t, "dm-0", dm, "254:0");

    // Root is mounted from 254:0, the dm-0 number, and /boot/efi from 259:1, which is nvme0n1p1.
    // The /proc line has no block device.
    t.file("/proc/self/mountinfo",
           "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
           "24 1 254:0 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n"
           "25 24 259:1 / /boot/efi rw,relatime - vfat /dev/nvme0n1p1 rw\n");
}

inline void sata_usb_machine(SysTree& t) {
    const std::string port = "/sys/devices/pci0000:00/0000:00:17.0/ata1";
    const std::string scsi = port + "/host0/target0:0:0/0:0:0:0";
    const std::string sda = scsi + "/block/sda";
    // Built with an explicit length of 4 because the leading bytes include NULs, which would end a
    // plain C string literal.
    std::string vpd = std::string("\0\x80\0\x14", 4) + "    S5Y1NX0T123456A";
    t.file(scsi + "/vendor", "ATA     \n")
        .file(scsi + "/model", "Samsung SSD 870 \n")
        .file(scsi + "/rev", "2B6Q\n")
        .file(scsi + "/type", "0\n")
        .file(scsi + "/vpd_pg80", vpd)
        .link(sda + "/device", scsi);
    // The IDENTIFY data sits under the same ata1 port as the SCSI device and is also reachable
    // through /sys/class/ata_device.
    const std::string ata_dev = port + "/link1/dev1.0/ata_device/dev1.0";
    t.file(ata_dev + "/id", ata_identify_text("Samsung SSD 870 EVO 1TB", "S5Y1NX0T123456A", "SVT02B6Q"))
        .link("/sys/class/ata_device/dev1.0", ata_dev);
    disk_files(t, sda, "8:0", 1953525168, false, false);
    block_links(t, "sda", sda, "8:0");
    partition(t, sda, "sda1", 1, "8:1");

    const std::string usb = "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1";
    const std::string stick = usb + "/2-1:1.0/host4/target4:0:0/4:0:0:0";
    const std::string sdb = stick + "/block/sdb";
    // The USB vendor id and serial are in the USB device folder, two levels above the SCSI folder
    // of the stick.
    t.file(usb + "/idVendor", "0781\n")
        .file(usb + "/serial", "4C530001230512115084\n")
        .file(stick + "/vendor", "SanDisk \n")
        .file(stick + "/model", "Extreme         \n")
        .file(stick + "/rev", "1.00\n")
        .file(stick + "/type", "0\n")
        .link(sdb + "/device", stick);
    // The stick is the only disk here marked both rotational and removable; the DVD is also marked
    // so below.
    disk_files(t, sdb, "8:16", 125045424, true, true);
    block_links(t, "sdb", sdb, "8:16");

    const std::string dvd = "/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";
    // The DVD has no rev file and reports 0 sectors. It hangs off the same controller as sda, but
    // on port ata2.
    t.file(dvd + "/vendor", "HL-DT-ST\n")
        .file(dvd + "/model", "DVD+-RW GU90N\n")
        .file(dvd + "/type", "5\n")
        .link(dvd + "/block/sr0/device", dvd);
    disk_files(t, dvd + "/block/sr0", "11:0", 0, true, true);
    block_links(t, "sr0", dvd + "/block/sr0", "11:0");

    // The only mount is "/" on 8:1, which is sda1; the stick and the DVD are not mounted.
    t.file("/proc/self/mountinfo", "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n");
}

}  // namespace zorvan::testing
