#include "app/commands/open_link.hpp"

#include "base/text.hpp"

namespace zorvan::app {

namespace {

// Decodes one scalar value of valid UTF-8 at text[pos], advancing pos.
char32_t next_char(std::string_view text, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    const std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    pos += len;
    return c;
}

}  // namespace

bool is_web_url(std::string_view text) {
    if (!text.starts_with("https://") && !text.starts_with("http://")) return false;
    if (!base::is_valid_utf8(text)) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_char(text, pos);
        if (c == U'"' || c < 0x20 || c == 0x7F || base::is_unicode_white_space(c)) return false;
    }
    return true;
}

std::u16string explorer_path(win::Environment& environment) {
    auto windir = environment.get_variable(u"WINDIR");
    std::u16string folder = windir && base::is_valid_utf16(*windir) ? *windir : u"C:\\Windows";
    return folder + u"\\explorer.exe";
}

bool open_link(win::Platform& platform, const std::string& url) {
    if (!is_web_url(url)) return false;
    return platform.processes.create_process(explorer_path(platform.environment), base::to_utf16(url));
}

}  // namespace zorvan::app
