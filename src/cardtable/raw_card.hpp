/*
 * Declares the card-row record: 101 fields whose declaration order is their field number, listed
 * again in the same order in json_record. Only name and kind are required; every other field is
 * optional. Many fields hold the mechanic blocks declared in the included headers, and four are
 * kept as unparsed json::Value. The static readers are implemented in raw_card.cpp, where a
 * static_assert holds the field count at 101.
 */
#pragma once
// One row of the card table: a playable card, a crown tower, or a unit that cards and other
// units put down. Its stats, flags, names of other rows and tables, and its optional mechanic
// blocks, all as written; the card database converts and judges them. Rows of `cards` and
// `towers` are read from the document text, kept rows (units, evolutions, hero forms) from
// their kept values. In the array form every element must stand but those of `ramp` and
// `ability`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/card_kind.hpp"
#include "cardtable/raw_ability.hpp"
#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_attack_blocks.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_combo.hpp"
#include "cardtable/raw_death_spawn.hpp"
#include "cardtable/raw_enchant_friends.hpp"
#include "cardtable/raw_idle.hpp"
#include "cardtable/raw_mana.hpp"
#include "cardtable/raw_movement_blocks.hpp"
#include "cardtable/raw_parry.hpp"
#include "cardtable/raw_spawn_path.hpp"
#include "cardtable/raw_spawner.hpp"
#include "cardtable/raw_hook_blocks.hpp"
#include "cardtable/raw_spell.hpp"
#include "cardtable/raw_summon.hpp"
#include "cardtable/raw_transform.hpp"
#include "json/record.hpp"

namespace kobrant {

// Field numbers run from 0 at name to 100 at ignore_buffs, one per declared member, in this order.
struct RawCard {
  // Index 0, and one of only two entries declared required in json_record.
  std::string name;
  std::optional<std::string> display_name;
  // Index 2, the other required entry; a second, optional CardKind sits at card_table_kind.
  CardKind kind;
  std::optional<std::int32_t> elixir;
  std::optional<std::string> rarity;
  std::optional<std::int32_t> hitpoints;
  // Also the damage of the first stage of variable_damage, whose block gives only damage2 and
  // damage3.
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> hit_speed_ms;
  std::optional<std::int32_t> load_time_ms;
  std::optional<std::int32_t> speed;
  std::optional<std::int32_t> stop_movement_after_ms;
  std::optional<std::int32_t> wait_ms;
  std::optional<std::int32_t> range_milli;
  std::optional<std::int32_t> sight_range_milli;
  std::optional<std::int32_t> collision_radius_milli;
  std::optional<std::int32_t> mass;
  std::optional<std::int32_t> deploy_time_ms;
  std::optional<bool> attacks_air;
  std::optional<bool> attacks_ground;
  std::optional<bool> target_only_buildings;
  std::optional<std::int32_t> flying_height;
  std::optional<std::int32_t> area_damage_radius_milli;
  // Left as a parsed json::Value; this record reads nothing further into it.
  std::optional<json::Value> projectile;
  std::optional<std::int32_t> count;
  std::optional<std::int32_t> shield_hitpoints;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<std::int32_t> death_damage;
  std::optional<std::int32_t> death_damage_radius_milli;
  std::optional<std::int32_t> death_damage_crown_pct;
  std::optional<bool> self_as_aoe_center;
  std::optional<std::int32_t> lifetime_ms;
  // Another raw json::Value, like projectile, summon_resolution and deploy_projectile.
  std::optional<json::Value> level_scaling;
  // Holds exactly two integers, since std::array fixes the length.
  std::optional<std::array<std::int32_t, 2>> no_deploy_size_tiles;
  std::optional<bool> ignore_pushback;
  std::optional<RawSpell> spell;
  std::optional<bool> hides_when_not_attacking;
  std::optional<std::int32_t> hide_time_ms;
  std::optional<std::int32_t> up_time_ms;
  std::optional<RawSpawner> spawner;
  std::optional<RawDeathSpawn> death_spawn;
  std::optional<RawCharge> charge;
  std::optional<RawJump> jump;
  std::optional<RawDash> dash;
  std::optional<RawActionGraph> action_graph;
  std::optional<RawLifeState> life_state_spawner;
  std::optional<RawTransform> transform_at_hp;
  std::optional<RawParry> parry;
  std::optional<bool> ignore_clone;
  std::optional<bool> ignore_resurrect;
  std::optional<bool> fly_direct_paths;
  std::optional<RawIdleInvisibility> idle_invisibility;
  std::optional<RawIdleBuff> idle_buff;
  std::optional<RawIntervalSpawner> interval_spawner;
  std::optional<RawMana> mana;
  std::optional<bool> omit_from_starting_hand;
  std::optional<CardKind> card_table_kind;
  std::optional<bool> target_only_troops;
  // A whole buff record read with RawBuff's rules, not a buff name; compare ignore_buffs, which
  // holds plain strings.
  std::optional<RawBuff> ignore_targets_with_buff;
  std::optional<bool> deprioritize_targets_with_buff;
  std::optional<RawEnchantFriends> enchant_friends;
  std::optional<std::string> death_area_effect;
  std::optional<bool> death_spawn_pushback;
  std::optional<bool> hovering;
  std::optional<std::int32_t> minimum_range_milli;
  std::optional<std::string> summon_character;
  std::optional<std::int32_t> summon_radius_milli;
  std::optional<std::int32_t> summon_width_milli;
  std::optional<std::int32_t> summon_deploy_delay_ms;
  std::optional<std::int32_t> summon_deploy_delay_second_ms;
  std::optional<RawSecondSummon> second_summon;
  std::optional<json::Value> summon_resolution;
  std::optional<std::int32_t> spawn_radius_milli;
  std::optional<std::int32_t> spawn_angle_shift_deg;
  std::optional<std::int32_t> spawn_max_angle_deg;
  std::optional<std::int32_t> projectile_start_radius_milli;
  std::optional<std::int32_t> projectile_y_offset_milli;
  std::optional<bool> override_attack_finish;
  std::optional<bool> avoidance_as_obstacle;
  std::optional<bool> kamikaze;
  std::optional<std::int32_t> kamikaze_time_ms;
  std::optional<RawSpawnPathfind> spawn_pathfind;
  std::optional<bool> can_deploy_on_enemy_side;
  std::optional<RawBuffOnDamage> buff_on_damage;
  std::optional<RawReflectedAttack> reflected_attack;
  std::optional<json::Value> deploy_projectile;
  std::optional<bool> load_first_hit;
  std::optional<RawVariableDamage> variable_damage;
  std::optional<std::int32_t> attack_pushback_milli;
  std::optional<RawCombo> combo;
  std::optional<std::int32_t> death_pushback_milli;
  std::optional<RawSpecial> special;
  // Index 91. Together with ability it is one of the only two entries in json_record declared
  // optional_may_end.
  std::optional<RawRamp> ramp;
  // Index 92, the second optional_may_end entry; the fields after it are plain optional again.
  std::optional<RawAbility> ability;
  std::optional<std::string> death_spawn_projectile;
  std::optional<std::string> deploy_area_effect;
  std::optional<std::string> deploy_spawn_area;
  std::optional<std::string> spawn_area_object;
  // Each element is a RawSummonMember record, and a null element is refused by the list readers
  // for listed records.
  std::optional<std::vector<RawSummonMember>> summon_members;
  std::optional<bool> summon_offsets_x_mirrored;
  // Its melee_index and ranged_index count entries of the unit's attack sequence.
  std::optional<RawAttackSelect> attack_select;
  // The last field, index 100; a key that names no field gets 101.
  std::optional<std::vector<std::string>> ignore_buffs;

