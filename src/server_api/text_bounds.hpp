#pragma once
// The most bytes each kind of text in a server's answer may hold. No real value comes near its
// bound; a longer one makes the whole answer malformed (the operation fails as an unexpected
// answer and nothing of it is kept). The texts are kept in the history, shown on the page and
// written into log lines and problem reports: without a bound one answer could carry megabytes
// into each of them, and a history grown past its reader's limit would read as empty.
// The message of an error answer is the one exception: it is cut to its bound, not refused.
#include <cstddef>

#include "base/record_fields.hpp"

namespace zorvan::api {

// A claim or certificate address.
inline constexpr base::FieldRule kAddressText = base::at_most(2048);
// An identifier the server made: a session, a pickup check, a certificate, a problem report.
inline constexpr base::FieldRule kIdText = base::at_most(128);
// A short code: a claim code, a grade letter, an error code.
inline constexpr base::FieldRule kCodeText = base::at_most(64);
// A point in time, as an ISO-8601 text.
inline constexpr base::FieldRule kTimeText = base::at_most(64);
// A bearer token; signed tokens run to a kilobyte or two.
inline constexpr base::FieldRule kTokenText = base::at_most(4096);
// The nonce the scan report carries.
inline constexpr base::FieldRule kNonceText = base::at_most(256);
// A product name, as a certificate names the laptop.
inline constexpr base::FieldRule kNameText = base::at_most(256);
// A human-readable message in an error answer, cut to this many bytes ("…" ending a cut one)
// once the answer is read. A refused envelope would turn the server's refusal into an answer
// that is no answer at all: its code, which decides the failure's kind and whether a problem
// report is sent, would be lost over a text that is only shown.
inline constexpr std::size_t kMessageBytes = 8192;

}  // namespace zorvan::api
