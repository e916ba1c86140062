#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/convert_unit.hpp"
#include "card/convert_unit_helpers.hpp"
#include "carddb_block_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_convert_test {

using Tables = testing::LoaderTables;

RawCard row(const std::string& json) {
  auto v = json::parse(json);
  EXPECT_TRUE(v) << json;
  auto r = RawCard::deserialize_value(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : RawCard{};
}

std::expected<UnitConversion, std::string> convert(const std::string& json, Tables& t) {
  BuffTable table;
  return convert_unit(row(json), table, t.tables);
}

const std::string kTroop =
    R"("kind":"troop","rarity":"Common","hitpoints":100,"hit_speed_ms":1000,"range_milli":1200,"collision_radius_milli":500)";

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
  EXPECT_EQ(d.range, 1200 * 18);
  EXPECT_EQ(d.sight_range, d.range);
  EXPECT_EQ(d.collision_radius, 500 * 18);
  EXPECT_EQ(d.area_damage_radius, 0);
  EXPECT_FALSE(d.projectile_homing);
  EXPECT_FALSE(d.projectile || d.spawner || d.death_spawn || d.spell || d.hide || d.level_table || d.no_deploy_size);
  EXPECT_TRUE(d.ignore_buffs.empty());
  EXPECT_TRUE(c->uses.empty());
}

TEST(CarddbConvert, ColumnValues) {
  Tables t;
  t.units["Arch"] = *json::parse(R"({"name":"Arch","raw":{"MultipleProjectiles":3,"AllTargetsHit":true}})");
  auto c = convert(R"({"name":"A","summon_character":"Arch","display_name":"Archers",)" + kTroop +
                       R"(,"count":0,"sight_range_milli":5500,"no_deploy_size_tiles":[3,4],"projectile":{"name":"Arrow","speed":600,"damage":42,"radius_milli":100},)"
                       R"("summon_radius_milli":700,"kamikaze":true,"kamikaze_time_ms":250,"death_pushback_milli":10,)"
                       R"("level_scaling":{"reading":"object_rarity_local_1","base_level":1}})",
                   t);
  ASSERT_TRUE(c) << c.error();
  const CardDef& d = c->def;
  EXPECT_EQ(d.unit_name, "Arch");
  EXPECT_EQ(c->display_name, "Archers");
  EXPECT_EQ(d.count, 1);  // 0 reads as 1
  EXPECT_EQ(d.sight_range, 5500 * 18);
  EXPECT_EQ(d.no_deploy_size, (Vec2{54000, 72000}));
  ASSERT_TRUE(d.projectile);
  EXPECT_EQ(d.projectile->speed, 600);
  EXPECT_EQ(d.projectile->radius, 1800);
  EXPECT_EQ(d.damage, 42);  // the projectile's damage replaces the row's
  EXPECT_TRUE(d.projectile_homing);
  EXPECT_EQ(d.formation.summon_radius, 700 * 18);
  EXPECT_FALSE(d.kamikaze);
  EXPECT_EQ(d.kamikaze_time_ms, 250);
  EXPECT_EQ(d.death_pushback, 180);
  EXPECT_EQ(d.level_base, 1);
  EXPECT_EQ(d.multiple_projectiles, 3);
  EXPECT_TRUE(d.all_targets_hit);
}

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

  auto second = convert(R"({"name":"S",)" + kTroop + R"(,"second_summon":{"character":"B","count":1},"summon_width_milli":-1})", t);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->def.formation.summon_width, -18);  // kept beside a second summon of one
  EXPECT_EQ(second->def.formation.second_summon, (SecondSummonDef{kUnresolved, 1}));
  EXPECT_EQ(second->uses, (std::vector<NamedUse>{{UnitUse::of(UnitUse::SecondSummon), "B"}}));
}

