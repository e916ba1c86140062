// The dispatch of an area row: areas that run actions (a lone spawned area, a striking area, a
// clone, a spawn schedule, a bottle, an area dropped after a delay) get their own shapes; every
// other row is a plain area.
#include <algorithm>

#include "card/area_convert.hpp"
#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "card/units_row.hpp"

namespace kobrant {

namespace {

using std::unexpected;
using Result = std::expected<ShapeConversion, std::string>;

bool is(const std::optional<std::string>& s, std::string_view v) { return s && *s == v; }

std::vector<const RawScheduleEntry*> live_entries(const RawSchedule& s) {
  std::vector<const RawScheduleEntry*> out;
  for (const auto& e : s.entries)
    if (!flag(e.cosmetic)) out.push_back(&e);
  return out;
}

const RawAreaEffect* find_area(const LoadTables& tables, const std::string& name) {
  if (!tables.area_effect_objects) return nullptr;
  auto it = tables.area_effect_objects->find(name);
  return it == tables.area_effect_objects->end() ? nullptr : &it->second;
}

// A graph check and then the plain conversion, the way every spawned area is judged.
Result judged_plain(const RawAreaEffect& area, BuffTable& table, const LoadTables& tables) {
  if (auto r = area_graph_refusal(area, text::fmt("area effect {}", area.name.value_or("")))) return unexpected(*r);
  return convert_plain_area(area, table, tables, false);
}

Result area_spawns_area(const RawAreaEffect& parent, const std::string& action, const std::string& spawn,
                        BuffTable& table, const LoadTables& tables) {
  const std::string pn = parent.name.value_or("");
  const RawAreaEffect* child = find_area(tables, spawn);
  if (!child)
    return unexpected(text::fmt("area effect {}'s action {} spawns {}, which has no area_effect_objects record", pn,
                                action, spawn));
  const std::string cn = child->name.value_or("");
  auto conv = judged_plain(*child, table, tables);
  if (!conv) return unexpected(text::fmt("area effect {} spawns {}: {}", pn, cn, conv.error()));
  if (!conv->shape.get<shape::AreaEffect>() && !conv->shape.get<shape::PulsingAreaEffect>())
    return unexpected(
        text::fmt("area effect {} spawns {}, which is neither a one-shot nor a pulsing area; not simulated", pn, cn));
  const std::int32_t t = child->life_duration_ms.value_or(0);
  if (parent.life_duration_ms ? *parent.life_duration_ms < t : t > 0)
    return unexpected(text::fmt("area effect {} spawns {}, which outlives its parent; not simulated", pn, cn));
  return ShapeConversion{SpellShape(shape::Fuse{0, Box<SpellShape>(std::move(conv->shape))}), std::move(conv->uses)};
}

Result area_spawns_bottle(const RawAreaEffect& parent, const std::string& unit, const SummonedBottle& bottle,
                          BuffTable& table, const LoadTables& tables) {
  const std::string pn = parent.name.value_or("");
  const RawAreaEffect* area = find_area(tables, bottle.area);
  if (!area)
    return unexpected(text::fmt("area effect {} puts down {}, whose area {} has no area_effect_objects record", pn,
                                unit, bottle.area));
  auto conv = judged_plain(*area, table, tables);
  if (!conv) return unexpected(text::fmt("area effect {} puts down {}: {}", pn, unit, conv.error()));
  return ShapeConversion{SpellShape(shape::Fuse{bottle.deploy_time_ms, Box<SpellShape>(std::move(conv->shape))}),
                         std::move(conv->uses)};
}

constexpr std::size_t kMaxScheduled = 32;

Result spawn_schedule(const RawAreaEffect& a, const std::vector<const RawScheduleEntry*>& entries) {
  const std::string n = a.name.value_or("");
  auto t = [&](const std::string& s) { return unexpected(text::fmt("area effect {}: {}; not simulated", n, s)); };
  if (!inert_area(a)) return t("an area whose actions put units down also lands something of its own");
  if (a.on_hit || !graph_within_schedule(a, *a.schedule)) return t("its action graph runs more than its spawn schedule");
  if (a.life_duration_ms.value_or(0) <= 0) return t("a spawn schedule with no LifeDuration");
  const std::int32_t life = *a.life_duration_ms;
  if (entries.size() > kMaxScheduled)
    return t(text::fmt("a spawn schedule of {} entries (at most {})", entries.size(), kMaxScheduled));
  shape::ScheduledArea out;
  out.life_ms = life;
  std::vector<NamedUse> uses;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawScheduleEntry& e = *entries[i];
    const std::string label = e.action ? *e.action : text::fmt("entry {}", i);
    if (!e.unread.empty()) return t(text::fmt("its action {} carries {}", label, text::join(e.unread, ", ")));
    if (!e.spawn) return t(text::fmt("its action {} names no unit", label));
    if (!flag(e.use_deploy)) return t(text::fmt("its action {} puts {} down without UseDeploy", label, *e.spawn));
    const std::int32_t due = e.delay_ms.value_or(0);
    if (due < 0 || due >= life)
      return t(text::fmt("its action {} is due at {} ms, outside the area's life of {}", label, due, life));
    if (e.deploy_time_ms && *e.deploy_time_ms < 0) return t(text::fmt("its action {} has a negative DeployTime", label));
    SpawnOffset offset;
    if (e.x && e.y && !e.relative) {
      if (!is(e.x->form, "nearer_wall_mirror") || !is(e.y->form, "team_y_direction") || !e.x->offset_milli ||
          !e.y->offset_milli)
        return t(text::fmt("its action {} has a position expression of a form this loader does not read", label));
      offset = SpawnOffsetMirroredToWall{x18(*e.x->offset_milli), x18(*e.y->offset_milli)};
    } else if (!e.x && !e.y && e.relative) {
      offset = SpawnOffsetRelative{e.relative->x.value_or(0), e.relative->y.value_or(0)};
    } else {
      return t(text::fmt("its action {} places {} by neither both position expressions nor a RelativeX", label,
                         *e.spawn));
    }
    out.schedule.push_back(ScheduledSpawn{due, kUnresolved, e.deploy_time_ms, offset, SpawnVia::Action});
    uses.emplace_back(UnitUse::indexed(UnitUse::Scheduled, static_cast<std::uint16_t>(i)), *e.spawn);
  }
  return ShapeConversion{SpellShape(std::move(out)), std::move(uses)};
}

std::string bool_text(bool b) { return b ? "true" : "false"; }

Result clone_area(const RawAreaEffect& a, BuffTable& table, const LoadTables& tables) {
  const std::string n = a.name.value_or("");
  auto t = [&](const std::string& s) { return unexpected(text::fmt("clone area effect {}: {}; not simulated", n, s)); };
  if (!a.clone_action->on_cloned) return t("its ActionClone runs nothing on a copy");
  const RawOnCloned& on = *a.clone_action->on_cloned;
  if (!is(on.spawn_type, "BuffType"))
    return t(text::fmt("its OnClonedAction spawns {} {}, not a buff", text::opt(on.spawn_type), text::opt(on.spawn)));
  if (!on.buff) return t(text::fmt("its OnClonedAction's buff {} has no row", text::opt(on.spawn)));
  if (!flag(on.buff->clone))
    return t(text::fmt("its OnClonedAction's buff {} is not the Clone's hold", on.buff->name.value_or("")));
  if (a.hit_speed_ms.value_or(0) > 0) return t("a HitSpeed");
  if (a.damage || a.pushback_milli || (a.projectile && !a.projectile->is_null()) || a.spawn_character ||
      a.maximum_targets || a.spawn_area_effect_object || flag(a.hit_biggest_targets))
    return t("its own Damage, Pushback, Projectile, SpawnCharacter, MaximumTargets, child area or strikes");
  if (!flag(a.only_own_troops) || flag(a.only_enemies)) return t("it does not reach its own side alone");
  const CardGlobals& g = tables.globals;
  for (std::size_t i = 0; i < g.clone_numbers.size(); ++i)
    if (!g.clone_numbers[i])
      return unexpected(text::fmt("clone area effect {}: Clone rules missing from cards.json: {}", n, kCloneNumberKeys[i]));
  for (std::size_t i = 0; i < g.clone_flags.size(); ++i)
    if (!g.clone_flags[i])
      return unexpected(text::fmt("clone area effect {}: Clone rules missing from cards.json: {}", n, kCloneFlagKeys[i]));
  auto rule = [&](std::string_view key, const std::string& value) {
    return unexpected(text::fmt("clone area effect {}: Clone rules: {} {} is not simulated", n, key, value));
  };
  const std::int32_t level_offset = *g.clone_numbers[0], dx = *g.clone_numbers[1], dy = *g.clone_numbers[2];
  const bool preserve_shield = *g.clone_flags[0], cloned_units = *g.clone_flags[1], move_parent = *g.clone_flags[2],
             death_units = *g.clone_flags[3], death_buildings = *g.clone_flags[4], reset_target = *g.clone_flags[5],
             reset_charge = *g.clone_flags[6], inherit_charge = *g.clone_flags[7];
  if (level_offset != 0) return rule("CLONE_LEVEL_OFFSET", std::to_string(level_offset));
  if (dx != 0) return rule("CLONE_DISTANCE_X", std::to_string(dx));
  if (dy <= 0 || dy % 2 != 0) return rule("CLONE_DISTANCE_Y", std::to_string(dy));
  if (!move_parent) return rule("CLONE_MOVE_PARENT", "FALSE");
  if (cloned_units) return rule("CLONE_CLONED_UNITS", "TRUE");
  if (inherit_charge) return rule("CLONE_INHERIT_CHARGE", "TRUE");
  if (death_buildings != death_units)
    return rule("CLONE_DEATH_SPAWN_BUILDINGS",
                text::fmt("{} beside CLONE_DEATH_SPAWN_UNITS {}", bool_text(death_buildings), bool_text(death_units)));
  auto hold = timed_buff_of(table, *on.buff, on.spawn_time_ms, text::fmt("clone area effect {}'s hold", n));
  if (!hold) return unexpected(hold.error());
  if (!a.radius_milli) return unexpected(text::fmt("clone area effect {} without radius", n));
  if (!flag(a.hits_ground) && !flag(a.hits_air)) return t("it hits neither ground nor air");
  SpellHit hit;
  hit.damage = 0;
  hit.crown_pct = a.crown_tower_damage_percent.value_or(100);
  hit.radius = x18(*a.radius_milli);
  hit.hits_air = flag(a.hits_air);
  hit.hits_ground = flag(a.hits_ground);
  hit.only_own_troops = true;
  hit.ignore_buildings = flag(a.ignore_buildings);
  hit.no_effect_to_crown_towers = flag(a.no_effect_to_crown_towers);
  return ShapeConversion{
      SpellShape(shape::Clone{hit, *hold, CloneRules{dy, preserve_shield, reset_target, reset_charge, death_units}}),
      {}};
}

}  // namespace

