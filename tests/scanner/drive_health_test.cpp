// One drive's health read with the process's own rights: which sources its bus gets, in which
// order, on which handle, and the failure texts when none answers.
#include <gtest/gtest.h>

#include "scanner/fake_drives.hpp"
#include "scanner/storage/ata_smart.hpp"
#include "scanner/storage/drive_health.hpp"
#include "scanner/storage/drive_properties.hpp"

namespace zorvan::scanner {
namespace {

using namespace testing_drives;

// Pairs the health outcome with only the ioctls that read_drive_smart sent, kept apart from the
// property queries made before it.
struct Read {
    HealthRead health;
    std::vector<win::fake::IoctlRecord> ioctls;
};

// Opens drive 0 with access 0, describes it, reads its health, closes it.
Read read(win::fake::FakePlatform& m) {
    const std::u16string path = u"\\\\.\\PhysicalDrive0";
    // The caller's own handle, opened with access 0. read_drive_smart may open a second handle of
    // its own through drive_path(0).
    const win::Handle h = m.files.create_file(path.c_str(), 0, 3, win::kOpenExisting, 0x80);
    EXPECT_NE(h, win::kInvalidHandle);
    const auto outcome = query_device_properties(m.files, h);
    const auto& properties = std::get<DriveProperties>(outcome);
    // The ioctl count before the health read lets the property queries be cut from the record.
    const std::size_t before = m.files.ioctls().size();
    Read out{read_drive_smart(m.files, drive_path(0), h, properties), {}};
    const auto all = m.files.ioctls();
    out.ioctls.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_TRUE(m.files.close_handle(h));
    // An empty list shows that read_drive_smart closed every handle it opened itself.
    EXPECT_EQ(m.open_handles(), "");
    return out;
}

TEST(ReadDriveSmart, NvmeLogOnTheReadWriteHandle) {
    win::fake::FakePlatform m;
    add_drive(m, 0, nvme_drive());
    const Read r = read(m);
    // On failure, the first error text is printed.
    ASSERT_TRUE(r.health) << r.health.error()[0];
    EXPECT_EQ(r.health->bus, DriveBus::Nvme);
    EXPECT_EQ(r.health->raw.size(), 512u);
    EXPECT_EQ(r.health->smart.power_on_hours, 1234u);
    ASSERT_EQ(r.ioctls.size(), 1u);
    EXPECT_EQ(r.ioctls[0].code, win::kIoctlStorageQueryProperty);
    // The NVMe request goes out on the read/write handle the health read opens itself, not on the
    // caller's access-0 handle.
    EXPECT_EQ(r.ioctls[0].access, win::kGenericRead | win::kGenericWrite);
    // Request and reply are both 560 bytes, the size that holds the 512-byte log page.
    EXPECT_EQ(r.ioctls[0].input.size(), 560u);
    EXPECT_EQ(r.ioctls[0].output_size, 560u);
    const auto opens = m.files.opens();
    // The last open is the one read_drive_smart made: read and write access, with read and write
    // sharing.
    EXPECT_EQ(opens.back().access, win::kGenericRead | win::kGenericWrite);
    EXPECT_EQ(opens.back().share, win::kFileShareRead | win::kFileShareWrite);
}

TEST(ReadDriveSmart, FailedSecondOpenSendsToTheCallersHandle) {
    win::fake::FakePlatform m;
    auto d = sata_drive();
    d.ata_reply.reset();  // without read and write access Windows refuses the pass-through
    // access_error makes the read's own open fail, which forces the fallback to the caller's
    // handle.
    add_drive(m, 0, d).access_error = win::kErrorAccessDenied;
    const Read r = read(m);
    ASSERT_FALSE(r.health);
    EXPECT_EQ(r.health.error(), std::vector<std::string>{"ATA SMART READ DATA: Win32 error 5 (access denied)"});
    ASSERT_EQ(r.ioctls.size(), 1u);
    EXPECT_EQ(r.ioctls[0].code, win::kIoctlAtaPassThrough);
    // After the failed open, the pass-through still goes out on the caller's access-0 handle, and
    // its error is the text reported.
    EXPECT_EQ(r.ioctls[0].access, 0u);
}

TEST(ReadDriveSmart, SourcesByBusAndTheirFailureTexts) {
    const auto sector = testing::ata_smart_sector({{9, 100, 100, 5}});
    const auto good_ata = testing::ata_reply(sector);
    const auto good_nvme = testing::nvme_reply(testing::NvmeHealthLog{}.bytes());
    struct Case {
        const char* name;
        std::uint32_t bus_type;
        // A missing reply makes that request fail: NVMe with Win32 error 1 and ATA with error 5,
        // as the expected texts show.
        std::optional<std::vector<std::uint8_t>> nvme, ata;
        std::optional<DriveBus> bus;        // on success
        std::vector<std::string> failures;  // otherwise
        std::vector<std::uint32_t> codes;   // the requests sent, in order
    };
    // Q and A are the ioctl codes of the NVMe health query and of the ATA pass-through.
    const std::uint32_t Q = win::kIoctlStorageQueryProperty, A = win::kIoctlAtaPassThrough;
    // Bus 17 asks only NVMe, and buses 11 and 3 ask only ATA, even when the other source would
    // answer. Buses 8, 1 and 0 try NVMe first and fall back to ATA. Failure texts keep the order
    // in which the sources were tried.
    const Case cases[] = {
        {"nvme only",
         17,
         std::nullopt,
         good_ata,
         std::nullopt,
         {"NVMe health log: Win32 error 1 (invalid function)"},
         {Q}},
        {"nvme short",
         17,
         testing::nvme_reply(testing::NvmeHealthLog{}.bytes(), 40, 511),
         std::nullopt,
         std::nullopt,
         {"NVMe health log: short reply"},
         {Q}},
        {"sata only", 11, good_nvme, good_ata, DriveBus::Sata, {}, {A}},
        {"ata bus", 3, good_nvme, good_ata, DriveBus::Sata, {}, {A}},
        {"raid: nvme fails, ata answers", 8, std::nullopt, good_ata, DriveBus::Sata, {}, {Q, A}},
        {"raid: nvme answers", 8, good_nvme, good_ata, DriveBus::Nvme, {}, {Q}},
        {"scsi: both fail, nvme first",
         1,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"NVMe health log: Win32 error 1 (invalid function)", "ATA SMART READ DATA: Win32 error 5 (access denied)"},
         {Q, A}},
        {"device error",
         11,
         std::nullopt,
         testing::ata_reply(sector, 0x51),
         std::nullopt,
         {"ATA SMART READ DATA: device error (status 0x51)"},
         {A}},
        {"device error, low status",
         11,
         std::nullopt,
         testing::ata_reply(sector, 0x01),
         std::nullopt,
         {"ATA SMART READ DATA: device error (status 0x01)"},
         {A}},
        {"no attributes",
         11,
         std::nullopt,
         testing::ata_reply(testing::ata_smart_sector({})),
         std::nullopt,
         {"ATA SMART data has no attributes"},
         {A}},
        {"other bus, ata keeps sata", 0, std::nullopt, good_ata, DriveBus::Sata, {}, {Q, A}},
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform m;
        ScriptedDrive d;
        // Only the bus type differs between cases; the descriptor texts stay fixed.
        d.descriptor = {std::nullopt, "Disk", std::nullopt, "S", c.bus_type};
        d.nvme_reply = c.nvme;
        d.ata_reply = c.ata;
        add_drive(m, 0, d);
        const Read r = read(m);
        std::vector<std::uint32_t> codes;
        for (const auto& io : r.ioctls) codes.push_back(io.code);
        EXPECT_EQ(codes, c.codes) << c.name;
        if (c.bus) {
            ASSERT_TRUE(r.health) << c.name;
            EXPECT_EQ(r.health->bus, *c.bus) << c.name;
            // raw is a 512-byte block whichever source answered.
            EXPECT_EQ(r.health->raw.size(), 512u) << c.name;
        } else {
            ASSERT_FALSE(r.health) << c.name;
            EXPECT_EQ(r.health.error(), c.failures) << c.name;
        }
    }
}

TEST(ReadDriveSmart, AtaSectorIsKeptAsRawAndTheBusOfTheDriveStays) {
    win::fake::FakePlatform m;
    auto d = sata_drive();
    // Bus type ATA takes the same ATA source as SATA, and the drive's bus is still reported as
    // SATA.
    d.descriptor.bus_type = win::kBusTypeAta;
    add_drive(m, 0, d);
    const Read r = read(m);
    ASSERT_TRUE(r.health);
    // sata_drive's sector holds attributes 9 = 77 and 194 = 31, which come out as power-on hours
    // and temperature.
    EXPECT_EQ(r.health->raw, testing::ata_smart_sector({{9, 100, 100, 77}, {194, 100, 100, 31}}));
    EXPECT_EQ(r.health->smart.power_on_hours, 77u);
    EXPECT_EQ(r.health->smart.temperature_c, 31);
    EXPECT_EQ(r.health->bus, DriveBus::Sata);
    const auto request = build_ata_smart_request();
    // The pass-through input is exactly the bytes that build_ata_smart_request produces.
    EXPECT_EQ(r.ioctls[0].input, std::vector<std::uint8_t>(request.begin(), request.end()));
}

}  // namespace
}  // namespace zorvan::scanner
