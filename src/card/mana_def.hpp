#pragma once
// Elixir a unit produces while it stands and pays out when it dies; table units, unconverted.
#include <cstdint>
#include <optional>
#include <utility>

namespace kobrant {

struct ManaDef {
  std::optional<std::pair<std::int32_t, std::int32_t>> collect;  // (amount, period ms)
  std::int32_t on_death = 0;
  std::int32_t on_death_for_opponent = 0;
  friend bool operator==(const ManaDef&, const ManaDef&) = default;
};

}  // namespace kobrant
