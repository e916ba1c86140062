// A hero ability's power-shot arrows, the areas it hangs on the hero, and the spin chain's
// buff test.
#include <limits>

#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/hero_blocks.hpp"
#include "cardtable/raw_projectile_obj.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

// The crown-tower share the projectile record does not declare, read from the object itself.
std::int32_t crown_pct_of(const json::Value& shot) {
  // A shot that is not a JSON object gives the default of 100.
  if (!shot.as_object()) return 100;
  const json::Value* v = shot.find("crown_tower_damage_percent");
  // A missing key also gives 100.
  if (!v) return 100;
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  // An unsigned value up to the int32 maximum, or a signed value within int32 range, is used. Any
  // value outside that range, or of another type, gives 100.
  if (const auto* u = v->as_uint(); u && *u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int32_t>(*u);
  if (const auto* i = v->as_int(); i && *i >= lo && *i <= hi) return static_cast<std::int32_t>(*i);
  return 100;
}

}  // namespace

// Reads a power shot as a RawProjectileObj, requires range_shot_of to accept it and requires a
// positive speed and damage. Any other mechanic is refused, and the result is a PowerArrow that
// carries the crown share read from the raw JSON.
std::expected<PowerArrow, std::string> power_shot_of(const json::Value& shot, std::string_view label) {
  using std::unexpected;
  json::Value copy = shot;
  auto read = RawProjectileObj::deserialize_value(std::move(copy));
  if (!read) return unexpected(text::fmt("{}: its power shot: {}", label, read.error()));
  const RawProjectileObj& p = *read;
  const std::string n = p.name.value_or("");
  auto strike = range_shot_of(p);
  if (!strike) return unexpected(text::fmt("{}: power shot {} is not a straight shot to a range", label, n));
  if (p.speed.value_or(0) <= 0 || p.damage.value_or(0) <= 0)
    return unexpected(text::fmt("{}: power shot {} has no speed or no damage", label, n));
  // A null spawn_projectile counts as absent; a missing or zero random delay and chained hit count
  // pass.
  if ((p.spawn_projectile && !p.spawn_projectile->is_null()) || p.homing.value_or(false) || p.spawn_area_effect_object ||
      p.target_buff || strike->knockback || strike->check_collisions || strike->pingpong_ms ||
      p.random_delay_ms.value_or(0) > 0 || p.chained_hit_count.value_or(0) > 0)
    return unexpected(text::fmt("{}: power shot {} carries a mechanic the power shot does not run", label, n));
  return PowerArrow{*p.speed, *p.damage, crown_pct_of(shot), *strike};
}

// Converts a hero area, and first its end area through recursion, appending each to areas and
// returning its index. An area with no positive pushback, no buff, zero damage and no end area
// gives nullopt and adds nothing.
std::expected<std::optional<std::uint8_t>, std::string> hero_area_of(const RawHeroArea& area,
                                                                     std::vector<AttachedArea>& areas,
                                                                     BuffTable& table) {
  using std::unexpected;
  const std::string label = text::fmt("hero area {}", area.name);
  std::optional<KnockbackDef> knockback;
  if (area.pushback_milli.value_or(0) > 0) knockback = KnockbackDef{x18(*area.pushback_milli), false};
  const bool empty = !knockback && !area.buff && area.damage.value_or(0) == 0;
  if (empty && !area.end_area) return std::nullopt;
  std::optional<std::uint8_t> end;
  if (area.end_area) {
    // The end area is appended first, so in a chain where A ends in B, B gets index 0 and A gets
    // index 1.
    auto e = hero_area_of(*area.end_area, areas, table);
    if (!e) return unexpected(e.error());
    end = *e;
  }
  std::optional<BuffApply> buff;
  if (area.buff) {
    auto def = convert_buff(*area.buff, label, false, false);
    if (!def) return unexpected(def.error());
    auto applied = buff_apply_of(table, *def, *area.buff, area.buff_time_ms, label);
    if (!applied) return unexpected(applied.error());
    buff = *applied;
  }
  // A life duration is required even of an area that only carries an end area.
  if (area.life_ms.value_or(0) <= 0) return unexpected(text::fmt("{} without LifeDuration", label));
  const std::int32_t hit_speed = area.hit_speed_ms.value_or(0);
  // A hit speed of 0 is accepted; the radius must be positive.
  if (hit_speed < 0 || area.radius_milli <= 0)
    return unexpected(text::fmt("{}: HitSpeed {} or radius {} is not simulated", label, hit_speed, area.radius_milli));
  AttachedArea out;
  out.hit.damage = area.damage.value_or(0);
  out.hit.crown_pct = area.crown_tower_damage_percent.value_or(100);
  out.hit.radius = x18(area.radius_milli);
  out.hit.hits_air = area.hits_air.value_or(false);
  out.hit.hits_ground = area.hits_ground.value_or(false);
  out.hit.only_enemies = area.only_enemies;
  out.hit.knockback = knockback;
  out.hit.buff = buff;
  out.level_scaled = true;
  out.life_ms = *area.life_ms;
  out.hit_speed_ms = hit_speed;
  // The first hit comes at hit speed minus offset, clamped at 0: 500 and 200 give 300 ms, and 500
  // and 700 give 0.
  out.first_ms = std::max(0, checked_sub(hit_speed, area.hit_speed_offset_ms.value_or(0)));
  out.follow = area.follow_parent;
  out.stay = area.stay_after_parent_dies.value_or(false);
  out.end = end;
  const std::size_t index = areas.size();
  areas.push_back(std::move(out));
  // Index 255 is the last that fits in the uint8_t result.
  if (index > 255) return unexpected(text::fmt("{}: too many areas", label));
  return static_cast<std::uint8_t>(index);
}

// Returns a copy of the buff, or an error naming the part of the spin that has none.
std::expected<RawBuff, std::string> spin_missing(const std::optional<RawBuff>& buff, std::string_view label,
                                                 std::string_view part) {
  if (!buff) return std::unexpected(text::fmt("{}: a spin with no {}", label, part));
  return *buff;
}

}  // namespace kobrant
