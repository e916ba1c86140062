// The barrage and the capture roll of an evolved form, checked against the figures the
// simulation was measured with.
#include "card/buff_convert.hpp"
#include "card/evo_blocks.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

// A bomb reaches this far from its centre; measured beside a barrage radius of 2000.
constexpr std::int32_t kBarrageReachMilli = 2500;
// barrage_of refuses any projectile radius other than this one, because kBarrageReachMilli was
// measured beside it.
constexpr std::int32_t kBarrageRadiusMilli = 2000;
// Bomb offsets h and v count half tiles: h = 3 gives 1500 milli before x18.
constexpr std::int32_t kHalfTileMilli = 500;
// The only capture drag accepted, and also the time used for the hold buff.
constexpr std::int32_t kCaptureDragMs = 300;

}  // namespace

// Checks a barrage row against the measured figures, records an empty timing buff in the table,
// and builds one BarrageBomb per raw bomb plus one shared shot whose hit carries the damage,
// knockback and that buff.
std::expected<BarrageDef, std::string> barrage_of(const RawBarrage& raw, BuffTable& table) {
  using std::unexpected;
  if (raw.bombs.empty()) return unexpected(std::string("a barrage with no bombs"));
  // Only exactly -1 passes; a missing HitFrequency is refused as well.
  if (raw.buff_hit_frequency_ms != std::optional<std::int32_t>(-1))
    return unexpected(text::fmt("a barrage buff with HitFrequency {}, not the one hit (-1) this loader reads",
                                text::opt(raw.buff_hit_frequency_ms)));
  // The buff's damage per second becomes the hit's damage below.
  if (raw.buff_damage_per_second.value_or(0) <= 0) return unexpected(std::string("a barrage buff with no DamagePerSecond"));
  if (raw.radius_milli.value_or(0) <= 0) return unexpected(std::string("a barrage projectile with no Radius"));
  if (*raw.radius_milli != kBarrageRadiusMilli)
    return unexpected(text::fmt("a barrage projectile of Radius {}; the reach was measured beside {}", *raw.radius_milli,
                                kBarrageRadiusMilli));
  if (raw.buff_time_ms.value_or(0) <= 0) return unexpected(std::string("a barrage buff with no BuffTime"));
  // The hit carries the damage; the buff row it hangs only marks the time, so it is empty.
  BuffDef empty;
  empty.crown_pct = 0;
  empty.building_pct = 0;
  // The empty def is pushed under the row's buff name, or an empty name if there is none, and only
  // its row index and BuffTime reach the hit.
  auto row = table.push(empty, raw.buff.value_or(""));
  if (!row) return unexpected(row.error());
  std::optional<KnockbackDef> knockback;
  // Knockback is set only for a positive pushback.
  if (raw.pushback_milli.value_or(0) > 0) knockback = KnockbackDef{x18(*raw.pushback_milli), false};
  BarrageDef out;
  for (const RawBarrageBomb& b : raw.bombs) {
    if (b.life_ms <= 0) return unexpected(text::fmt("a barrage bomb with LifeDuration {}", b.life_ms));
    // Each half-tile count is multiplied through checked_mul and then x18: h = -2 and v = 4 give
    // -1000 and 2000 milli.
    out.bombs.push_back(BarrageBomb{x18(checked_mul(b.h, kHalfTileMilli)), x18(checked_mul(b.v, kHalfTileMilli)), b.life_ms});
  }
  SpellHit hit;
  hit.damage = *raw.buff_damage_per_second;
  hit.crown_pct = 100;
  // The hit reaches 2500 milli, not the row's 2000 radius.
  hit.radius = x18(kBarrageReachMilli);
  hit.hits_air = raw.hits_air.value_or(false);
  hit.hits_ground = raw.hits_ground.value_or(false);
  hit.only_enemies = raw.only_enemies.value_or(true);
  hit.knockback = knockback;
  hit.buff = BuffApply{*row, *raw.buff_time_ms};
  out.shot = SpellDef{SpellShape(shape::Projectile{1, hit, 1, 0, std::nullopt}), PlacementAnywhere{}};
  // A crown tower damage that is missing, zero or negative is stored as 0.
  out.crown_damage = raw.buff_crown_tower_damage_per_hit.value_or(0) > 0 ? *raw.buff_crown_tower_damage_per_hit : 0;
  return out;
}

