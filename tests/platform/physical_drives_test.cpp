// Physical drives on the Linux backend: the numbering, the system volume, the replies built
// from sysfs, and the pieces of the two health commands that need no device (the ATA
// command block, the registers read back from SG_IO's answer, IDENTIFY text).
#include <gtest/gtest.h>

#include <vector>

#include "platform/le_bytes.hpp"
#include "platform/linux/ata_identify.hpp"
#include "platform/linux/block_disks.hpp"
#include "platform/linux/drive_passthrough.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/linux/physical_drives.hpp"
#include "support/disk_trees.hpp"

namespace zorvan::win::linux_backend {
namespace {

using zorvan::testing::SysTree;

// A machine whose only device opener is PhysicalDrives, together with helpers that open paths and
// send requests through its file calls.
struct Machine {
    std::unique_ptr<LinuxPlatform> platform;
    explicit Machine(const SysTree& tree) {
        LinuxProviders providers;
        providers.devices.push_back(std::make_unique<PhysicalDrives>());
        platform = std::make_unique<LinuxPlatform>(tree.root(), std::move(providers));
    }
    Handle open(const char16_t* path, std::uint32_t access = 0) {
        return platform->files.create_file(path, access, 3, kOpenExisting, kFileAttributeNormal);
    }
    // One request with a fresh output buffer; the reply's bytes, or none with the last error.
    std::optional<std::vector<std::uint8_t>> ask(Handle h, std::uint32_t code, std::vector<std::uint8_t> input,
                                                 std::size_t output_size) {
        // Bytes past `returned` are dropped, so the 0xEE filler never shows in a reply.
        std::vector<std::uint8_t> output(output_size, 0xEE);
        std::uint32_t returned = 0;
        if (!platform->files.device_io_control(h, code, input, output, &returned)) return std::nullopt;
        output.resize(returned);
        return output;
    }
};

// A 12-byte query with the property ID in its first four bytes, little-endian, and zeros after.
std::vector<std::uint8_t> property_query(std::uint32_t id) {
    std::vector<std::uint8_t> q(12, 0);
    put_le<std::uint32_t>(q, 0, id);
    return q;
}

TEST(PhysicalDrives, NumberingAndTheSystemVolume) {
    SysTree tree;
    zorvan::testing::sata_usb_machine(tree);
    Machine m(tree);
    // Only a plain decimal drive number names a drive: a leading zero, a sign, no number or
    // trailing text each fail. Drive 2 is past the fixture's drives.
    for (const char16_t* missing : {u"\\\\.\\PhysicalDrive2", u"\\\\.\\PhysicalDrive01", u"\\\\.\\PhysicalDrive-1",
                                    u"\\\\.\\PhysicalDrive", u"\\\\.\\PhysicalDrive1x"}) {
        EXPECT_EQ(m.open(missing), kInvalidHandle);
        EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    }
    const Handle volume = m.open(u"\\\\.\\c:");
    ASSERT_NE(volume, kInvalidHandle);
    // The reply is three little-endian 32-bit fields: device type, drive number and partition
    // number.
    const auto number = m.ask(volume, kIoctlStorageGetDeviceNumber, {}, 12);
    ASSERT_TRUE(number);
    EXPECT_EQ(le_u32(*number, 0), 7u);  // a disk
    EXPECT_EQ(le_u32(*number, 4), 1u);  // the SATA disk is drive 1
    EXPECT_EQ(le_u32(*number, 8), 1u);  // its first partition
    // A buffer one byte short of the 12-byte reply fails outright, unlike the partial property
    // reply below.
    EXPECT_FALSE(m.ask(volume, kIoctlStorageGetDeviceNumber, {}, 11));
    EXPECT_EQ(get_last_error(), kErrorInsufficientBuffer);
    EXPECT_TRUE(m.platform->files.close_handle(volume));

    // The device node is not in a fixture: an open for reading and writing fails as the
    // machine says.
    EXPECT_EQ(m.open(u"\\\\.\\PhysicalDrive1", kGenericRead | kGenericWrite), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
    // The failed opens left no handle behind.
    EXPECT_EQ(m.platform->open_handles(), "");

    SysTree bare;
    // With /sys/block present but empty, no disk holds the system volume, so C: cannot be opened.
    bare.folder("/sys/block");
    Machine none(bare);
    EXPECT_EQ(none.open(u"\\\\.\\C:"), kInvalidHandle);
    EXPECT_EQ(get_last_error(), kErrorFileNotFound);
}

TEST(PhysicalDrives, RepliesFromSysfs) {
    SysTree tree;
    zorvan::testing::sata_usb_machine(tree);
    Machine m(tree);
    const Handle h = m.open(u"\\\\.\\PHYSICALDRIVE1");
    ASSERT_NE(h, kInvalidHandle);

    // The reply holds offsets to NUL-terminated strings, with the total size at offset 4. text_at
    // reads an offset from the given position and takes the C string found there.
    const auto descriptor = m.ask(h, kIoctlStorageQueryProperty, property_query(0), 1024);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(le_u32(*descriptor, 28), kBusTypeSata);
    EXPECT_EQ(le_u32(*descriptor, 12), 0u);  // IDENTIFY names no vendor
    const auto text_at = [&](std::size_t offset_at) {
        return std::string(reinterpret_cast<const char*>(descriptor->data() + le_u32(*descriptor, offset_at)));
    };
    EXPECT_EQ(text_at(16), "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(text_at(20), "SVT02B6Q");
    EXPECT_EQ(text_at(24), "S5Y1NX0T123456A");
    EXPECT_EQ(le_u32(*descriptor, 4), descriptor->size());
    // A short buffer gets the first bytes, as a buffered driver gives them.
    EXPECT_EQ(m.ask(h, kIoctlStorageQueryProperty, property_query(0), 16)->size(), 16u);
    EXPECT_FALSE(m.ask(h, kIoctlStorageQueryProperty, property_query(0), 4));

    const auto penalty = m.ask(h, kIoctlStorageQueryProperty, property_query(7), 12);
    ASSERT_TRUE(penalty);
    EXPECT_EQ((*penalty)[8], 0);  // not rotational

    const auto geometry = m.ask(h, kIoctlDiskGetDriveGeometryEx, {}, 256);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->size(), 32u);
    // The disk size is the sector count times the sector size: 1953525168 × 512 = 1000204886016
    // bytes.
    EXPECT_EQ(le_u64(*geometry, 24), 1953525168ull * 512);
    EXPECT_EQ(le_u32(*geometry, 20), 512u);

    // Health requests need the device node, which an open with access 0 does not hold.
    std::vector<std::uint8_t> nvme(560, 0);
    put_le<std::uint32_t>(nvme, 0, 50);
    // This SATA disk fails this query with kErrorNotSupported before any access check is reached.
    EXPECT_FALSE(m.ask(h, kIoctlStorageQueryProperty, nvme, 560));
    EXPECT_EQ(get_last_error(), kErrorNotSupported);  // not an NVMe disk
    EXPECT_FALSE(m.ask(h, kIoctlAtaPassThrough, std::vector<std::uint8_t>(560, 0), 560));
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);
    EXPECT_FALSE(m.ask(h, 0x12345, {}, 16));
    EXPECT_EQ(get_last_error(), kErrorInvalidFunction);
    // Three bytes are fewer than a query needs, so the input itself is rejected.
    EXPECT_FALSE(m.ask(h, kIoctlStorageQueryProperty, {0, 0, 0}, 16));
    EXPECT_EQ(get_last_error(), kErrorInvalidParameter);

    EXPECT_TRUE(m.platform->files.close_handle(h));
    EXPECT_EQ(m.platform->open_handles(), "");
}

// On the NVMe disk the same query passes the disk check and is refused for lack of the device
// node.
TEST(PhysicalDrives, NvmeHealthWithoutTheNodeIsDenied) {
    SysTree tree;
    zorvan::testing::nvme_laptop(tree);
    Machine m(tree);
    const Handle h = m.open(u"\\\\.\\PhysicalDrive0");
    ASSERT_NE(h, kInvalidHandle);
    std::vector<std::uint8_t> request(560, 0);
    const std::uint32_t fields[] = {50, 0, 3, 2, 2, 0, 40, 512};
    // The eight fields are written as consecutive little-endian 32-bit values at offsets 0 through
    // 28.
    for (std::size_t i = 0; i < 8; ++i) put_le<std::uint32_t>(request, 4 * i, fields[i]);
    EXPECT_FALSE(m.ask(h, kIoctlStorageQueryProperty, request, 560));
    EXPECT_EQ(get_last_error(), kErrorAccessDenied);
    const Handle volume = m.open(u"\\\\.\\C:");
    const auto number = m.ask(volume, kIoctlStorageGetDeviceNumber, {}, 12);
    ASSERT_TRUE(number);
    EXPECT_EQ(le_u32(*number, 4), 0u);
    EXPECT_EQ(le_u32(*number, 8), 3u);  // device-mapper over the third partition
    EXPECT_TRUE(m.platform->files.close_handle(volume));
    EXPECT_TRUE(m.platform->files.close_handle(h));
    EXPECT_EQ(m.platform->open_handles(), "");
}

TEST(BlockDisks, NaturalOrder) {
    // Digit runs compare as numbers: 2 comes before 10 here, while a plain character comparison
    // would put "/ata10" first.
    EXPECT_TRUE(natural_less("/ata2/x", "/ata10/x"));
    EXPECT_FALSE(natural_less("/ata10/x", "/ata2/x"));
    EXPECT_TRUE(natural_less("0000:00:14.0", "0000:00:17.0"));
    EXPECT_TRUE(natural_less("nvme0n1", "nvme0n2"));
    // A proper prefix orders first, and equal strings are not less, so the ordering is strict.
    EXPECT_TRUE(natural_less("a", "ab"));
    EXPECT_FALSE(natural_less("ab", "ab"));
}

TEST(AtaIdentify, StringsFromTheWords) {
    // Leading spaces in the serial are dropped: "  ND5H0019AX" reads as "ND5H0019AX".
    const auto id = parse_ata_identify(zorvan::testing::ata_identify_text("Northdisk ND500H", "  ND5H0019AX", "ND01"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->model, "Northdisk ND500H");
    EXPECT_EQ(id->serial, "ND5H0019AX");
    EXPECT_EQ(id->firmware, "ND01");
    EXPECT_FALSE(parse_ata_identify(""));                      // a port multiplier shows nothing
    EXPECT_FALSE(parse_ata_identify("0040 0000\n"));           // too few words
    EXPECT_FALSE(parse_ata_identify(std::string(1280, 'z')));  // not hexadecimal
    const auto blank = parse_ata_identify(zorvan::testing::ata_identify_text("", "", ""));
    // Blank strings become no value rather than an empty string.
    EXPECT_EQ(blank->model, std::nullopt);
}

TEST(AtaPassThrough16, SmartReadDataAndNonDataCommands) {
    AtaCommand read;
    // The first five current registers land in the block at even offsets 4 through 12, followed by
    // the last two at offsets 13 and 14.
    read.current = {0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0};
    read.data_in = true;
    const std::array<std::uint8_t, 16> expected = {0x85, 0x08, 0x0E, 0, 0xD0, 0,    0x01, 0,
                                                   0x01, 0,    0x4F, 0, 0xC2, 0xA0, 0xB0, 0};
    EXPECT_EQ(ata_pass_through_16(read), expected);

    AtaCommand status;  // SMART RETURN STATUS: no data, registers asked back
    status.current = {0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0};
    status.extended = true;
    // With extended set, each previous register goes just before its current one, at offsets 3, 5,
    // 7, 9 and 11.
    status.previous = {0x11, 0x22, 0x33, 0x44, 0x55, 0, 0, 0};
    const auto cdb = ata_pass_through_16(status);
    EXPECT_EQ(cdb[1], 0x07);  // non-data, extended
    EXPECT_EQ(cdb[2], 0x20);  // check condition, no transfer
    EXPECT_EQ(cdb[3], 0x11);
    EXPECT_EQ(cdb[5], 0x22);
    EXPECT_EQ(cdb[11], 0x55);
    EXPECT_EQ(cdb[12], 0xC2);

    read.dma = true;
    // Setting dma only changes byte 1, from 0x08 to 0x0C.
    EXPECT_EQ(ata_pass_through_16(read)[1], 0x0C);
}

TEST(AtaRegisters, ReadyErrorOrNoAnswer) {
    AtaCommand c;
    c.current = {0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0};
    c.data_in = true;
    // ATA Status Return descriptor: error 0x04, count 0x01, LBA 0x01/0x4F/0xC2, device 0xA0,
    // status 0x51.
    const std::vector<std::uint8_t> descriptor = {0x72, 0x01, 0x00, 0x1D, 0,    0, 0,    14, 0x09, 0x0C, 0,
                                                  0x04, 0,    0x01, 0,    0x01, 0, 0x4F, 0,  0xC2, 0xA0, 0x51};
    const std::vector<std::uint8_t> fixed = {0x70, 0, 0x0B, 0x04, 0x51, 0xA0, 0x01, 10, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> illegal = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0};
    const std::vector<std::uint8_t> aborted = {0x72, 0x0B, 0x00, 0x00, 0, 0, 0, 0};
    // Each case gives the expected status register, or, when status is empty, the error code the
    // call fails with.
    struct Case {
        const char* name;
        ScsiOutcome outcome;
        std::optional<std::uint8_t> status;  // else the Windows code
        std::uint32_t code = 0;
    };
    // Registers are read from sense data of either format, even after a clean transfer. Sense
    // without registers still gives a status. Transport failures, or a bad status without sense,
    // give an error code.
    const Case cases[] = {
        {"clean", {0, 0, 0, {}}, 0x50},
        {"status descriptor", {0x02, 0, 0x08, descriptor}, 0x51},
        {"status descriptor after a clean transfer", {0, 0, 0x08, descriptor}, 0x51},
        {"fixed sense", {0x02, 0, 0x08, fixed}, 0x51},
        {"aborted without registers", {0x02, 0, 0x08, aborted}, 0x51},
        {"no ATA pass-through", {0x02, 0, 0x08, illegal}, std::nullopt, kErrorNotSupported},
        {"transport failure", {0, 0x07, 0, {}}, std::nullopt, kErrorIoDevice},
        {"busy without sense", {0x08, 0, 0, {}}, std::nullopt, kErrorIoDevice},
    };
    for (const auto& k : cases) {
        const auto r = ata_registers(c, k.outcome);
        if (k.status) {
            ASSERT_TRUE(r) << k.name;
            EXPECT_EQ(r->current[ata_task_file::kStatus], *k.status) << k.name;
        } else {
            ASSERT_FALSE(r) << k.name;
            EXPECT_EQ(r.error(), k.code) << k.name;
        }
    }
    const auto failed = ata_registers(c, {0x02, 0, 0x08, descriptor});
    // A failed command still yields the full task file: every register that the descriptor carries
    // is returned in place.
    EXPECT_EQ(failed->current, (AtaTaskFile{0x04, 0x01, 0x01, 0x4F, 0xC2, 0xA0, 0x51, 0}));
}

}  // namespace
}  // namespace zorvan::win::linux_backend
