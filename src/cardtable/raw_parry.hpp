#pragma once
// The `parry` block of a card row: a counter that answers a landed hit with timed actions on
// the unit itself and on the attacker (a stun and a reflected hit), then cools down. The delay
// lists are the action groups in group order; indices into them are not checked here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_block.hpp"
#include "cardtable/raw_buff.hpp"

namespace kobrant {

struct RawParry : OptionalBlock<RawParry> {
  std::optional<std::int32_t> counter_cooldown_ms;
  std::optional<bool> deploy_active;
  std::optional<std::int32_t> damage_scalar_pct;
  std::optional<std::int32_t> defense_scalar_pct;
  std::optional<std::vector<std::int32_t>> root_delays_ms;
  std::optional<std::int32_t> counter_at;
  std::optional<std::vector<std::int32_t>> self_delays_ms;
  std::optional<std::int32_t> self_forced_ms;
  std::optional<std::int32_t> self_tag_ms;
  std::optional<std::vector<std::int32_t>> instigator_delays_ms;
  std::optional<std::int32_t> stun_at;
  std::optional<std::int32_t> reflect_at;
  std::optional<RawBuff> stun;
  std::optional<std::int32_t> stun_time_ms;
  std::optional<bool> reflect_level_scaling;

  static constexpr auto json_record() {
    using R = RawParry;
    return json::record<R>("RawParry", json::optional_may_end("counter_cooldown_ms", &R::counter_cooldown_ms),
                           json::optional_may_end("deploy_active", &R::deploy_active),
                           json::optional_may_end("damage_scalar_pct", &R::damage_scalar_pct),
                           json::optional_may_end("defense_scalar_pct", &R::defense_scalar_pct),
                           json::optional_may_end("root_delays_ms", &R::root_delays_ms),
                           json::optional_may_end("counter_at", &R::counter_at),
                           json::optional_may_end("self_delays_ms", &R::self_delays_ms),
                           json::optional_may_end("self_forced_ms", &R::self_forced_ms),
                           json::optional_may_end("self_tag_ms", &R::self_tag_ms),
                           json::optional_may_end("instigator_delays_ms", &R::instigator_delays_ms),
                           json::optional_may_end("stun_at", &R::stun_at),
                           json::optional_may_end("reflect_at", &R::reflect_at), json::optional_may_end("stun", &R::stun),
                           json::optional_may_end("stun_time_ms", &R::stun_time_ms),
                           json::optional_may_end("reflect_level_scaling", &R::reflect_level_scaling));
  }

  friend bool operator==(const RawParry&, const RawParry&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawParry);

}  // namespace kobrant
