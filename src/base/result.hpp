#pragma once
// A value or an error, returned instead of thrown: nothing throws across a layer.
#include <type_traits>
#include <utility>
#include <variant>

namespace zorvan::base {

template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> make_err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

// Stands for "no value" in Result<Unit, E>.
struct Unit {
    bool operator==(const Unit&) const = default;
};

// A Result that is dropped unlooked-at is a failure nobody hears of: the compiler warns. Where a
// failure really may pass, discard it with (void) and say why.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <class E2, class = std::enable_if_t<std::is_convertible_v<E2, E>>>
    Result(Err<E2> err) : data_(std::in_place_index<1>, E(std::move(err.error))) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    E& error() & { return std::get<1>(data_); }
    const E& error() const& { return std::get<1>(data_); }
    E&& error() && { return std::get<1>(std::move(data_)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> data_;
};

}  // namespace zorvan::base
