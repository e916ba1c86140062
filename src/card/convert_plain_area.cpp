// Areas whose mechanic lies in their columns: a one-shot or pulsing area, a striking area that
// picks the unit with the most hitpoints, and an area that drops projectiles on its centre.
#include "card/area_convert.hpp"
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

using std::unexpected;
using Result = std::expected<ShapeConversion, std::string>;

// A column written as JSON null counts as absent.
bool present(const std::optional<json::Value>& v) { return v && !v->is_null(); }

// The value is copied because deserialize_value takes its argument by rvalue while the caller only
// holds a const reference.
std::expected<RawSpellProjectile, std::string> read_projectile(const json::Value& value) {
  json::Value copy = value;
  return RawSpellProjectile::deserialize_value(std::move(copy));
}

// The first checks the striking and the dropping area share; t is the wrapped text.
std::optional<std::string> strike_columns(const RawAreaEffect& a) {
  if (a.hit_speed_ms.value_or(0) <= 0) return "no HitSpeed";
  if (a.life_duration_ms.value_or(0) <= 0) return "no LifeDuration";
  if (a.damage || a.buff || a.maximum_targets || a.spawn_character)
    return "the area carries its own Damage, Buff, MaximumTargets or SpawnCharacter";
  if (a.spawn_area_effect_object || flag(a.only_own_troops) || a.pushback_milli)
    return "the area makes a child area, reaches its own side or pushes";
  return std::nullopt;
}

// The radius comes from the area, not the projectile, and the caller must have checked
// radius_milli first. only_enemies is forced true because both callers refuse an area that is not
// OnlyEnemies before they reach this.
SpellHit area_strike_hit(const RawAreaEffect& a, std::int32_t damage, std::int32_t crown_pct) {
  SpellHit hit;
  hit.damage = damage;
  hit.crown_pct = crown_pct;
  hit.radius = x18(*a.radius_milli);
  hit.hits_air = flag(a.hits_air);
  hit.hits_ground = flag(a.hits_ground);
  hit.ignore_buildings = flag(a.ignore_buildings);
  hit.no_effect_to_crown_towers = flag(a.no_effect_to_crown_towers);
  hit.only_enemies = true;
  return hit;
}

// Refusals wrapped by t say the mechanic is not simulated. Malformed data, such as a missing
// Damage or Speed or an unreadable buff, is reported without the wrapper.
Result striking_area(const RawAreaEffect& a, BuffTable& table, const std::string& n) {
  auto t = [&](const std::string& s) { return unexpected(text::fmt("striking area effect {}: {}; not simulated", n, s)); };
  if (auto s = strike_columns(a)) return t(*s);
  if (!present(a.projectile)) return t("no Projectile");
  auto read = read_projectile(*a.projectile);
  if (!read) return unexpected(text::fmt("striking area effect {}: its projectile: {}", n, read.error()));
  const RawSpellProjectile& p = *read;
  const std::string pn = p.name.value_or("");
  // A projectile with no Radius, or a radius of zero, passes; only a positive one counts as a
  // splash.
  if (p.radius_milli.value_or(0) > 0 || p.pushback_milli || p.maximum_targets)
    return t(text::fmt("its projectile {} splashes, pushes or caps its targets", pn));
  if (p.spawn_character || p.spawn_area_effect_object || p.action_graph || p.spawn_projectile)
    return t(text::fmt("its projectile {} releases something", pn));
  if (!p.damage) return unexpected(text::fmt("striking area effect {}: its projectile {} deals no Damage", n, pn));
  if (!p.speed) return unexpected(text::fmt("striking area effect {}: its projectile {} has no Speed", n, pn));
  std::optional<BuffApply> buff;
  // The projectile's TargetBuff is read as a buff row and timed by the projectile's BuffTime. It
  // rides on each strike.
  if (present(p.target_buff)) {
    json::Value copy = *p.target_buff;
    auto raw = RawBuff::deserialize_value(std::move(copy));
    if (!raw) return unexpected(text::fmt("striking area effect {}'s projectile TargetBuff: {}", n, raw.error()));
    auto b = timed_buff_of(table, *raw, p.buff_time_ms, text::fmt("striking area effect {}'s projectile", n));
    if (!b) return unexpected(b.error());
    buff = *b;
  }
  // The gaps are computed before the radius and side checks. For example, HitSpeed 1000 with
  // LifeDuration 3500 gives three gaps of 1000, while HitSpeed 4000 with LifeDuration 3000 gives
  // none and is refused.
  auto gaps = strike_gaps(*a.hit_speed_ms, *a.life_duration_ms);
  if (gaps.empty()) return t("its HitSpeed outlasts its LifeDuration: it never strikes");
  if (!a.radius_milli) return unexpected(text::fmt("striking area effect {} without radius", n));
  if (!flag(a.only_enemies)) return t("it strikes both sides");
  if (!flag(a.hits_ground) && !flag(a.hits_air)) return t("it hits neither ground nor air");
  StrikeDef s;
  // An absent CrownTowerDamagePercent defaults to 100.
  s.hit = area_strike_hit(a, *p.damage, p.crown_tower_damage_percent.value_or(100));
  s.hit.buff = buff;
  s.life_ms = *a.life_duration_ms;
  s.gaps_ms = std::move(gaps);
  s.speed = *p.speed;
  // Each strike picks the unit with the most hitpoints, and the projectile flies to it at the
  // projectile's Speed.
  s.pick = StrikePick::HighestHp;
  return ShapeConversion{SpellShape(shape::Strikes{Box<StrikeDef>(std::move(s))}), {}};
}

