/*
 * Declares CardDef, the one flat record that holds every column of a loaded card, crown tower or
 * unit, together with the small nested records it keeps by value or in std::optional. Definitions
 * name other units and buffs through CardRow and BuffRow indices; the nested records that default
 * a unit row start it at kUnresolved until the load binds the real row. Each record has a
 * defaulted operator==, which compares all members in declaration order. Each record also has a
 * dbg::Decl specialisation that prints its name and lists its fields in that same order.
 * kind_display in the matching source file reads the CardKind names from the debug declaration at
 * the bottom of this header.
 */
#pragma once
// The loaded definition of one card, crown tower or unit. The field order is part of the
// card-data fingerprint text; keep names and order as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/ability_def.hpp"
#include "card/action_defs.hpp"
#include "card/attack_blocks.hpp"
#include "card/buff_apply.hpp"
#include "cardtable/card_kind.hpp"
#include "card/card_row.hpp"
#include "card/evo_def.hpp"
#include "card/mana_def.hpp"
#include "card/movement_blocks.hpp"
#include "card/spell_def.hpp"
#include "card/unit_blocks.hpp"
#include "fixed/debug_text.hpp"
#include "fixed/geometry_text.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

// How the refusal texts print a kind.
std::string_view kind_display(CardKind kind);

// Speed and radius of the shot a card fires. CardDef holds it only inside an optional, and a card
// whose projectile is empty is refused a ProjectileDamage value override.
struct ProjectileDef {
  std::int32_t speed = 0;
  std::int32_t radius = 0;  // subtiles
  friend bool operator==(const ProjectileDef&, const ProjectileDef&) = default;
};

// A pair of millisecond timings kept together in CardDef::hide. Whether a card has the block at
// all is told by that optional, not by zero values here.
struct HideDef {
  std::int32_t hide_time_ms = 0;
  std::int32_t up_time_ms = 0;
  friend bool operator==(const HideDef&, const HideDef&) = default;
};

// Names another unit by row, together with a count, two millisecond timings, a subtile offset and
// an angle in degrees. The unit starts as kUnresolved until the load binds the real row.
struct LifeStateDef {
  CardRow unit = kUnresolved;
  // Defaults to one rather than zero, so a default-built block names a single unit.
  std::int32_t number = 1;
  std::int32_t action_delay_ms = 0;
  std::int32_t interval_ms = 0;
  std::int32_t offset = 0;  // subtiles
  std::int32_t offset_angle_deg = 0;
  friend bool operator==(const LifeStateDef&, const LifeStateDef&) = default;
};

// The optional second group inside FormationDef: a unit row, which stays kUnresolved until bound,
// and a count that defaults to one.
struct SecondSummonDef {
  CardRow unit = kUnresolved;
  std::int32_t count = 1;
  friend bool operator==(const SecondSummonDef&, const SecondSummonDef&) = default;
};

// Held by value in CardDef, not in an optional, so every card carries one. Distances are subtiles,
// delays milliseconds and angles degrees, and every plain field defaults to zero.
struct FormationDef {
  std::int32_t summon_radius = 0;  // subtiles
  std::int32_t summon_width = 0;   // subtiles
  std::int32_t summon_deploy_delay_ms = 0;
  std::int32_t summon_deploy_delay_second_ms = 0;
  std::int32_t spawn_radius = 0;  // subtiles
  std::int32_t spawn_angle_shift_deg = 0;
  // Sits between the spawn fields. Its place here is also its place in the FormationDef debug
  // listing, which must be kept in step.
  std::optional<SecondSummonDef> second_summon;
  std::int32_t spawn_max_angle_deg = 0;
  friend bool operator==(const FormationDef&, const FormationDef&) = default;
};

// One listed member of a summon: a unit row plus an offset. Unlike the subtile fields elsewhere in
// this header, the offsets keep the millitile numbers as they were read and are not converted.
struct SummonMemberDef {
  CardRow unit = kUnresolved;
  std::int32_t offset_x = 0;  // millitiles, as read
  std::int32_t offset_y = 0;  // millitiles, as read
  friend bool operator==(const SummonMemberDef&, const SummonMemberDef&) = default;
};

