#pragma once
// A unit's elixir (`mana`: production and the payout at its death).
#include <cstdint>
#include <optional>
#include <string>

#include "card/raw_block.hpp"

namespace kobrant {

struct RawMana : OptionalBlock<RawMana> {
  std::optional<std::int32_t> collect_amount;  // whole elixir
  std::optional<std::int32_t> generate_time_ms;
  std::optional<std::int32_t> on_death;               // whole elixir, to the owner
  std::optional<std::int32_t> on_death_for_opponent;  // in the unit the calibration chooses

  static constexpr auto json_record() {
    using R = RawMana;
    return json::record<R>("RawMana", json::optional_may_end("collect_amount", &R::collect_amount),
                           json::optional_may_end("generate_time_ms", &R::generate_time_ms),
                           json::optional_may_end("on_death", &R::on_death),
                           json::optional_may_end("on_death_for_opponent", &R::on_death_for_opponent));
  }

  friend bool operator==(const RawMana&, const RawMana&) = default;
};

}  // namespace kobrant