bool inert_area(const RawAreaEffect& a) {
  return !flag(a.hits_ground) && !flag(a.hits_air) && !a.buff && !a.pushback_milli &&
         !(a.projectile && !a.projectile->is_null()) && !a.spawn_character && !a.maximum_targets &&
         !a.spawn_area_effect_object && a.hit_speed_ms.value_or(0) <= 0 && !flag(a.hit_biggest_targets);
}

std::optional<std::string> area_graph_refusal(const RawAreaEffect& area, std::string_view label) {
  if (area.action_graph && area.on_hit) {
    const RawActionGraph& g = *area.action_graph;
    const bool classes = std::all_of(g.class_types.begin(), g.class_types.end(),
                                     [](const std::string& c) { return c == "ActionGroup" || c == "ActionSpawn"; });
    const bool spawns = std::all_of(g.spawns.begin(), g.spawns.end(), [&](const std::string& s) {
      return std::any_of(area.on_hit->entries.begin(), area.on_hit->entries.end(), [&](const RawScheduleEntry& e) {
        return is(e.spawn_type, "BuffType") && e.spawn && s == "BuffType:" + *e.spawn;
      });
    });
    const bool roots = std::all_of(g.roots.begin(), g.roots.end(),
                                   [](const auto& r) { return r.first == "OnHitAction"; });
    if (classes && spawns && roots) return std::nullopt;
  }
  return graph_refusal(area.action_graph, label);
}

