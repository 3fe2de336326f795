/*
 * Checks that a text is a plain http or https address and, if so, starts the Windows explorer with
 * it as the only argument. The check keeps out any character that could split or alter that
 * argument.
 */
#include "app/commands/open_link.hpp"

#include "base/text.hpp"

namespace zorvan::app {

bool is_web_url(std::string_view text) {
    if (!text.starts_with("https://") && !text.starts_with("http://")) return false;
    if (!base::is_valid_utf8(text)) return false;
    // Walks the text by Unicode scalar, which the UTF-8 check above makes possible, so multi-byte
    // white space is caught too.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = base::next_scalar(text, pos);
        if (c == U'"' || c < 0x20 || c == 0x7F || base::is_unicode_white_space(c)) return false;
    }
    return true;
}

std::u16string explorer_path(win::Environment& environment) {
    auto windir = environment.get_variable(u"WINDIR");
    // A WINDIR that is not valid UTF-16 falls back to the default just like an unset one.
    std::u16string folder = windir && base::is_valid_utf16(*windir) ? *windir : u"C:\\Windows";
    return folder + u"\\explorer.exe";
}

bool open_link(win::Platform& platform, const std::string& url) {
    if (!is_web_url(url)) return false;
    return platform.processes.create_process(explorer_path(platform.environment), base::to_utf16(url));
}

}  // namespace zorvan::app
