#pragma once
// Integer arithmetic for the engine. The default is checked: an overflow is an internal failure,
// never a wrapped value. The few places the rules say wrap or saturate call the wrapping_ and
// saturating_ helpers by name, so every deliberate wrap is visible at its call site.
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "fixed/error.hpp"

namespace kobrant {

template <class T>
concept Int = std::integral<T> && !std::same_as<T, bool>;

// Two's-complement 128-bit integers, for the few products that need the headroom.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

template <Int T>
constexpr T checked_add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) internal_failure("arithmetic overflow in addition");
  return r;
}

template <Int T>
constexpr T checked_sub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) internal_failure("arithmetic overflow in subtraction");
  return r;
}

template <Int T>
constexpr T checked_mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) internal_failure("arithmetic overflow in multiplication");
  return r;
}

template <Int T>
constexpr T checked_neg(T a) {
  T r;
  if (__builtin_sub_overflow(T{0}, a, &r)) internal_failure("arithmetic overflow in negation");
  return r;
}

// Truncating division; a zero divisor and MIN / -1 both fail.
template <Int T>
constexpr T checked_div(T a, T b) {
  if (b == 0) internal_failure("division by zero");
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) internal_failure("arithmetic overflow in division");
  }
  return static_cast<T>(a / b);
}

template <Int T>
constexpr T checked_rem(T a, T b) {
  if (b == 0) internal_failure("remainder by zero");
  if constexpr (std::is_signed_v<T>) {
    if (b == -1) return 0;
  }
  return static_cast<T>(a % b);
}

// A shift by the type's width or more (or by a negative amount) is the overflow of a shift.
template <Int T>
constexpr T checked_shl(T a, unsigned n) {
  if (n >= std::numeric_limits<std::make_unsigned_t<T>>::digits) internal_failure("arithmetic overflow in shift left");
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(a) << n);
}

template <Int T>
constexpr T checked_shr(T a, unsigned n) {
  if (n >= std::numeric_limits<std::make_unsigned_t<T>>::digits) internal_failure("arithmetic overflow in shift right");
  return static_cast<T>(a >> n);  // arithmetic for signed values
}

// Value-preserving conversion; a value the target type cannot hold fails.
template <Int To, Int From>
constexpr To checked_cast(From v) {
  if (!std::in_range<To>(v)) internal_failure("integer conversion out of range");
  return static_cast<To>(v);
}

// Euclidean division and remainder (the remainder is never negative).
template <Int T>
constexpr T div_euclid(T a, T b) {
  const T q = checked_div(a, b);
  if constexpr (std::is_signed_v<T>) {
    if (a % b < 0) return b > 0 ? checked_sub(q, T{1}) : checked_add(q, T{1});
  }
  return q;
}

template <Int T>
constexpr T rem_euclid(T a, T b) {
  T r = checked_rem(a, b);
  if constexpr (std::is_signed_v<T>) {
    if (r < 0) r = b > 0 ? static_cast<T>(r + b) : static_cast<T>(r - b);
  }
  return r;
}

// Quotient rounded away from zero.
template <Int T>
constexpr T div_away(T a, T b) {
  const T q = checked_div(a, b);
  if (a % b == 0) return q;
  if constexpr (std::is_signed_v<T>) {
    if ((a < 0) != (b < 0)) return checked_sub(q, T{1});
  }
  return checked_add(q, T{1});
}

// The 128-bit forms, for products of two 64-bit values.
constexpr i128 checked_add128(i128 a, i128 b) {
  i128 r;
  if (__builtin_add_overflow(a, b, &r)) internal_failure("arithmetic overflow in addition");
  return r;
}

constexpr i128 checked_mul128(i128 a, i128 b) {
  i128 r;
  if (__builtin_mul_overflow(a, b, &r)) internal_failure("arithmetic overflow in multiplication");
  return r;
}

// Modular arithmetic, for the places the rules say the value wraps.
template <Int T>
constexpr T wrapping_add(T a, T b) {
  T r;
  (void)__builtin_add_overflow(a, b, &r);
  return r;
}

template <Int T>
constexpr T wrapping_sub(T a, T b) {
  T r;
  (void)__builtin_sub_overflow(a, b, &r);
  return r;
}

template <Int T>
constexpr T wrapping_mul(T a, T b) {
  T r;
  (void)__builtin_mul_overflow(a, b, &r);
  return r;
}

// Clamped arithmetic, for the places the rules say the value saturates.
template <Int T>
constexpr T saturating_add(T a, T b) {
  T r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) {
    return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return std::numeric_limits<T>::max();
  }
}

template <Int T>
constexpr T saturating_sub(T a, T b) {
  T r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) {
    return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return T{0};
  }
}

template <Int T>
constexpr T saturating_mul(T a, T b) {
  T r;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) {
    return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return std::numeric_limits<T>::max();
  }
}

template <Int To, Int From>
constexpr To saturating_cast(From v) {
  if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

}  // namespace kobrant