  // Keep this list in the member order above. field_index numbers follow it, and the array form
  // assigns its elements by position, so moving an entry reorders both.
  static constexpr auto json_record() {
    using R = RawCard;
    return json::record<R>(
        "RawCard", json::required("name", &R::name),
        json::optional("display_name", &R::display_name),
        json::required("kind", &R::kind),
        json::optional("elixir", &R::elixir),
        json::optional("rarity", &R::rarity),
        json::optional("hitpoints", &R::hitpoints),
        json::optional("damage", &R::damage),
        json::optional("hit_speed_ms", &R::hit_speed_ms),
        json::optional("load_time_ms", &R::load_time_ms),
        json::optional("speed", &R::speed),
        json::optional("stop_movement_after_ms", &R::stop_movement_after_ms),
        json::optional("wait_ms", &R::wait_ms),
        json::optional("range_milli", &R::range_milli),
        json::optional("sight_range_milli", &R::sight_range_milli),
        json::optional("collision_radius_milli", &R::collision_radius_milli),
        json::optional("mass", &R::mass),
        json::optional("deploy_time_ms", &R::deploy_time_ms),
        json::optional("attacks_air", &R::attacks_air),
        json::optional("attacks_ground", &R::attacks_ground),
        json::optional("target_only_buildings", &R::target_only_buildings),
        json::optional("flying_height", &R::flying_height),
        json::optional("area_damage_radius_milli", &R::area_damage_radius_milli),
        json::optional("projectile", &R::projectile),
        json::optional("count", &R::count),
        json::optional("shield_hitpoints", &R::shield_hitpoints),
        json::optional("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::optional("death_damage", &R::death_damage),
        json::optional("death_damage_radius_milli", &R::death_damage_radius_milli),
        json::optional("death_damage_crown_pct", &R::death_damage_crown_pct),
        json::optional("self_as_aoe_center", &R::self_as_aoe_center),
        json::optional("lifetime_ms", &R::lifetime_ms),
        json::optional("level_scaling", &R::level_scaling),
        json::optional("no_deploy_size_tiles", &R::no_deploy_size_tiles),
        json::optional("ignore_pushback", &R::ignore_pushback),
        json::optional("spell", &R::spell),
        json::optional("hides_when_not_attacking", &R::hides_when_not_attacking),
        json::optional("hide_time_ms", &R::hide_time_ms),
        json::optional("up_time_ms", &R::up_time_ms),
        json::optional("spawner", &R::spawner),
        json::optional("death_spawn", &R::death_spawn),
        json::optional("charge", &R::charge),
        json::optional("jump", &R::jump),
        json::optional("dash", &R::dash),
        json::optional("action_graph", &R::action_graph),
        json::optional("life_state_spawner", &R::life_state_spawner),
        json::optional("transform_at_hp", &R::transform_at_hp),
        json::optional("parry", &R::parry),
        json::optional("ignore_clone", &R::ignore_clone),
        json::optional("ignore_resurrect", &R::ignore_resurrect),
        json::optional("fly_direct_paths", &R::fly_direct_paths),
        json::optional("idle_invisibility", &R::idle_invisibility),
        json::optional("idle_buff", &R::idle_buff),
        json::optional("interval_spawner", &R::interval_spawner),
        json::optional("mana", &R::mana),
        json::optional("omit_from_starting_hand", &R::omit_from_starting_hand),
        json::optional("card_table_kind", &R::card_table_kind),
        json::optional("target_only_troops", &R::target_only_troops),
        json::optional("ignore_targets_with_buff", &R::ignore_targets_with_buff),
        json::optional("deprioritize_targets_with_buff", &R::deprioritize_targets_with_buff),
        json::optional("enchant_friends", &R::enchant_friends),
        json::optional("death_area_effect", &R::death_area_effect),
        json::optional("death_spawn_pushback", &R::death_spawn_pushback),
        json::optional("hovering", &R::hovering),
        json::optional("minimum_range_milli", &R::minimum_range_milli),
        json::optional("summon_character", &R::summon_character),
        json::optional("summon_radius_milli", &R::summon_radius_milli),
        json::optional("summon_width_milli", &R::summon_width_milli),
        json::optional("summon_deploy_delay_ms", &R::summon_deploy_delay_ms),
        json::optional("summon_deploy_delay_second_ms", &R::summon_deploy_delay_second_ms),
        json::optional("second_summon", &R::second_summon),
        json::optional("summon_resolution", &R::summon_resolution),
        json::optional("spawn_radius_milli", &R::spawn_radius_milli),
        json::optional("spawn_angle_shift_deg", &R::spawn_angle_shift_deg),
        json::optional("spawn_max_angle_deg", &R::spawn_max_angle_deg),
        json::optional("projectile_start_radius_milli", &R::projectile_start_radius_milli),
        json::optional("projectile_y_offset_milli", &R::projectile_y_offset_milli),
        json::optional("override_attack_finish", &R::override_attack_finish),
        json::optional("avoidance_as_obstacle", &R::avoidance_as_obstacle),
        json::optional("kamikaze", &R::kamikaze),
        json::optional("kamikaze_time_ms", &R::kamikaze_time_ms),
        json::optional("spawn_pathfind", &R::spawn_pathfind),
        json::optional("can_deploy_on_enemy_side", &R::can_deploy_on_enemy_side),
        json::optional("buff_on_damage", &R::buff_on_damage),
        json::optional("reflected_attack", &R::reflected_attack),
        json::optional("deploy_projectile", &R::deploy_projectile),
        json::optional("load_first_hit", &R::load_first_hit),
        json::optional("variable_damage", &R::variable_damage),
        json::optional("attack_pushback_milli", &R::attack_pushback_milli),
        json::optional("combo", &R::combo),
        json::optional("death_pushback_milli", &R::death_pushback_milli),
        json::optional("special", &R::special),
        json::optional_may_end("ramp", &R::ramp),
        json::optional_may_end("ability", &R::ability),
        json::optional("death_spawn_projectile", &R::death_spawn_projectile),
        json::optional("deploy_area_effect", &R::deploy_area_effect),
        json::optional("deploy_spawn_area", &R::deploy_spawn_area),
        json::optional("spawn_area_object", &R::spawn_area_object),
        json::optional("summon_members", &R::summon_members),
        json::optional("summon_offsets_x_mirrored", &R::summon_offsets_x_mirrored),
        json::optional("attack_select", &R::attack_select),
        json::optional("ignore_buffs", &R::ignore_buffs));
  }

  // One row; null is refused.
  static std::expected<RawCard, std::string> deserialize_text(json::Cursor& cursor);
  // A kept row (consumed): an object is the map form, an array the array form.
  static std::expected<RawCard, std::string> deserialize_value(json::Value&& value);
  // The rows of `cards` and `towers`.
  static std::expected<std::vector<RawCard>, std::string> deserialize_list_text(json::Cursor& cursor);
  // Field number in declaration order; 101 for a key that names no field.
  static std::size_t field_index(std::string_view key);
  // Comes from RecordInfo, so it follows the name given to json::record rather than a hand-written
  // literal.
  static std::string_view expecting() { return json::RecordInfo<RawCard>::name_text(); }

  // Compares all 101 members, including the json::Value ones and every nested block.
  friend bool operator==(const RawCard&, const RawCard&) = default;
};

// Paired with KOBRANT_JSON_RECORD_INSTANCE in raw_card.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawCard);

}  // namespace kobrant