// A speed plus an optional second card row named morph. An empty morph is a different value from
// kUnresolved, which marks a row that is still to be bound.
struct SpawnPathfindDef {
  std::int32_t speed = 0;
  std::optional<CardRow> morph;
  friend bool operator==(const SpawnPathfindDef&, const SpawnPathfindDef&) = default;
};

// The count defaults to two, not one or zero. The radius is in subtiles like the other distances
// here.
struct ChainHitDef {
  std::int32_t count = 2;
  std::int32_t radius = 0;  // subtiles
  friend bool operator==(const ChainHitDef&, const ChainHitDef&) = default;
};

// Groups a count, speed and damage with a crown-tower share that defaults to 100, two subtile
// distances and three target flags. The flags all default to false, so a default-built SparkDef
// selects neither air nor ground.
struct SparkDef {
  std::int32_t count = 0;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  std::int32_t crown_pct = 100;
  std::int32_t range = 0;  // subtiles
  std::int32_t reach = 0;  // subtiles
  bool hits_air = false;
  bool hits_ground = false;
  bool only_enemies = false;
  friend bool operator==(const SparkDef&, const SparkDef&) = default;
};

// The at and until fields are single bytes, so each holds 0 to 255. The at field is always present
// while until is optional.
struct RampLevel {
  std::uint8_t at = 0;
  std::optional<std::uint8_t> until;
  BuffApply buff;
  friend bool operator==(const RampLevel&, const RampLevel&) = default;
};

// grace_ms defaults to 1, not 0. The levels keep the order they were given in, and equality
// compares them element by element in that order.
struct RampDef {
  std::int32_t grace_ms = 1;
  std::vector<RampLevel> levels;
  friend bool operator==(const RampDef&, const RampDef&) = default;
};

