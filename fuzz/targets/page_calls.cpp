// The page's side of the channel on any bytes: the raw call message parser, the command
// arguments reader and the URL rule of open_link. A call is accepted whole or refused with a
// text; an accepted call's arguments are one JSON object or none; an accepted URL holds nothing that
// could split it into more than one argument.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/commands/open_link.hpp"
#include "app/dispatch/call_args.hpp"
#include "base/json_reader.hpp"
#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "host/call_channel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto call = zorvan::host::parse_page_call(text);
    if (call.ok()) {
        FUZZ_CHECK(text.find('\0') == std::string_view::npos);
        const auto kind = call->args.node().kind;
        FUZZ_CHECK(kind == zorvan::base::JsonNode::Kind::Object || kind == zorvan::base::JsonNode::Kind::Null);
        const zorvan::app::CallArgs read(call->name, call->args);
        (void)read.text("url");
        (void)read.value("test");
    } else {
        const std::string envelope = zorvan::host::answer_envelope(false, zorvan::host::error_value(call.error()));
        FUZZ_CHECK(zorvan::base::parse_json(envelope).ok());
    }
    auto parsed = zorvan::base::parse_json(text);
    const zorvan::app::CallArgs args(
        "open_link", parsed ? zorvan::base::JsonPart(std::move(parsed).value()) : zorvan::base::JsonPart());
    if (const auto url = args.text("url"); url.ok() && zorvan::app::is_web_url(url.value())) {
        for (const char bad : {' ', '\t', '\n', '"', '\0'}) FUZZ_CHECK(url.value().find(bad) == std::string::npos);
    }
    if (zorvan::app::is_web_url(text)) FUZZ_CHECK(zorvan::base::is_valid_utf8(text));
    return 0;
}
