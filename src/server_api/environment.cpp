#include "server_api/environment.hpp"

#include "base/text.hpp"

namespace zorvan::api {

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            base::append_utf8(out, c);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            base::append_utf8(out, u);
        }
    }
    return out;
}

std::optional<std::string> unicode_variable(win::Environment& env, std::u16string_view name) {
    const auto value = env.get_variable(std::u16string(name));
    if (!value) return std::nullopt;
    return utf16_to_utf8_strict(*value);
}

}  // namespace zorvan::api