std::expected<ShapeConversion, std::string> convert_area_effect(const RawAreaEffect& area, BuffTable& table,
                                                                const LoadTables& tables) {
  const std::string n = area.name.value_or("");
  // 1. A lone action that spawns one other area at once.
  if (area.schedule) {
    auto live = live_entries(*area.schedule);
    if (live.size() == 1) {
      const RawScheduleEntry& e = *live[0];
      if (is(e.class_, "ActionSpawn") && is(e.spawn_type, "AreaEffectType") && e.delay_ms.value_or(0) == 0 &&
          e.unread.empty() && inert_area(area))
        return area_spawns_area(area, area.schedule->root.value_or(""), e.spawn.value_or(""), table, tables);
    }
  }
  // 2. A striking area.
  if (area.strike_area) return strike_area_shape(area, table);
  // 3. A clone area.
  if (flag(area.clone) && !area.buff && area.clone_action) return clone_area(area, table, tables);
  // 4. Schedules.
  if (area.schedule) {
    auto live = live_entries(*area.schedule);
    if (live.size() == 1) {
      const RawScheduleEntry& e = *live[0];
      if (is(e.class_, "ActionSpawn") && is(e.spawn_type, "CharacterType") && !e.x && !e.y && !e.relative &&
          e.unread.empty() && inert_area(area) && (!area.damage || (!flag(area.hits_ground) && !flag(area.hits_air))) &&
          !area.on_hit && graph_within_schedule(area, *area.schedule) && e.spawn)
        if (auto bottle = summoned_bottle_of(tables, *e.spawn)) return area_spawns_bottle(area, *e.spawn, *bottle, table, tables);
    }
    if (std::all_of(live.begin(), live.end(), [](const RawScheduleEntry* e) {
          return is(e->class_, "ActionSpawnToLocation") && is(e->spawn_type, "CharacterType");
        }))
      return spawn_schedule(area, live);
    if (area.hit_speed_ms.value_or(0) <= 0 && !inert_area(area) && graph_within_schedule(area, *area.schedule) &&
        std::all_of(live.begin(), live.end(), [](const RawScheduleEntry* e) {
          return is(e->class_, "ActionSpawn") && is(e->spawn_type, "AreaEffectType") && e->unread.empty();
        })) {
      const RawAreaEffect* kept = nullptr;
      const RawScheduleEntry* kept_entry = nullptr;
      std::size_t remaining = 0;
      for (const RawScheduleEntry* e : live) {
        const std::string spawn = e->spawn.value_or("");
        const RawAreaEffect* child = find_area(tables, spawn);
        if (!child)
          return unexpected(text::fmt("area effect {} spawns {}, which has no area_effect_objects record", n, spawn));
        if (inert_area(*child) && !child->schedule && !child->action_graph) continue;
        ++remaining;
        kept = child;
        kept_entry = e;
      }
      if (remaining == 1 && kept_entry->delay_ms.value_or(0) >= 1)
        return area_action_of(area, *kept_entry->delay_ms, table, tables, *kept, kept_entry->spawn.value_or(""));
    }
  }
  // 5. A plain area.
  if (auto r = area_graph_refusal(area, text::fmt("area effect {}", n))) return unexpected(*r);
  return convert_plain_area(area, table, tables, false);
}