// Holds every column for all three kinds in one record. Nested blocks sit in std::optional, so an
// absent block differs from one whose values are all zero. Among the block-like fields, formation
// and ignore_buffs are always present, and an empty ignore_buffs vector stands for none.
struct CardDef {
  std::string name;                                  // 1
  std::string unit_name;                             // 2
  // Unlike the integer and bool fields around it, kind has no default initializer, so it must be
  // set whenever a CardDef is built.
  CardKind kind;                                     // 3
  std::int32_t elixir = 0;                           // 4
  std::string rarity;                                // 5
  // A Hitpoints value override rewrites this field for any card that is not a spell, and refuses a
  // spell.
  std::int32_t hitpoints = 0;                        // 6
  // A ProjectileDamage value override writes this card-level field, not anything inside the
  // ProjectileDef. It does so only when projectile is set.
  std::int32_t damage = 0;                           // 7
  std::int32_t hit_speed_ms = 0;                     // 8
  std::int32_t load_time_ms = 0;                     // 9
  std::int32_t speed = 0;                            // 10
  std::int32_t range = 0;                            // 11 subtiles
  std::int32_t sight_range = 0;                      // 12 subtiles
  std::int32_t collision_radius = 0;                 // 13 subtiles
  std::optional<std::int32_t> mass;                  // 14
  std::int32_t deploy_time_ms = 0;                   // 15
  bool attacks_air = false;                          // 16
  // attacks_ground defaults to true while attacks_air defaults to false, so a default-built card
  // targets the ground only.
  bool attacks_ground = true;                        // 17
  bool target_only_buildings = false;                // 18
  std::int32_t flying_height = 0;                    // 19
  std::int32_t area_damage_radius = 0;               // 20 subtiles
  std::optional<ProjectileDef> projectile;           // 21
  // Defaults to one, like multiple_projectiles and multiple_targets further down.
  std::int32_t count = 1;                            // 22
  std::int32_t shield_hitpoints = 0;                 // 23
  // Defaults to 100. For a card without a spell, a CrownTowerDamagePercent value override stores
  // the read value plus 100 here.
  std::int32_t crown_tower_damage_percent = 100;     // 24
  std::int32_t death_damage = 0;                     // 25
  std::int32_t death_damage_radius = 0;              // 26 subtiles
  std::optional<std::int32_t> death_crown_pct;       // 27
  bool self_as_aoe_center = false;                   // 28
  std::optional<std::int32_t> lifetime_ms;           // 29
  // Both the optional and the vector take part in equality, so an empty optional and an empty
  // table are different values.
  std::optional<std::vector<std::int32_t>> level_table;  // 30
  std::optional<Vec2> no_deploy_size;                // 31 subtiles
  bool ignore_pushback = false;                      // 32
  // The value overrides reach into this spell's shape for the crown-tower share, HitSpeed and
  // BuffTime. When spell is empty, the BuffTime override falls back to death_area_effect.
  std::optional<SpellDef> spell;                     // 33
  bool summon_only = false;                          // 34
  std::int32_t stop_movement_after_ms = 0;           // 35
  std::int32_t wait_ms = 0;                          // 36
  std::optional<HideDef> hide;                       // 37
  std::optional<SpawnerDef> spawner;                 // 38
  std::optional<DeathSpawnDef> death_spawn;          // 39
  std::optional<ChargeDef> charge;                   // 40
  std::optional<JumpDef> jump;                       // 41
  std::optional<std::int32_t> level_base;            // 42
  FormationDef formation;                            // 43
  std::int32_t projectile_start_radius = 0;          // 44 subtiles
  bool kamikaze = false;                             // 45
  std::optional<BuffApply> attack_buff;              // 46
  bool projectile_homing = false;                    // 47
  std::optional<SpellDef> death_area_effect;         // 48
  bool death_spawn_pushback = false;                 // 49
  std::optional<DashDef> dash;                       // 50
  std::optional<ReflectDef> reflect;                 // 51
  std::optional<RangeShotDef> range_shot;            // 52
  std::int32_t multiple_projectiles = 1;             // 53
  std::optional<CustomShotDef> custom_first_projectile;  // 54
  std::int32_t multiple_targets = 1;                 // 55
  bool all_targets_hit = false;                      // 56
  std::optional<SpellDef> deploy_projectile;         // 57
  bool load_first_hit = false;                       // 58
  std::optional<VariableDamageDef> variable_damage;  // 59
  std::int32_t attack_pushback = 0;                  // 60 subtiles
  std::optional<SpecialDef> special;                 // 61
  std::optional<SpellDef> death_projectile;          // 62
  std::optional<SpellDef> deploy_area_effect;        // 63
  std::optional<SpellDef> spawn_area_effect;         // 64
  bool hovering = false;                             // 65
  std::int32_t minimum_range = 0;                    // 66 subtiles
  std::optional<SparkDef> spark;                     // 67
  std::optional<SpellDef> projectile_area;           // 68
  std::optional<LifeStateDef> life_state;            // 69
  std::optional<std::int32_t> invisible_when_idle;   // 70
  bool starts_visible = false;                       // 71
  bool no_damage = false;                            // 72
  std::int32_t projectile_area_ahead = 0;            // 73
  std::optional<SpawnPathfindDef> spawn_pathfind;    // 74
  bool can_deploy_on_enemy_side = false;             // 75
  std::optional<ManaDef> mana;                       // 76
  bool omit_from_starting_hand = false;              // 77
  std::optional<AttachDef> attach;                   // 78
  bool target_only_troops = false;                   // 79
  std::optional<BuffRow> deprioritize_buff;          // 80
  // Optional as well as a vector, so "no member list" and "an empty member list" stay
  // distinguishable.
  std::optional<std::vector<SummonMemberDef>> summon_members;  // 81
  // A plain flag stored next to summon_members; the offsets themselves are kept as read.
  bool summon_offsets_x_mirrored = false;            // 82
  std::optional<AttackSelectDef> attack_select;      // 83
  std::vector<BuffRow> ignore_buffs;                 // 84
  bool attack_buff_first = false;                    // 85
  std::optional<EnchantDef> enchant;                 // 86
  std::optional<TransformDef> transform_at_hp;       // 87
  std::optional<ParryDef> parry;                     // 88
  std::int32_t kamikaze_time_ms = 0;                 // 89
  std::int32_t death_pushback = 0;                   // 90 subtiles
  bool dropped_by_ability = false;                   // 91
  bool ignore_clone = false;                         // 92
  bool ignore_resurrect = false;                     // 93
  bool fly_direct_paths = false;                     // 94
  std::int32_t projectile_y_offset = 0;              // 95 subtiles
  std::optional<EvoDef> evo;                         // 96
  std::optional<CardRow> form_of;                    // 97
  // Built by ability_of, which refuses the block for any kind other than Troop.
  std::optional<AbilityDef> ability;                 // 98
  std::optional<IdleBuffDef> idle_buff;              // 99
  std::optional<SpellDef> idle_area;                 // 100
  std::optional<SpellDef> deploy_spawn_area;         // 101
  std::optional<ComboDef> combo;                     // 102
  bool override_attack_finish = false;               // 103
  std::optional<ChainHitDef> chain_hit;              // 104
  std::optional<RampDef> ramp;                       // 105
  bool avoidance_as_obstacle = false;                // 106

