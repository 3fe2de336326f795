#pragma once
// The elevated helper's answer on the pipe: one `AdminSmart` document. The helper writes it
// compact, keys in declared order; the application reads it leniently: white space between
// tokens, the document and each record either as an object (unknown keys skipped, no key twice)
// or as an array of its values in declared order, and a bus word as a text or as an object
// naming the word with null.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "scanner/model/report.hpp"

namespace zorvan::scanner {

// The compact document text the helper writes.
std::string write_admin_smart(const AdminSmart& document);

// The drive records of a reply, or a description of the first fault and where it is
// ("... at line 1 column 42").
[[nodiscard]] base::Result<std::vector<DriveSmart>, std::string> parse_admin_smart(std::span<const std::uint8_t> reply);

}  // namespace zorvan::scanner