// The caller only takes this path when the area's Projectile is present, so the dereference below
// relies on that.
Result dropping_area(const RawAreaEffect& a, const std::string& n) {
  auto t = [&](const std::string& s) {
    return unexpected(text::fmt("area effect {} with a projectile: {}; not simulated", n, s));
  };
  if (auto s = strike_columns(a)) return t(*s);
  auto read = read_projectile(*a.projectile);
  if (!read) return unexpected(text::fmt("area effect {}: its projectile: {}", n, read.error()));
  const RawSpellProjectile& p = *read;
  const std::string pn = p.name.value_or("");
  // Unlike the striking area, a projectile here must splash (Radius > 0) and must spawn units. It
  // may not carry a TargetBuff.
  if (p.maximum_targets || p.pushback_milli || present(p.target_buff))
    return t(text::fmt("its projectile {} pushes, caps its targets or hangs a buff", pn));
  if (p.spawn_projectile || p.spawn_area_effect_object || p.action_graph)
    return t(text::fmt("its projectile {} releases a projectile, an area or an action", pn));
  if (!p.damage) return unexpected(text::fmt("area effect {}: its projectile {} deals no Damage", n, pn));
  if (p.speed.value_or(0) <= 0) return unexpected(text::fmt("area effect {}: its projectile {} has no Speed", n, pn));
  if (p.radius_milli.value_or(0) <= 0)
    return unexpected(text::fmt("area effect {}: its projectile {} has no Radius", n, pn));
  if (!p.spawn_character)
    return unexpected(text::fmt("area effect {}: its projectile {} releases no unit; not simulated", n, pn));
  if (p.spawn_character_count.value_or(0) <= 0)
    return unexpected(
        text::fmt("area effect {}: its projectile {} spawns {} with no count", n, pn, *p.spawn_character));
  // Checked only when both times are written; if either is missing, the pair is not compared.
  if (a.spawn_time_ms && p.spawn_character_deploy_time_ms && *a.spawn_time_ms != *p.spawn_character_deploy_time_ms)
    return t(text::fmt("its SpawnTime {} and its projectile's SpawnCharacterDeployTime {} disagree", *a.spawn_time_ms,
                       *p.spawn_character_deploy_time_ms));
  auto gaps = strike_gaps(*a.hit_speed_ms, *a.life_duration_ms);
  if (gaps.empty()) return t("its HitSpeed outlasts its LifeDuration: it never strikes");
  if (!a.radius_milli) return unexpected(text::fmt("area effect {} without radius", n));
  if (!flag(a.only_enemies)) return t("it strikes both sides");
  if (!flag(p.aoe_to_ground) && !flag(p.aoe_to_air)) return t(text::fmt("its projectile {} hits neither ground nor air", pn));
  const std::int32_t crown = p.crown_tower_damage_percent.value_or(100);
  shape::Projectile delivery;
  delivery.speed = *p.speed;
  SpellHit dh;
  dh.damage = *p.damage;
  dh.crown_pct = crown;
  dh.radius = x18(*p.radius_milli);
  dh.hits_air = flag(p.aoe_to_air);
  dh.hits_ground = flag(p.aoe_to_ground);
  // The delivered hit takes OnlyEnemies from the projectile, while the strike itself is built by
  // area_strike_hit with only_enemies forced true.
  dh.only_enemies = flag(p.only_enemies);
  delivery.hit = dh;
  // The unit stays kUnresolved, and its name is handed back in the uses vector below so the row
  // can be bound later.
  delivery.spawn = SpawnDef{kUnresolved, *p.spawn_character_count, p.spawn_character_deploy_time_ms,
                            p.spawn_character_level_index};
  StrikeDef s;
  s.hit = area_strike_hit(a, *p.damage, crown);
  s.life_ms = *a.life_duration_ms;
  s.gaps_ms = std::move(gaps);
  s.speed = *p.speed;
  s.pick = StrikePick::AreaCentre;
  // Each strike aims at the area's centre and carries the projectile shape as its delivery.
  s.delivery = Box<SpellShape>(SpellShape(std::move(delivery)));
  std::vector<NamedUse> uses{{UnitUse::of(UnitUse::Spell), *p.spawn_character}};
  return ShapeConversion{SpellShape(shape::Strikes{Box<StrikeDef>(std::move(s))}), std::move(uses)};
}