// Checks a capture roll against the measured drag and builds its hit, hold and release buffs, its
// roll figures and its unit count. flight_speed is taken as given, while the row's distances and
// roll speed go through x18.
std::expected<CaptureRollDef, std::string> capture_roll_of(const RawCapture& raw, std::int32_t flight_speed,
                                                           BuffTable& table) {
  using std::unexpected;
  const std::string label = "the capture roll";
  auto missing = [&](std::string_view part) { return unexpected(text::fmt("{}: no {}", label, part)); };
  // The drag must be exactly 300 ms; a missing drag is refused.
  if (raw.drag_ms != std::optional<std::int32_t>(kCaptureDragMs))
    return unexpected(
        text::fmt("{}: a drag of {} ms, where it was measured at {}", label, text::opt(raw.drag_ms), kCaptureDragMs));
  if (!raw.hit_buff) return missing("hit buff");
  auto hit_def = convert_buff(*raw.hit_buff, "the roll's hit buff", false, false);
  if (!hit_def) return unexpected(hit_def.error());
  auto hit_buff = buff_apply_of(table, *hit_def, *raw.hit_buff, raw.hit_buff_ms, "the roll's hit buff");
  if (!hit_buff) return unexpected(hit_buff.error());
  if (!raw.hold_buff) return missing("hold buff");
  auto hold_def = convert_buff(*raw.hold_buff, "the capture's hold", false, false);
  if (!hold_def) return unexpected(hold_def.error());
  // The hold is timed by the measured drag, whatever the row says.
  auto hold = buff_apply_of(table, *hold_def, *raw.hold_buff, kCaptureDragMs, "the capture's hold");
  if (!hold) return unexpected(hold.error());
  // The hold must take both speed and hit speed to -100 percent.
  if (hold_def->speed_pct != -100 || hold_def->hit_speed_pct != -100)
    return unexpected(text::fmt("{}: a hold that is not a full stop", label));
  if (!raw.release_buff) return missing("release buff");
  auto release = timed_buff_of(table, *raw.release_buff, raw.release_ms, "the release's buff");
  if (!release) return unexpected(release.error());
  if (raw.damage.value_or(0) <= 0) return missing("damage");
  // A missing crown share gives 100.
  const std::int32_t crown = raw.crown_tower_damage_percent.value_or(100);
  if (raw.radius_milli.value_or(0) <= 0) return missing("radius");
  if (raw.roll_speed.value_or(0) <= 0) return missing("roll speed");
  if (raw.roll_len_milli.value_or(0) <= 0) return missing("roll length");
  // A negative hide distance is clamped to 0, and a missing one gives 0.
  const std::int32_t hide = raw.hide_distance_milli ? x18(std::max(0, *raw.hide_distance_milli)) : 0;
  if (raw.max_units.value_or(0) <= 0) return missing("unit count");
  CaptureRollDef out;
  out.flight_speed = flight_speed;
  out.roll_speed = x18(*raw.roll_speed);
  out.roll_len = x18(*raw.roll_len_milli);
  out.hit.damage = *raw.damage;
  out.hit.crown_pct = crown;
  out.hit.radius = x18(*raw.radius_milli);
  out.hit.hits_air = raw.hits_air.value_or(false);
  out.hit.hits_ground = raw.hits_ground.value_or(false);
  out.hit.only_enemies = true;
  out.hit.buff = *hit_buff;
  out.hold = hold->buff;
  out.release = *release;
  out.hide_distance = hide;
  out.max_units = *raw.max_units;
  return out;
}

}  // namespace kobrant
