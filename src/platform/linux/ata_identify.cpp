/*
 * Turns the hexadecimal text of an IDENTIFY block into 256 words, then cuts the model, serial and
 * firmware strings out of fixed word ranges; parse_ata_identify validates the whole text before
 * ata_string reads any field.
 */
#include "platform/linux/ata_identify.hpp"

#include <array>
#include <cstdint>

namespace zorvan::win::linux_backend {

namespace {

constexpr std::size_t kWords = 256;

// An ATA string: two characters per word, the high byte first, padded with blanks.
std::optional<std::string> ata_string(const std::array<std::uint16_t, kWords>& id, std::size_t first,
                                      std::size_t count) {
    std::string text;
    for (std::size_t w = first; w < first + count; ++w) {
        text.push_back(static_cast<char>(id[w] >> 8));
        text.push_back(static_cast<char>(id[w] & 0xFF));
    }
    // The explicit length 2 makes the NUL count as a pad character, so blanks and NULs are both
    // trimmed; an all-pad field gives none, not an empty string.
    const auto begin = text.find_first_not_of(" \0", 0, 2);
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text.find_last_not_of(" \0", std::string::npos, 2);
    return text.substr(begin, end - begin + 1);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<AtaIdentity> parse_ata_identify(std::string_view text) {
    std::array<std::uint16_t, kWords> id{};
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\n') {
            ++pos;
            continue;
        }
        // A 257th word, or a token cut short before four characters, fails the whole parse rather
        // than being truncated.
        if (count == kWords || pos + 4 > text.size()) return std::nullopt;
        std::uint16_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = hex_digit(text[pos + i]);
            if (digit < 0) return std::nullopt;
            word = static_cast<std::uint16_t>((word << 4) | digit);
        }
        pos += 4;
        // The character after four digits must be a separator, so a token like "12345" is rejected
        // instead of being read as one word plus a stray digit.
        if (pos < text.size() && text[pos] != ' ' && text[pos] != '\n') return std::nullopt;
        id[count++] = word;
    }
    if (count != kWords) return std::nullopt;
    return AtaIdentity{ata_string(id, 27, 20), ata_string(id, 10, 10), ata_string(id, 23, 4)};
}

}  // namespace zorvan::win::linux_backend