  // Defaulted, so it compares every member in declaration order, and a new field joins the
  // comparison with no further change. Each nested type used here must have an operator== of its
  // own.
  friend bool operator==(const CardDef&, const CardDef&) = default;
};

// Printed by its variant name, capitalised as the code spells it.
template <>
struct dbg::Decl<CardKind> {
  // kind_display indexes these names by the enumerator's integer value, so their order must follow
  // the values of CardKind.
  static constexpr auto value = dbg::names<CardKind>("Troop", "Building", "Spell");
};

// Each specialisation below gives the printed record name and lists that struct's fields through
// KOBRANT_DEBUG_FIELD in declaration order. A field added to a struct needs a matching entry here
// at the same position.
template <>
struct dbg::Decl<ProjectileDef> {
  using R = ProjectileDef;
  static constexpr auto value = dbg::record<R>("ProjectileDef", KOBRANT_DEBUG_FIELD(speed),
      KOBRANT_DEBUG_FIELD(radius));
};

template <>
struct dbg::Decl<HideDef> {
  using R = HideDef;
  static constexpr auto value = dbg::record<R>("HideDef", KOBRANT_DEBUG_FIELD(hide_time_ms),
      KOBRANT_DEBUG_FIELD(up_time_ms));
};

template <>
struct dbg::Decl<LifeStateDef> {
  using R = LifeStateDef;
  static constexpr auto value = dbg::record<R>("LifeStateDef", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(number), KOBRANT_DEBUG_FIELD(action_delay_ms), KOBRANT_DEBUG_FIELD(interval_ms),
      KOBRANT_DEBUG_FIELD(offset), KOBRANT_DEBUG_FIELD(offset_angle_deg));
};

template <>
struct dbg::Decl<SecondSummonDef> {
  using R = SecondSummonDef;
  static constexpr auto value = dbg::record<R>("SecondSummonDef", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(count));
};

// second_summon is listed seventh, exactly where it is declared, between spawn_angle_shift_deg and
// spawn_max_angle_deg.
template <>
struct dbg::Decl<FormationDef> {
  using R = FormationDef;
  static constexpr auto value = dbg::record<R>("FormationDef", KOBRANT_DEBUG_FIELD(summon_radius),
      KOBRANT_DEBUG_FIELD(summon_width), KOBRANT_DEBUG_FIELD(summon_deploy_delay_ms),
      KOBRANT_DEBUG_FIELD(summon_deploy_delay_second_ms), KOBRANT_DEBUG_FIELD(spawn_radius),
      KOBRANT_DEBUG_FIELD(spawn_angle_shift_deg), KOBRANT_DEBUG_FIELD(second_summon),
      KOBRANT_DEBUG_FIELD(spawn_max_angle_deg));
};

template <>
struct dbg::Decl<SummonMemberDef> {
  using R = SummonMemberDef;
  static constexpr auto value = dbg::record<R>("SummonMemberDef", KOBRANT_DEBUG_FIELD(unit),
      KOBRANT_DEBUG_FIELD(offset_x), KOBRANT_DEBUG_FIELD(offset_y));
};

template <>
struct dbg::Decl<SpawnPathfindDef> {
  using R = SpawnPathfindDef;
  static constexpr auto value = dbg::record<R>("SpawnPathfindDef", KOBRANT_DEBUG_FIELD(speed),
      KOBRANT_DEBUG_FIELD(morph));
};

