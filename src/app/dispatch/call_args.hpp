#pragma once
// Reading the page's named arguments of one call, with the host's error texts:
//   "invalid args `url` for command `open_link`: command open_link missing required key url"
//   "invalid args `url` for command `open_link`: invalid type: number 5, expected a string"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/result.hpp"

namespace zorvan::app {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

class CallArgs {
public:
    // Arguments that are not one JSON object are read as if every key were missing.
    CallArgs(std::string command, base::JsonPart arguments);

    // A text argument; the error is the host's argument text.
    base::Result<std::string, std::string> text(std::string_view key) const;
    // A list of texts that may be left out: absent or null gives none; anything but an array of
    // strings is the host's argument error.
    base::Result<std::optional<std::vector<std::string>>, std::string> optional_texts(std::string_view key) const;
    // Any JSON value (null included), as a generic value.
    base::Result<nlohmann::json, std::string> value(std::string_view key) const;

    const std::string& command() const { return command_; }

private:
    // The last member with that key, as a generic JSON reader keeps it; none when absent.
    const base::JsonNode* find(std::string_view key) const;
    std::string missing(std::string_view key) const;

    std::string command_;
    base::JsonPart arguments_;
};

}  // namespace zorvan::app
