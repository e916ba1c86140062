#pragma once
// A unit's elixir (`mana`: production and the payout at its death) and its ramp (`ramp`: a
// buff per level of a count, after a grace time).
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "cardtable/raw_block.hpp"
#include "cardtable/raw_buff.hpp"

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

// In the array form a level always has its three elements; `until` and `buff` may be null.
struct RawRampLevel : ListedRecord<RawRampLevel> {
  std::int32_t at = 0;
  std::optional<std::int32_t> until;
  std::optional<RawBuff> buff;

  static constexpr auto json_record() {
    using R = RawRampLevel;
    return json::record<R>("RawRampLevel", json::required("at", &R::at), json::optional("until", &R::until),
                           json::optional("buff", &R::buff));
  }

  friend bool operator==(const RawRampLevel&, const RawRampLevel&) = default;
};

struct RawRamp : OptionalBlock<RawRamp> {
  std::int32_t grace_ms = 0;
  std::vector<RawRampLevel> levels;

  static constexpr auto json_record() {
    using R = RawRamp;
    return json::record<R>("RawRamp", json::required("grace_ms", &R::grace_ms), json::required("levels", &R::levels));
  }

  friend bool operator==(const RawRamp&, const RawRamp&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawMana);
KOBRANT_JSON_RECORD_EXTERN(RawRampLevel);
KOBRANT_JSON_RECORD_EXTERN(RawRamp);

}  // namespace kobrant
