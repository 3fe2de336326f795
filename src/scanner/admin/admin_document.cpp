/*
 * Writes the helper's `AdminSmart` document as compact text and reads a reply back into drive
 * records. `parse_admin_smart` views the reply bytes as text and hands them, with
 * `AdminReadStyle`, to `read_record_text`. The reader calls the style's methods to word any fault
 * it meets. On failure only the fault's description comes back. On success only the drives list is
 * kept.
 */
#include "scanner/admin/admin_document.hpp"

#include <string_view>

#include "base/json_reader.hpp"
#include "base/record_reader.hpp"
#include "base/record_writer.hpp"
#include "scanner/model/report_fields.hpp"

namespace zorvan::scanner {

namespace {

using base::JsonError;
using base::JsonNode;

// The helper document's wording: each fault names the key it is about, or the record, and is
// placed at the value that broke the rule.
class AdminReadStyle : public base::ReadStyle {
public:
    // The text names the key and the value's kind, then either the expected form or "out of range
    // for" it, with " or null" added when null is allowed.
    JsonError wrong_value(const base::FieldSite& site, const base::Expected& expected, bool out_of_range,
                          bool nullable) const override {
        return base::error_at(site.value, "`" + std::string(site.key) + "` holds " + site.value.kind_name() +
                                              (out_of_range ? ", out of range for " : ", expected ") +
                                              std::string(expected.plain) + (nullable ? " or null" : ""));
    }

    JsonError duplicate_field(const base::FieldSite& site) const override {
        return base::error_at(site.value, "`" + std::string(site.key) + "` given twice");
    }

    JsonError missing_field(const JsonNode& record, std::string_view key) const override {
        return base::error_at(record, "`" + std::string(key) + "` missing");
    }

    JsonError not_a_record(const JsonNode& node, std::string_view name) const override {
        return base::error_at(node, std::string(name) + " is " + node.kind_name() + ", expected a map or a sequence");
    }

    // The message gives the sequence's length and the largest count the record takes; the smallest
    // is not mentioned.
    JsonError wrong_length(const JsonNode& node, std::string_view name, std::size_t count, std::size_t,
                           std::size_t most) const override {
        return base::error_at(node, std::string(name) + " as a sequence of " + std::to_string(count) +
                                        " values, expected " + std::to_string(most));
    }
};

}  // namespace

std::string write_admin_smart(const AdminSmart& document) { return base::json_text(document); }

base::Result<std::vector<DriveSmart>, std::string> parse_admin_smart(std::span<const std::uint8_t> reply) {
    // Built once and shared by every call, since its methods are const and hold no state.
    static const AdminReadStyle style;
    // The bytes are read in place as characters; nothing is copied.
    const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
    auto document = base::read_record_text<AdminSmart>(text, style);
    if (!document) return base::make_err(document.error().describe());
    // Only the drives list leaves; any other part of the document is dropped.
    return std::move(document.value().drives);
}

}  // namespace zorvan::scanner