// buff is the main buff of the hit and buff2 the second, set only when the hit action hangs
// exactly two.
struct HitBuffs {
  std::optional<BuffApply> buff;
  std::optional<BuffApply> buff2;
};

// The buffs the area's on-hit action hangs beside or instead of its own.
std::expected<HitBuffs, std::string> hit_action_buffs(const RawAreaEffect& a, BuffTable& table, const std::string& n) {
  // The caller calls this only when on_hit is set.
  const RawSchedule& s = *a.on_hit;
  const std::string root = s.root.value_or("");
  auto t = [&](const std::string& m) {
    return unexpected(text::fmt("area effect {}: its hit action {} {}; not simulated", n, root, m));
  };
  // A hit action beside the area's own Buff is refused, so plain_area never has to merge the two.
  if (a.buff) return t("hangs its buffs beside the area's own Buff");
  std::vector<std::pair<BuffApply, bool>> buffs;  // with whether it pulses
  for (const RawScheduleEntry& e : s.entries) {
    // Cosmetic entries are skipped and count toward no limit.
    if (flag(e.cosmetic)) continue;
    // Every other entry must be an immediate ActionSpawn of a BuffType with no unread columns, or
    // the whole action is refused.
    if (e.class_ != std::optional<std::string>("ActionSpawn") || e.spawn_type != std::optional<std::string>("BuffType") ||
        e.delay_ms.value_or(0) != 0 || !e.unread.empty())
      return t(text::fmt("runs {} ({})", e.class_.value_or(""), text::join(e.unread, ", ")));
    if (!e.buff)
      return unexpected(text::fmt("area effect {}: its hit action {} spawns buff {} with no buff row", n, root,
                                  e.spawn.value_or("")));
    auto def = convert_buff(*e.buff, text::fmt("area effect {}'s hit action", n), false, false);
    if (!def) return unexpected(def.error());
    auto applied = buff_apply_of(table, *def, *e.buff, e.spawn_time_ms, text::fmt("area effect {}'s hit action", n));
    if (!applied) return unexpected(applied.error());
    // A buff counts as pulsing when it deals or heals any amount per second.
    buffs.emplace_back(*applied, def->damage_per_second != 0 || def->heal_per_second != 0);
  }
  // The count check runs first, so three or more buffs are refused before the pulse check.
  if (buffs.size() >= 3) return t(text::fmt("hangs {} buffs", buffs.size()));
  HitBuffs out;
  if (buffs.size() == 2 && buffs[0].second && buffs[1].second) return t("hangs two buffs that pulse");
  if (buffs.empty()) return out;
  // With two buffs, the pulsing one becomes the main buff when only the second pulses; otherwise
  // the first stays main. For example, [slow, poison] gives buff = poison and buff2 = slow, while
  // [poison, slow] keeps that order.
  std::size_t main = (buffs.size() == 2 && buffs[1].second && !buffs[0].second) ? 1 : 0;
  out.buff = buffs[main].first;
  if (buffs.size() == 2) out.buff2 = buffs[1 - main].first;
  return out;
}

