#pragma once
#include <algorithm>
#include <cstdint>

namespace kobrant {

// Whole ticks in a span of ms (truncating); a negative span or tick length counts as none and a
// tick shorter than 1 ms as 1 ms.
inline std::uint32_t ms_ticks(std::int32_t ms, std::int32_t tick_ms) {
  return static_cast<std::uint32_t>(std::max(ms, 0) / std::max(tick_ms, 1));
}

// The most a clock in ms holds: saves keep and loads take clocks within it, and two such added in
// 32 bits still fit. A battle may count far more ms than this (2^26 ticks of a second), so a clock
// that counts on for as long as a battle runs is held within it.
inline constexpr std::int32_t kClockLimit = std::int32_t{1} << 29;

// A clock read only by where it stands in a cycle of `period` ms, and as past `floor`: once it runs
// beyond kClockLimit it is taken back by whole cycles, to the limit or just below it, but never
// below `floor`. Below the limit it is left as it is.
inline std::int32_t folded_clock(std::int32_t ms, std::int64_t period, std::int64_t floor) {
  if (ms <= kClockLimit || period < 1) return ms;
  const std::int64_t over = (ms - kClockLimit + period - 1) / period;
  const std::int64_t room = std::max<std::int64_t>((ms - floor) / period, 0);
  return static_cast<std::int32_t>(ms - std::min(over, room) * period);
}

}  // namespace kobrant
