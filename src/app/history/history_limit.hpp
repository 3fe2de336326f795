#pragma once
// How many records the list keeps. A report kept marked not confirmed (its upload's answer was
// lost, or a server error answered it) may not be at the server at all: after a server error, a
// session still "created" takes it out of the list again. So it takes no place among the list's
// records while its claim holds: it pushes no other report out, and no report recorded while the
// server is asked (by this copy of the program or another) pushes one out on its account, so that
// a record taken out again leaves the list just as it would be had it never been written. Once
// confirmed, or once its claim has run out (nothing can publish it then), it counts as any other.
#include <cstddef>
#include <vector>

#include "app/history/entry.hpp"

namespace zorvan::app {

// The most records that take a place in the list.
inline constexpr std::size_t kHistoryLimit = 50;

// Whether the record counts toward kHistoryLimit: all but a not-confirmed one whose claim code
// still stands (the claim expiry rule clears it once the claim has run out).
bool takes_a_place(const Entry& entry);

// Keeps, in order, the first kHistoryLimit records that take a place and every record that takes
// none; the older records past the limit go.
void keep_within_limit(std::vector<Entry>& entries);

}  // namespace zorvan::app
