#include "app/history/history_file.hpp"

#include <array>
#include <optional>

#include "base/json_reader.hpp"
#include "app/history/record_json.hpp"
#include "base/json_writer.hpp"

namespace zorvan::app {

namespace {

using base::JsonNode;
using Kind = JsonNode::Kind;

// The 14 keys in file order; the index is the field number used below.
constexpr std::array<std::string_view, 14> kKeys = {
    "sessionId",   "server",         "uploadToken",    "sentAt",    "manufacturer",
    "model",       "gradeLetter",    "gradeScore",     "claimCode", "claimUrl",
    "claimExpiresAt", "certificateUrl", "publicId",    "expired"};

enum Field : std::size_t {
    kSessionId, kServer, kUploadToken, kSentAt, kManufacturer, kModel, kGradeLetter, kGradeScore,
    kClaimCode, kClaimUrl, kClaimExpiresAt, kCertificateUrl, kPublicId, kExpired
};

bool is_required(std::size_t field) {
    return field == kSessionId || field == kServer || field == kUploadToken || field == kSentAt ||
           field == kClaimExpiresAt;
}

using Fail = std::string;

// Stores one value into its field; a text naming the fault when the value has the wrong type.
std::optional<Fail> set_field(Entry& e, std::size_t field, const JsonNode& v) {
    const std::string name(kKeys[field]);
    auto text = [&](std::string& out) -> std::optional<Fail> {
        if (v.kind != Kind::String) return "`" + name + "`: expected a string, found " + v.kind_name();
        out = v.text;
        return std::nullopt;
    };
    auto opt_text = [&](std::optional<std::string>& out) -> std::optional<Fail> {
        if (v.kind == Kind::Null) {
            out.reset();
            return std::nullopt;
        }
        if (v.kind != Kind::String) return "`" + name + "`: expected a string or null, found " + v.kind_name();
        out = v.text;
        return std::nullopt;
    };
    switch (field) {
        case kSessionId: return text(e.session_id);
        case kServer: return text(e.server);
        case kUploadToken: return text(e.upload_token);
        case kSentAt: {
            const auto u = v.as_u64();
            if (!u) return "`sentAt`: expected an unsigned 64-bit integer, found " + v.kind_name();
            e.sent_at = *u;
            return std::nullopt;
        }
        case kManufacturer: return opt_text(e.manufacturer);
        case kModel: return opt_text(e.model);
        case kGradeLetter: return opt_text(e.grade_letter);
        case kGradeScore: {
            if (v.kind == Kind::Null) {
                e.grade_score.reset();
                return std::nullopt;
            }
            const auto f = v.as_f64();
            if (!f) return "`gradeScore`: expected a number or null, found " + v.kind_name();
            e.grade_score = *f;
            return std::nullopt;
        }
        case kClaimCode: return opt_text(e.claim_code);
        case kClaimUrl: return opt_text(e.claim_url);
        case kClaimExpiresAt: return text(e.claim_expires_at);
        case kCertificateUrl: return opt_text(e.certificate_url);
        case kPublicId: return opt_text(e.public_id);
        case kExpired:
            if (v.kind != Kind::Bool) return "`expired`: expected a boolean, found " + v.kind_name();
            e.expired = v.boolean;
            return std::nullopt;
    }
    return "unknown field";
}

base::Result<Entry, Fail> read_object_record(const JsonNode& node) {
    Entry e;
    std::array<bool, kKeys.size()> seen{};
    for (std::size_t i = 0; i < node.keys.size(); ++i) {
        std::size_t field = kKeys.size();
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            if (node.keys[i] == kKeys[k]) field = k;
        }
        if (field == kKeys.size()) continue;  // unknown keys are skipped with their values
        if (seen[field]) return base::make_err("duplicate field `" + node.keys[i] + "`");
        seen[field] = true;
        if (auto fault = set_field(e, field, node.items[i])) return base::make_err(std::move(*fault));
    }
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        if (is_required(k) && !seen[k]) return base::make_err("missing field `" + std::string(kKeys[k]) + "`");
    }
    return e;
}

// A record written as the array of its values in key order: the first 13 are required (the
// optional ones may be null), `expired` may be left out.
base::Result<Entry, Fail> read_array_record(const JsonNode& node) {
    if (node.items.size() < kKeys.size() - 1)
        return base::make_err("record array with " + std::to_string(node.items.size()) + " elements, expected 14");
    if (node.items.size() > kKeys.size()) return base::make_err(std::string("record array with too many elements"));
    Entry e;
    for (std::size_t k = 0; k < node.items.size(); ++k) {
        if (auto fault = set_field(e, k, node.items[k])) return base::make_err(std::move(*fault));
    }
    return e;
}

}  // namespace

base::Result<std::vector<Entry>, std::string> read_history_text(std::string_view bytes) {
    auto parsed = base::parse_json(bytes);
    if (!parsed.ok()) return base::make_err(parsed.error().describe());
    const JsonNode& root = parsed.value();
    if (root.kind != Kind::Array) return base::make_err("expected an array, found " + root.kind_name());
    std::vector<Entry> entries;
    entries.reserve(root.items.size());
    for (const JsonNode& item : root.items) {
        base::Result<Entry, Fail> record = item.kind == Kind::Object  ? read_object_record(item)
                                           : item.kind == Kind::Array ? read_array_record(item)
                                                                      : base::Result<Entry, Fail>(base::make_err(
                                                                            "expected a record, found " + item.kind_name()));
        if (!record.ok()) return base::make_err(base::error_at(item, record.error()).describe());
        entries.push_back(std::move(record.value()));
    }
    return entries;
}

std::string write_history_text(const std::vector<Entry>& entries) {
    base::JsonWriter w(base::JsonWriter::Style::Pretty);
    w.begin_array();
    for (const Entry& e : entries) {
        w.begin_object();
        w.key("sessionId"), w.string(e.session_id);
        w.key("server"), w.string(e.server);
        w.key("uploadToken"), w.string(e.upload_token);
        write_record_tail(w, e);
        w.end_object();
    }
    w.end_array();
    return w.take();
}

}  // namespace zorvan::app
