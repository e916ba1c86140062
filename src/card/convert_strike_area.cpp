// Striking areas that pick their victims by an action: a laser ball that strikes by tiers of the
// number of units in reach, and ranked catches that seize, ground and hold the best-ranked unit.
#include "card/area_convert.hpp"
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

using std::unexpected;
using Result = std::expected<ShapeConversion, std::string>;

// An absent list prints as "[]", like an empty one, so refusal messages always show a bracketed
// list such as [1, 4].
std::string list_text(const std::optional<std::vector<std::int32_t>>& v) {
  std::vector<std::string> items;
  if (v)
    for (std::int32_t x : *v) items.push_back(std::to_string(x));
  std::string out = "[";
  out += text::join(items, ", ");
  out += ']';
  return out;
}

// The rise must be strict: equal neighbours fail, so [2, 2] is refused and [2, 5] passes. An empty
// or one-element list passes, which is why both callers test for emptiness themselves.
bool ascending(const std::vector<std::int32_t>& v) {
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i] <= v[i - 1]) return false;
  return true;
}

// Both action kinds share this enemy-only hit on air and ground. The crown-tower percent falls
// back to 100 when blank, and only the radius differs between callers.
SpellHit selector_hit(const RawAreaEffect& a, std::int32_t radius) {
  SpellHit hit;
  hit.crown_pct = a.crown_tower_damage_percent.value_or(100);
  hit.radius = radius;
  hit.hits_air = true;
  hit.hits_ground = true;
  hit.only_enemies = true;
  return hit;
}

// Reads LifeDuration and the start delay without checks. It relies on strike_area_shape having
// already refused a missing or non-positive LifeDuration and a missing or negative start delay.
Result laser_ball(const RawAreaEffect& a, const RawStrikeArea& s, SelectorFilter filter, BuffTable& table,
                  const std::string& n) {
  auto t = [&](const std::string& m) { return unexpected(text::fmt("striking area effect {}: {}; not simulated", n, m)); };
  if (s.detection_radius_milli.value_or(0) <= 0) return t("a laser ball with no DetectionRadius");
  if (s.first_hit_delay_ms.value_or(-1) < 0 || s.hit_frequency_ms.value_or(0) <= 0)
    return t("a laser ball with no FirstHitDelay or HitFrequency");
  const std::size_t tiers = s.tiers ? s.tiers->size() : 0;
  const auto& limits = s.max_units_per_list;
  // The limits must start at 1 or more, rise strictly and number one fewer than the tiers: limits
  // [2, 5] need exactly three tier buffs.
  if (!limits || limits->empty() || (*limits)[0] < 1 || !ascending(*limits) || tiers != limits->size() + 1)
    return t(text::fmt("count limits {} for {} tiers", list_text(limits), tiers));
  std::vector<BuffApply> buffs;
  const std::string label = text::fmt("striking area effect {}'s tier", n);
  for (const RawStrikeTier& tier : *s.tiers) {
    if (!tier.buff) return t("a tier with no buff");
    auto def = convert_buff(*tier.buff, label, false, false);
    if (!def) return unexpected(def.error());
    const BuffDef& d = *def;
    // A tier passes only as one pure damage pulse. It needs positive damage per second and a
    // positive crown figure, and no speed, heal, attract or death spawn. Its hit frequency must
    // equal the tier's time, and it must be added as an individual buff.
    if (!(d.damage_per_second > 0 && d.crown_hit > 0 && d.speed_pct == 0 && d.hit_speed_pct == 0 &&
          d.spawn_speed_pct == 0 && d.heal_per_second == 0 && d.attract_pct == 0 && !d.death_spawn &&
          tier.time_ms && d.hit_frequency_ms == *tier.time_ms && flag(tier.add_as_individual_buff)))
      return t(text::fmt("the tier buff {} is not one pulse of damage with its own crown-tower figure",
                         tier.buff->name.value_or("")));
    auto applied = timed_buff_of(table, *tier.buff, tier.time_ms, label);
    if (!applied) return unexpected(applied.error());
    buffs.push_back(*applied);
  }
  const std::int32_t life = *a.life_duration_ms;
  const std::int32_t first = checked_add(*s.start_delay_ms, *s.first_hit_delay_ms);
  if (first > life) return t("its first strike falls past its LifeDuration");
  // The first gap is the delay from cast to first strike, and each later strike that lands within
  // the life adds one frequency. Start 0, first hit 100, frequency 300 and life 1000 give strikes
  // at 400, 700 and 1000, so the gaps are {100, 300, 300, 300}. The 64-bit counter keeps the sum
  // from overflowing before the comparison.
  std::vector<std::int32_t> gaps{first};
  for (std::int64_t due = std::int64_t{first} + *s.hit_frequency_ms; due <= life; due += *s.hit_frequency_ms)
    gaps.push_back(*s.hit_frequency_ms);
  StrikeDef def;
  def.hit = selector_hit(a, x18(*s.detection_radius_milli));
  def.life_ms = life;
  def.gaps_ms = std::move(gaps);
  def.pick = StrikePick::CountTiers;
  // The tier buffs stay in tier order beside the limits. The blank last field is the ground step,
  // which only catches fill.
  def.selector = Box<SelectorDef>(SelectorDef{filter, std::move(buffs), *limits, std::nullopt});
  return ShapeConversion{SpellShape(shape::Strikes{Box<StrikeDef>(std::move(def))}), {}};
}

