#pragma once
// Private stand-ins for the integer helpers the arena and formation code needs: a point,
// checked 32- and 64-bit arithmetic, floor division and the integer square root. Kept apart
// in their own namespace so that they can be replaced by the shared helpers without clashing.
#include <cstdint>
#include <limits>

#include "fixed/error.hpp"

namespace kobrant::arena_fx {

struct Vec2 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

inline std::int32_t add(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
inline std::int32_t neg(std::int32_t a) { return sub(0, a); }
inline std::int32_t div(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1))
    internal_failure("arithmetic overflow");
  return a / b;
}
inline std::int64_t add64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
inline std::int64_t sub64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
inline std::int64_t mul64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) internal_failure("arithmetic overflow");
  return r;
}
// A 64-bit intermediate brought back to 32 bits.
inline std::int32_t narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    internal_failure("arithmetic overflow");
  return static_cast<std::int32_t>(v);
}
// Division rounding toward negative infinity; b > 0.
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// Quotient rounded away from zero; b > 0.
inline std::int64_t div_away(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0) q += (a < 0) ? -1 : 1;
  return q;
}

// Floor of the square root by Newton's iteration; 0 below 1, 1 for 1 to 3.
inline std::int64_t isqrt(std::int64_t n) {
  if (n <= 0) return 0;
  if (n < 4) return 1;
  std::int64_t x = n;
  std::int64_t y = add64(n, 1) / 2;
  while (y < x) {
    x = y;
    y = (x + n / x) / 2;
  }
  return x;
}

}  // namespace kobrant::arena_fx