template <>
struct dbg::Decl<ChainHitDef> {
  using R = ChainHitDef;
  static constexpr auto value = dbg::record<R>("ChainHitDef", KOBRANT_DEBUG_FIELD(count),
      KOBRANT_DEBUG_FIELD(radius));
};

template <>
struct dbg::Decl<SparkDef> {
  using R = SparkDef;
  static constexpr auto value = dbg::record<R>("SparkDef", KOBRANT_DEBUG_FIELD(count), KOBRANT_DEBUG_FIELD(speed),
      KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(crown_pct), KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(reach), KOBRANT_DEBUG_FIELD(hits_air), KOBRANT_DEBUG_FIELD(hits_ground),
      KOBRANT_DEBUG_FIELD(only_enemies));
};

template <>
struct dbg::Decl<RampLevel> {
  using R = RampLevel;
  static constexpr auto value = dbg::record<R>("RampLevel", KOBRANT_DEBUG_FIELD(at), KOBRANT_DEBUG_FIELD(until),
      KOBRANT_DEBUG_FIELD(buff));
};

template <>
struct dbg::Decl<RampDef> {
  using R = RampDef;
  // The levels vector is printed as a whole after grace_ms, matching the struct.
  static constexpr auto value = dbg::record<R>("RampDef", KOBRANT_DEBUG_FIELD(grace_ms), KOBRANT_DEBUG_FIELD(levels));
};

