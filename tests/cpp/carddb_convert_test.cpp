/*
 * Drives convert_unit over card rows written as JSON and checks the resulting CardDef, the list of
 * other units the card names (its uses), and the exact refusal messages. row turns a text into a
 * RawCard. convert runs convert_unit with a fresh BuffTable and the tables of a
 * testing::LoaderTables. Tests fill that object's units map with the unit records that conversion
 * looks up by name. Later tests call graph_refusal, spawn_pathfind_of, bomb_shape_of, spark_of,
 * deploy_projectile_of, count_refusal and read_units_row directly, one helper at a time.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "card/convert_unit.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/units_row.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_convert_test {

using Tables = testing::LoaderTables;

// Parses JSON and deserializes it as a RawCard. A deserialize failure is only a non-fatal
// expectation, and an empty RawCard is returned in its place, so the calling test still runs to
// its own checks.
RawCard row(const std::string& json) {
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  auto r = RawCard::deserialize_value(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : RawCard{};
}

// Each call gets its own empty BuffTable, so buff row indices in a result start at 0. The ramp
// test relies on this: its two level buffs come out as rows 0 and 1.
std::expected<UnitConversion, std::string> convert(const std::string& json, Tables& t) {
  BuffTable table;
  return convert_unit(row(json), table, t.tables);
}

// The troop columns shared by most rows. The text has no braces, so each row splices it in after
// its name. Range and collision radius arrive in millitiles and appear in the CardDef multiplied
// by 18.
const std::string kTroop =
    R"("kind":"troop","rarity":"Common","hitpoints":100,"hit_speed_ms":1000,"range_milli":1200,"collision_radius_milli":500)";

// With only the required troop columns, conversion fills its defaults. unit_name copies the card
// name, count is 1, the crown tower share is 100, there is one projectile and one target, only
// ground is attacked, and the sight range equals the range.
TEST(CarddbConvert, MinimalTroopDefaults) {
  Tables t;
  auto c = convert(R"({"name":"T",)" + kTroop + "}", t);
  ASSERT_TRUE(c) << c.error();
  const CardDef& d = c->def;
  EXPECT_EQ(d.name, "T");
  EXPECT_EQ(d.unit_name, "T");
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(d.crown_tower_damage_percent, 100);
  EXPECT_EQ(d.multiple_projectiles, 1);
  EXPECT_EQ(d.multiple_targets, 1);
  EXPECT_TRUE(d.attacks_ground);
  EXPECT_FALSE(d.attacks_air);
  EXPECT_EQ(d.damage, 0);
  // A range of 1200 millitiles becomes 21600 in the CardDef.
  EXPECT_EQ(d.range, 1200 * 18);
  EXPECT_EQ(d.sight_range, d.range);
  EXPECT_EQ(d.collision_radius, 500 * 18);
  EXPECT_EQ(d.area_damage_radius, 0);
  EXPECT_FALSE(d.projectile_homing);
  EXPECT_FALSE(d.projectile || d.spawner || d.death_spawn || d.spell || d.hide || d.level_table || d.no_deploy_size);
  EXPECT_TRUE(d.ignore_buffs.empty());
  EXPECT_TRUE(c->uses.empty());
}

// The units record Arch supplies MultipleProjectiles 3 and AllTargetsHit, which the card row does
// not carry. This shows that conversion reads the record named by summon_character for these raw
// values.
TEST(CarddbConvert, ColumnValues) {
  Tables t;
  t.units["Arch"] = *json::parse(R"({"name":"Arch","raw":{"MultipleProjectiles":3,"AllTargetsHit":true}})");
  auto c = convert(R"({"name":"A","summon_character":"Arch","display_name":"Archers",)" + kTroop +
                       R"(,"count":0,"sight_range_milli":5500,"no_deploy_size_tiles":[3,4],"projectile":{"name":"Arrow","speed":600,"damage":42,"radius_milli":100,"apply_buff_before_damage":true},)"
                       R"("summon_radius_milli":700,"kamikaze":true,"kamikaze_time_ms":250,"death_pushback_milli":10,"projectile_y_offset_milli":250,)"
                       R"("level_scaling":{"reading":"object_rarity_local_1","base_level":1}})",
                   t);
  ASSERT_TRUE(c) << c.error();
  const CardDef& d = c->def;
  EXPECT_EQ(d.unit_name, "Arch");
  EXPECT_EQ(c->display_name, "Archers");
  EXPECT_EQ(d.count, 1);  // 0 reads as 1
  EXPECT_EQ(d.sight_range, 5500 * 18);
  // Tile counts [3,4] become 54000 and 72000, that is 3 and 4 times 18000.
  EXPECT_EQ(d.no_deploy_size, (Vec2{54000, 72000}));
  ASSERT_TRUE(d.projectile);
  EXPECT_EQ(d.projectile->speed, 600);
  // The projectile's radius_milli 100 becomes 1800, while its speed of 600 is kept as given.
  EXPECT_EQ(d.projectile->radius, 1800);
  EXPECT_EQ(d.damage, 42);  // the projectile's damage replaces the row's
  // The row names no homing column, yet projectile_homing is set. Without a projectile
  // (MinimalTroopDefaults) it stays false.
  EXPECT_TRUE(d.projectile_homing);
  // The projectile's apply_buff_before_damage is carried onto the card as attack_buff_first.
  EXPECT_TRUE(d.attack_buff_first);
  EXPECT_EQ(d.formation.summon_radius, 700 * 18);
  EXPECT_FALSE(d.kamikaze);
  EXPECT_EQ(d.kamikaze_time_ms, 250);
  // death_pushback_milli 10 becomes 180, and projectile_y_offset_milli 250 becomes 4500 on the
  // next line.
  EXPECT_EQ(d.death_pushback, 180);
  EXPECT_EQ(d.projectile_y_offset, 4500);
  EXPECT_EQ(d.level_base, 1);
  EXPECT_EQ(d.multiple_projectiles, 3);
  EXPECT_TRUE(d.all_targets_hit);
}

// The first summon member is the card's own unit and adds no use. Only other units are listed,
// each tagged with where it is used: the death area effect comes first, then member index 1 (Pal).
// The member offsets are kept in millitiles, not multiplied by 18.
TEST(CarddbConvert, SummonsAndTheirUses) {
  Tables t;
  auto c = convert(R"({"name":"M","summon_character":"M",)" + kTroop +
                       R"(,"count":2,"summon_members":[{"character":"M","offset_x_milli":400,"offset_y_milli":0},)"
                       R"({"character":"Pal","offset_x_milli":-400,"offset_y_milli":0}],"death_area_effect":"Puddle"})",
                   t);
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(c->def.summon_members);
  EXPECT_EQ((*c->def.summon_members)[0].offset_x, 400);  // millitiles as read
  ASSERT_EQ(c->uses.size(), 2u);
  EXPECT_EQ(c->uses[0], (NamedUse{UnitUse::of(UnitUse::DeathAreaEffect), "Puddle"}));
  EXPECT_EQ(c->uses[1], (NamedUse{UnitUse::indexed(UnitUse::SummonMember, 1), "Pal"}));

  // A negative summon_width_milli is refused on its own (see Refusals) but kept beside a second
  // summon of count 1, scaled from -1 to -18. The second summon's character stays kUnresolved, and
  // its name B is listed as a use.
  auto second = convert(R"({"name":"S",)" + kTroop + R"(,"second_summon":{"character":"B","count":1},"summon_width_milli":-1})", t);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->def.formation.summon_width, -18);  // kept beside a second summon of one
  EXPECT_EQ(second->def.formation.second_summon, (SecondSummonDef{kUnresolved, 1}));
  EXPECT_EQ(second->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::SecondSummon), "B"}}));
}

// A complete life-state controller or interval spawner with its graph; `over` replaces keys.
std::string life_block(const std::string& over) {
  // The returned text begins with a comma and leaves the life_state_spawner object open. over is
  // appended inside that object before its closing brace, so a key in over repeats one of the
  // block's keys. Callers add the card's own closing brace.
  return R"(,"action_graph":{"class_types":["ActionGroup","ActionPlayEffect","ActionGoblinHutLifeState"],"mechanic":true},)"
         R"("life_state_spawner":{"character":"G","object_filter":"DefaultCharacterTargets","number":1,"spawn_interval_ms":100,)"
         R"("action_delay_ms":0,"offset_milli":1,"offset_angle_deg":0)" +
         over + "}";
}
// Builds an interval spawner in the same way. Its graph runs only the interval, effect, animator
// and spawn-to-location actions and spawns CharacterType:G, which matches the block's character G.
// NO_SUMMON is its only pause tag.
std::string interval_block(const std::string& over) {
  return R"(,"action_graph":{"class_types":["ActionInterval","ActionPlayEffect","ActionAnimatorLayer","ActionSpawnToLocation"],)"
         R"("spawns":["CharacterType:G"],"mechanic":true},)"
         R"("interval_spawner":{"character":"G","affected_by_spawn_speed":true,"pause_tags":["NO_SUMMON"],)"
         R"("start_counter_at_ms":0,"interval_ms":1000,"mirrored_x":0,"mirrored_y":3)" +
         over + "}";
}

// Every case must be refused with exactly this message. The first five cases each drop one column,
// and each message names the column that is missing. Messages render an absent value as None and a
// present one as Some(..), and these are compared literally.
TEST(CarddbConvert, Refusals) {
  struct Case {
    std::string json;
    const char* error;
  };
  // A life-state block with a graph but no number or character. The case built from it strips the
  // closing brace with substr and appends number 1 and an empty character, so the empty character
  // is the only fault left.
  const std::string life = R"(,"action_graph":{"class_types":["ActionGroup"],"mechanic":true},"life_state_spawner":{"character":"G","object_filter":"DefaultCharacterTargets","spawn_interval_ms":100,"action_delay_ms":0,"offset_milli":1,"offset_angle_deg":0})";
  // A buff with only a speed multiplier, which converts on its own (see the buff test). Refusals
  // built from it therefore come from where it is used. A bare {"name":"Slow"}, in contrast, is
  // refused for lacking any mechanic.
  const std::string kSlow = R"({"name":"Slow","speed_multiplier_raw":-30})";
  // An underground walk with a positive speed and the enemy-side deploy it needs. Cases add one
  // column to it to show what the walk cannot stand beside.
  const std::string kWalk = R"(,"spawn_pathfind":{"speed":30},"can_deploy_on_enemy_side":true)";
  // When a unit carries several action blocks, the message lists each block present instead of
  // stopping at the first. The three Idle and Multi style refusals that need a unit record rely on
  // the records set up inside the loop below.
  const Case cases[] = {
      {R"({"name":"X","kind":"troop","hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1})", "missing rarity"},
      {R"({"name":"X","kind":"troop","rarity":"Common","hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1})",
       "missing hitpoints"},
      {R"({"name":"X","kind":"troop","rarity":"Common","hitpoints":1,"range_milli":1,"collision_radius_milli":1})",
       "missing hit_speed_ms"},
      {R"({"name":"X","kind":"troop","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"collision_radius_milli":1})",
       "missing range_milli"},
      {R"({"name":"X","kind":"troop","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"range_milli":1})",
       "missing collision_radius_milli"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile":"ArcherArrow"})",
       "projectile given as \"ArcherArrow\" carries no speed; need an object"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile":{"name":"P"}})", "projectile without speed"},
      // The missing speed is reported before a buff the shot could not carry either.
      {R"({"name":"X",)" + kTroop + R"(,"projectile":{"name":"P","target_buff":{"name":"Slow"}}})",
       "projectile without speed"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile":{"name":"P","speed":1,"target_buff":{"name":"Slow"}}})",
       "the unit's projectile: buff Slow has no multiplier, damage or heal: its mechanic is not in the columns"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_width_milli":-1})", "summon_width_milli -1 < 0"},
      {R"({"name":"X",)" + kTroop +
           R"(,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0},{"character":"Y","offset_x_milli":0,"offset_y_milli":0},{"character":"Z","offset_x_milli":0,"offset_y_milli":0}]})",
       "summon_members: 3 members for a card of 1"},
      {R"({"name":"X",)" + kTroop + R"(,"card_table_kind":"troop"})", "a Troop card whose unit is a Troop is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"life_state_spawner":{"number":1},"parry":{}})",
       "the unit carries more than one action block (a life-state controller and a counter); not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"life_state_spawner":{},"interval_spawner":{},"parry":{}})",
       "the unit carries more than one action block (a life-state controller, an interval spawner and a counter); not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"attack_select":{},"enchant_friends":{},"transform_at_hp":{},"parry":{}})",
       "the unit carries more than one action block (an attack selector, an enchant, a transformation and a counter); not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"action_graph":{"class_types":["ActionGroup","ActionPlayEffect"],"mechanic":true}})",
       "the unit runs an action graph this loader does not read (ActionGroup, ActionPlayEffect)"},
      {R"({"name":"X",)" + kTroop + R"(,"action_graph":{"class_types":["ActionGroup"],"mechanic":true},"life_state_spawner":{"object_filter":"DefaultCharacterTargets"}})",
       "the unit's life-state controller: 0 units a wave; not simulated"},
      {R"({"name":"X",)" + kTroop + life.substr(0, life.size() - 1) + R"(,"number":1,"character":""}})",
       "the unit's life-state controller spawns no character"},
      {R"({"name":"X",)" + kTroop +
           R"(,"action_graph":{"class_types":["ActionInterval"],"spawns":["CharacterType:G"],"mechanic":true},"interval_spawner":{"character":"G","affected_by_spawn_speed":true,"start_counter_at_ms":0,"interval_ms":1000,"mirrored_x":0,"mirrored_y":0,"health_pct":100}})",
       "the unit's interval spawner: a health share of Some(100); not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"hides_when_not_attacking":true,"hide_time_ms":1})",
       "hides_when_not_attacking needs non-negative hide_time_ms and up_time_ms on a building; got Some(1) / None on a Troop"},
      {R"({"name":"X",)" + kTroop + R"(,"hides_when_not_attacking":true,"hide_time_ms":1,"up_time_ms":2})",
       "hides_when_not_attacking needs non-negative hide_time_ms and up_time_ms on a building; got Some(1) / Some(2) on a Troop"},
      {R"({"name":"X",)" + kTroop + R"(,"up_time_ms":1})", "hide_time_ms None / up_time_ms Some(1) on a card that does not hide"},
      {R"({"name":"X",)" + kTroop + R"(,"no_deploy_size_tiles":[0,2]})",
       "no_deploy_size_tiles [0, 2] is not two positive tile counts"},
      {R"({"name":"X",)" + kTroop + R"(,"spawn_pathfind":{"morph":"Hut"},"can_deploy_on_enemy_side":true})",
       "the unit travels underground with SpawnPathfindSpeed None, not a positive speed"},
      {R"({"name":"X",)" + kTroop + R"(,"spawn_pathfind":{"speed":0}})",
       "the unit travels underground with SpawnPathfindSpeed Some(0), not a positive speed"},
      {R"({"name":"X",)" + kTroop + R"(,"target_only_troops":true,"target_only_buildings":true})",
       "a unit that targets only troops and only buildings"},
      {R"({"name":"X",)" + kTroop + R"(,"second_summon":{"character":"B"}})",
       "second_summon block half blank: Some(\"B\") / None"},
      {R"({"name":"X","kind":"building","rarity":"Common","deploy_time_ms":100,"death_area_effect":"A","collision_radius_milli":1})",
       "a hitpoint-less building whose death leaves an area is a spell summon's bottle; only a spell summon releases one"},
      {R"({"name":"X",)" + kTroop + R"(,"spawner":{"character":"A","number":1,"pause_time_ms":1,"character2":"B"}})",
       "spawner SpawnCharacter2 B: a second periodic unit is not simulated"},
      // The life-state controller, one check at a time: a later key overrides the complete block.
      {R"({"name":"X",)" + kTroop + R"(,"life_state_spawner":{"character":"G","number":1}})",
       "the unit's life-state controller: no action graph carries it; not simulated"},
      {R"({"name":"X",)" + kTroop + life_block("") + R"(,"action_graph":{"class_types":["ActionGroup","ActionSpawn"]}})",
       "the unit's life-state controller: the graph runs more than the controller (ActionGroup, ActionSpawn); not simulated"},
      {R"({"name":"X",)" + kTroop + life_block("") + R"(,"action_graph":{"class_types":["ActionGroup"],"spawns":["CharacterType:G"]}})",
       "the unit's life-state controller: the graph runs more than the controller (ActionGroup); not simulated"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"object_filter":null)") + "}",
       "the unit's life-state controller: object filter None; not simulated"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"object_filter":"Air")") + "}",
       "the unit's life-state controller: object filter Some(\"Air\"); not simulated"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"number":2)") + "}", "the unit's life-state controller: 2 units a wave; not simulated"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"spawn_interval_ms":0)") + "}", "the unit's life-state controller has no SpawnInterval"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"action_delay_ms":null)") + "}", "the unit's life-state controller has no ActionDelay"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"action_delay_ms":-1)") + "}", "the unit's life-state controller has no ActionDelay"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"offset_milli":0)") + "}", "the unit's life-state controller has no SpawnOffset"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"offset_angle_deg":null)") + "}",
       "the unit's life-state controller has no SingleDeployOffsetAngle"},
      {R"({"name":"X",)" + kTroop + life_block(R"(,"character":null)") + "}", "the unit's life-state controller spawns no character"},
      // The interval spawner, likewise.
      {R"({"name":"X",)" + kTroop + R"(,"interval_spawner":{"character":"G"}})",
       "the unit's interval spawner: no action graph carries it; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"character":"")") + "}", "the unit's interval spawner: it spawns no character; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"action_graph":{"class_types":["ActionInterval","ActionDash"],"spawns":["CharacterType:G"]}})",
       "the unit's interval spawner: the graph runs more than the interval and its spawn (ActionInterval, ActionDash); not simulated"},
      // The health action is read only beside a health share.
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"action_graph":{"class_types":["ActionRunActionAtHealth"],"spawns":["CharacterType:G"]}})",
       "the unit's interval spawner: the graph runs more than the interval and its spawn (ActionRunActionAtHealth); not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"action_graph":{"class_types":["ActionInterval"],"spawns":["CharacterType:G","CharacterType:H"]}})",
       "the unit's interval spawner: the graph spawns CharacterType:G, CharacterType:H rather than the block's one character; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"action_graph":{"class_types":["ActionInterval"],"spawns":["CharacterType:H"]}})",
       "the unit's interval spawner: the graph spawns CharacterType:H rather than the block's one character; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"affected_by_spawn_speed":null)") + "}",
       "the unit's interval spawner: an interval that does not run at the spawner's SpawnSpeed; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"pause_tags":["UNIT_CUSTOM_TAG_1","NO_SUMMON","STUNNED","X"])") + "}",
       "the unit's interval spawner: pause tag STUNNED; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"start_counter_at_ms":-1)") + "}", "the unit's interval spawner has no StartCounterAt"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"interval_ms":0)") + "}", "the unit's interval spawner has no Interval"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"mirrored_y":null)") + "}",
       "the unit's interval spawner: its spawn has no MirroredX / MirroredY; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"mirrored_x":1)") + "}",
       "the unit's interval spawner: MirroredX 1, an x offset nothing measured; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"deploy_time_ms":-1)") + "}", "the unit's interval spawner: DeployTime -1; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block(R"(,"health_pct":0)") + "}",
       "the unit's interval spawner: a health share of Some(0); not simulated"},
      // Idle invisibility.
      {R"({"name":"X",)" + kTroop + R"(,"idle_invisibility":{"time_ms":1}})",
       "an invisibility that keeps area damage off is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"idle_invisibility":{"time_ms":0,"area_damage_when_invisible":true}})",
       "an invisibility with no BuffWhenNotAttackingTime on a unit that survives its hit"},
      {R"({"name":"X",)" + kTroop + R"(,"kamikaze":true,"kamikaze_time_ms":5,"idle_invisibility":{"area_damage_when_invisible":true}})",
       "an invisibility with no BuffWhenNotAttackingTime on a unit that survives its hit"},
      {R"({"name":"X",)" + kTroop + R"(,"idle_invisibility":{"time_ms":1,"area_damage_when_invisible":true},"idle_buff":{}})",
       "a unit with an idle invisibility and an idle buff; not simulated"},
      {R"({"name":"Idler",)" + kTroop + "}", "the unit's BuffWhenNotAttacking Cloak is read by nothing in this file; not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile":{"speed":"fast"}})",
       "projectile: invalid type: string \"fast\", expected i32"},
      {R"({"name":"X",)" + kTroop + R"(,"buff_on_damage":{"time_ms":1}})", "buff_on_damage without a buff"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile":{"speed":1,"target_buff":)" + kSlow + R"(,"buff_time_ms":100},"buff_on_damage":{"buff":)" + kSlow + R"(,"time_ms":200}})",
       "the unit carries both a projectile TargetBuff and a BuffOnDamage; not simulated"},
      {R"({"name":"X","kind":"building","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1,"spawner":{"character":"R","number":1,"attach":true}})",
       "an attached rider on a building is not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"spawner":{"character":"S","number":1,"pause_time_ms":1}})",
       "the unit carries a Spawn* block and an interval spawner; not simulated"},
      {R"({"name":"X",)" + kTroop + interval_block("") + R"(,"spawner":{"character":"R","number":1,"attach":true}})",
       "the unit carries attached riders and an interval spawner; not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"ignore_targets_with_buff":)" + kSlow + "}",
       "a unit that ignores every target carrying a buff (IgnoreTargetsWithBuff without DeprioritizeTargetsWithBuff) is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"deprioritize_targets_with_buff":true})",
       "DeprioritizeTargetsWithBuff with no IgnoreTargetsWithBuff"},
      // Ramp levels.
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[{"at":0}]}})", "a ramp level with no buff"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[{"at":256,"buff":)" + kSlow + "}]}}",
       "a ramp level's count"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[{"at":-1,"buff":)" + kSlow + "}]}}",
       "a ramp level's count"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[{"at":0,"until":256,"buff":)" + kSlow + "}]}}",
       "a ramp level's last count"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":0,"levels":[{"at":0,"until":255,"buff":)" + kSlow + "}]}}",
       "a ramp with no grace or no level"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[]}})", "a ramp with no grace or no level"},
      {R"({"name":"X",)" + kTroop + R"(,"attack_pushback_milli":-1})", "attack_pushback_milli -1 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"death_area_effect":"D","projectile":{"speed":1,"spawn_area_effect_object":"P"}})",
       "a card whose death and projectile both leave areas is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"second_summon":{"character":"B","count":0}})", "second_summon B: count 0 < 1"},
      // Summon members.
      {R"({"name":"X",)" + kTroop + R"(,"count":2,"summon_width_milli":5,"summon_members":[{"character":"X"},{"character":"Y"}]})",
       "summon_members beside a SummonWidth line or a second summon is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_character":"X","count":2,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0},{"offset_x_milli":0,"offset_y_milli":0}]})",
       "summon_members[1]: no character"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_character":"X","count":2,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0},{"character":"Y","offset_x_milli":0}]})",
       "summon_members[1] Y: an offset is blank"},
      {R"({"name":"X",)" + kTroop + R"(,"count":2,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0},{"character":"Y","offset_x_milli":0,"offset_y_milli":0}]})",
       "summon_members[0] X is not the card's own unit None"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_character":"Z","count":2,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0},{"character":"Y","offset_x_milli":0,"offset_y_milli":0}]})",
       "summon_members[0] X is not the card's own unit Some(\"Z\")"},
      // What the underground walk and a deploy spawn area exclude.
      {R"({"name":"X",)" + kTroop + kWalk + R"(,"count":2})", "a count of 2 beside the underground walk is not simulated"},
      {R"({"name":"X",)" + kTroop + kWalk + R"(,"second_summon":{"character":"B","count":1}})",
       "a second summon beside the underground walk is not simulated"},
      {R"({"name":"X",)" + kTroop + kWalk + R"(,"spawner":{"character":"R","number":1,"attach":true}})",
       "attached riders beside the underground walk is not simulated"},
      {R"({"name":"X","kind":"building","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1)" + kWalk + "}",
       "a building with no SpawnPathfindMorph beside the underground walk is not simulated"},
      {R"({"name":"X","kind":"building","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1,"deploy_spawn_area":"A"})",
       "a card of kind Building beside a deploy spawn area is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"count":3,"deploy_spawn_area":"A"})", "a count of 3 beside a deploy spawn area is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"second_summon":{"character":"B","count":1},"deploy_spawn_area":"A"})",
       "a second summon or members at offsets beside a deploy spawn area is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"deploy_area_effect":"E","deploy_spawn_area":"A"})",
       "an underground walk, attached riders or a deploy area effect beside a deploy spawn area is not simulated"},
      {R"({"name":"X",)" + kTroop + kWalk + R"(,"deploy_spawn_area":"A"})",
       "an underground walk, attached riders or a deploy area effect beside a deploy spawn area is not simulated"},
      // Every column that must not be negative names itself.
      {R"({"name":"X",)" + kTroop + R"(,"summon_radius_milli":-2})", "summon_radius_milli -2 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_deploy_delay_ms":-3})", "summon_deploy_delay_ms -3 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_deploy_delay_second_ms":-4})", "summon_deploy_delay_second_ms -4 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"spawn_radius_milli":-5})", "spawn_radius_milli -5 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"spawn_max_angle_deg":-6})", "spawn_max_angle_deg -6 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"death_pushback_milli":-7})", "death_pushback_milli -7 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"projectile_start_radius_milli":-8})", "projectile_start_radius_milli -8 < 0"},
      {R"({"name":"X",)" + kTroop + R"(,"minimum_range_milli":-9})", "minimum_range_milli -9 < 0"},
      {R"({"name":"Multi",)" + kTroop + "}", "MultipleProjectiles 0 is not a count of at least 1"},
      {R"({"name":"X",)" + kTroop + R"(,"death_area_effect":"D","deploy_projectile":{"name":"P","damage":1,"radius_milli":1}})",
       "the unit carries both a deploy projectile and a death area effect; not simulated (spell `shape_of` names one)"},
      {R"({"name":"X",)" + kTroop + R"(,"spawn_pathfind":{"speed":30}})",
       "the unit travels underground to the tap (SpawnPathfindSpeed Some(30)) without CanDeployOnEnemySide, a territory "
       "not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"deploy_projectile":{"speed":"slow"}})",
       "deploy_projectile: invalid type: string \"slow\", expected i32"},
      {R"({"name":"X",)" + kTroop + R"(,"deploy_projectile":{"name":"P","action_graph":{"class_types":["ActionX"],"mechanic":true}}})",
       "deploy projectile P runs an action graph this loader does not read (ActionX)"},
      {R"({"name":"X",)" + kTroop + R"(,"deploy_projectile":{"name":"P","damage":1,"radius_milli":1,"spawn_character":"Z"}})",
       "deploy projectile P with a spawn, a target cap, an area effect or a buff is not simulated"},
      {R"({"name":"X",)" + kTroop + R"(,"deploy_projectile":{"name":"P","radius_milli":1}})", "deploy projectile P carries no damage"},
      {R"({"name":"X",)" + kTroop + R"(,"summon_members":[{"character":"X","offset_x_milli":0,"offset_y_milli":0}]})",
       "summon_members: 1 members for a card of 1"},
      // A buff a block refuses names the block.
      {R"({"name":"X",)" + kTroop + R"(,"buff_on_damage":{"buff":{"name":"Empty"},"time_ms":1}})",
       "the unit's BuffOnDamage: buff Empty has no multiplier, damage or heal: its mechanic is not in the columns"},
      {R"({"name":"X",)" + kTroop + R"(,"deprioritize_targets_with_buff":true,"ignore_targets_with_buff":{"name":"Empty"}})",
       "the unit's IgnoreTargetsWithBuff: buff Empty has no multiplier, damage or heal: its mechanic is not in the columns"},
      {R"({"name":"X",)" + kTroop + R"(,"ramp":{"grace_ms":1,"levels":[{"at":0,"buff":{"name":"Empty"}}]}})",
       "a ramp level: buff Empty has no multiplier, damage or heal: its mechanic is not in the columns"},
  };
  // Each case gets fresh Tables holding two unit records. Idler's record carries a
  // BuffWhenNotAttacking that nothing reads, and Multi's carries MultipleProjectiles 0. The cases
  // named Idler and Multi give no summon_character, so their unit name is the card name and these
  // records are the ones read.
  for (const auto& c : cases) {
    Tables t;
    t.units["Idler"] = *json::parse(R"({"raw":{"BuffWhenNotAttacking":"Cloak"}})");
    t.units["Multi"] = *json::parse(R"({"raw":{"MultipleProjectiles":0}})");
    auto r = convert(c.json, t);
    // ASSERT_FALSE leaves the test if a case converts, so the error is only read from a refusal.
    // The JSON is streamed with both checks to identify the failing case.
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

TEST(CarddbConvert, SpawnersOfTheActionGraph) {
  Tables t;
  // With these overrides, offset_milli 1000 becomes 18000, while the action delay 250, the spawn
  // interval 700 and the angle 45 are kept as given. The character stays kUnresolved and is listed
  // as a LifeState use of G.
  auto life_state = convert(R"({"name":"L",)" + kTroop +
                                life_block(R"(,"spawn_interval_ms":700,"action_delay_ms":250,"offset_milli":1000,"offset_angle_deg":45)") + "}",
                            t);
  ASSERT_TRUE(life_state) << life_state.error();
  EXPECT_EQ(life_state->def.life_state, (LifeStateDef{kUnresolved, 1, 250, 700, 18000, 45}));
  EXPECT_EQ(life_state->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::LifeState), "G"}}));

  // At a health share the graph may also run the health action.
  auto timed = convert(R"({"name":"I",)" + kTroop +
                           interval_block(R"(,"start_counter_at_ms":700,"deploy_time_ms":400,"health_pct":50,"pause_tags":["UNIT_CUSTOM_TAG_1","NO_SUMMON"])") +
                           R"(,"action_graph":{"class_types":["ActionInterval","ActionRunActionAtHealth"],"spawns":["CharacterType:G"],"mechanic":true}})",
                       t);
  ASSERT_TRUE(timed) << timed.error();
  // The interval spawner maps onto SpawnerDef as follows: interval_ms 1000 becomes pause_time_ms
  // while interval_ms is 0, start_counter_at_ms 700 becomes start_time_ms, and mirrored (0,3)
  // becomes to_location. deploy_time_ms 400 becomes emit_deploy_ms, and health_pct 50 becomes
  // below_hp_pct.
  SpawnerDef want;
  want.number = 1;
  want.interval_ms = 0;
  want.start_time_ms = 700;
  want.pause_time_ms = 1000;
  want.source = SpawnSource::ActionInterval;
  want.to_location = std::pair{0, 3};
  want.emit_deploy_ms = 400;
  want.below_hp_pct = 50;
  EXPECT_EQ(timed->def.spawner, want);
  // The spawned character G is listed as a Spawner use, not as a LifeState one.
  EXPECT_EQ(timed->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::Spawner), "G"}}));

  // Ramp levels hold their buff for as long as a battle can last.
  auto ramp = convert(R"({"name":"R",)" + kTroop +
                          R"(,"ramp":{"grace_ms":2000,"levels":[{"at":0,"until":2,"buff":{"name":"Up","hit_speed_multiplier_raw":20}},)"
                          R"({"at":255,"until":255,"buff":{"name":"Up2","hit_speed_multiplier_raw":40}}]}})",
                      t);
  // Each level's buff gets its own row in this call's fresh table, in level order, so Up is row 0
  // and Up2 is row 1. Counts of 255 are accepted here, while 256 and -1 are refused in Refusals,
  // and both levels are given the same buff time.
  ASSERT_TRUE(ramp) << ramp.error();
  ASSERT_TRUE(ramp->def.ramp);
  EXPECT_EQ(*ramp->def.ramp, (RampDef{2000, {RampLevel{0, 2, BuffApply{0, 536870911}}, RampLevel{255, 255, BuffApply{1, 536870911}}}}));

  // A unit that dies by its own hit needs no idle time to turn invisible.
  auto hidden = convert(R"({"name":"K",)" + kTroop +
                            R"(,"kamikaze":true,"idle_invisibility":{"area_damage_when_invisible":true,"starts_hidden":false}})",
                        t);
  // With kamikaze set and no time_ms, the idle time is 0. starts_hidden false turns into
  // starts_visible true.
  ASSERT_TRUE(hidden) << hidden.error();
  EXPECT_EQ(hidden->def.invisible_when_idle, 0);
  EXPECT_TRUE(hidden->def.starts_visible);
  EXPECT_TRUE(hidden->def.kamikaze);
  // A chain needs two hits; its radius is in subtiles, 0 when blank or below 1.
  for (const auto& [shot, chain_want] : {std::pair{std::string(R"("chained_hit_count":1,"chained_hit_radius_milli":500)"), std::optional<ChainHitDef>()},
                                   {R"("chained_hit_count":3,"chained_hit_radius_milli":500)", ChainHitDef{3, 9000}},
                                   {R"("chained_hit_count":2)", ChainHitDef{2, 0}},
                                   {R"("chained_hit_count":2,"chained_hit_radius_milli":-5)", ChainHitDef{2, 0}}}) {
    // A chained_hit_count of 1 gives no chain at all. A radius of 500 becomes 9000, and a missing
    // or negative radius becomes 0.
    auto chain = convert(R"({"name":"C",)" + kTroop + R"(,"projectile":{"speed":1,)" + shot + "}}", t);
    ASSERT_TRUE(chain) << chain.error();
    EXPECT_EQ(chain->def.chain_hit, chain_want) << shot;
  }
  // Riders may ride a unit whose interval spawner runs only at a health share.
  auto mounted = convert(R"({"name":"M",)" + kTroop + interval_block(R"(,"health_pct":50)") +
                             R"(,"action_graph":{"class_types":["ActionInterval","ActionRunActionAtHealth"],"spawns":["CharacterType:G"],"mechanic":true},)"
                             R"("spawner":{"character":"R","number":1,"attach":true}})",
                         t);
  // Refusals rejects attached riders beside an interval spawner that has no health share. With
  // health_pct 50 the pair is accepted, and both attach and spawner are set.
  ASSERT_TRUE(mounted) << mounted.error();
  EXPECT_TRUE(mounted->def.attach && mounted->def.spawner);
  // A summon resolution replaces the second summon.
  auto resolved = convert(R"({"name":"S",)" + kTroop + R"(,"second_summon":{"character":"B","count":1},"summon_resolution":{}})", t);
  // With summon_resolution present, the second summon is dropped and its use of B goes with it.
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_FALSE(resolved->def.formation.second_summon);
  EXPECT_TRUE(resolved->uses.empty());
  // Only an underground walk lets a unit be deployed on the enemy side.
  auto side = convert(R"({"name":"D",)" + kTroop + R"(,"can_deploy_on_enemy_side":true})", t);
  // can_deploy_on_enemy_side alone is accepted but cleared. With a spawn_pathfind speed it is
  // kept, while a walk without the flag is refused (see Refusals).
  ASSERT_TRUE(side) << side.error();
  EXPECT_FALSE(side->def.can_deploy_on_enemy_side);
  auto walker = convert(R"({"name":"D",)" + kTroop + R"(,"can_deploy_on_enemy_side":true,"spawn_pathfind":{"speed":30}})", t);
  ASSERT_TRUE(walker) << walker.error();
  EXPECT_TRUE(walker->def.can_deploy_on_enemy_side);

  // Without starts_hidden it starts hidden; its idle time is its BuffWhenNotAttackingTime.
  auto idle = convert(R"({"name":"K",)" + kTroop + R"(,"idle_invisibility":{"time_ms":1500,"area_damage_when_invisible":true}})", t);
  ASSERT_TRUE(idle) << idle.error();
  EXPECT_EQ(idle->def.invisible_when_idle, 1500);
  EXPECT_FALSE(idle->def.starts_visible);
}

// A building row may leave out range_milli, which a troop may not (see Refusals). Its range is
// then 0, and both attack flags are cleared, even the attacks_air the row sets, while hit_speed_ms
// is still required.
TEST(CarddbConvert, AttacklessBuildings) {
  Tables t;
  auto wall = convert(R"({"name":"W","kind":"building","rarity":"Common","hitpoints":500,"hit_speed_ms":1,"collision_radius_milli":900,"attacks_air":true})", t);
  ASSERT_TRUE(wall) << wall.error();
  EXPECT_EQ(wall->def.range, 0);
  EXPECT_FALSE(wall->def.attacks_air);
  EXPECT_FALSE(wall->def.attacks_ground);
  auto no_speed = convert(R"({"name":"W","kind":"building","rarity":"Common","hitpoints":500,"collision_radius_milli":900})", t);
  ASSERT_FALSE(no_speed);
  EXPECT_EQ(no_speed.error(), "missing hit_speed_ms");
}

TEST(CarddbConvert, Helpers) {
  // graph_refusal returns nothing for a graph not marked as a mechanic, whatever its class types.
  // Once the graph is marked, the refusal names the class types and then, after a semicolon, the
  // spawns.
  RawActionGraph g;
  g.class_types = {"ActionGroup", "ActionPlayEffect"};
  EXPECT_FALSE(graph_refusal(g, "the unit"));  // not marked as a mechanic
  g.mechanic = true;
  g.spawns = {"A", "B"};
  EXPECT_EQ(graph_refusal(g, "the unit"),
            "the unit runs an action graph this loader does not read (ActionGroup, ActionPlayEffect; spawns A, B)");

  // An underground block with neither speed nor morph is no walk, even off the enemy side.
  auto no_walk = spawn_pathfind_of(RawSpawnPathfind{}, false);
  ASSERT_TRUE(no_walk) << no_walk.error();
  EXPECT_EQ(*no_walk, (std::pair<std::optional<SpawnPathfindDef>, std::optional<std::string>>{}));
  // With both a speed and a morph, and the enemy-side flag set, spawn_pathfind_of returns the walk
  // with its morph target left kUnresolved. The morph name comes back as the pair's second
  // element.
  RawSpawnPathfind morphing;
  morphing.speed = 30;
  morphing.morph = "Hut";
  auto walk = spawn_pathfind_of(morphing, true);
  ASSERT_TRUE(walk) << walk.error();
  EXPECT_EQ(walk->first, (SpawnPathfindDef{30, kUnresolved}));
  EXPECT_EQ(walk->second, "Hut");

  // A building with a positive deploy time, death damage and a death damage radius is a bomb. A
  // death area effect alone makes a bottle. Both together, or a deploy time of 0, give neither,
  // which is the monostate.
  auto bomb = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000})"));
  ASSERT_TRUE(std::holds_alternative<BombShape::Bomb>(bomb.v));
  EXPECT_EQ(std::get<BombShape::Bomb>(bomb.v).damage, 94);
  auto bottle = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_area_effect":"A"})"));
  EXPECT_TRUE(std::holds_alternative<BombShape::Bottle>(bottle.v));
  auto both = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000,"death_area_effect":"A"})"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(both.v));
  auto instant = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":0,"death_damage":94,"death_damage_radius_milli":3000})"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(instant.v));

  // spark_of reads the Line and Circle scatters alike, and a row with no scatter is no spark. The
  // range of 3000 millitiles becomes 54000.
  const auto line = *json::parse(R"({"name":"S","scatter":"Line","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  const auto circle = *json::parse(R"({"name":"S","scatter":"Circle","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  const auto plain = *json::parse(R"({"name":"S","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  ASSERT_TRUE(spark_of(line));
  EXPECT_EQ(spark_of(line), spark_of(circle));
  EXPECT_EQ(spark_of(line)->range, 54000);
  EXPECT_FALSE(spark_of(plain));

  // A deploy projectile with no speed still converts, with speed 0, and its radius 1000 becomes
  // 18000. Damage without a radius, any one of the five extras, no damage at all, or a mistyped
  // speed each gives its own refusal.
  auto slow = deploy_projectile_of(*json::parse(R"({"name":"D","damage":10,"radius_milli":1000})"));
  ASSERT_TRUE(slow) << slow.error();
  EXPECT_EQ(slow->shape.get<shape::Projectile>()->speed, 0);
  EXPECT_EQ(slow->shape.get<shape::Projectile>()->hit->radius, 18000);
  auto flat = deploy_projectile_of(*json::parse(R"({"name":"D","damage":10})"));
  EXPECT_EQ(testing::refusal(flat), "deploy projectile D deals damage but has no radius");
  for (const char* extra : {R"("spawn_character":"P")", R"("spawn_projectile":{"name":"Q"})",
                            R"("spawn_area_effect_object":"A")", R"("maximum_targets":1)", R"("target_buff":{"name":"B"})"})
    EXPECT_EQ(testing::refusal(deploy_projectile_of(*json::parse(std::string(R"({"name":"D","damage":10,"radius_milli":1000,)") + extra + "}"))),
              "deploy projectile D with a spawn, a target cap, an area effect or a buff is not simulated")
        << extra;
  EXPECT_EQ(testing::refusal(deploy_projectile_of(*json::parse(R"({"name":"D","radius_milli":1000})"))), "deploy projectile D carries no damage");
  EXPECT_EQ(testing::refusal(deploy_projectile_of(*json::parse(R"({"name":"D","speed":"x"})"))),
            "deploy_projectile: invalid type: string \"x\", expected i32");

  // count_refusal takes a pointer to a JSON value. A null pointer means the column is absent and
  // yields 1, while a present 0 is refused with the column's name.
  EXPECT_EQ(count_refusal(nullptr, "MultipleTargets"), 1);
  const auto zero = *json::parse(R"({"MultipleTargets":0})");
  auto bad = count_refusal(&zero, "MultipleTargets");
  EXPECT_EQ(testing::refusal(bad), "MultipleTargets 0 is not a count of at least 1");
}


// Every column that makes a building more than a timed bomb or bottle, each added to a plain one.
TEST(CarddbConvert, BombShapeColumns) {
  // bomb and bottle are left unclosed, so each case appends one column and then the closing brace.
  const std::string bomb = R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000)";
  const std::string bottle = R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_area_effect":"A")";
  auto shape = [](const std::string& json) { return bomb_shape_of(row(json)).v; };
  // What counts is that the column is present: spawner, action_graph and the other object columns
  // are empty objects here and still rule out both shapes.
  for (const char* extra :
       {R"("hitpoints":1)", R"("damage":1)", R"("hit_speed_ms":1)", R"("range_milli":1)", R"("lifetime_ms":1)",
        R"("speed":1)", R"("shield_hitpoints":1)", R"("projectile":"P")", R"("death_spawn_projectile":"P")",
        R"("deploy_area_effect":"A")", R"("spawn_area_object":"A")", R"("hides_when_not_attacking":true)",
        R"("kamikaze":true)", R"("spawner":{})", R"("action_graph":{})", R"("spawn_pathfind":{})", R"("charge":{})",
        R"("jump":{})", R"("buff_on_damage":{})", R"("second_summon":{})"}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(shape(bomb + "," + extra + "}"))) << extra;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(shape(bottle + "," + extra + "}"))) << extra;
  }
  // Zero, null and false columns leave it a bomb.
  for (const char* extra : {R"("speed":0)", R"("shield_hitpoints":0)", R"("projectile":null)",
                            R"("hides_when_not_attacking":false)", R"("kamikaze":false)"})
    EXPECT_TRUE(std::holds_alternative<BombShape::Bomb>(shape(bomb + "," + extra + "}"))) << extra;
  // Only a row of kind building can be a bomb. The same columns on a troop give neither.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      shape(R"({"name":"B","kind":"troop","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000})")));

  // A death spawn is allowed on a bomb and only sets with_death_spawn. The radius comes out as
  // 3000, as written, not multiplied by 18 as the unit columns are.
  for (bool spawn : {false, true}) {
    auto v = shape(bomb + (spawn ? R"(,"death_spawn":{"name":"S"}})" : "}"));
    ASSERT_TRUE(std::holds_alternative<BombShape::Bomb>(v)) << spawn;
    const auto& b = std::get<BombShape::Bomb>(v);
    EXPECT_EQ(std::tuple(b.deploy_time_ms, b.damage, b.radius, b.with_death_spawn), std::tuple(3000, 94, 3000, spawn));
  }
  // A plain bottle keeps its area's name and its deploy time as given.
  auto b = shape(bottle + "}");
  ASSERT_TRUE(std::holds_alternative<BombShape::Bottle>(b));
  EXPECT_EQ(std::get<BombShape::Bottle>(b).area, "A");
  EXPECT_EQ(std::get<BombShape::Bottle>(b).deploy_time_ms, 3000);
  // A bottle that also leaves a unit is neither.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(shape(bottle + R"(,"death_spawn":{"name":"S"}})")));
}

// with(base, from, to) builds a variant of base in which from is replaced by to. It serves both to
// add columns before the closing brace and to swap a single value.
TEST(CarddbConvert, SparkColumns) {
  using testing::with;
  const std::string base =
      R"({"name":"S","scatter":"Line","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})";
  auto spark = [](const std::string& json) { return spark_of(*json::parse(json)); };
  // The defaults are a crown share of 100 and all three area flags false. The range 3000 becomes
  // 54000 and the radius 400 becomes 7200.
  EXPECT_EQ(spark(base), (SparkDef{5, 500, 20, 100, 54000, 7200, false, false, false}));
  // An explicit crown share of 30 replaces the default. A pushback of 0 and a null target buff
  // still leave a spark.
  EXPECT_EQ(spark(with(base, "}", R"(,"crown_tower_damage_percent":30,"aoe_to_air":true,"aoe_to_ground":true,"only_enemies":true,"pushback_milli":0,"target_buff":null})")),
            (SparkDef{5, 500, 20, 30, 54000, 7200, true, true, true}));
  // Any spawn, area effect, target cap, positive pushback or target buff means the row is no
  // spark.
  for (const char* extra : {R"(,"spawn_character":"C"})", R"(,"spawn_projectile":{"name":"Q"}})",
                            R"(,"spawn_area_effect_object":"A"})", R"(,"maximum_targets":1})", R"(,"pushback_milli":1})",
                            R"(,"target_buff":{"name":"B"}})"})
    EXPECT_FALSE(spark(with(base, "}", extra))) << extra;
  // Each swap breaks one required value: an unknown scatter, a zero count, speed, range or radius,
  // a missing damage, or a mistyped speed. The damage entry removes the trailing comma along with
  // the column, so the JSON stays well formed.
  const std::pair<const char*, const char*> swaps[] = {
      {R"("Line")", R"("Random")"}, {R"("spawn_count":5)", R"("spawn_count":0)"}, {R"("speed":500)", R"("speed":0)"},
      {R"("damage":20,)", ""}, {R"("projectile_range_milli":3000)", R"("projectile_range_milli":0)"},
      {R"("projectile_radius_milli":400)", R"("projectile_radius_milli":0)"}, {R"("speed":500)", R"("speed":"x")"}};
  for (const auto& [from, to] : swaps) EXPECT_FALSE(spark(with(base, from, to))) << to;
}

TEST(CarddbConvert, DeployProjectileHit) {
  // With every hit column set, radius 1000 becomes 18000, and pushback 500 becomes 9000 in the
  // knockback together with pushback_all. The crown share 40 and the three flags are carried over
  // unchanged.
  auto p = deploy_projectile_of(*json::parse(
      R"({"name":"D","speed":700,"damage":10,"radius_milli":1000,"crown_tower_damage_percent":40,"aoe_to_air":true,"aoe_to_ground":true,"only_enemies":true,"pushback_milli":500,"pushback_all":true})"));
  ASSERT_TRUE(p) << p.error();
  const auto& proj = *p->shape.get<shape::Projectile>();
  EXPECT_EQ(proj.speed, 700);
  SpellHit want;
  want.damage = 10;
  want.crown_pct = 40;
  want.radius = 18000;
  want.hits_air = want.hits_ground = want.only_enemies = true;
  want.knockback = KnockbackDef{9000, true};
  EXPECT_EQ(proj.hit, want);
  // With pushback 0 and a null target buff, the crown share falls back to 100 and there is no
  // knockback.
  auto plain = deploy_projectile_of(*json::parse(R"({"name":"D","damage":10,"radius_milli":1000,"pushback_milli":0,"target_buff":null})"));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->shape.get<shape::Projectile>()->hit->crown_pct, 100);
  EXPECT_EQ(plain->shape.get<shape::Projectile>()->hit->knockback, std::nullopt);
  // A radius of 0 counts as no radius and gives the same refusal as a missing radius.
  EXPECT_EQ(deploy_projectile_of(*json::parse(R"({"name":"D","damage":10,"radius_milli":0})")).error(),
            "deploy projectile D deals damage but has no radius");
  EXPECT_EQ(deploy_projectile_of(*json::parse(R"({"name":"D","damage":10,"radius_milli":1000,"action_graph":{"class_types":["ActionX"],"mechanic":true}})")).error(),
            "deploy projectile D runs an action graph this loader does not read (ActionX)");
}


// A units row takes its kind from the table it came from, whatever kind it names, and counts one
// when it names no count.
TEST(CarddbConvert, UnitsRowKindAndCount) {
  // Hut names kind troop but comes from the buildings table, so it reads as a Building with its
  // count of 3. Imp is the reverse case, and since it names no count it gets 1. A record that is
  // not an object and a name with no record each give their own message.
  Tables t;
  t.units["Hut"] = *json::parse(R"({"name":"Hut","source_table":"buildings","kind":"troop","count":3})");
  t.units["Imp"] = *json::parse(R"({"name":"Imp","source_table":"characters","kind":"building"})");
  t.units["Bad"] = *json::parse(R"([1])");
  auto hut = read_units_row(t.tables, "Hut");
  ASSERT_TRUE(hut) << hut.error();
  EXPECT_EQ(hut->kind, CardKind::Building);
  EXPECT_EQ(hut->count, 3);
  auto imp = read_units_row(t.tables, "Imp");
  ASSERT_TRUE(imp) << imp.error();
  EXPECT_EQ(imp->kind, CardKind::Troop);
  EXPECT_EQ(imp->count, 1);
  EXPECT_EQ(read_units_row(t.tables, "Bad").error(), "units.Bad is not an object");
  EXPECT_EQ(read_units_row(t.tables, "None").error(), "spawned unit None has no units record");
}

}  // namespace
}  // namespace kobrant
