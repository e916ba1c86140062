#pragma once
// Elixir a unit produces while it stands and pays out when it dies; table units, unconverted.
#include <cstdint>
#include <optional>
#include <utility>

#include "fixed/debug_text.hpp"

namespace kobrant {

struct ManaDef {
  std::optional<std::pair<std::int32_t, std::int32_t>> collect;  // (amount, period ms)
  std::int32_t on_death = 0;
  std::int32_t on_death_for_opponent = 0;
  friend bool operator==(const ManaDef&, const ManaDef&) = default;
};

template <>
struct dbg::Decl<ManaDef> {
  using R = ManaDef;
  static constexpr auto value = dbg::record<R>("ManaDef", KOBRANT_DEBUG_FIELD(collect), KOBRANT_DEBUG_FIELD(on_death),
                                               KOBRANT_DEBUG_FIELD(on_death_for_opponent));
};

}  // namespace kobrant