// The longest listing: it names the CardDef fields in the numbered order of the declaration, from
// name through avoidance_as_obstacle. Since that order is part of the card-data fingerprint text,
// reordering or skipping an entry here changes the printed text.
template <>
struct dbg::Decl<CardDef> {
  using R = CardDef;
  static constexpr auto value = dbg::record<R>("CardDef", KOBRANT_DEBUG_FIELD(name), KOBRANT_DEBUG_FIELD(unit_name),
      KOBRANT_DEBUG_FIELD(kind), KOBRANT_DEBUG_FIELD(elixir), KOBRANT_DEBUG_FIELD(rarity),
      KOBRANT_DEBUG_FIELD(hitpoints), KOBRANT_DEBUG_FIELD(damage), KOBRANT_DEBUG_FIELD(hit_speed_ms),
      KOBRANT_DEBUG_FIELD(load_time_ms), KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(range),
      KOBRANT_DEBUG_FIELD(sight_range), KOBRANT_DEBUG_FIELD(collision_radius), KOBRANT_DEBUG_FIELD(mass),
      KOBRANT_DEBUG_FIELD(deploy_time_ms), KOBRANT_DEBUG_FIELD(attacks_air), KOBRANT_DEBUG_FIELD(attacks_ground),
      KOBRANT_DEBUG_FIELD(target_only_buildings), KOBRANT_DEBUG_FIELD(flying_height),
      KOBRANT_DEBUG_FIELD(area_damage_radius), KOBRANT_DEBUG_FIELD(projectile), KOBRANT_DEBUG_FIELD(count),
      KOBRANT_DEBUG_FIELD(shield_hitpoints), KOBRANT_DEBUG_FIELD(crown_tower_damage_percent),
      KOBRANT_DEBUG_FIELD(death_damage), KOBRANT_DEBUG_FIELD(death_damage_radius),
      KOBRANT_DEBUG_FIELD(death_crown_pct), KOBRANT_DEBUG_FIELD(self_as_aoe_center),
      KOBRANT_DEBUG_FIELD(lifetime_ms), KOBRANT_DEBUG_FIELD(level_table), KOBRANT_DEBUG_FIELD(no_deploy_size),
      KOBRANT_DEBUG_FIELD(ignore_pushback), KOBRANT_DEBUG_FIELD(spell), KOBRANT_DEBUG_FIELD(summon_only),
      KOBRANT_DEBUG_FIELD(stop_movement_after_ms), KOBRANT_DEBUG_FIELD(wait_ms), KOBRANT_DEBUG_FIELD(hide),
      KOBRANT_DEBUG_FIELD(spawner), KOBRANT_DEBUG_FIELD(death_spawn), KOBRANT_DEBUG_FIELD(charge),
      KOBRANT_DEBUG_FIELD(jump), KOBRANT_DEBUG_FIELD(level_base), KOBRANT_DEBUG_FIELD(formation),
      KOBRANT_DEBUG_FIELD(projectile_start_radius), KOBRANT_DEBUG_FIELD(kamikaze), KOBRANT_DEBUG_FIELD(attack_buff),
      KOBRANT_DEBUG_FIELD(projectile_homing), KOBRANT_DEBUG_FIELD(death_area_effect),
      KOBRANT_DEBUG_FIELD(death_spawn_pushback), KOBRANT_DEBUG_FIELD(dash), KOBRANT_DEBUG_FIELD(reflect),
      KOBRANT_DEBUG_FIELD(range_shot), KOBRANT_DEBUG_FIELD(multiple_projectiles),
      KOBRANT_DEBUG_FIELD(custom_first_projectile), KOBRANT_DEBUG_FIELD(multiple_targets),
      KOBRANT_DEBUG_FIELD(all_targets_hit), KOBRANT_DEBUG_FIELD(deploy_projectile),
      KOBRANT_DEBUG_FIELD(load_first_hit), KOBRANT_DEBUG_FIELD(variable_damage),
      KOBRANT_DEBUG_FIELD(attack_pushback), KOBRANT_DEBUG_FIELD(special), KOBRANT_DEBUG_FIELD(death_projectile),
      KOBRANT_DEBUG_FIELD(deploy_area_effect), KOBRANT_DEBUG_FIELD(spawn_area_effect), KOBRANT_DEBUG_FIELD(hovering),
      KOBRANT_DEBUG_FIELD(minimum_range), KOBRANT_DEBUG_FIELD(spark), KOBRANT_DEBUG_FIELD(projectile_area),
      KOBRANT_DEBUG_FIELD(life_state), KOBRANT_DEBUG_FIELD(invisible_when_idle), KOBRANT_DEBUG_FIELD(starts_visible),
      KOBRANT_DEBUG_FIELD(no_damage), KOBRANT_DEBUG_FIELD(projectile_area_ahead),
      KOBRANT_DEBUG_FIELD(spawn_pathfind), KOBRANT_DEBUG_FIELD(can_deploy_on_enemy_side), KOBRANT_DEBUG_FIELD(mana),
      KOBRANT_DEBUG_FIELD(omit_from_starting_hand), KOBRANT_DEBUG_FIELD(attach),
      KOBRANT_DEBUG_FIELD(target_only_troops), KOBRANT_DEBUG_FIELD(deprioritize_buff),
      KOBRANT_DEBUG_FIELD(summon_members), KOBRANT_DEBUG_FIELD(summon_offsets_x_mirrored),
      KOBRANT_DEBUG_FIELD(attack_select), KOBRANT_DEBUG_FIELD(ignore_buffs), KOBRANT_DEBUG_FIELD(attack_buff_first),
      KOBRANT_DEBUG_FIELD(enchant), KOBRANT_DEBUG_FIELD(transform_at_hp), KOBRANT_DEBUG_FIELD(parry),
      KOBRANT_DEBUG_FIELD(kamikaze_time_ms), KOBRANT_DEBUG_FIELD(death_pushback),
      KOBRANT_DEBUG_FIELD(dropped_by_ability), KOBRANT_DEBUG_FIELD(ignore_clone),
      KOBRANT_DEBUG_FIELD(ignore_resurrect), KOBRANT_DEBUG_FIELD(fly_direct_paths),
      KOBRANT_DEBUG_FIELD(projectile_y_offset), KOBRANT_DEBUG_FIELD(evo), KOBRANT_DEBUG_FIELD(form_of),
      KOBRANT_DEBUG_FIELD(ability), KOBRANT_DEBUG_FIELD(idle_buff), KOBRANT_DEBUG_FIELD(idle_area),
      KOBRANT_DEBUG_FIELD(deploy_spawn_area), KOBRANT_DEBUG_FIELD(combo),
      KOBRANT_DEBUG_FIELD(override_attack_finish), KOBRANT_DEBUG_FIELD(chain_hit), KOBRANT_DEBUG_FIELD(ramp),
      KOBRANT_DEBUG_FIELD(avoidance_as_obstacle));
};

}  // namespace kobrant
