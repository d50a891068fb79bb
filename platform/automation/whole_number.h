#pragma once

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/automation/failure.h"

namespace cab {

// The automation's whole numbers with their arithmetic: Byte, Integer (16 bits) and Long (32 bits).
// A sum or difference is of the wider operand's type and fails with 6 (overflow) when it leaves that
// type's range; a value given to a narrower type is checked on the way, as an assignment is. A plain
// C++ number beside one of them in a sum counts as a value of its own type (a literal 1 is a Long).
template <class Raw>
class WholeNumber {
    static_assert(std::same_as<Raw, std::uint8_t> || std::same_as<Raw, std::int16_t> ||
                  std::same_as<Raw, std::int32_t>);

  public:
    constexpr WholeNumber() = default;
    // A plain number (a literal 0, a field of the page); one that does not fit fails with 6.
    template <std::integral T>
    requires(!std::same_as<T, bool> && sizeof(T) <= 4) constexpr WholeNumber(T v) : v_(checked(v)) {}
    // Another whole number: a narrower one always fits, a wider one is checked.
    template <class Other>
    constexpr WholeNumber(WholeNumber<Other> other) : v_(checked(other.value())) {}

    // v as this type; a value outside its range fails with 6.
    [[nodiscard]] static constexpr Raw checked(std::int64_t v) {
        if (!std::in_range<Raw>(v)) throw Failure::automation(err::Overflow);
        return static_cast<Raw>(v);
    }

    [[nodiscard]] constexpr Raw value() const { return v_; }
    // Given to a plain variable of exactly its type; any other type is refused at compile time, so no
    // narrowing goes unchecked.
    constexpr operator Raw() const { return v_; }
    template <std::integral T>
    requires(!std::same_as<T, Raw>) operator T() const = delete;

    // Where a call fills the value in (an output argument).
    [[nodiscard]] Raw& storage() { return v_; }

  private:
    Raw v_ = 0;
};

using Byte = WholeNumber<std::uint8_t>;
using Integer = WholeNumber<std::int16_t>;
using Long = WholeNumber<std::int32_t>;

namespace detail {
template <class T>
struct RawOf {
    using type = T;
};
template <class R>
struct RawOf<WholeNumber<R>> {
    using type = R;
};
template <class T>
using RawOf_t = typename RawOf<std::remove_cvref_t<T>>::type;

template <class T>
inline constexpr bool isWholeNumber = !std::same_as<RawOf_t<T>, std::remove_cvref_t<T>>;

template <class T>
concept PlainNumber = std::integral<T> && !std::same_as<T, bool> && sizeof(T) <= 4;

// The operands of one operation: at least one of our types, the other one of ours or a plain number
// no wider than a Long.
template <class A, class B>
concept WholeOperands = (isWholeNumber<A> ||
                         isWholeNumber<B>)&&PlainNumber<RawOf_t<A>>&& PlainNumber<RawOf_t<B>>;

template <std::size_t Size>
using RawOfSize =
    std::conditional_t<Size == 1, std::uint8_t, std::conditional_t<Size == 2, std::int16_t, std::int32_t>>;

// The type of a sum: the wider of the two, Byte < Integer < Long.
template <class A, class B>
using Wider = WholeNumber<RawOfSize<std::max(sizeof(RawOf_t<A>), sizeof(RawOf_t<B>))>>;

template <class T>
constexpr std::int64_t wide(T v) {
    if constexpr (isWholeNumber<T>)
        return v.value();
    else
        return static_cast<std::int64_t>(v);
}
}  // namespace detail

template <class A, class B>
requires detail::WholeOperands<A, B>
[[nodiscard]] constexpr detail::Wider<A, B> operator+(A a, B b) {
    using R = detail::Wider<A, B>;
    return R(R::checked(detail::wide(a) + detail::wide(b)));
}

template <class A, class B>
requires detail::WholeOperands<A, B>
[[nodiscard]] constexpr detail::Wider<A, B> operator-(A a, B b) {
    using R = detail::Wider<A, B>;
    return R(R::checked(detail::wide(a) - detail::wide(b)));
}

template <class A, class B>
requires detail::WholeOperands<A, B>
[[nodiscard]] constexpr bool operator==(A a, B b) {
    return detail::wide(a) == detail::wide(b);
}

template <class A, class B>
requires detail::WholeOperands<A, B>
[[nodiscard]] constexpr std::strong_ordering operator<=>(A a, B b) {
    return detail::wide(a) <=> detail::wide(b);
}

}  // namespace cab
