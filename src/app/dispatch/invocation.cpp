/*
 * Wraps each CallArgs accessor, turning its error text into a rejection whose JSON is that text as
 * a string, and moving the value out on success.
 */
#include "app/dispatch/invocation.hpp"

namespace zorvan::app {

base::Result<std::string, Rejection> Invocation::text_arg(std::string_view key) const {
    auto v = args_.text(key);
    if (!v.ok()) return base::make_err(reject_text(v.error()));
    return std::move(v.value());
}

base::Result<std::optional<std::vector<std::string>>, Rejection> Invocation::optional_texts_arg(
    std::string_view key) const {
    auto v = args_.optional_texts(key);
    if (!v.ok()) return base::make_err(reject_text(v.error()));
    // The optional passes through unchanged, so an absent list stays an empty optional rather than
    // a rejection.
    return std::move(v.value());
}

base::Result<nlohmann::json, Rejection> Invocation::value_arg(std::string_view key) const {
    auto v = args_.value(key);
    if (!v.ok()) return base::make_err(reject_text(v.error()));
    return std::move(v.value());
}

}  // namespace zorvan::app
