#pragma once
// A buff row with how long it holds: what hits, projectiles and snapshots carry.
#include <cstdint>

#include "card/card_row.hpp"

namespace kobrant {

struct BuffApply {
  BuffRow buff = 0;
  std::int32_t time_ms = 0;
  friend bool operator==(const BuffApply&, const BuffApply&) = default;
};

}  // namespace kobrant
