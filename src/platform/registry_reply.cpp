/*
 * Runs the steps of RegGetValueW shared by backends: check_get_value_arguments before the key is
 * looked up, and answer_get_value once a value is found, filtering by type and passing the bytes
 * to reply_with_status. Results are Windows error codes, 0 for success.
 */
#include "platform/registry_reply.hpp"

#include "platform/buffer_reply.hpp"
#include "platform/win.hpp"

namespace zorvan::win {

namespace {

// The RRF_RT_* bit that admits a registry type; 0 for types only RRF_RT_ANY admits.
std::uint32_t type_filter_bit(std::uint32_t type) {
    // Types outside these seven map to 0, so only the full RRF_RT_ANY mask admits them.
    switch (type) {
        case kRegNone: return kRrfRtRegNone;
        case kRegSz: return kRrfRtRegSz;
        case kRegExpandSz: return kRrfRtRegExpandSz;
        case kRegBinary: return kRrfRtRegBinary;
        case kRegDword: return kRrfRtRegDword;
        case kRegMultiSz: return kRrfRtRegMultiSz;
        case kRegQword: return kRrfRtRegQword;
        default: return 0;
    }
}

}  // namespace

std::int32_t check_get_value_arguments(std::uint32_t flags, const std::uint8_t* data, const std::uint32_t* data_size) {
    // A data_size without data is allowed, so a caller can ask for the size alone.
    if ((flags & kRrfRtAny) == 0 || (data != nullptr && data_size == nullptr)) {
        return static_cast<std::int32_t>(kErrorInvalidParameter);
    }
    return 0;
}

std::int32_t answer_get_value(std::uint32_t flags, std::uint32_t value_type, std::span<const std::uint8_t> value,
                              std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
    // With every RRF_RT_ANY bit set, any type passes; otherwise the value type's own bit is
    // needed, so a DWORD value asked for with only the REG_SZ bit fails.
    if ((flags & kRrfRtAny) != kRrfRtAny && (flags & type_filter_bit(value_type)) == 0) {
        return static_cast<std::int32_t>(kErrorUnsupportedType);
    }
    // The type is reported whatever reply_with_status then returns.
    if (type != nullptr) *type = value_type;
    return reply_with_status(value, data, data_size);
}

}  // namespace zorvan::win
