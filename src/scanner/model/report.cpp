/*
 * Turns the report's enums into the words written in JSON, and cuts reasons to the stored length.
 */
#include "scanner/model/report.hpp"

#include "base/text.hpp"

namespace zorvan::scanner {

std::string_view to_text(ProbeStatus s) {
    switch (s) {
        case ProbeStatus::Ok: return "ok";
        case ProbeStatus::Unavailable: return "unavailable";
        case ProbeStatus::Error: return "error";
    }
    // Reached only for a value outside the listed cases, which is written as the error word.
    return "error";
}

std::string_view to_text(GpuKind k) {
    switch (k) {
        case GpuKind::Integrated: return "integrated";
        case GpuKind::Dedicated: return "dedicated";
        case GpuKind::Unknown: return "unknown";
    }
    return "unknown";
}

std::string_view to_text(DriveBus b) {
    const auto at = static_cast<std::size_t>(b);
    // The word is looked up by the enum's position in kDriveBusWords; a position past the table
    // gives its last word, "other".
    return at < kDriveBusWords.size() ? kDriveBusWords[at] : kDriveBusWords.back();
}

std::string_view to_text(MediaType m) {
    switch (m) {
        case MediaType::Ssd: return "ssd";
        case MediaType::Hdd: return "hdd";
        case MediaType::Unknown: return "unknown";
    }
    return "unknown";
}

std::string make_reason(std::string_view text) { return base::truncate_chars(text, kReasonLimit); }

}  // namespace zorvan::scanner
