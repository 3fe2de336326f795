/*
 * Supplies the ReadStyle the strict record reader uses for server answers, so each fault it finds
 * gets the wording the header lists. Each override builds its text and anchors it with error_at at
 * the node where reading stopped. server_read_style hands out one shared instance.
 */
#include "server_api/api_record_reader.hpp"

#include <string>

namespace zorvan::api {

namespace {

using base::JsonError;
using base::JsonNode;

std::string struct_name(std::string_view name) { return "struct " + std::string(name); }

class ServerReadStyle : public base::ReadStyle {
public:
    // The unnamed last flag is ignored. out_of_range picks "invalid value: " over "invalid type:
    // ", followed by the value's kind name and the expected brief.
    JsonError wrong_value(const base::FieldSite& site, const base::Expected& expected, bool out_of_range,
                          bool) const override {
        return base::error_at(site.value, std::string(out_of_range ? "invalid value: " : "invalid type: ") +
                                              site.value.kind_name() + ", expected " + std::string(expected.brief));
    }

    JsonError duplicate_field(const base::FieldSite& site) const override {
        return base::error_at(site.value, "duplicate field `" + std::string(site.key) + "`");
    }

    JsonError missing_field(const JsonNode& record, std::string_view key) const override {
        return base::error_at(record, "missing field `" + std::string(key) + "`");
    }

    JsonError not_a_record(const JsonNode& node, std::string_view name) const override {
        return base::error_at(node, "invalid type: " + node.kind_name() + ", expected " + struct_name(name));
    }

    // Server records have no field that may be left out, so an array holds all of them.
    JsonError wrong_length(const JsonNode& node, std::string_view name, std::size_t count, std::size_t,
                           std::size_t most) const override {
        // The unnamed minimum count is ignored, and only the most is named; for example, a
        // two-element array for a three-field record named Name reads "invalid length 2, expected
        // struct Name with 3 elements".
        return base::error_at(node, "invalid length " + std::to_string(count) + ", expected " + struct_name(name) +
                                        " with " + std::to_string(most) + " elements");
    }
};

}  // namespace

const base::ReadStyle& server_read_style() {
    // A function-local static is built once on first call, with initialisation safe across
    // threads, so the returned reference stays valid for the rest of the program.
    static const ServerReadStyle style;
    return style;
}

}  // namespace zorvan::api