std::expected<ShapeConversion, std::string> area_of(const RawAreaEffect& area, BuffTable& table,
                                                    const LoadTables& tables) {
  if (area.schedule || area.strike_area || area.clone_action || area.action_graph)
    return convert_area_effect(area, table, tables);
  return convert_plain_area(area, table, tables, true);
}

std::expected<ShapeConversion, std::string> area_action_of(const RawAreaEffect& parent, std::int32_t delay_ms,
                                                           BuffTable& table, const LoadTables& tables,
                                                           const RawAreaEffect& spawned,
                                                           std::string_view spawned_name) {
  const std::string pn = parent.name.value_or("");
  if (parent.life_duration_ms && *parent.life_duration_ms <= delay_ms)
    return unexpected(text::fmt("area effect {} strikes again at {} ms, outside its life; not simulated", pn, delay_ms));
  auto first = convert_plain_area(parent, table, tables, false);
  if (!first) return unexpected(text::fmt("area effect {}: {}", pn, first.error()));
  const auto* one = first->shape.get<shape::AreaEffect>();
  if (!one) return unexpected(text::fmt("area effect {} is not a one-shot area of its own; not simulated", pn));
  if (auto r = graph_refusal(spawned.action_graph, text::fmt("area effect {}", spawned_name))) return unexpected(*r);
  auto then = convert_plain_area(spawned, table, tables, false);
  if (!then) return unexpected(text::fmt("area effect {} spawns {}: {}", pn, spawned_name, then.error()));
  if (!then->shape.get<shape::AreaEffect>() || !first->uses.empty() || !then->uses.empty())
    return unexpected(text::fmt("area effect {} spawns {}, which is not a one-shot area of its own; not simulated", pn,
                                spawned_name));
  SpellHit hit = one->hit;
  return ShapeConversion{
      SpellShape(shape::Echo{std::move(hit), Box<SpellShape>(SpellShape(
                                                 shape::Fuse{delay_ms, Box<SpellShape>(std::move(then->shape))}))}),
      {}};
}

}  // namespace kobrant
