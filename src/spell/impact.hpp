#pragma once
// A spell's landing on the units in its reach: damage into the damage buffer, buffs and knocks
// into the effect buffer. Nothing on the units changes here.
#include <cstdint>
#include <optional>
#include <vector>

#include "card/spell_def.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

struct CardDb;

namespace spell {

// What a landing reads of the battle and where it writes.
struct World {
  const BattleState& st;
  const CardDb& db;
  DamageBuffer& dmg;
  EffectBuffer& fx;
  std::vector<std::uint32_t>& scratch;  // the bucket-grid query's list
};

// Kind 1 is an application of an area that lives on; only buff making reads the rest.
struct ImpactContext {
  std::uint8_t kind = 0;
  Vec2 pos;
  std::int32_t age_ms = 0;
  std::int32_t life_left_ms = 0;
  std::int32_t hit_speed_ms = 0;
};

bool is_barrage_card(const CardDb& db, CardRow card);
constexpr bool is_crown_tower(EntityKind k) { return k == EntityKind::KingTower || k == EntityKind::PrincessTower; }
// A crown tower's share of an amount under the battle's rounding.
std::int32_t crown_share(CrownRounding rounding, std::int32_t damage, std::int32_t pct);

// Whether a spell of the team with this hit may touch the unit at all.
bool eligible(const Entities& e, std::uint32_t slot, Team team, const SpellHit& hit, const Calib& calib);

void impact(World& w, Team team, CardRow card, std::int32_t level, Vec2 at, const SpellHit& hit,
            std::int32_t damage, std::int32_t pulse, const ImpactContext& ctx);

// The buff of a landing on one unit.
BuffHit landing_buff(const World& w, CardRow card, std::int32_t level, EntityId target, const SpellHit& hit,
                     const BuffApply& buff, std::int32_t pulse, const ImpactContext& ctx);

// A buff's crown-tower amount for the card's level (unscaled when the level is refused).
std::int32_t crown_amount(const CardDb& db, const Calib& calib, BuffRow buff, CardRow card, std::int32_t level);

}  // namespace spell
}  // namespace kobrant
