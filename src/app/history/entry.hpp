#pragma once
// One record of history.json (Entry), and the page's view of it (HistoryItem): the same record
// without the server address and the upload token, which never leave the program. Both are
// written from the field lists below; the file's record is also read by them.
#include <cstdint>
#include <optional>
#include <string>

#include "base/record_fields.hpp"

namespace zorvan::app {

struct Entry {
    std::string session_id;
    std::string server;         // the base address the upload used
    std::string upload_token;   // bearer token of the status query
    std::uint64_t sent_at = 0;  // ms since 1970-01-01 UTC
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<std::string> grade_letter;
    std::optional<double> grade_score;
    std::optional<std::string> claim_code;  // cleared when the claim expires
    std::optional<std::string> claim_url;   // likewise
    std::string claim_expires_at;           // ISO-8601 UTC text ending in "Z"
    std::optional<std::string> certificate_url;
    std::optional<std::string> public_id;
    bool expired = false;  // may be left out of the file: false
    // The upload went out whole but its answer never came, and the server could not yet say it
    // holds the report: kept so that its claim code is not lost, and settled (false) by the first
    // status that says uploaded or published. May be left out of the file: false.
    bool unconfirmed = false;

    bool operator==(const Entry&) const = default;
};

struct HistoryItem {
    std::string session_id;
    std::uint64_t sent_at = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<std::string> grade_letter;
    std::optional<double> grade_score;
    std::optional<std::string> claim_code;
    std::optional<std::string> claim_url;
    std::string claim_expires_at;
    std::optional<std::string> certificate_url;
    std::optional<std::string> public_id;
    bool expired = false;
    bool unconfirmed = false;

    bool operator==(const HistoryItem&) const = default;
};

// The fields from sentAt on: the ones the page is shown as well.
template <class R, class F>
void describe_shown(R& r, F&& f) {
    f("sentAt", r.sent_at);
    f("manufacturer", r.manufacturer);
    f("model", r.model);
    f("gradeLetter", r.grade_letter);
    f("gradeScore", r.grade_score);
    f("claimCode", r.claim_code);
    f("claimUrl", r.claim_url);
    f("claimExpiresAt", r.claim_expires_at);
    f("certificateUrl", r.certificate_url);
    f("publicId", r.public_id);
    f("expired", r.expired, base::FieldRule::MayBeAbsent);
    // Written only when set: a confirmed record's bytes stay as they always were.
    f("unconfirmed", r.unconfirmed, base::FieldRule::OnlyWhenSet);
}

template <base::FieldsOf<Entry> R, class F>
void describe(R& r, F&& f) {
    f("sessionId", r.session_id);
    f("server", r.server);
    f("uploadToken", r.upload_token);
    describe_shown(r, f);
}

template <base::FieldsOf<HistoryItem> R, class F>
void describe(R& r, F&& f) {
    f("sessionId", r.session_id);
    describe_shown(r, f);
}

}  // namespace zorvan::app