// one_pulse lets a pulsing area keep its own Damage when it strikes exactly once. The tables are
// needed to resolve a spawned child area.
Result plain_area(const RawAreaEffect& a, BuffTable& table, const LoadTables& tables, bool one_pulse,
                  const std::string& n) {
  HitBuffs action;
  if (a.on_hit) {
    auto b = hit_action_buffs(a, table, n);
    if (!b) return unexpected(b.error());
    action = *b;
  } else if (a.action_graph) {
    if (a.action_graph->roots.contains("OnHitAction"))
      return unexpected(text::fmt("area effect {} applies its hit through an action this loader does not read", n));
  }
  // A positive HitSpeed makes the area pulse. Without it the area is one-shot.
  const bool pulsing = a.hit_speed_ms.value_or(0) > 0;
  if (pulsing) {
    // For example, with one_pulse set, HitSpeed 1000 and LifeDuration 1000 mean a single pulse, so
    // the area's own Damage is allowed.
    const bool one = one_pulse && a.life_duration_ms.value_or(0) > 0 && *a.hit_speed_ms == *a.life_duration_ms;
    if (a.damage.value_or(0) != 0 && !one)
      return unexpected(text::fmt("pulsing area effect {} deals its own Damage every HitSpeed; not simulated", n));
    if (!action.buff && !a.buff)
      return unexpected(text::fmt("pulsing area effect {} pulses no buff: its mechanic is not in the columns", n));
  }
  if (flag(a.only_own_troops) && flag(a.only_enemies))
    return unexpected(text::fmt("area effect {} is both OnlyEnemies and OnlyOwnTroops", n));
  if (a.buff_number && *a.buff_number != 1)
    return unexpected(text::fmt("area effect {}: BuffNumber {} is not simulated", n, *a.buff_number));
  if (a.maximum_targets || present(a.projectile) || a.spawn_character)
    return unexpected(text::fmt("area effect {} with targets / projectile / spawn is not simulated", n));
  if (!action.buff && !a.buff && !a.damage && !a.pushback_milli)
    return unexpected(text::fmt(
        "area effect {} carries no damage, buff or pushback: its mechanic is an action graph this loader does not read",
        n));
  if (!flag(a.hits_ground) && !flag(a.hits_air))
    return unexpected(text::fmt("area effect {} hits neither ground nor air", n));
  SpellHit hit;
  hit.buff = action.buff;
  hit.buff2 = action.buff2;
  // The area's own Buff is used only when there is no hit action, because hit_action_buffs refuses
  // the two together.
  if (a.buff) {
    auto b = timed_buff_of(table, *a.buff, a.buff_time_ms, text::fmt("area effect {}", n));
    if (!b) return unexpected(b.error());
    hit.buff = *b;
  }
  // buff_speed_factor is true only for a buff that stops its targets entirely, so an own-side area
  // that freezes its own troops is refused.
  if (flag(a.only_own_troops) && hit.buff && buff_speed_factor(table, hit.buff->buff))
    return unexpected(
        text::fmt("own-troop area effect {} holds its own side still; its mechanic is not in the columns", n));
  hit.damage = a.damage.value_or(0);
  hit.crown_pct = a.crown_tower_damage_percent.value_or(100);
  // The radius is required for every plain area, but this check comes after all the flag and buff
  // checks.
  if (!a.radius_milli) return unexpected(text::fmt("area effect {} without radius", n));
  hit.radius = x18(*a.radius_milli);
  // Only a positive PushBack gives knockback, and it is built with the second field false.
  if (a.pushback_milli.value_or(0) > 0) hit.knockback = KnockbackDef{x18(*a.pushback_milli), false};
  hit.hits_air = flag(a.hits_air);
  hit.hits_ground = flag(a.hits_ground);
  hit.only_enemies = flag(a.only_enemies);
  hit.only_own_troops = flag(a.only_own_troops);
  hit.ignore_buildings = flag(a.ignore_buildings);
  hit.no_effect_to_crown_towers = flag(a.no_effect_to_crown_towers);
  hit.caps_buff_time = flag(a.cap_buff_time_to_area_effect_time);
  hit.controls_buff = flag(a.controls_buff);

  std::optional<Box<SpellShape>> child;
  // Only a pulsing area may spawn a child. The child must have a record in area_effect_objects, is
  // converted through convert_area_effect, and must come out as a one-shot AreaEffect.
  if (a.spawn_area_effect_object) {
    const std::string& cn = *a.spawn_area_effect_object;
    if (!pulsing)
      return unexpected(text::fmt("one-shot area effect {} spawns area effect {}; not simulated", n, cn));
    const RawAreaEffect* found = nullptr;
    if (tables.area_effect_objects)
      if (auto it = tables.area_effect_objects->find(cn); it != tables.area_effect_objects->end()) found = &it->second;
    if (!found)
      return unexpected(text::fmt("area effect {} spawns {}, which has no area_effect_objects record", n, cn));
    auto conv = convert_area_effect(*found, table, tables);
    if (!conv) return unexpected(text::fmt("area effect {} spawns {}: {}", n, cn, conv.error()));
    if (!conv->shape.get<shape::AreaEffect>())
      return unexpected(text::fmt(
          "area effect {} spawns area effect {} whose shape is not a one-shot area; not simulated", n, cn));
    child = Box<SpellShape>(std::move(conv->shape));
  }
  // A one-shot area returns here without needing LifeDuration. A pulsing area goes on and needs a
  // positive LifeDuration.
  if (!pulsing) return ShapeConversion{SpellShape(shape::AreaEffect{std::move(hit)}), {}};
  if (a.life_duration_ms.value_or(0) <= 0)
    return unexpected(text::fmt("pulsing area effect {} without LifeDuration", n));
  return ShapeConversion{
      SpellShape(shape::PulsingAreaEffect{std::move(hit), *a.life_duration_ms, *a.hit_speed_ms, std::move(child)}), {}};
}

}  // namespace

