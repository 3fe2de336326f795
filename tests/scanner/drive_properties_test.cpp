// A drive's device descriptor and seek penalty turned into its properties: the texts at their
// offsets (never past the reply), the model rule, the bus and the medium, and the drives that
// are not listed at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/storage_descriptor.hpp"
#include "platform/fake/fake_platform.hpp"
#include "scanner/storage/drive_properties.hpp"

namespace zorvan::scanner {
namespace {

using testing::set_u32;
using testing::StorageDescriptor;

// The path the fake device is registered under; query opens the same path.
constexpr const char* kDrive = "\\\\.\\PhysicalDrive0";

TEST(DriveModel, ProductAloneOrVendorAndProduct) {
    struct Case {
        std::optional<std::string> vendor, product, model;
    };
    // The model is the product alone when the product starts with the vendor (compared without
    // case, Unicode-aware) or when the vendor is NVMe in any case. Otherwise it is the vendor, a
    // space, then the product. 'Wd' prefixes 'WDC WD10EZEX' as 'WD', so no vendor is added.
    // Without a product there is no model.
    const Case cases[] = {
        {"Acme", "ACME Disk 1", "ACME Disk 1"},  // the product starts with the vendor, any case
        {"ATA", "XY1000", "ATA XY1000"},
        {"NVMe", "Fast 512", "Fast 512"},
        {"nvME", "Fast 512", "Fast 512"},
        {"NVMe1", "Fast 512", "NVMe1 Fast 512"},  // only the four letters themselves count
        {std::nullopt, "XY1000", "XY1000"},
        {"Acme", std::nullopt, std::nullopt},
        {"Ärzte", "ÄRZTE Disk", "ÄRZTE Disk"},  // Unicode case, not only ASCII
        {"ΣΥΣ", "σύσ drive", "ΣΥΣ σύσ drive"},  // an accent is no case: no prefix
        {"Wd", "WDC WD10EZEX", "WDC WD10EZEX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drive_model(c.vendor, c.product), c.model)
            << c.vendor.value_or("-") << " / " << c.product.value_or("-");
    }
}

TEST(DeviceDescriptor, TextsBusAndRemovable) {
    // Bus type 11 maps to SATA. The spaces around the serial are trimmed. ATA is put before the
    // product because the product does not start with it.
    StorageDescriptor d{"ATA", "Samsung SSD 870 EVO 1TB", "SVT02B6Q", "  S5Y1NX0T123456A  ", 11, false};
    auto p = parse_device_descriptor(d.bytes());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->model, "ATA Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(p->firmware, "SVT02B6Q");
    EXPECT_EQ(p->serial, "S5Y1NX0T123456A");
    EXPECT_EQ(p->bus_type, 11u);
    EXPECT_EQ(p->bus, DriveBus::Sata);
    EXPECT_FALSE(p->removable);
    // The descriptor alone leaves the medium unknown; only the seek-penalty query sets it.
    EXPECT_EQ(p->media_type, MediaType::Unknown);

    d.removable = true;
    // Only the removable flag changes, so the second parse checks it alone.
    EXPECT_TRUE(parse_device_descriptor(d.bytes())->removable);
}

TEST(DeviceDescriptor, EveryBusTypeAndTheUnlistedOnes) {
    // 3 and 11 are SATA, 7 is USB and 17 is NVMe. Any other type that stays listed, including 0
    // and 19, is Other.
    const std::pair<std::uint32_t, DriveBus> buses[] = {
        {3, DriveBus::Sata},  {11, DriveBus::Sata}, {7, DriveBus::Usb},   {17, DriveBus::Nvme},
        {8, DriveBus::Other}, {1, DriveBus::Other}, {0, DriveBus::Other}, {19, DriveBus::Other}};
    for (const auto& [type, bus] : buses) {
        StorageDescriptor d{std::nullopt, "Disk", std::nullopt, std::nullopt, type};
        const auto p = parse_device_descriptor(d.bytes());
        ASSERT_TRUE(p) << type;
        EXPECT_EQ(p->bus, bus) << type;
    }
    for (const std::uint32_t unlisted : {14u, 15u, 16u}) {  // virtual, file-backed virtual, Storage Spaces
        StorageDescriptor d{std::nullopt, "Virtual Disk", std::nullopt, std::nullopt, unlisted};
        // These types give no properties at all, so the drive is left out of the list.
        EXPECT_FALSE(parse_device_descriptor(d.bytes())) << unlisted;
    }
}

TEST(DeviceDescriptor, ShortRepliesLeaveFieldsOut) {
    // 30 bytes: no bus type (0, other, listed); the serial offset field ends at 28 and its
    // text lies inside the reply.
    std::vector<std::uint8_t> reply(30, 0);
    // Byte 10 set to 1 marks the drive removable.
    reply[10] = 1;
    // The serial's offset is the 32-bit value at bytes 24..27, pointing at byte 28.
    set_u32(reply, 24, 28);
    reply[28] = 'S';
    reply[29] = '1';
    // Bytes 28 and 29 hold 'S1' with no terminating 0.
    auto p = parse_device_descriptor(reply);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bus_type, 0u);
    EXPECT_EQ(p->bus, DriveBus::Other);
    EXPECT_EQ(p->serial, "S1");  // runs to the reply's end without a 0 byte
    EXPECT_TRUE(p->removable);

    // 18 bytes reach the vendor's offset field, not the product's; 10 bytes not even the
    // removable flag.
    std::vector<std::uint8_t> small(18, 0);
    // The vendor's offset at bytes 12..15 points at byte 16. The product's field at 16..19 would
    // end past the 18-byte reply, so it is read as absent.
    set_u32(small, 12, 16);
    small[16] = 'V';
    p = parse_device_descriptor(small);
    EXPECT_EQ(p->model, std::nullopt);  // no product: no model, whatever the vendor
    // Ten bytes end before byte 10, so the removable flag reads as false even though every byte is
    // 1.
    EXPECT_FALSE(parse_device_descriptor(std::vector<std::uint8_t>(10, 1))->removable);
    // Even an empty reply yields properties, with every field left out.
    EXPECT_TRUE(parse_device_descriptor({}));
}

TEST(DeviceDescriptor, OffsetsOutsideTheReplyAreNotRead) {
    StorageDescriptor d{"Acme", "Disk", "1.0", "SER"};
    const auto good = d.bytes();
    struct Case {
        std::uint32_t offset;
        const char* why;
    };
    // Offset 0 means no text, and an offset at the reply's end gives an empty text that is
    // dropped. Offsets past the end, including those near 2^32, are refused.
    for (const Case c : {Case{0, "zero"}, Case{static_cast<std::uint32_t>(good.size()), "at the end: empty"},
                         Case{static_cast<std::uint32_t>(good.size() + 1), "one past the end"},
                         Case{0xFFFFFFFFu, "near 2^32"}, Case{0xFFFFFFF0u, "near 2^32"}}) {
        auto reply = good;
        // Only the serial's offset at 24 changes; the model's offsets stay valid and must still
        // give 'Acme Disk'.
        set_u32(reply, 24, c.offset);
        const auto p = parse_device_descriptor(reply);
        ASSERT_TRUE(p) << c.why;
        EXPECT_EQ(p->serial, std::nullopt) << c.why;
        EXPECT_EQ(p->model, "Acme Disk") << c.why;
    }
}

TEST(DeviceDescriptor, TextsAreCleanedAndCut) {
    // The product holds an invalid UTF-8 byte, the firmware 80 characters and the serial 200.
    StorageDescriptor d{std::nullopt,
                        "Disk\xFF"
                        "X",
                        std::string(80, 'r'), std::string(200, 's')};
    const auto p = parse_device_descriptor(d.bytes());
    EXPECT_EQ(p->model, "Disk\uFFFDX");  // invalid UTF-8 becomes U+FFFD
    // Firmware is cut to 64 bytes and the serial to 128.
    EXPECT_EQ(p->firmware, std::string(64, 'r'));
    EXPECT_EQ(p->serial, std::string(128, 's'));

    // Texts made only of spaces and tabs, or empty, trim to nothing and are left out.
    StorageDescriptor blank{"   ", " \t ", "", " "};
    const auto q = parse_device_descriptor(blank.bytes());
    EXPECT_EQ(q->model, std::nullopt);
    EXPECT_EQ(q->firmware, std::nullopt);
    EXPECT_EQ(q->serial, std::nullopt);
}

// The fake drive answers the descriptor and, when given, the seek-penalty property.
void script_drive(win::fake::FakePlatform& m, const StorageDescriptor& d,
                  std::optional<std::vector<std::uint8_t>> penalty) {
    auto& drive = m.files.add_device(kDrive);
    // Byte 0 of the input picks the property: 0 answers the descriptor, and 7 the seek penalty
    // when one is scripted. An input under 8 bytes is refused as invalid, and anything else fails
    // with invalid function.
    drive.on(win::kIoctlStorageQueryProperty, [d, penalty](std::span<const std::uint8_t> in) -> win::fake::IoctlReply {
        if (in.size() < 8) return {win::kErrorInvalidParameter, {}};
        if (in[0] == 0) return {0, d.bytes()};
        if (in[0] == 7 && penalty) return {0, *penalty};
        return {win::kErrorInvalidFunction, {}};
    });
}

PropertiesOutcome query(win::fake::FakePlatform& m) {
    // Opened with access 0 and closed again, so open_handles can confirm that
    // query_device_properties keeps no handle of its own.
    const win::Handle h = m.files.create_file(u"\\\\.\\PhysicalDrive0", 0, 3, win::kOpenExisting, 0x80);
    auto out = query_device_properties(m.files, h);
    EXPECT_TRUE(m.files.close_handle(h));
    return out;
}

TEST(QueryDeviceProperties, MediumFromTheSeekPenalty) {
    struct Case {
        std::uint32_t bus_type;
        std::optional<std::vector<std::uint8_t>> penalty;
        MediaType media;
        std::size_t queries;
    };
    // A seek penalty means HDD and none means SSD. With no answer, or a reply too short to hold
    // the flag, the medium stays unknown. NVMe is SSD from its bus alone, after one query.
    const Case cases[] = {
        {17, testing::seek_penalty_reply(true), MediaType::Ssd, 1},  // NVMe: never asked
        {11, testing::seek_penalty_reply(true), MediaType::Hdd, 2},
        {11, testing::seek_penalty_reply(false), MediaType::Ssd, 2},
        {7, std::nullopt, MediaType::Unknown, 2},  // a USB bridge that cannot tell
        {7, testing::seek_penalty_reply(false), MediaType::Ssd, 2},
        {11, std::vector<std::uint8_t>(8, 1), MediaType::Unknown, 2},  // too short to hold the flag
    };
    for (const auto& c : cases) {
        win::fake::FakePlatform m;
        script_drive(m, StorageDescriptor{std::nullopt, "Disk", std::nullopt, std::nullopt, c.bus_type}, c.penalty);
        const auto out = query(m);
        const auto* p = std::get_if<DriveProperties>(&out);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->media_type, c.media) << c.bus_type;
        // queries counts every ioctl: the descriptor query alone, or the descriptor query plus the
        // seek-penalty query.
        EXPECT_EQ(m.files.ioctls().size(), c.queries) << c.bus_type;
        for (const auto& io : m.files.ioctls()) {
            EXPECT_EQ(io.code, win::kIoctlStorageQueryProperty);
            ASSERT_EQ(io.input.size(), 12u);
            EXPECT_EQ(io.input[4], 0);  // standard query
        }
        // The descriptor query allows 1024 bytes of reply, the seek-penalty query 12.
        EXPECT_EQ(m.files.ioctls()[0].output_size, 1024u);
        if (c.queries == 2) {
            EXPECT_EQ(m.files.ioctls()[1].output_size, 12u);
        }
        EXPECT_EQ(m.open_handles(), "");
    }
}

TEST(QueryDeviceProperties, FailedDescriptorAndSkip) {
    win::fake::FakePlatform m;
    // The descriptor query itself fails with access denied, so no properties come back at all.
    m.files.add_device(kDrive).fail(win::kIoctlStorageQueryProperty, win::kErrorAccessDenied);
    auto out = query(m);
    const auto* failed = std::get_if<PropertiesError>(&out);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, 5u);
    EXPECT_EQ(failed->text, "StorageDeviceProperty: Win32 error 5 (access denied)");

    win::fake::FakePlatform spaces;
    // Bus type 16 gives SkipDrive, and the seek-penalty query is never sent.
    script_drive(spaces, StorageDescriptor{"Microsoft", "Storage Space", std::nullopt, std::nullopt, 16}, std::nullopt);
    out = query(spaces);
    EXPECT_TRUE(std::holds_alternative<SkipDrive>(out));
    EXPECT_EQ(spaces.files.ioctls().size(), 1u);
}

}  // namespace
}  // namespace zorvan::scanner
