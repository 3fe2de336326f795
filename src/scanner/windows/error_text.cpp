/*
 * Formats a failed Windows call as the operation, the decimal code and, when asked, a short word
 * in parentheses from a fixed table. Example: ("open", 5) gives "open: Win32 error 5 (access
 * denied)".
 */
#include "scanner/windows/error_text.hpp"

namespace zorvan::scanner {

namespace {

// Short words for the codes users meet most; every other code stands alone.
std::string_view suffix_for(std::uint32_t code) {
    switch (code) {
        case 1: return " (invalid function)";
        case 2: return " (not found)";
        case 5: return " (access denied)";
        case 21: return " (device not ready)";
        case 31: return " (device not functioning)";
        case 50: return " (not supported)";
        case 87: return " (invalid parameter)";
        case 122: return " (buffer too small)";
        case 1117: return " (I/O device error)";
        case 1167: return " (device not connected)";
        // Codes not in the table get an empty suffix, so Named and Bare produce the same text for
        // them.
        default: return "";
    }
}

}  // namespace

std::string win32_error_text(std::string_view operation, std::uint32_t code, CodeWords words) {
    std::string out(operation);
    out += ": Win32 error ";
    out += std::to_string(code);
    if (words == CodeWords::Named) out += suffix_for(code);
    return out;
}

}  // namespace zorvan::scanner
