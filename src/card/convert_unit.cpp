/*
 * Turns one raw card row into a CardDef, its display name and the list of units it names, or into
 * a refusal string saying what is not simulated. Spell rows and death bombs go to their own
 * converters. Every other row passes through numbered checks in a fixed order, and the first
 * failure returns at once, so the order decides which message a row gets. Defs that point at
 * another unit hold kUnresolved, while that unit's name goes into the returned use list. Buffs are
 * interned into the shared BuffTable as they are met, and the loaded tables supply raw columns and
 * projectile rows.
 */
#include "card/convert_unit.hpp"

#include <algorithm>

#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/level_scaling.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

// These wrap refusals from the life-state and interval blocks in a common prefix and suffix; some
// checks below return bare strings instead.
std::string life_state_wrap(std::string_view inner) {
  return text::fmt("the unit's life-state controller: {}; not simulated", inner);
}
std::string interval_wrap(std::string_view inner) {
  return text::fmt("the unit's interval spawner: {}; not simulated", inner);
}

// The `units` table's raw game columns of the row's unit, or null.
const json::Value* raw_columns(const RawCard& r, const LoadTables& tables) {
  // The row is looked up under the summoned character when there is one, else under the card name,
  // the same key unit_name uses at the end. A null result makes the BuffWhenNotAttacking,
  // AllTargetsHit and CustomFirstProjectile reads below skip themselves.
  if (!tables.units) return nullptr;
  const std::string& key = r.summon_character ? *r.summon_character : r.name;
  auto it = tables.units->find(key);
  if (it == tables.units->end()) return nullptr;
  const json::Value* raw = it->second.find("raw");
  return raw && raw->as_object() ? raw : nullptr;
}

}  // namespace

