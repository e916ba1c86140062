#pragma once
#include <algorithm>
#include <cstdint>

namespace kobrant {

// Whole ticks in a span of ms (truncating); a negative span or tick length counts as none and a
// tick shorter than 1 ms as 1 ms.
inline std::uint32_t ms_ticks(std::int32_t ms, std::int32_t tick_ms) {
  return static_cast<std::uint32_t>(std::max(ms, 0) / std::max(tick_ms, 1));
}

}  // namespace kobrant
