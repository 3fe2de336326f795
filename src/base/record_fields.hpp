#pragma once
// One list of fields per record. A record that goes to or comes from JSON declares its keys
// once, in a function found next to it (by argument-dependent lookup):
//
//     template <base::FieldsOf<Session> R, class F>
//     void describe(R& r, F&& f) {
//         f("sessionId", r.session_id);
//         f("expired", r.expired, base::FieldRule::MayBeAbsent);
//     }
//
// Called on a const record it feeds the writers (record_writer.hpp: the text in declared order
// and the key-sorted generic value), on a mutable one the strict reader (record_reader.hpp), so
// the three can never disagree about a key. A record that is only written may take `const R&`
// and leave a field out while it holds nothing; a record that is read lists every field always.
//
// The reader takes a field as required unless it is a std::optional (absent or null: none) or
// is marked MayBeAbsent (absent: its default; null is refused). A text field read from outside
// may carry a bound, `f("url", r.url, base::at_most(2048))`: a longer text (in a list, any
// longer element) makes the record malformed. Messages call the record by the name an optional
// `std::string_view record_name(const R&)` beside it gives.
//
// An enumeration field is one of a few fixed words. It declares them once, beside the type, in
// the order of its values (0, 1, ...):
//
//     inline constexpr std::array<std::string_view, 2> kStageWords = {"created", "uploaded"};
//     inline std::span<const std::string_view> enum_words(Stage) { return kStageWords; }
//     inline std::string_view to_text(Stage s) { return kStageWords[static_cast<std::size_t>(s)]; }
//
// The writers write `to_text`; the reader takes the word as a text, or as an object whose one
// member is named by the word and holds null (the form some servers give a word without data).
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorvan::base {

template <class R, class T>
concept FieldsOf = std::same_as<std::remove_const_t<R>, T>;

// How the reader takes one field beyond its type; the writers heed only `only_when_set`.
struct FieldRule {
    bool may_be_absent = false;  // absent: the field's default
    std::size_t max_bytes = 0;   // a text longer than this many bytes is refused; 0: no bound
    // A flag the writers leave out while it is false, or an optional value while it is none (it
    // may be absent, and then reads as false or none), so that records without it keep the bytes
    // they always had.
    bool only_when_set = false;
    static const FieldRule Plain;
    static const FieldRule MayBeAbsent;
    static const FieldRule OnlyWhenSet;
    bool operator==(const FieldRule&) const = default;
};

inline constexpr FieldRule FieldRule::Plain{};
inline constexpr FieldRule FieldRule::MayBeAbsent{true, 0};
inline constexpr FieldRule FieldRule::OnlyWhenSet{true, 0, true};

// A required text (or optional text, or list of texts) of at most `bytes` bytes.
constexpr FieldRule at_most(std::size_t bytes) { return FieldRule{false, bytes}; }

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

template <class E>
concept WordEnum = std::is_enum_v<E> && requires(E e) {
    { enum_words(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// The record's name for messages, or "record" when it declares none.
template <class T>
std::string_view record_name_of(const T& record) {
    if constexpr (requires(const T& r) { record_name(r); }) {
        return record_name(record);
    } else {
        return "record";
    }
}

}  // namespace zorvan::base
