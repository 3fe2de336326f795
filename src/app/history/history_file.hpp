#pragma once
// The bytes of history.json: reading them into records and writing records back. Pure
// functions; the file itself is handled by history_store.
//
// The file is one pretty-printed JSON array of records, every record with all 14 keys in
// their fixed order and absent values as null. The reader also takes a record written as a
// JSON array of its values in that order. Any fault anywhere makes the whole text invalid.
#include <string>
#include <string_view>
#include <vector>

#include "app/history/entry.hpp"
#include "base/result.hpp"

namespace zorvan::app {

// The records in file order, or a text saying what is wrong.
base::Result<std::vector<Entry>, std::string> read_history_text(std::string_view bytes);

// The exact file text: "[]" for no records, else "[\n  {\n    \"sessionId\": ..." with no line
// feed after the closing bracket.
std::string write_history_text(const std::vector<Entry>& entries);

}  // namespace zorvan::app
