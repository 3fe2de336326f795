#pragma once
// One record of history.json (Entry), and the page's view of it (HistoryItem): the same record
// without the server address and the upload token, which never leave the program.
#include <cstdint>
#include <optional>
#include <string>

namespace zorvan::app {

// Fields in the key order of the file.
struct Entry {
    std::string session_id;                  // sessionId
    std::string server;                      // server: the base address the upload used
    std::string upload_token;                // uploadToken: bearer token of the status query
    std::uint64_t sent_at = 0;               // sentAt: ms since 1970-01-01 UTC
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<std::string> grade_letter;  // gradeLetter
    std::optional<double> grade_score;        // gradeScore
    std::optional<std::string> claim_code;    // claimCode: cleared when the claim expires
    std::optional<std::string> claim_url;     // claimUrl: likewise
    std::string claim_expires_at;             // claimExpiresAt: ISO-8601 UTC text ending in "Z"
    std::optional<std::string> certificate_url;  // certificateUrl
    std::optional<std::string> public_id;        // publicId
    bool expired = false;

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

    bool operator==(const HistoryItem&) const = default;
};

}  // namespace zorvan::app
