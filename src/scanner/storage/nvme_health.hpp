#pragma once
// The NVMe SMART / Health Information log (log page 2) through Windows' protocol-specific
// storage property query: the request, where the log sits in the reply, and the report's
// health values from the log.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/drive_records.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

inline constexpr std::size_t kHealthRequestSize = 560;                      // the buffer both drive requests use
inline constexpr std::size_t kHealthLogSize = win::nvme_health_log::kSize;  // the log page, the ATA data sector

// The query and its STORAGE_PROTOCOL_SPECIFIC_DATA: NVMe, log page 2, the data 40 bytes after
// the protocol data, 512 bytes long. The same buffer takes the reply.
std::array<std::uint8_t, kHealthRequestSize> build_nvme_health_request();

// The 512 bytes of the log page inside a reply buffer, or none when the reply is short (its
// data length is below 512, or its data offset puts the page past the buffer's end).
std::optional<std::span<const std::uint8_t>> nvme_log_in_reply(std::span<const std::uint8_t> reply);

// The health values of a 512-byte log page (none from a shorter one).
Smart smart_from_nvme_log(std::span<const std::uint8_t> log);

}  // namespace zorvan::scanner
