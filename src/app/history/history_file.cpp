/*
 * Turns history.json text into records and back. Reading parses the JSON, requires an array at the
 * root, and reads each item as an Entry through base::read_record. HistoryReadStyle supplies the
 * wording of each fault, and the first bad item stops the whole read. Writing hands the records to
 * base::json_text in pretty style; the Entry field list decides the keys and their order.
 */
#include "app/history/history_file.hpp"

#include "base/json_reader.hpp"
#include "base/record_reader.hpp"
#include "base/record_writer.hpp"

namespace zorvan::app {

namespace {

using base::JsonError;
using base::JsonNode;

// The file's own wording of a bad record: "`{key}`: expected {what}[ or null], found {kind}",
// "duplicate field `{key}`", "missing field `{key}`", "expected a record, found {kind}",
// "record array with {n} elements, expected 14" and "record array with too many elements",
// every fault placed at the record it is in.
class HistoryReadStyle : public base::ReadStyle {
public:
    // The unnamed bool is ignored. A nullable field adds " or null" before the found value's kind
    // name.
    JsonError wrong_value(const base::FieldSite& site, const base::Expected& expected, bool,
                          bool nullable) const override {
        return base::error_at(site.record, "`" + std::string(site.key) + "`: expected " + std::string(expected.plain) +
                                               (nullable ? " or null" : "") + ", found " + site.value.kind_name());
    }

    JsonError duplicate_field(const base::FieldSite& site) const override {
        return base::error_at(site.record, "duplicate field `" + std::string(site.key) + "`");
    }

    JsonError missing_field(const JsonNode& record, std::string_view key) const override {
        return base::error_at(record, "missing field `" + std::string(key) + "`");
    }

    JsonError not_a_record(const JsonNode& node, std::string_view) const override {
        return base::error_at(node, "expected a record, found " + node.kind_name());
    }

    // A short array names most as the expected count. With most at 14, an array of 10 gives
    // "record array with 10 elements, expected 14".
    JsonError wrong_length(const JsonNode& node, std::string_view, std::size_t count, std::size_t least,
                           std::size_t most) const override {
        if (count < least) {
            return base::error_at(
                node, "record array with " + std::to_string(count) + " elements, expected " + std::to_string(most));
        }
        // An array past most gives no count.
        return base::error_at(node, "record array with too many elements");
    }
};

}  // namespace

base::Result<std::vector<Entry>, std::string> read_history_text(std::string_view bytes) {
    auto parsed = base::parse_json(bytes);
    if (!parsed.ok()) return base::make_err(parsed.error().describe());
    const JsonNode& root = parsed.value();
    // A root that is not an array is refused before any record is read.
    if (root.kind != JsonNode::Kind::Array) return base::make_err("expected an array, found " + root.kind_name());
    // Built once and shared by every call; it holds no state.
    static const HistoryReadStyle style;
    std::vector<Entry> entries;
    entries.reserve(root.items.size());
    for (const JsonNode& item : root.items) {
        auto record = base::read_record<Entry>(item, style);
        // The first failing record ends the read; no partial list is returned.
        if (!record.ok()) return base::make_err(record.error().describe());
        entries.push_back(std::move(record.value()));
    }
    return entries;
}

std::string write_history_text(const std::vector<Entry>& entries) {
    return base::json_text(entries, base::JsonWriter::Style::Pretty);
}

}  // namespace zorvan::app
