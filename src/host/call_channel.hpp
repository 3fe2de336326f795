#pragma once
// The page's calls as they cross the channel: one JSON text per call from the injected script,
// one envelope per answer back to it. Pure functions, so the rules are tested without a window.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json_reader.hpp"
#include "base/result.hpp"

namespace zorvan::host {

struct PageCall {
    enum class Kind { Invoke, Op };
    Kind kind;
    std::string name;
    base::JsonPart args;  // an object, or null when the call has none
};

// No real call comes near this many bytes (the largest, a screen test with its 100 defects,
// holds a few kilobytes); a longer message is refused unread, as a malformed call.
inline constexpr std::size_t kCallMessageLimit = std::size_t{1024} * 1024;

// Reads {"kind":"invoke"|"op","name":text,"args":object}. A malformed message is refused
// with a text the page sees as the rejection value. A key named twice in any object of the
// message makes it malformed: readers disagree on which of the two counts.
base::Result<PageCall, std::string> parse_page_call(std::string_view message);

// The same for a string the page posted, given as the host converted it to UTF-8 with the
// string's length in UTF-16 units. The conversion ends early, without a word, at a lone
// surrogate; a text that does not hold every unit is refused, so a part never runs alone.
base::Result<PageCall, std::string> read_posted_call(std::string_view converted, std::size_t posted_units);

// {"ok":true,"value":<raw JSON>} or {"ok":false,"error":<raw JSON>}; raw must be JSON text.
std::string answer_envelope(bool ok, std::string_view raw_json);

// A failure that is only a text, as the page's rejection value.
std::string error_value(std::string_view text);

}  // namespace zorvan::host