// Returns one gap of hit_speed_ms for each strike due at a multiple of HitSpeed up to and
// including life_ms. For example, 1000 and 3000 give three gaps. due is 64-bit so adding HitSpeed
// near the int32 limit does not overflow. A zero or negative HitSpeed gives no gaps.
std::vector<std::int32_t> strike_gaps(std::int32_t hit_speed_ms, std::int32_t life_ms) {
  std::vector<std::int32_t> gaps;
  if (hit_speed_ms <= 0) return gaps;
  for (std::int64_t due = hit_speed_ms; due <= life_ms; due += hit_speed_ms) gaps.push_back(hit_speed_ms);
  return gaps;
}

// Maps speed_pct to a factor: above 100 gives 100 × speed, 0 to 100 gives 10000, and a negative
// value gives 100 × max(0, 100 + speed). The result is below 100 only when the factor is 0, that
// is, when speed_pct is −100 or lower. For example, −100 gives true and −50 gives 5000, which is
// false.
bool buff_speed_factor(const BuffTable& table, BuffRow row) {
  const std::int32_t s = table.defs.at(row).speed_pct;
  std::int64_t factor = 0;
  if (s > 100)
    factor = 100 * std::int64_t{s};
  else if (s >= 0)
    factor = 100 * 100;
  else
    factor = 100 * std::max<std::int64_t>(0, 100 + std::int64_t{s});
  return factor < 100;
}

// HitBiggestTargets takes precedence over a Projectile. A striking area with no projectile is
// therefore refused inside striking_area rather than falling through to the dropping or plain
// path.
std::expected<ShapeConversion, std::string> convert_plain_area(const RawAreaEffect& area, BuffTable& table,
                                                               const LoadTables& tables, bool one_pulse) {
  const std::string n = area.name.value_or("");
  if (flag(area.hit_biggest_targets)) return striking_area(area, table, n);
  if (present(area.projectile)) return dropping_area(area, n);
  return plain_area(area, table, tables, one_pulse, n);
}

}  // namespace kobrant
