#include "scanner/model/report_json.hpp"

#include <type_traits>

#include "scanner/model/report_fields.hpp"

namespace zorvan::scanner {

namespace {

// Writes any report value: records as objects in declared order, lists as arrays, absent
// optionals as null, enumerations as their texts.
struct TextOut {
    base::JsonWriter& w;

    template <class V>
    void put(const V& v) {
        if constexpr (std::is_same_v<V, bool>) {
            w.boolean(v);
        } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
            w.i64(v);
        } else if constexpr (std::is_integral_v<V>) {
            w.u64(v);
        } else if constexpr (std::is_enum_v<V>) {
            w.string(to_text(v));
        } else if constexpr (std::is_same_v<V, std::string>) {
            w.string(v);
        } else if constexpr (fields::is_optional<V>::value) {
            if (v) {
                put(*v);
            } else {
                w.null();
            }
        } else if constexpr (fields::is_vector<V>::value) {
            w.begin_array();
            for (const auto& item : v) put(item);
            w.end_array();
        } else {
            w.begin_object();
            fields::describe(v, [this](std::string_view key, const auto& field) {
                w.key(key);
                put(field);
            });
            w.end_object();
        }
    }
};

// The same walk for the generic value; nlohmann's object is a std::map, so its keys come out in
// ascending byte order whatever order they are inserted in.
template <class V>
nlohmann::json to_value(const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
        return v;
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_enum_v<V>) {
        return std::string(to_text(v));
    } else if constexpr (std::is_same_v<V, std::string>) {
        return v;
    } else if constexpr (fields::is_optional<V>::value) {
        return v ? to_value(*v) : nlohmann::json(nullptr);
    } else if constexpr (fields::is_vector<V>::value) {
        auto out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(to_value(item));
        return out;
    } else {
        auto out = nlohmann::json::object();
        fields::describe(v, [&out](std::string_view key, const auto& field) { out[std::string(key)] = to_value(field); });
        return out;
    }
}

}  // namespace

std::string write_report_json(const ScanReport& report) {
    base::JsonWriter w(base::JsonWriter::Style::Compact);
    TextOut{w}.put(report);
    return w.take();
}

void write_smart_json(base::JsonWriter& w, const Smart& smart) { TextOut{w}.put(smart); }

nlohmann::json report_to_value(const ScanReport& report) { return to_value(report); }
nlohmann::json os_info_to_value(const OsInfo& os) { return to_value(os); }
nlohmann::json smart_to_value(const Smart& smart) { return to_value(smart); }

}  // namespace zorvan::scanner