// Depends on the same caller checks as laser_ball for LifeDuration and the start delay.
Result ranked_catches(const RawAreaEffect& a, const RawStrikeArea& s, SelectorFilter filter, BuffTable& table,
                      const std::string& n) {
  auto t = [&](const std::string& m) { return unexpected(text::fmt("striking area effect {}: {}; not simulated", n, m)); };
  if (!flag(s.once_per_target)) return t("catches that may take one target twice");
  if (s.selection_mode != std::optional<std::string>("HighestCurrentHpIncludeShields"))
    return t(text::fmt("catches ranked by {}", text::opt(s.selection_mode)));
  if (s.radius_milli.value_or(0) <= 0) return t("catches with no shape radius");
  const auto& offsets = s.catch_offsets_ms;
  if (!offsets || offsets->empty() || (*offsets)[0] < 0 || !ascending(*offsets))
    return t(text::fmt("catch offsets {} that are not ascending", list_text(offsets)));
  const std::int32_t life = *a.life_duration_ms;
  std::vector<std::int32_t> gaps;
  // Each catch time is start delay plus offset and must fall within the life. Gaps after the first
  // come from offset differences, so the delay cancels: start 200, offsets [0, 500, 900] and life
  // 1200 give times 200, 700, 1100 and gaps {200, 500, 400}.
  for (std::size_t i = 0; i < offsets->size(); ++i) {
    const std::int32_t at = checked_add(*s.start_delay_ms, (*offsets)[i]);
    if (at > life) return t(text::fmt("a catch {} ms after the cast, past its LifeDuration {}", at, life));
    gaps.push_back(i == 0 ? at : checked_sub((*offsets)[i], (*offsets)[i - 1]));
  }
  if (!s.air_to_ground) return t("a catch without its air-to-ground action");
  const RawAirToGround& g = *s.air_to_ground;
  if (!flag(g.singleton) || flag(g.abort_if_instigator_dies) || !flag(g.allow_is_ground_tag_on_idle))
    return t(
        "an air-to-ground action that is not a singleton, is aborted by its caster's death or drops the ground tag "
        "while idle");
  if (g.transition_ms.value_or(-1) < 0 || g.total_ms.value_or(0) <= 0)
    return t("an air-to-ground action with no durations");
  if (!s.options || !s.option_time_ms || s.options->empty() || s.options->size() != s.option_time_ms->size())
    return t("a catch whose size select has no buffs");
  std::optional<BuffApply> first;
  const std::string label = text::fmt("striking area effect {}'s catch", n);
  // Every option is interned, yet all must yield an equal BuffApply. Only the first is kept, and
  // it stands for every size.
  for (std::size_t i = 0; i < s.options->size(); ++i) {
    auto applied = timed_buff_of(table, (*s.options)[i], (*s.option_time_ms)[i], label);
    if (!applied) return unexpected(applied.error());
    if (!first)
      first = *applied;
    else if (!(*first == *applied))
      return t("a size select whose buffs differ in a mechanic column");
  }
  StrikeDef def;
  def.hit = selector_hit(a, x18(*s.radius_milli));
  def.life_ms = life;
  def.gaps_ms = std::move(gaps);
  def.pick = StrikePick::RankedCatches;
  def.selector = Box<SelectorDef>(SelectorDef{filter, {*first}, {}, GroundDef{*g.transition_ms, *g.total_ms}});
  return ShapeConversion{SpellShape(shape::Strikes{Box<StrikeDef>(std::move(def))}), {}};
}

}  // namespace

// Refuses any column that would act beside the striking action and checks what both kinds share.
// It then dispatches on the kind string; a blank or unknown kind is refused.
std::expected<ShapeConversion, std::string> strike_area_shape(const RawAreaEffect& a, BuffTable& table) {
  const std::string n = a.name.value_or("");
  auto t = [&](const std::string& m) { return unexpected(text::fmt("striking area effect {}: {}; not simulated", n, m)); };
  if (a.buff || (a.projectile && !a.projectile->is_null()) || a.spawn_character || a.maximum_targets ||
      a.pushback_milli || a.spawn_area_effect_object || flag(a.only_own_troops) || flag(a.hit_biggest_targets))
    return t(
        "the area carries its own Buff, Projectile, SpawnCharacter, MaximumTargets, Pushback, child area, own-side "
        "filter or HitBiggestTargets beside its action");
  // Damage alone passes; it is refused only when the area also hits ground or air.
  if (a.damage && (flag(a.hits_ground) || flag(a.hits_air))) return t("it carries its own Damage and its strikes");
  if (a.hit_speed_ms.value_or(0) > 0) return t("a HitSpeed beside its action");
  if (a.life_duration_ms.value_or(0) <= 0) return t("no LifeDuration");
  const RawStrikeArea& s = *a.strike_area;
  if (!s.filter) return t("its action names no target filter");
  // A filter refusal is re-wrapped so the message also names this area.
  auto filter = selector_filter(*s.filter);
  if (!filter) return t(filter.error());
  if (s.start_delay_ms.value_or(-1) < 0) return t("its action has no start delay");
  if (s.kind == std::optional<std::string>("laser_ball")) return laser_ball(a, s, *filter, table, n);
  if (s.kind == std::optional<std::string>("ranked_catches")) return ranked_catches(a, s, *filter, table, n);
  return t(text::fmt("a strike_area of kind {}", text::opt(s.kind)));
}

}  // namespace kobrant
