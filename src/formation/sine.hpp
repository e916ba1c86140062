#pragma once
// Whole-degree sines from quarter tables: 1024 x sin for the layouts, 2^30 x sin for the
// facing comparisons. Angles of any sign are reduced modulo 360.
#include <cstdint>

namespace kobrant {

// 1024 x sin(deg), rounded to the nearest integer.
std::int32_t sin1024(std::int32_t deg);
// r x sin1024(deg) / q, truncated toward zero: r x sin(deg) for q = 1024.
std::int32_t scaled_sin(std::int32_t r, std::int32_t deg, std::int32_t q = 1024);
// 2^30 x sin(deg), rounded to the nearest integer.
std::int64_t sin_wide(std::int32_t deg);
// sin_wide of 0 .. 449 degrees in turn, so a cosine is entry deg + 90: for scans over many angles.
const std::int64_t* sin_wide_turn();

}  // namespace kobrant
