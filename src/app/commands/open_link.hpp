#pragma once
// open_link: opens a web address in the user's browser through the Windows explorer, started
// with the address as its single argument (never through a shell).
#include <string>
#include <string_view>

#include "platform/win.hpp"

namespace zorvan::app {

// True only for "https://" or "http://" (case-sensitive) texts of valid UTF-8 without any
// Unicode white space, double quote, C0 control character or DEL: such a text reaches the
// started program as one unchanged argument.
bool is_web_url(std::string_view text);

// WINDIR (or "C:\Windows" when unset or not valid Unicode) followed by "\explorer.exe".
std::u16string explorer_path(win::Environment& environment);

// False for a refused address or a failed start; nothing is logged.
bool open_link(win::Platform& platform, const std::string& url);

}  // namespace zorvan::app