TEST(CarddbConvert, Refusals) {
  struct Case {
    std::string json;
    const char* error;
  };
  const std::string life = R"(,"action_graph":{"class_types":["ActionGroup"],"mechanic":true},"life_state_spawner":{"character":"G","object_filter":"DefaultCharacterTargets","spawn_interval_ms":100,"action_delay_ms":0,"offset_milli":1,"offset_angle_deg":0})";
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
  };
  for (const auto& c : cases) {
    Tables t;
    auto r = convert(c.json, t);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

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
  RawActionGraph g;
  g.class_types = {"ActionGroup", "ActionPlayEffect"};
  EXPECT_FALSE(graph_refusal(g, "the unit"));  // not marked as a mechanic
  g.mechanic = true;
  g.spawns = {"A", "B"};
  EXPECT_EQ(graph_refusal(g, "the unit"),
            "the unit runs an action graph this loader does not read (ActionGroup, ActionPlayEffect; spawns A, B)");

  auto bomb = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000})"));
  ASSERT_TRUE(std::holds_alternative<BombShape::Bomb>(bomb.v));
  EXPECT_EQ(std::get<BombShape::Bomb>(bomb.v).damage, 94);
  auto bottle = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_area_effect":"A"})"));
  EXPECT_TRUE(std::holds_alternative<BombShape::Bottle>(bottle.v));
  auto both = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":3000,"death_damage":94,"death_damage_radius_milli":3000,"death_area_effect":"A"})"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(both.v));
  auto instant = bomb_shape_of(row(R"({"name":"B","kind":"building","deploy_time_ms":0,"death_damage":94,"death_damage_radius_milli":3000})"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(instant.v));

  const auto line = *json::parse(R"({"name":"S","scatter":"Line","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  const auto circle = *json::parse(R"({"name":"S","scatter":"Circle","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  const auto plain = *json::parse(R"({"name":"S","spawn_count":5,"speed":500,"damage":20,"projectile_range_milli":3000,"projectile_radius_milli":400})");
  ASSERT_TRUE(spark_of(line));
  EXPECT_EQ(spark_of(line), spark_of(circle));
  EXPECT_EQ(spark_of(line)->range, 54000);
  EXPECT_FALSE(spark_of(plain));

  auto slow = deploy_projectile_of(*json::parse(R"({"name":"D","damage":10,"radius_milli":1000})"));
  ASSERT_TRUE(slow) << slow.error();
  EXPECT_EQ(slow->shape.get<shape::Projectile>()->speed, 0);
  EXPECT_EQ(slow->shape.get<shape::Projectile>()->hit->radius, 18000);
  auto flat = deploy_projectile_of(*json::parse(R"({"name":"D","damage":10})"));
  EXPECT_EQ(flat.error(), "deploy projectile D deals damage but has no radius");
  for (const char* extra : {R"("spawn_character":"P")", R"("spawn_projectile":{"name":"Q"})",
                            R"("spawn_area_effect_object":"A")", R"("maximum_targets":1)", R"("target_buff":{"name":"B"})"})
    EXPECT_EQ(deploy_projectile_of(*json::parse(std::string(R"({"name":"D","damage":10,"radius_milli":1000,)") + extra + "}")).error(),
              "deploy projectile D with a spawn, a target cap, an area effect or a buff is not simulated")
        << extra;
  EXPECT_EQ(deploy_projectile_of(*json::parse(R"({"name":"D","radius_milli":1000})")).error(), "deploy projectile D carries no damage");
  EXPECT_EQ(deploy_projectile_of(*json::parse(R"({"name":"D","speed":"x"})")).error(),
            "deploy_projectile: invalid type: string \"x\", expected i32");

  EXPECT_EQ(count_refusal(nullptr, "MultipleTargets"), 1);
  const auto zero = *json::parse(R"({"MultipleTargets":0})");
  auto bad = count_refusal(&zero, "MultipleTargets");
  EXPECT_EQ(bad.error(), "MultipleTargets 0 is not a count of at least 1");
}

}  // namespace
}  // namespace kobrant