std::expected<UnitConversion, std::string> convert_unit(RawCard&& r, BuffTable& table, const LoadTables& tables) {
  using std::unexpected;
  // 1. Spell rows.
  if (r.kind == CardKind::Spell) {
    // The display name is copied out before r is moved whole into the converter, then set on a
    // successful result.
    auto display = r.display_name;
    auto conv = convert_spell(std::move(r), table, tables);
    if (conv) conv->display_name = std::move(display);
    return conv;
  }
  // 2. Containers.
  const BombShape bomb = bomb_shape_of(r);
  // A bottle shape is refused on a card of its own. A bomb shape becomes a death-bomb conversion
  // built from its deploy time, damage and radius.
  if (std::holds_alternative<BombShape::Bottle>(bomb.v))
    return unexpected(std::string(
        "a hitpoint-less building whose death leaves an area is a spell summon's bottle; only a spell summon releases one"));
  if (const auto* b = std::get_if<BombShape::Bomb>(&bomb.v)) {
    auto display = r.display_name;
    auto conv = convert_death_bomb(std::move(r), b->deploy_time_ms, b->damage, b->radius, b->with_death_spawn, table,
                                   tables);
    if (conv) conv->display_name = std::move(display);
    return conv;
  }
  // 3. Second spawner character.
  if (r.spawner && r.spawner->character2)
    return unexpected(text::fmt("spawner SpawnCharacter2 {}: a second periodic unit is not simulated", *r.spawner->character2));
  // 4. Action blocks.
  {
    // Names every action block present; two or more are refused, joined as "a, b and c" with the
    // last one split off. With none present, graph_refusal checks the action graph on its own. A
    // block that is present checks the graph in its own step below.
    std::vector<std::string> present;
    if (r.life_state_spawner) present.emplace_back("a life-state controller");
    if (r.interval_spawner) present.emplace_back("an interval spawner");
    if (r.attack_select) present.emplace_back("an attack selector");
    if (r.enchant_friends) present.emplace_back("an enchant");
    if (r.transform_at_hp) present.emplace_back("a transformation");
    if (r.parry) present.emplace_back("a counter");
    if (present.size() >= 2) {
      const std::string last = present.back();
      present.pop_back();
      return unexpected(text::fmt("the unit carries more than one action block ({} and {}); not simulated",
                                  text::join(present, ", "), last));
    }
    if (present.empty())
      if (auto refusal = graph_refusal(r.action_graph, "the unit")) return unexpected(*refusal);
  }
  CardDef d;
  // Each of these names a unit a block refers to, and each becomes a NamedUse in step 26.
  std::optional<std::string> life_state_unit, interval_unit, transform_unit, morph_unit, idle_area_unit;
  // 5. Life-state controller.
  if (r.life_state_spawner) {
    const auto& ls = *r.life_state_spawner;
    if (!r.action_graph) return unexpected(life_state_wrap("no action graph carries it"));
    // Any spawn in the graph, or any class other than a group, a play effect or this controller,
    // counts as extra work the controller cannot express.
    bool extra = !r.action_graph->spawns.empty();
    for (const auto& t : r.action_graph->class_types)
      if (t != "ActionGroup" && t != "ActionPlayEffect" && t != "ActionGoblinHutLifeState") extra = true;
    if (extra)
      return unexpected(life_state_wrap(
          text::fmt("the graph runs more than the controller ({})", text::join(r.action_graph->class_types, ", "))));
    if (ls.object_filter != std::optional<std::string>("DefaultCharacterTargets"))
      return unexpected(life_state_wrap(text::fmt("object filter {}", text::opt(ls.object_filter))));
    if (ls.number.value_or(0) != 1) return unexpected(life_state_wrap(text::fmt("{} units a wave", ls.number.value_or(0))));
    if (ls.spawn_interval_ms.value_or(0) < 1)
      return unexpected(std::string("the unit's life-state controller has no SpawnInterval"));
    if (!ls.action_delay_ms || *ls.action_delay_ms < 0)
      return unexpected(std::string("the unit's life-state controller has no ActionDelay"));
    if (ls.offset_milli.value_or(0) < 1) return unexpected(std::string("the unit's life-state controller has no SpawnOffset"));
    if (!ls.offset_angle_deg)
      return unexpected(std::string("the unit's life-state controller has no SingleDeployOffsetAngle"));
    if (!ls.character || ls.character->empty())
      return unexpected(std::string("the unit's life-state controller spawns no character"));
    // The spawned unit stays kUnresolved here and its name goes to life_state_unit. The wave size
    // is fixed at 1, matching the number check above.
    d.life_state = LifeStateDef{kUnresolved, 1, *ls.action_delay_ms, *ls.spawn_interval_ms, x18(*ls.offset_milli),
                                *ls.offset_angle_deg};
    life_state_unit = *ls.character;
  }
  // 6. Interval spawner.
  std::optional<SpawnerDef> interval;
  if (r.interval_spawner) {
    const auto& is = *r.interval_spawner;
    if (!r.action_graph) return unexpected(interval_wrap("no action graph carries it"));
    if (!is.character || is.character->empty()) return unexpected(interval_wrap("it spawns no character"));
    // The allowed graph classes are the interval, play effect, animator layer and
    // spawn-to-location. A run-at-health class is allowed only when the block sets a health share.
    for (const auto& t : r.action_graph->class_types)
      if (t != "ActionInterval" && t != "ActionPlayEffect" && t != "ActionAnimatorLayer" && t != "ActionSpawnToLocation" &&
          !(t == "ActionRunActionAtHealth" && is.health_pct))
        return unexpected(interval_wrap(text::fmt("the graph runs more than the interval and its spawn ({})",
                                                  text::join(r.action_graph->class_types, ", "))));
    const auto& spawns = r.action_graph->spawns;
    // The graph must spawn exactly the block's character, written with the CharacterType: prefix:
    // a block naming X needs spawns to be {"CharacterType:X"}.
    if (spawns.size() != 1 || spawns[0] != "CharacterType:" + *is.character)
      return unexpected(interval_wrap(
          text::fmt("the graph spawns {} rather than the block's one character", text::join(spawns, ", "))));
    if (!flag(is.affected_by_spawn_speed))
      return unexpected(interval_wrap("an interval that does not run at the spawner's SpawnSpeed"));
    for (const auto& tag : is.pause_tags)
      if (tag != "UNIT_CUSTOM_TAG_1" && tag != "NO_SUMMON") return unexpected(interval_wrap(text::fmt("pause tag {}", tag)));
    if (!is.start_counter_at_ms || *is.start_counter_at_ms < 0)
      return unexpected(std::string("the unit's interval spawner has no StartCounterAt"));
    if (is.interval_ms.value_or(0) < 1) return unexpected(std::string("the unit's interval spawner has no Interval"));
    if (!is.mirrored_x || !is.mirrored_y) return unexpected(interval_wrap("its spawn has no MirroredX / MirroredY"));
    // Only a vertical offset is carried: x must be 0, and the spawn goes to (0, MirroredY).
    if (*is.mirrored_x != 0)
      return unexpected(interval_wrap(text::fmt("MirroredX {}, an x offset nothing measured", *is.mirrored_x)));
    const std::int32_t deploy = is.deploy_time_ms.value_or(0);
    if (deploy < 0) return unexpected(interval_wrap(text::fmt("DeployTime {}", deploy)));
    // A health share, when set, must lie in 1..99 and is stored as the below-hitpoints trigger.
    if (is.health_pct && (*is.health_pct < 1 || *is.health_pct > 99))
      return unexpected(interval_wrap(text::fmt("a health share of {}", text::opt(is.health_pct))));
    SpawnerDef s;
    s.unit = kUnresolved;
    s.number = 1;
    // The block's Interval goes into pause_time_ms, while interval_ms stays 0 and StartCounterAt
    // becomes the start time.
    s.interval_ms = 0;
    s.start_time_ms = *is.start_counter_at_ms;
    s.pause_time_ms = *is.interval_ms;
    s.source = SpawnSource::ActionInterval;
    s.to_location = std::pair{0, *is.mirrored_y};
    s.emit_deploy_ms = deploy;
    s.below_hp_pct = is.health_pct;
    // Held aside rather than stored in d, because step 18 must first see whether the columns carry
    // their own spawner.
    interval = s;
    interval_unit = *is.character;
  }
  // 7. Action-graph blocks.
  if (r.attack_select) {
    auto b = attack_select_of(r.action_graph, *r.attack_select);
    if (!b) return unexpected(b.error());
    d.attack_select = std::move(*b);
  }
  if (r.enchant_friends) {
    auto b = enchant_of(r.action_graph, *r.enchant_friends);
    if (!b) return unexpected(b.error());
    d.enchant = std::move(*b);
  }
  if (r.transform_at_hp) {
    auto b = transform_of(r.action_graph, *r.transform_at_hp);
    if (!b) return unexpected(b.error());
    d.transform_at_hp = std::move(b->first);
    transform_unit = std::move(b->second);
  }
  if (r.parry) {
    auto b = counter_of(r.action_graph, table, *r.parry);
    if (!b) return unexpected(b.error());
    d.parry = std::move(*b);
  }
  // 8. Underground walk.
  {
    // The walk's second member names a morph unit when the walk has one.
    auto walk = spawn_pathfind_of(r.spawn_pathfind, flag(r.can_deploy_on_enemy_side));
    if (!walk) return unexpected(walk.error());
    d.spawn_pathfind = walk->first;
    morph_unit = walk->second;
  }
  // 9-12. Idle invisibility and idle buff.
  if (r.idle_invisibility) {
    const auto& inv = *r.idle_invisibility;
    if (!flag(inv.area_damage_when_invisible))
      return unexpected(std::string("an invisibility that keeps area damage off is not simulated"));
    // A time below 1 is allowed only for a kamikaze with no kamikaze time; this is why
    // invisible_when_idle may be stored as 0.
    if (inv.time_ms.value_or(0) < 1 && !(flag(r.kamikaze) && !r.kamikaze_time_ms))
      return unexpected(
          std::string("an invisibility with no BuffWhenNotAttackingTime on a unit that survives its hit"));
    d.invisible_when_idle = inv.time_ms.value_or(0) >= 1 ? *inv.time_ms : 0;
    // The unit starts visible only when the column is present and false; a blank column leaves
    // starts_visible false.
    d.starts_visible = inv.starts_hidden.has_value() && !*inv.starts_hidden;
  }
  if (r.idle_invisibility && r.idle_buff)
    return unexpected(std::string("a unit with an idle invisibility and an idle buff; not simulated"));
  const json::Value* raw = raw_columns(r, tables);
  // With no parsed idle block, a non-empty BuffWhenNotAttacking in the raw columns is refused
  // rather than dropped.
  if (raw && !r.idle_invisibility && !r.idle_buff)
    if (const json::Value* b = raw->find("BuffWhenNotAttacking"); b && b->as_string() && !b->as_string()->empty())
      return unexpected(
          text::fmt("the unit's BuffWhenNotAttacking {} is read by nothing in this file; not simulated", *b->as_string()));
  if (r.idle_buff) {
    auto b = idle_buff_of(table, *r.idle_buff);
    if (!b) return unexpected(b.error());
    d.idle_buff = std::move(b->first);
    idle_area_unit = std::move(b->second);
  }
  // 13. Projectile.
  std::optional<std::int32_t> damage = r.damage;
  std::optional<BuffApply> projectile_buff;
  std::optional<std::string> projectile_name, projectile_area;
  bool has_projectile_object = false;
  if (r.projectile && !r.projectile->is_null()) {
    // A projectile must be a JSON object; any other value is refused and echoed in compact form.
    if (!r.projectile->as_object())
      return unexpected(text::fmt("projectile given as {} carries no speed; need an object",
                                  json::write_compact(*r.projectile)));
    has_projectile_object = true;
    auto obj = RawProjectileObj::deserialize_value(std::move(*r.projectile));
    if (!obj) return unexpected(projectile_refusal(obj.error()));
    // A shot that cannot fly is the first thing wrong with it, before what it carries.
    if (!obj->speed) return unexpected(std::string("projectile without speed"));
    // The projectile's own damage, when set, replaces the row's damage that the local started
    // from.
    if (obj->damage) damage = obj->damage;
    if (obj->target_buff) {
      auto b = timed_buff_of(table, *obj->target_buff, obj->buff_time_ms, "the unit's projectile");
      if (!b) return unexpected(b.error());
      projectile_buff = *b;
    }
    // This order flag is read from the projectile even when the attack buff ends up coming from
    // BuffOnDamage in step 17.
    d.attack_buff_first = flag(obj->apply_buff_before_damage);
    // Homing defaults to on when the projectile leaves it blank.
    d.projectile_homing = obj->homing.value_or(true);
    projectile_name = obj->name;
    d.range_shot = range_shot_of(*obj);
    // Chains are kept only for two or more hits, and a blank or sub-1 radius becomes 0.
    if (obj->chained_hit_count.value_or(0) >= 2)
      d.chain_hit = ChainHitDef{*obj->chained_hit_count,
                                obj->chained_hit_radius_milli.value_or(0) >= 1 ? x18(*obj->chained_hit_radius_milli) : 0};
    if (obj->spawn_projectile) d.spark = spark_of(*obj->spawn_projectile);
    projectile_area = obj->spawn_area_effect_object;
    d.projectile = ProjectileDef{*obj->speed, obj->radius_milli ? x18(*obj->radius_milli) : 0};
  }
  // 14. Level table.
  {
    auto lv = level_table_of(r.level_scaling ? &*r.level_scaling : nullptr);
    if (!lv) return unexpected(lv.error());
    d.level_table = std::move(lv->level_table);
    d.level_base = lv->level_base;
  }
  // 15. The kind the game lists the card under.
  if (r.card_table_kind && !(*r.card_table_kind == CardKind::Building && r.kind == CardKind::Troop))
    return unexpected(text::fmt("a {} card whose unit is a {} is not simulated", kind_display(*r.card_table_kind),
                                kind_display(r.kind)));
  // 16. Attack-less building.
  const bool attackless = r.kind == CardKind::Building && !r.damage && !has_projectile_object;
  // The listed-kind check above lets through only a Building listing over a Troop unit; any other
  // listed kind, even one equal to the unit's kind, is refused. An attack-less building is a
  // building with no damage column and no projectile object. Only such a building may omit
  // range_milli, and in step 41 it never attacks.
  if (!r.range_milli && !attackless) return unexpected(std::string("missing range_milli"));
  // 17. Buff on damage.
  if (r.buff_on_damage) {
    if (!r.buff_on_damage->buff) return unexpected(std::string("buff_on_damage without a buff"));
    auto b = timed_buff_of(table, *r.buff_on_damage->buff, r.buff_on_damage->time_ms, "the unit's BuffOnDamage");
    if (!b) return unexpected(b.error());
    // When both exist they must be equal, so one attack buff covers both. Without a BuffOnDamage,
    // the projectile's buff, if any, is used.
    if (projectile_buff && !(*projectile_buff == *b))
      return unexpected(std::string("the unit carries both a projectile TargetBuff and a BuffOnDamage; not simulated"));
    d.attack_buff = *b;
  } else {
    d.attack_buff = projectile_buff;
  }
  // 18. Spawner block.
  std::optional<std::string> spawner_unit, attach_unit;
  std::optional<SpawnerDef> columns_spawner;
  // An attach spawner takes the rider path and skips spawner_of. Otherwise spawner_of yields an
  // error, nothing, or a spawner with its unit name.
  if (r.spawner && flag(r.spawner->attach)) {
    auto a = convert_attach(*r.spawner);
    if (!a) return unexpected(a.error());
    if (r.kind == CardKind::Building) return unexpected(std::string("an attached rider on a building is not simulated"));
    d.attach = a->first;
    attach_unit = a->second;
  } else if (auto s = spawner_of(r.spawner); !s) {
    return unexpected(s.error());
  } else if (*s) {
    columns_spawner = (*s)->first;
    spawner_unit = (*s)->second;
  }
  if (columns_spawner && interval)
    return unexpected(std::string("the unit carries a Spawn* block and an interval spawner; not simulated"));
  // Riders and an interval spawner may coexist only when the interval is triggered by a health
  // share.
  if (d.attach && interval && !interval->below_hp_pct)
    return unexpected(std::string("the unit carries attached riders and an interval spawner; not simulated"));
  // At most one of the two spawners remains after the check above. The interval's unit name is
  // moved into spawner_unit so that step 26 records it as a Spawner use.
  if (columns_spawner) {
    d.spawner = columns_spawner;
  } else if (interval) {
    d.spawner = interval;
    spawner_unit = interval_unit;
  }
  // 19. Elixir.
  if (auto m = mana_of(r.mana, r.kind); !m) return unexpected(m.error());
  else d.mana = std::move(*m);
  // 20. Target restrictions.
  if (flag(r.target_only_troops) && flag(r.target_only_buildings))
    return unexpected(std::string("a unit that targets only troops and only buildings"));
  // 21. Buff avoidance.
  if (r.ignore_targets_with_buff && !flag(r.deprioritize_targets_with_buff))
    return unexpected(std::string(
        "a unit that ignores every target carrying a buff (IgnoreTargetsWithBuff without DeprioritizeTargetsWithBuff) is not simulated"));
  // Together with the check above, this means IgnoreTargetsWithBuff and
  // DeprioritizeTargetsWithBuff must come as a pair. Only the buff is converted and interned, and
  // its row becomes the deprioritize buff.
  if (!r.ignore_targets_with_buff && flag(r.deprioritize_targets_with_buff))
    return unexpected(std::string("DeprioritizeTargetsWithBuff with no IgnoreTargetsWithBuff"));
  if (r.ignore_targets_with_buff) {
    auto def = convert_buff(*r.ignore_targets_with_buff, "the unit's IgnoreTargetsWithBuff", false, false);
    if (!def) return unexpected(def.error());
    auto row = table.intern(*def, r.ignore_targets_with_buff->name.value_or(""), std::nullopt);
    if (!row) return unexpected(row.error());
    d.deprioritize_buff = *row;
  }
  // 22. Mechanic blocks.
  std::optional<std::string> death_spawn_unit;
  if (auto b = death_spawn_counts(r.death_spawn); !b) return unexpected(b.error());
  else if (*b) {
    d.death_spawn = (*b)->first;
    death_spawn_unit = (*b)->second;
  }
  if (auto b = charge_of(r.charge, r.kind); !b) return unexpected(b.error());
  else d.charge = std::move(*b);
  if (auto b = jump_of(r.jump, r.kind); !b) return unexpected(b.error());
  else d.jump = std::move(*b);
  if (auto b = dash_of(r.dash, r.kind); !b) return unexpected(b.error());
  else d.dash = std::move(*b);
  if (auto b = reflect_of(r.reflected_attack, table); !b) return unexpected(b.error());
  else d.reflect = std::move(*b);
  if (auto b = variable_damage_of(r.variable_damage); !b) return unexpected(b.error());
  else d.variable_damage = std::move(*b);
  if (auto b = combo_of(r.combo); !b) return unexpected(b.error());
  else d.combo = std::move(*b);
  if (auto b = special_of(r.special, r.kind); !b) return unexpected(b.error());
  else d.special = std::move(*b);
  // 23. Ability.
  std::optional<NamedUse> ability_use;
  // The three unit-carrying ability kinds are recorded as uses here, ahead of ability_of. Any
  // other kind, or one with no unit, records nothing.
  if (r.ability) {
    const std::string& k = r.ability->effect.kind;
    const std::optional<std::string>& unit = r.ability->effect.unit;
    if (unit) {
      if (k == "guard") ability_use = NamedUse{UnitUse::of(UnitUse::GuardUnit), *unit};
      if (k == "lane_switch") ability_use = NamedUse{UnitUse::of(UnitUse::LaneSwitchBomb), *unit};
      if (k == "soul_summon") ability_use = NamedUse{UnitUse::of(UnitUse::SoulUnit), *unit};
    }
  }
  if (auto b = ability_of(r.ability, r.kind, table); !b) return unexpected(b.error());
  else d.ability = std::move(*b);
  // 24. Ramp.
  if (r.ramp) {
    RampDef ramp;
    ramp.grace_ms = r.ramp->grace_ms;
    // Each level's buff is interned with the same fixed time. Its counts must fit 0..255 so that
    // the uint8 casts below keep their value.
    for (const auto& level : r.ramp->levels) {
      if (!level.buff) return unexpected(std::string("a ramp level with no buff"));
      auto b = timed_buff_of(table, *level.buff, 536870911, "a ramp level");
      if (!b) return unexpected(b.error());
      if (level.at < 0 || level.at > 255) return unexpected(std::string("a ramp level's count"));
      if (level.until && (*level.until < 0 || *level.until > 255))
        return unexpected(std::string("a ramp level's last count"));
      RampLevel out{static_cast<std::uint8_t>(level.at), std::nullopt, *b};
      if (level.until) out.until = static_cast<std::uint8_t>(*level.until);
      ramp.levels.push_back(out);
    }
    // Checked after the loop, so a ramp with no levels or a grace below 1 is refused only once
    // every level has converted.
    if (ramp.levels.empty() || ramp.grace_ms < 1) return unexpected(std::string("a ramp with no grace or no level"));
    d.ramp = std::move(ramp);
  }
  // 25. Attack pushback.
  if (r.attack_pushback_milli && *r.attack_pushback_milli < 0)
    return unexpected(text::fmt("attack_pushback_milli {} < 0", *r.attack_pushback_milli));
  // A blank pushback becomes 0; a negative one was refused just above.
  d.attack_pushback = x18(r.attack_pushback_milli.value_or(0));

  // 26. Uses and summons.
  std::vector<NamedUse> uses;
  auto use = [&](UnitUse::Kind k, const std::optional<std::string>& name) {
    if (name) uses.emplace_back(UnitUse::of(k), *name);
  };
  // Uses are appended in call order, ability first, and the returned vector keeps that order.
  if (ability_use) uses.push_back(*ability_use);  // GuardUnit, SoulUnit or LaneSwitchBomb
  use(UnitUse::LifeState, life_state_unit);
  use(UnitUse::Transform, transform_unit);
  use(UnitUse::Spawner, spawner_unit);
  use(UnitUse::Attach, attach_unit);
  use(UnitUse::DeathSpawn, death_spawn_unit);
  use(UnitUse::DeathAreaEffect, r.death_area_effect);
  // A projectile area is recorded only when the death leaves no area; both together are refused.
  if (projectile_area) {
    if (r.death_area_effect)
      return unexpected(std::string("a card whose death and projectile both leave areas is not simulated"));
    use(UnitUse::ProjectileArea, projectile_area);
  }
  // Any count below 2, or a blank one, becomes 1: count 0 gives 1, while count 3 stays 3.
  const std::int32_t count = r.count.value_or(1) < 2 ? 1 : *r.count;
  // A second summon is read only when no summon resolution is set. Its character and count must
  // both be present or both blank, and the count must be at least 1.
  if (r.second_summon && !r.summon_resolution) {
    const auto& ss = *r.second_summon;
    if (ss.character.has_value() != ss.count.has_value())
      return unexpected(text::fmt("second_summon block half blank: {} / {}", text::opt(ss.character), text::opt(ss.count)));
    if (ss.character) {
      if (*ss.count < 1) return unexpected(text::fmt("second_summon {}: count {} < 1", *ss.character, *ss.count));
      use(UnitUse::SecondSummon, ss.character);
      d.formation.second_summon = SecondSummonDef{kUnresolved, *ss.count};
    }
  }
  if (d.attack_select && !has_projectile_object)
    return unexpected(std::string("the unit's attack selector: no projectile for its ranged entry; not simulated"));
  if (r.summon_members) {
    const auto& members = *r.summon_members;
    const std::int32_t wanted = r.count.value_or(1);
    // Members need 2 to 255 entries and exactly the card's count. A blank count reads as 1, so it
    // always fails this test.
    if (members.size() < 2 || members.size() > 255 || static_cast<std::int64_t>(members.size()) != wanted)
      return unexpected(text::fmt("summon_members: {} members for a card of {}", members.size(), wanted));
    if (d.formation.second_summon || r.summon_width_milli.value_or(0) != 0)
      return unexpected(std::string("summon_members beside a SummonWidth line or a second summon is not simulated"));
    std::vector<SummonMemberDef> out;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto& m = members[i];
      if (!m.character || m.character->empty()) return unexpected(text::fmt("summon_members[{}]: no character", i));
      if (!m.offset_x_milli || !m.offset_y_milli)
        return unexpected(text::fmt("summon_members[{}] {}: an offset is blank", i, *m.character));
      // Member 0 must be the card's own unit and is not recorded. Later members are recorded as
      // uses indexed by position, which fits uint16 since there are at most 255 members.
      if (i == 0 && m.character != r.summon_character)
        return unexpected(text::fmt("summon_members[0] {} is not the card's own unit {}", *m.character,
                                    text::opt(r.summon_character)));
      if (i > 0) uses.emplace_back(UnitUse::indexed(UnitUse::SummonMember, static_cast<std::uint16_t>(i)), *m.character);
      out.push_back(SummonMemberDef{kUnresolved, *m.offset_x_milli, *m.offset_y_milli});
    }
    d.summon_members = std::move(out);
  }
  // An underground walk excludes multiple units, second summons and riders, and a building may use
  // one only with a morph.
  if (d.spawn_pathfind) {
    auto wrap = [](const std::string& inner) { return text::fmt("{} beside the underground walk is not simulated", inner); };
    if (r.count.value_or(1) != 1) return unexpected(wrap(text::fmt("a count of {}", r.count.value_or(1))));
    if (d.formation.second_summon) return unexpected(wrap("a second summon"));
    if (d.attach) return unexpected(wrap("attached riders"));
    if (r.kind == CardKind::Building && !d.spawn_pathfind->morph) return unexpected(wrap("a building with no SpawnPathfindMorph"));
  }
  use(UnitUse::DeathProjectile, r.death_spawn_projectile);
  use(UnitUse::DeployAreaEffect, r.deploy_area_effect);
  // A deploy spawn area is accepted only on a single troop with none of the other placement
  // blocks.
  if (r.deploy_spawn_area) {
    auto wrap = [](const std::string& inner) { return text::fmt("{} beside a deploy spawn area is not simulated", inner); };
    if (r.kind != CardKind::Troop) return unexpected(wrap(text::fmt("a card of kind {}", kind_display(r.kind))));
    if (r.count.value_or(1) != 1) return unexpected(wrap(text::fmt("a count of {}", r.count.value_or(1))));
    if (d.summon_members || d.formation.second_summon) return unexpected(wrap("a second summon or members at offsets"));
    if (d.spawn_pathfind || d.attach || r.deploy_area_effect)
      return unexpected(wrap("an underground walk, attached riders or a deploy area effect"));
    use(UnitUse::DeploySpawnArea, r.deploy_spawn_area);
  }
  use(UnitUse::SpawnAreaEffect, r.spawn_area_object);
  use(UnitUse::IdleArea, idle_area_unit);
  use(UnitUse::Morph, morph_unit);

  // 27. Formation.
  {
    // A negative width is let through only beside a second summon of count 1; otherwise
    // negative_refusal gates it. The stored width is the raw column either way: -500 beside such a
    // summon is kept as x18(-500), while -500 without one is refused.
    const bool keep_negative_width = d.formation.second_summon && d.formation.second_summon->count == 1 &&
                                     r.summon_width_milli.value_or(0) < 0;
    std::int32_t width = r.summon_width_milli.value_or(0);
    if (!keep_negative_width) {
      auto w = negative_refusal(r.summon_width_milli, "summon_width_milli");
      if (!w) return unexpected(w.error());
    }
    auto radius = negative_refusal(r.summon_radius_milli, "summon_radius_milli");
    if (!radius) return unexpected(radius.error());
    d.formation.summon_radius = x18(*radius);
    d.formation.summon_width = x18(width);
    auto delay = negative_refusal(r.summon_deploy_delay_ms, "summon_deploy_delay_ms");
    if (!delay) return unexpected(delay.error());
    d.formation.summon_deploy_delay_ms = *delay;
    auto second = negative_refusal(r.summon_deploy_delay_second_ms, "summon_deploy_delay_second_ms");
    if (!second) return unexpected(second.error());
    d.formation.summon_deploy_delay_second_ms = *second;
    auto spawn_radius = negative_refusal(r.spawn_radius_milli, "spawn_radius_milli");
    if (!spawn_radius) return unexpected(spawn_radius.error());
    d.formation.spawn_radius = x18(*spawn_radius);
    auto max_angle = negative_refusal(r.spawn_max_angle_deg, "spawn_max_angle_deg");
    if (!max_angle) return unexpected(max_angle.error());
    d.formation.spawn_max_angle_deg = *max_angle;
    d.formation.spawn_angle_shift_deg = r.spawn_angle_shift_deg.value_or(0);
  }
  // 28. Kamikaze.
  if (flag(r.kamikaze)) {
    // With no time of 1 or more, kamikaze is true and the time is 0. A time of 700 gives kamikaze
    // false and keeps 700.
    d.kamikaze = r.kamikaze_time_ms.value_or(0) < 1;
    d.kamikaze_time_ms = r.kamikaze_time_ms.value_or(0) >= 1 ? *r.kamikaze_time_ms : 0;
  }
  // 29. Death pushback.
  if (r.death_pushback_milli && *r.death_pushback_milli < 0)
    return unexpected(text::fmt("death_pushback_milli {} < 0", *r.death_pushback_milli));
  // A blank death pushback becomes 0, and a negative one is refused above.
  d.death_pushback = x18(r.death_pushback_milli.value_or(0));
  // 30. No-deploy box.
  if (r.no_deploy_size_tiles) {
    // Both tile counts must be positive. Each is scaled by the same factor with an
    // overflow-checked multiply.
    const auto [w, h] = *r.no_deploy_size_tiles;
    if (w < 1 || h < 1)
      return unexpected(text::fmt("no_deploy_size_tiles [{}, {}] is not two positive tile counts", w, h));
    d.no_deploy_size = Vec2{checked_mul(w, std::int32_t{18000}), checked_mul(h, std::int32_t{18000})};
  }
  // 31. Hiding.
  if (flag(r.hides_when_not_attacking)) {
    // Hiding needs both times, non-negative, on a building, and a card that does not hide may
    // carry neither time.
    if (!r.hide_time_ms || *r.hide_time_ms < 0 || !r.up_time_ms || *r.up_time_ms < 0 || r.kind != CardKind::Building)
      return unexpected(text::fmt(
          "hides_when_not_attacking needs non-negative hide_time_ms and up_time_ms on a building; got {} / {} on a {}",
          text::opt(r.hide_time_ms), text::opt(r.up_time_ms), kind_display(r.kind)));
    d.hide = HideDef{*r.hide_time_ms, *r.up_time_ms};
  } else if (r.hide_time_ms || r.up_time_ms) {
    return unexpected(text::fmt("hide_time_ms {} / up_time_ms {} on a card that does not hide", text::opt(r.hide_time_ms),
                                text::opt(r.up_time_ms)));
  }
  // 32. Raw columns.
  {
    auto mp = count_refusal(raw, "MultipleProjectiles");
    if (!mp) return unexpected(mp.error());
    d.multiple_projectiles = *mp;
    auto mt = count_refusal(raw, "MultipleTargets");
    if (!mt) return unexpected(mt.error());
    d.multiple_targets = *mt;
    if (raw)
      if (const json::Value* all = raw->find("AllTargetsHit"); all && all->as_bool()) d.all_targets_hit = *all->as_bool();
    // CustomFirstProjectile is converted only when it names a shot other than the unit's own
    // projectile. With no projectile table loaded, a function-local static empty map is passed so
    // the reference stays valid.
    if (raw)
      if (const json::Value* first = raw->find("CustomFirstProjectile"); first && first->as_string())
        if (!projectile_name || *projectile_name != *first->as_string()) {
          static const std::map<std::string, json::Value> kNone;
          auto shot = custom_first_projectile_of(*first->as_string(), tables.projectiles ? *tables.projectiles : kNone);
          if (!shot) return unexpected(shot.error());
          d.custom_first_projectile = *shot;
        }
  }
  // 33. Deploy projectile.
  if (r.deploy_projectile && !r.deploy_projectile->is_null()) {
    // This is checked before converting the projectile, so the conflict is reported ahead of any
    // projectile error.
    if (r.death_area_effect)
      return unexpected(std::string(
          "the unit carries both a deploy projectile and a death area effect; not simulated (spell `shape_of` names one)"));
    auto p = deploy_projectile_of(*r.deploy_projectile);
    if (!p) return unexpected(p.error());
    d.deploy_projectile = std::move(*p);
  }
  // 34-40. Identity and required stats.
  d.name = r.name;
  // The unit name uses the same key as raw_columns: the summoned character when set, else the card
  // name.
  d.unit_name = r.summon_character ? *r.summon_character : r.name;
  d.elixir = r.elixir.value_or(0);
  if (!r.rarity) return unexpected(std::string("missing rarity"));
  if (!r.hitpoints) return unexpected(std::string("missing hitpoints"));
  d.rarity = *r.rarity;
  d.hitpoints = *r.hitpoints;
  d.damage = damage.value_or(0);
  // hit_speed_ms may be blank only on an attack-less building with a mana block, and it is then
  // stored as 0.
  if (!r.hit_speed_ms && !(attackless && r.mana)) return unexpected(std::string("missing hit_speed_ms"));
  d.hit_speed_ms = r.hit_speed_ms.value_or(0);
  d.range = x18(r.range_milli.value_or(0));
  // A blank sight range falls back to the range, and a blank range falls back to 0.
  d.sight_range = x18(r.sight_range_milli ? *r.sight_range_milli : r.range_milli.value_or(0));
  if (!r.collision_radius_milli) return unexpected(std::string("missing collision_radius_milli"));
  d.collision_radius = x18(*r.collision_radius_milli);
  // 41. The remaining stats and flags.
  d.kind = r.kind;
  d.load_time_ms = r.load_time_ms.value_or(0);
  d.speed = r.speed.value_or(0);
  d.mass = r.mass;
  d.deploy_time_ms = r.deploy_time_ms.value_or(0);
  // An attack-less building never attacks. For any other unit, air defaults to off and ground to
  // on.
  d.attacks_air = attackless ? false : flag(r.attacks_air);
  d.attacks_ground = attackless ? false : r.attacks_ground.value_or(true);
  d.target_only_buildings = flag(r.target_only_buildings);
  d.flying_height = r.flying_height.value_or(0);
  d.area_damage_radius = x18(r.area_damage_radius_milli.value_or(0));
  d.count = count;
  d.shield_hitpoints = r.shield_hitpoints.value_or(0);
  d.crown_tower_damage_percent = r.crown_tower_damage_percent.value_or(100);
  d.death_damage = r.death_damage.value_or(0);
  d.death_damage_radius = x18(r.death_damage_radius_milli.value_or(0));
  d.death_crown_pct = r.death_damage_crown_pct;
  d.self_as_aoe_center = flag(r.self_as_aoe_center);
  d.lifetime_ms = r.lifetime_ms;
  d.ignore_pushback = flag(r.ignore_pushback);
  d.stop_movement_after_ms = r.stop_movement_after_ms.value_or(0);
  d.wait_ms = r.wait_ms.value_or(0);
  d.death_spawn_pushback = flag(r.death_spawn_pushback);
  d.load_first_hit = flag(r.load_first_hit);
  d.hovering = flag(r.hovering);
  // Enemy-side deploy is kept only when an underground walk exists.
  d.can_deploy_on_enemy_side = flag(r.can_deploy_on_enemy_side) && d.spawn_pathfind.has_value();
  d.omit_from_starting_hand = flag(r.omit_from_starting_hand);
  d.target_only_troops = flag(r.target_only_troops);
  d.summon_offsets_x_mirrored = flag(r.summon_offsets_x_mirrored);
  d.ignore_clone = flag(r.ignore_clone);
  d.ignore_resurrect = flag(r.ignore_resurrect);
  d.fly_direct_paths = flag(r.fly_direct_paths);
  d.override_attack_finish = flag(r.override_attack_finish);
  d.avoidance_as_obstacle = flag(r.avoidance_as_obstacle);
  // 42. Start radius, dead zone, shot offset.
  auto start = negative_refusal(r.projectile_start_radius_milli, "projectile_start_radius_milli");
  if (!start) return unexpected(start.error());
  d.projectile_start_radius = x18(*start);
  auto minimum = negative_refusal(r.minimum_range_milli, "minimum_range_milli");
  if (!minimum) return unexpected(minimum.error());
  d.minimum_range = x18(*minimum);
  // Unlike the start radius and minimum range, the y offset does not pass through
  // negative_refusal, so any sign is kept.
  d.projectile_y_offset = x18(r.projectile_y_offset_milli.value_or(0));
  // 43. Assembled.
  return UnitConversion{std::move(d), r.display_name, std::move(uses)};
}

}  // namespace kobrant
