#pragma once
// The ATA IDENTIFY DEVICE data the kernel shows to everyone in /sys/class/ata_device/*/id
// (256 words as hexadecimal text, eight to a line). The SCSI layer cuts an ATA drive's model
// to 16 characters and its revision to 4; IDENTIFY holds them whole, as Windows reports them.
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::win::linux_backend {

struct AtaIdentity {
    std::optional<std::string> model;     // words 27-46
    std::optional<std::string> serial;    // words 10-19
    std::optional<std::string> firmware;  // words 23-26
};

// None when the text is not 256 hexadecimal words.
std::optional<AtaIdentity> parse_ata_identify(std::string_view text);

}  // namespace zorvan::win::linux_backend
