/*
 * Reads the field layout back out of the printer's text. layout_of takes a record's text and
 * returns its name and top-level field names in order. The tests compare that against a written
 * list for every record of the card data and the arena, then check the field counts of the largest
 * ones. The card and arena fingerprints hash this text, so these lists fix the names, order and
 * count the fingerprints are computed over. Renaming, reordering, adding or removing a field shows
 * up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "arena/arena.hpp"
#include "card/card_def.hpp"
#include "card/card_db.hpp"
#include "fixed/debug_text.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace kobrant {
namespace fingerprint_layout_test {

using dbg::text;

// "Name: field field ..." from the text of a record with named fields: the name before " { "
// and the name of each field at the top level, in printed order.
std::string layout_of(std::string_view t) {
  // The first " { " ends the record name. Text without it, or not ending in " }", comes back
  // marked as not a record, so the failed comparison shows what was printed.
  const std::size_t open = t.find(" { ");
  if (open == std::string_view::npos || t.substr(t.size() - 2) != " }") return "not a record: " + std::string(t);
  // The output starts with the record name and a colon, and each field then adds one space and its
  // name, as in "Rect: min max".
  std::string out(t.substr(0, open));
  out += ':';
  // i starts at the first field name; end is the index of the closing " }", so everything scanned
  // lies between the braces.
  std::size_t i = open + 3;
  const std::size_t end = t.size() - 2;
  // Each pass reads one field name and then skips its value.
  while (i < end) {
    // The first ": " at or after i ends the current field name. The value scan below always leaves
    // i at the start of a name, so the search never starts inside a value.
    const std::size_t colon = t.find(": ", i);
    out += ' ';
    out += t.substr(i, colon - i);
    // Skip the value: up to the next ", " outside brackets and quotes.
    int depth = 0;
    // quoted is true inside a string literal, where brackets, commas and colons are text and not
    // structure.
    bool quoted = false;
    std::size_t j = colon + 2;
    for (; j < end; ++j) {
      const char c = t[j];
      if (quoted) {
        // A backslash inside a string skips the next character, so an escaped quote does not end
        // the string.
        if (c == '\\') ++j;
        else if (c == '"') quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '(' || c == '[' || c == '{') {
        // Any of the three opening brackets raises depth. Only the balance matters, since a
        // separator counts only at depth 0.
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        --depth;
      } else if (depth == 0 && c == ',' && t[j + 1] == ' ') {
        break;
      }
    }
    // Steps over ", " to the next field name. After the last field j stops at end, so i becomes
    // end + 2 and the loop ends.
    i = j + 2;
  }
  return out;
}

TEST(FingerprintLayout, LayoutReaderSeesTopLevelFieldsOnly) {
  // Traced: x's value B { ... } keeps its commas at depth 1 and 2. w's quoted string hides a
  // comma, a colon, an escaped quote and a brace. So only x and w are top-level.
  EXPECT_EQ(layout_of("A { x: B { y: 1, z: [1, 2] }, w: Some((1, \"a, b: \\\" }\")) }"), "A: x w");
}

// Every record of the card data and the arena: its printed name and its fields in order. The
// names, order and count are the layout the fingerprints are computed over.
TEST(FingerprintLayout, EveryRecordPrintsItsFieldsInOrder) {
  // printed holds a default-constructed value's text, so the expected layout depends only on the
  // type's declaration to the printer and not on any data.
  struct Case {
    std::string printed;
    std::string layout;
  };
  // Each entry is the type's printed name, which drops namespaces such as shape:: and effect::,
  // followed by its fields in declared order. A nested record, variant, optional or list counts as
  // one field. CardDef, BuffDef and CardGlobals print through debug_text as in the card data text,
  // and the arena through arena_text as in its fingerprint. A field change here can change those
  // fingerprints.
  const Case cases[] = {
      {debug_text(BuffDef{}),
       "BuffDef: speed_pct hit_speed_pct spawn_speed_pct damage_per_second heal_per_second "
       "hit_frequency_ms crown_pct building_pct no_effect_to_crown_towers enable_stacking "
       "attract_pct hit_tick_from_source controlled_by_parent death_spawn ignore_buildings "
       "crown_hit clone_hold not_cloned invisible no_pushed_by_ally no_pushed_by_enemy no_damage "
       "damage_reduction damage_pct unkillable char_crown_pct over_heal_pct"},
      {debug_text(CardGlobals{}), "CardGlobals: mirror_level_offset clone_numbers clone_flags"},
      {debug_text(CardDef{}),
       "CardDef: name unit_name kind elixir rarity hitpoints damage hit_speed_ms load_time_ms "
       "speed range sight_range collision_radius mass deploy_time_ms attacks_air attacks_ground "
       "target_only_buildings flying_height area_damage_radius projectile count shield_hitpoints "
       "crown_tower_damage_percent death_damage death_damage_radius death_crown_pct "
       "self_as_aoe_center lifetime_ms level_table no_deploy_size ignore_pushback spell "
       "summon_only stop_movement_after_ms wait_ms hide spawner death_spawn charge jump level_base "
       "formation projectile_start_radius kamikaze attack_buff projectile_homing death_area_effect "
       "death_spawn_pushback dash reflect range_shot multiple_projectiles custom_first_projectile "
       "multiple_targets all_targets_hit deploy_projectile load_first_hit variable_damage "
       "attack_pushback special death_projectile deploy_area_effect spawn_area_effect hovering "
       "minimum_range spark projectile_area life_state invisible_when_idle starts_visible "
       "no_damage projectile_area_ahead spawn_pathfind can_deploy_on_enemy_side mana "
       "omit_from_starting_hand attach target_only_troops deprioritize_buff summon_members "
       "summon_offsets_x_mirrored attack_select ignore_buffs attack_buff_first enchant "
       "transform_at_hp parry kamikaze_time_ms death_pushback dropped_by_ability ignore_clone "
       "ignore_resurrect fly_direct_paths projectile_y_offset evo form_of ability idle_buff "
       "idle_area deploy_spawn_area combo override_attack_finish chain_hit ramp "
       "avoidance_as_obstacle"},
      {arena_text(Arena{}),
       "Arena: cols rows cell width height cells bit_lane_left bit_lane_right bit_no_deploy "
       "bit_water bridges water_y_min water_y_max king_blocks"},
      {text(Bridge{}), "Bridge: x_min x_max center_x"},
      {text(Rect{}), "Rect: min max"},
      {text(Vec2{}), "Vec2: x y"},
      {debug_text(EvoDef{}),
       "EvoDef: base cycles barrage duplication snipe spear ram hit_rage stages wind ghost army "
       "barrel shot_spawn fall first_hit ring shield_blast bounce attack_area impact_area "
       "fireworks soul_drain death_on_kill_only cage axe freeze_volley net dart_poison furnace "
       "chain drill rage_ghost mirror far_shot uppercut kill_heal charge_after_shield cloned_as"},
      {text(AttackAreaDef{}), "AttackAreaDef: area self_buff"},
      {text(DuplicationDef{}), "DuplicationDef: group_max hits_per_copy alive_required"},
      {text(AxeDef{}), "AxeDef: strong_damage strong_range push"},
      {text(BounceDef{}), "BounceDef: count range"},
      {debug_text(SpellDef{}), "SpellDef: shape placement"},
      {text(shape::Projectile{}), "Projectile: speed hit waves wave_interval_ms spawn"},
      {text(shape::AreaEffect{}), "AreaEffect: hit"},
      {text(shape::Echo{}), "Echo: hit then"},
      {text(shape::PulsingAreaEffect{}), "PulsingAreaEffect: hit life_ms hit_speed_ms child"},
      {text(shape::Rolling{}),
       "Rolling: airborne_speed airborne_min_distance speed range half_width half_depth hit spawn"},
      {text(shape::Fuse{}), "Fuse: fuse_ms then"},
      {text(shape::Summon{}), "Summon: unit count"},
      {text(shape::Variant{}), "Variant: options"},
      {text(shape::ScheduledArea{}), "ScheduledArea: life_ms schedule"},
      {text(shape::Clone{}), "Clone: hit hold rules"},
      {text(VariantOption{}), "VariantOption: trigger_milli precast_pending_ms card"},
      {text(SelectorFilter{}),
       "SelectorFilter: skip_hidden skip_underground skip_dash_immune skip_untargetable buildings "
       "princess_towers king_tower"},
      {text(GroundDef{}), "GroundDef: transition_ms total_ms"},
      {text(BuffApply{}), "BuffApply: buff time_ms"},
      {text(ProjectileDef{}), "ProjectileDef: speed radius"},
      {text(HideDef{}), "HideDef: hide_time_ms up_time_ms"},
      {text(JumpDef{}), "JumpDef: speed height_raw"},
      {text(ChargeDef{}), "ChargeDef: range_raw damage_special speed_multiplier_percent"},
      {text(ManaDef{}), "ManaDef: collect on_death on_death_for_opponent"},
      {text(RampDef{}), "RampDef: grace_ms levels"},
      {text(RampLevel{}), "RampLevel: at until buff"},
      {text(ComboDef{}), "ComboDef: order len stages"},
      {text(ComboStage{}), "ComboStage: damage pushback pushback_all"},
      {text(AttachDef{}), "AttachDef: unit number radius"},
      {text(AttackSelectDef{}), "AttackSelectDef: melee_range ground_only melee_damage"},
      {text(SpawnPathfindDef{}), "SpawnPathfindDef: speed morph"},
      {text(FormationDef{}),
       "FormationDef: summon_radius summon_width summon_deploy_delay_ms "
       "summon_deploy_delay_second_ms spawn_radius spawn_angle_shift_deg second_summon "
       "spawn_max_angle_deg"},
      {text(SecondSummonDef{}), "SecondSummonDef: unit count"},
      {text(SummonMemberDef{}), "SummonMemberDef: unit offset_x offset_y"},
      {text(WarpDef{}),
       "WarpDef: speed accel instant_range strike strike_damage strike_crown_pct after_crown_pct "
       "after_delay_ms available_after_ms"},
      {text(SlapDef{}),
       "SlapDef: radius hold_ms push_delay_ms push flight_ms stun landing landing_level_scaled "
       "retry_ms"},
      {text(SiegeDef{}), "SiegeDef: buff rate no_attack_ms reset_target_ms unit near_range near_start"},
      {text(LaneSwitchDef{}), "LaneSwitchDef: bomb speed"},
      {text(SoulSummonDef{}),
       "SoulSummonDef: unit base limit first_ms every_ms deploy_ms min_radius max_radius "
       "area_radius life_ms"},
      {text(FlagSpawnsDef{}), "FlagSpawnsDef: flag hide window_ms fade_ms kill_ms group spawns"},
      {text(GuardDef{}), "GuardDef: hold unit spawn_delay_ms push_radius push push_damage"},
      {text(TetherDef{}), "TetherDef: unit monster duration_ms width damage crown_damage every_ms"},
      {text(ReRollDef{}), "ReRollDef: unit log hide offset spawn_delay_ms deploy_ms heal_missing_pct"},
      {text(TombMonsterDef{}), "TombMonsterDef: passive active base hide hold window_ms fade_ms"},
      {text(QuestDef{}), "QuestDef: start_delay_ms interval_ms per_hit_ms max_resets"},
      {text(PowerShotDef{}), "PowerShotDef: middle side count distance"},
      {text(PowerArrow{}), "PowerArrow: speed damage crown_pct shot"},
      {text(SpellHit{}),
       "SpellHit: damage crown_pct radius hits_air hits_ground only_enemies only_own_troops "
       "ignore_buildings no_effect_to_crown_towers knockback buff buff2 caps_buff_time "
       "controls_buff"},
      {text(KnockbackDef{}), "KnockbackDef: distance all"},
      {text(CaptureRollDef{}),
       "CaptureRollDef: flight_speed roll_speed roll_len hit hold release hide_distance max_units"},
      {text(StrikeDef{}), "StrikeDef: hit life_ms gaps_ms speed pick delivery selector"},
      {text(SelectorDef{}), "SelectorDef: filter buffs limits ground"},
      {text(CloneRules{}), "CloneRules: distance_y preserve_shield reset_target reset_charge death_spawns"},
      {text(SpawnDef{}), "SpawnDef: unit count deploy_time_ms level_index"},
      {text(ScheduledSpawn{}), "ScheduledSpawn: delay_ms unit deploy_time_ms offset via"},
      {text(AttachedArea{}), "AttachedArea: hit level_scaled life_ms hit_speed_ms first_ms follow stay end"},
      {text(FireworksDef{}), "FireworksDef: big small"},
      {text(BarrageDef{}), "BarrageDef: bombs shot crown_damage"},
      {text(BarrageBomb{}), "BarrageBomb: x ahead life_ms"},
      {text(FarShotDef{}), "FarShotDef: range damage"},
      {text(HitRageDef{}), "HitRageDef: hits apply"},
      {text(RamPushDef{}), "RamPushDef: delay_ms radius offset strength damage"},
      {text(WitchWaves{}), "WitchWaves: first_ms every_ms count"},
      {text(SoulDrainDef{}), "SoulDrainDef: flight_ms heal waves"},
      {text(ChainHitDef{}), "ChainHitDef: count radius"},
      {text(IdleBuffDef{}), "IdleBuffDef: own idle_ms area_every_ms"},
      {text(KillHealDef{}), "KillHealDef: level below buffs"},
      {text(RangeShotDef{}),
       "RangeShotDef: range reach hits_air hits_ground only_enemies knockback pingpong_ms "
       "check_collisions start_extra random_delay_ms"},
      {text(ShotSpawnDef{}), "ShotSpawnDef: unit deploy_ms"},
      {text(FormUnit{}), "FormUnit: unit"},
      {text(FlagSpawn{}), "FlagSpawn: unit dx dy delay_ms"},
      {text(effect::DashChain{}), "DashChain: radius count speed damage second_range immune_ms pending_speed_pct"},
      {text(effect::SpawnAhead{}), "SpawnAhead: unit relative_x relative_y validate_as_building"},
      {text(effect::Areas{}), "Areas: areas start"},
      {text(effect::ActionGroup{}), "ActionGroup: steps"},
      {text(effect::Throw{}), "Throw: radius unit unit_deploy_ms start_offset speeds"},
      {text(effect::Deflect{}), "Deflect: buff active_ms radius stay"},
      {text(effect::SelfBuff{}), "SelfBuff: buff"},
      {text(effect::SpinChain{}),
       "SpinChain: radius count pending_delay_ms every_ms spin_ms pending_buff chain_buff "
       "guard_buff rest_ms area"},
      {text(effect::GroundToAir{}), "GroundToAir: unit transition_ms total_ms buff instant_range"},
      {text(effect::LevelUp{}), "LevelUp: levels heal_missing_pct quest"},
      {text(AbilityStep{}), "AbilityStep: delay_ms action"},
      {text(TauntDef{}), "TauntDef: radius life_ms hits_air hits_ground troop_ms tower_ms stop_unit"},
      {text(DismountDef{}), "DismountDef: walker mount no_collide_ms hop_y hop_ms hops mount_hold_ms blow_ms"},
      {text(WarpBackDef{}), "WarpBackDef: buff warp_delay_ms warp_y charges cooldown_ms"},
      {text(DecoyWarpDef{}),
       "DecoyWarpDef: buff buff_delay_ms warp_y warp_delay_ms decoy decoy_life_ms power_ms power "
       "stay"},
      {text(SpawnerDef{}),
       "SpawnerDef: unit number interval_ms start_time_ms pause_time_ms limit radius source "
       "to_location emit_deploy_ms below_hp_pct"},
      {text(DeathSpawnDef{}), "DeathSpawnDef: unit count radius deploy_time_ms"},
      {text(DashDef{}),
       "DashDef: damage min_range max_range cooldown_ms radius pushback_raw immune_ms speed "
       "constant_time_ms landing_time_ms"},
      {text(ReflectDef{}), "ReflectDef: damage crown_tower_damage radius buff"},
      {text(CustomShotDef{}), "CustomShotDef: speed damage radius hits_air hits_ground crown_pct"},
      {text(VariableDamageDef{}), "VariableDamageDef: damage2 damage3 time1_ms time2_ms"},
      {text(SpecialDef{}), "SpecialDef: range min_range load_time_ms projectile_speed drag_margin"},
      {text(LifeStateDef{}), "LifeStateDef: unit number action_delay_ms interval_ms offset offset_angle_deg"},
      {text(EnchantDef{}),
       "EnchantDef: first_ms cooldown_ms max_targets pick_radius buff_radius buff_delay_ms "
       "bolt_speed period added added_crown finish_ms multipliers per_attacker excluded_units "
       "excluded"},
      {text(TransformDef{}), "TransformDef: pct unit reset_target delay_ms"},
      {debug_text(AbilityDef{}), "AbilityDef: cost cast_ms trigger_ms keep_target effect"},
      {text(RamDef{}), "RamDef: push"},
      {text(WindDef{}), "WindDef: ahead half_w half_h life_ms hit_speed_ms stay_ms enemy ally"},
      {text(GhostDef{}), "GhostDef: distance pair strike_delay_ms strike"},
      {text(ArmyDef{}), "ArmyDef: general general_offset_x general_offset_y spectral spectral_buff"},
      {text(FallDef{}), "FallDef: at_hp_pct on_attack transition_ms grounded landing reset_path_ms"},
      {text(RingDef{}), "RingDef: on_start min_radius max_radius life_ms hits_air hits_ground damage crown_hit stop"},
      {text(CageDef{}), "CageDef: reach grab_delay_ms pause_ms damage hit_ms cooldown_ms hide"},
      {text(FreezeVolleyDef{}), "FreezeVolleyDef: every freeze buff area"},
      {text(NetDef{}), "NetDef: range cooldown_ms initial_ms cast_ms start_extra speed snare"},
      {text(DartPoisonDef{}),
       "DartPoisonDef: checks interval_ms tower_ms radius first_ms hits_air hits_ground delay_ms "
       "damages crown_pct"},
      {text(FurnaceDef{}), "FurnaceDef: spirit move_ms delay_ms quick_after_ms quick_ms launch_ms side_x back_y"},
      {text(EvoChainDef{}), "EvoChainDef: remember range strong towers_until weak_damage weak_speed invisible"},
      {text(DrillDef{}), "DrillDef: thresholds waves hide_ms goblin goblin_deploy_ms spawn_ms"},
      {text(RageGhostDef{}), "RageGhostDef: ghost buff life_ms radius pulse_ms area_ms buff_time_ms"},
      {text(UppercutDef{}), "UppercutDef: every push root_delay_ms root_ms"},
      {text(ParryDef{}),
       "ParryDef: cooldown_ms ready_at_deploy taken_pct reflect_pct self_lock_ms stun delays_ms "
       "group_len stun_at reflect_at"},
      {text(SparkDef{}), "SparkDef: count speed damage crown_pct range reach hits_air hits_ground only_enemies"},
      {text(SnipeDef{}),
       "SnipeDef: ammo min max clip locked_clip skip_pending skip_towers reach speed damage "
       "crown_pct"},
      {text(SpearDef{}),
       "SpearDef: min max start_radius speed damage crown_pct cooldown_ms trail_first_ms "
       "trail_every_ms"},
      {text(BarrelDef{}), "BarrelDef: at_hp_pct extra extra_offset_x extra_offset_y death_offset_x death_offset_y"},
      {text(StagesDef{}), "StagesDef: damages below cap decay_ms"},
      {text(BuffDeathSpawn{}), "BuffDeathSpawn: unit count for_other_side deploy_delay same_location"},
      {text(PairUnit{}), "PairUnit: unit"},
  };
  // Each layout is compared whole, so a mismatch shows both full field lists.
  for (const Case& c : cases) EXPECT_EQ(layout_of(c.printed), c.layout);
}

TEST(FingerprintLayout, FieldCounts) {
  // In a layout every field name follows exactly one space and the record name ends in a colon
  // without one, so the space count equals the number of top-level fields.
  auto count = [](const std::string& printed) {
    const std::string layout = layout_of(printed);
    return static_cast<std::size_t>(std::count(layout.begin(), layout.end(), ' '));
  };
  // These counts restate the length of the lists above for the largest records. Editing one of
  // those lists to match a changed record still leaves this count to update, so a layout change
  // needs two deliberate edits.
  EXPECT_EQ(count(debug_text(CardDef{})), 106u);
  EXPECT_EQ(count(debug_text(BuffDef{})), 27u);
  EXPECT_EQ(count(debug_text(EvoDef{})), 39u);
  EXPECT_EQ(count(debug_text(CardGlobals{})), 3u);
  EXPECT_EQ(count(arena_text(Arena{})), 14u);
}

}  // namespace fingerprint_layout_test
}  // namespace kobrant
