/*
 * Each row applies a status to a fresh copy of one entry and checks the result. A certificate sets
 * the certificate URL and public id, in the Published row and in the Expired row too. Without one,
 * only Expired marks the entry expired and the old URL and id stay. A second loop covers entries
 * kept as not confirmed, and a last check shows that a certificate keeps an earlier expired flag.
 */
#include "app/history/status_update.hpp"

#include <gtest/gtest.h>

namespace za = zorvan::app;
namespace api = zorvan::api;

TEST(ApplySessionStatus, CertificateThenExpiryElseNothing) {
    za::Entry base;
    base.session_id = "s1";
    base.claim_expires_at = "2026-01-01T00:00:00Z";
    base.certificate_url = "https://old";
    base.public_id = "OLD";

    struct Case {
        api::SessionStatus status;
        std::optional<std::string> url;
        std::optional<std::string> public_id;
        bool expired;
    };
    const api::Certificate cert{"ZV-1", "https://cert/1"};
    const Case cases[] = {
        {{api::SessionState::Published, "2030-01-01T00:00:00Z", cert}, "https://cert/1", "ZV-1", false},
        {{api::SessionState::Expired, "x", cert}, "https://cert/1", "ZV-1", false},  // the certificate wins
        {{api::SessionState::Expired, "x", std::nullopt}, "https://old", "OLD", true},
        {{api::SessionState::Published, "x", std::nullopt}, "https://old", "OLD", false},
        {{api::SessionState::Uploaded, "x", std::nullopt}, "https://old", "OLD", false},
        {{api::SessionState::Created, "x", std::nullopt}, "https://old", "OLD", false},
    };
    // None of these copies is unconfirmed, so the claim expiry stays the base entry's 2026 value
    // even when the status carries its own.
    for (const auto& c : cases) {
        za::Entry e = base;
        za::apply_session_status(e, c.status);
        EXPECT_EQ(e.certificate_url, c.url);
        EXPECT_EQ(e.public_id, c.public_id);
        EXPECT_EQ(e.expired, c.expired);
        EXPECT_EQ(e.claim_expires_at, base.claim_expires_at);
    }
    // A record kept as not confirmed, settled by a status that says the server holds the report,
    // takes that status's claim expiry; any other status leaves it not confirmed with its own.
    for (const auto state : {api::SessionState::Uploaded, api::SessionState::Published, api::SessionState::Created,
                             api::SessionState::Expired}) {
        za::Entry e = base;
        e.unconfirmed = true;
        za::apply_session_status(e, {state, "2031-02-03T04:05:06Z", std::nullopt});
        // Only Uploaded and Published count as the server holding the report. For example,
        // Uploaded clears unconfirmed and takes 2031-02-03T04:05:06Z, while Expired keeps the
        // entry unconfirmed with 2026-01-01T00:00:00Z.
        const bool held = state == api::SessionState::Uploaded || state == api::SessionState::Published;
        EXPECT_EQ(e.unconfirmed, !held);
        EXPECT_EQ(e.claim_expires_at, held ? "2031-02-03T04:05:06Z" : base.claim_expires_at);
    }
    za::Entry already;
    already.expired = true;
    za::apply_session_status(already, {api::SessionState::Published, "x", cert});
    EXPECT_TRUE(already.expired);  // a certificate leaves expired as it was
}
