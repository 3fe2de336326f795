#pragma once
// The parts of RegGetValueW that do not depend on where a backend keeps its keys: the argument
// checks it makes first and the answer once the value is found.
#include <cstdint>
#include <span>

namespace zorvan::win {

// The checks made before the key is looked for: 0, or ERROR_INVALID_PARAMETER when flags admit
// no type or data comes without data_size.
std::int32_t check_get_value_arguments(std::uint32_t flags, const std::uint8_t* data, const std::uint32_t* data_size);

// The answer for a found value: ERROR_UNSUPPORTED_TYPE when flags do not admit its type, else
// the type and the bytes by probe-then-copy (see reply_with_status).
std::int32_t answer_get_value(std::uint32_t flags, std::uint32_t value_type, std::span<const std::uint8_t> value,
                              std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size);

}  // namespace zorvan::win
