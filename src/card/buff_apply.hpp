#pragma once
// A buff row with how long it holds: what hits, projectiles and snapshots carry.
#include <cstdint>

#include "card/card_row.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

struct BuffApply {
  BuffRow buff = 0;
  std::int32_t time_ms = 0;
  friend bool operator==(const BuffApply&, const BuffApply&) = default;
};

template <>
struct dbg::Decl<BuffApply> {
  using R = BuffApply;
  static constexpr auto value = dbg::record<R>("BuffApply", KOBRANT_DEBUG_FIELD(buff), KOBRANT_DEBUG_FIELD(time_ms));
};

}  // namespace kobrant
