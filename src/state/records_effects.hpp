#pragma once
// Effects that reach other units, buffered and applied together: knocks, stuns, buff
// applications, landed hooks, enchants and groundings. The effect code owns the meanings.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

// The entity to displace and the displacement, in subtiles.
struct KnockDisplacement {
  EntityId id;
  Vec2 by;
  static constexpr auto json_record() {
    using R = KnockDisplacement;
    return json::tuple_variant<R>("Knock::Displacement", json::element(&R::id), json::element(&R::by));
  }
  friend bool operator==(const KnockDisplacement&, const KnockDisplacement&) = default;
};

// A push that arms the pushed unit's knockback ladder.
struct KnockPush {
  EntityId id;
  Vec2 src;  // pushed away from this point
  std::int32_t strength = 0;
  Team caster = Team::Blue;
  bool now = false;  // the first step comes on the tick it lands
  static constexpr auto json_record() {
    using R = KnockPush;
    return json::struct_variant<R>("Knock::Push", json::required("id", &R::id), json::required("src", &R::src),
                                   json::required("strength", &R::strength), json::required("caster", &R::caster),
                                   json::defaulted("now", &R::now));
  }
  friend bool operator==(const KnockPush&, const KnockPush&) = default;
};

using Knock = std::variant<KnockDisplacement, KnockPush>;

// A buff waiting to be put on a unit.
struct BuffHit {
  EntityId target;
  std::uint16_t buff = 0;  // buff row
  std::int32_t time_ms = 0;
  std::int32_t pulse_amount = 0;
  std::optional<std::int32_t> first_pulse_ms;
  std::optional<Vec2> source;
  std::int32_t src_level = 0;
  bool before_damage = false;  // may land on a unit the same hit kills
  std::int32_t crown_amount = 0;
  bool reach_hidden = false;
  static constexpr auto json_record() {
    using R = BuffHit;
    return json::record<R>("BuffHit", json::required("target", &R::target),
                           json::required("buff", &R::buff).marked(row_mark::kBuff),
                           json::required("time_ms", &R::time_ms), json::required("pulse_amount", &R::pulse_amount),
                           json::optional_may_end("first_pulse_ms", &R::first_pulse_ms),
                           json::optional_may_end("source", &R::source), json::defaulted("src_level", &R::src_level),
                           json::defaulted("before_damage", &R::before_damage),
                           json::defaulted("crown_amount", &R::crown_amount),
                           json::defaulted("reach_hidden", &R::reach_hidden));
  }
  friend bool operator==(const BuffHit&, const BuffHit&) = default;
};

using EntityI32 = std::pair<EntityId, std::int32_t>;
// The hooked unit, the unit carried with it, and where the hook landed at the start of the tick.
using LandedHook = std::tuple<EntityId, EntityId, Vec2>;
using EnchantOn = std::pair<EntityId, EnchantPayload>;

struct EffectBuffer {
  std::vector<Knock> knocks;
  std::vector<EntityI32> stuns;  // unit, stun ms
  std::vector<BuffHit> buffs;
  std::vector<LandedHook> hooks;
  std::vector<EnchantOn> enchants;
  std::vector<EntityI32> grounds;  // unit, hold ms
  bool empty() const {
    return knocks.empty() && stuns.empty() && buffs.empty() && hooks.empty() && enchants.empty() && grounds.empty();
  }
  void clear() {
    knocks.clear();
    stuns.clear();
    buffs.clear();
    hooks.clear();
    enchants.clear();
    grounds.clear();
  }
  static constexpr auto json_record() {
    using R = EffectBuffer;
    return json::record<R>("EffectBuffer", json::required("knocks", &R::knocks), json::required("stuns", &R::stuns),
                           json::required("buffs", &R::buffs), json::defaulted("hooks", &R::hooks),
                           json::defaulted("enchants", &R::enchants), json::defaulted("grounds", &R::grounds));
  }
  friend bool operator==(const EffectBuffer&, const EffectBuffer&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::KnockDisplacement);
KOBRANT_JSON_RECORD_EXTERN(kobrant::KnockPush);
KOBRANT_JSON_RECORD_EXTERN(kobrant::BuffHit);
KOBRANT_JSON_RECORD_EXTERN(kobrant::EffectBuffer);
