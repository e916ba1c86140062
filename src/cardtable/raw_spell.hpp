#pragma once
// The `spell` block of a spell card's row: what the spell puts on the board (a projectile, an
// area effect object, units, a mirror or a variant play), its waves, radius and where it may go
// down. Combinations are the card database's to judge.
#include <cstdint>
#include <optional>
#include <string>

#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_block.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "cardtable/raw_summon.hpp"
#include "cardtable/raw_variant.hpp"

namespace kobrant {

struct RawSpell : OptionalBlock<RawSpell> {
  std::optional<RawSpellProjectile> first_projectile;
  std::optional<RawAreaEffect> area_effect_object;
  std::optional<bool> spell_as_deploy;
  std::optional<bool> can_place_on_buildings;
  std::optional<bool> can_deploy_on_enemy_side;
  std::optional<std::int32_t> projectile_waves;
  std::optional<std::int32_t> projectile_wave_interval_ms;
  std::optional<std::int32_t> duration_seconds;  // whole seconds
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> multiple_projectiles;
  std::optional<RawSummon> summon;
  std::optional<bool> mirror;
  std::optional<RawVariant> variant;

  static constexpr auto json_record() {
    using R = RawSpell;
    return json::record<R>("RawSpell", json::optional_may_end("first_projectile", &R::first_projectile),
                           json::optional_may_end("area_effect_object", &R::area_effect_object),
                           json::optional_may_end("spell_as_deploy", &R::spell_as_deploy),
                           json::optional_may_end("can_place_on_buildings", &R::can_place_on_buildings),
                           json::optional_may_end("can_deploy_on_enemy_side", &R::can_deploy_on_enemy_side),
                           json::optional_may_end("projectile_waves", &R::projectile_waves),
                           json::optional_may_end("projectile_wave_interval_ms", &R::projectile_wave_interval_ms),
                           json::optional_may_end("duration_seconds", &R::duration_seconds),
                           json::optional_may_end("radius_milli", &R::radius_milli),
                           json::optional_may_end("multiple_projectiles", &R::multiple_projectiles),
                           json::optional_may_end("summon", &R::summon), json::optional_may_end("mirror", &R::mirror),
                           json::optional_may_end("variant", &R::variant));
  }

  friend bool operator==(const RawSpell&, const RawSpell&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawSpell);

}  // namespace kobrant
