/*
 * Checks the readers that turn an attack's optional JSON blocks into definitions: reflected
 * attack, variable damage, combo, hook special, custom first projectile and range shot. Most
 * return nothing for an absent block, and otherwise either a definition or a refusal naming the
 * column that failed. Lengths in milli come back multiplied by 18. Only reflect_of touches a
 * BuffTable, and the tests show its refusals leave the table as it was. The custom projectile
 * reader instead looks a name up in a map of parsed records, and range_shot_of answers with a
 * plain optional.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_attack_test {

using testing::block;
using testing::refusal;

// The same table is passed to every call, so its size after the refusals shows whether they left
// buffs behind.
TEST(CarddbBlockAttack, Reflect) {
  BuffTable table;
  EXPECT_EQ(reflect_of(std::nullopt, table), std::nullopt);
  // Damage 0 is accepted, radius 1000 becomes 18000, and crown tower damage 30 is kept, with no
  // buff.
  auto plain = reflect_of(block<RawReflectedAttack>(R"({"damage":0,"radius_milli":1000,"crown_tower_damage":30})"), table);
  ASSERT_TRUE(plain && *plain) << refusal(plain);
  EXPECT_EQ(**plain, (ReflectDef{0, 30, 18000, std::nullopt}));

  // buff_duration_ms goes into the applied buff's time_ms, and the Zap def enters the table as its
  // only entry.
  auto zapped = reflect_of(block<RawReflectedAttack>(
                               R"({"damage":60,"radius_milli":2000,"buff":{"name":"Zap","speed_multiplier_raw":-100},"buff_duration_ms":500})"),
                           table);
  ASSERT_TRUE(zapped && *zapped) << refusal(zapped);
  ASSERT_TRUE((*zapped)->buff);
  EXPECT_EQ((*zapped)->buff->time_ms, 500);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.defs[(*zapped)->buff->buff].speed_pct, -100);
  // With no crown tower damage column the field stays nullopt.
  EXPECT_EQ((*zapped)->crown_tower_damage, std::nullopt);

  // A duration without a buff, a buff without a duration, a buff that pulses damage or healing,
  // and the unkillable tag are all refused. The last two messages come from the buff's own reader.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"radius_milli":1})", "reflected_attack: no ReflectedAttackDamage"},
      {R"({"damage":-1,"radius_milli":1})", "reflected_attack: ReflectedAttackDamage -1 is negative"},
      {R"({"damage":1})", "reflected_attack: no ReflectedAttackRadius"},
      {R"({"damage":1,"radius_milli":0})", "reflected_attack: ReflectedAttackRadius 0 is not positive"},
      {R"({"damage":1,"radius_milli":1,"buff_duration_ms":500})",
       "reflected_attack: ReflectedAttackBuffDuration 500 without a ReflectedAttackBuff"},
      {R"({"damage":1,"radius_milli":1,"buff":{"name":"Burn","damage_per_second":10,"hit_frequency_ms":500},"buff_duration_ms":500})",
       "reflected_attack: ReflectedAttackBuff pulses damage or healing; not simulated"},
      {R"({"damage":1,"radius_milli":1,"buff":{"name":"Mend","heal_per_second":10,"hit_frequency_ms":500},"buff_duration_ms":500})",
       "reflected_attack: ReflectedAttackBuff pulses damage or healing; not simulated"},
      {R"({"damage":1,"radius_milli":1,"buff":{"name":"Slow","speed_multiplier_raw":-30}})",
       "the unit's ReflectedAttackBuff: buff Slow without BuffTime"},
      {R"({"damage":1,"radius_milli":1,"buff":{"name":"U","speed_multiplier_raw":5,"unkillable":true},"buff_duration_ms":5})",
       "the unit's ReflectedAttackBuff: buff U carries the UNKILLABLE tag, which is not simulated"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(reflect_of(block<RawReflectedAttack>(text), table)), want);
  EXPECT_EQ(table.size(), 1u);  // refused buffs leave the table as it was
}

TEST(CarddbBlockAttack, VariableDamage) {
  EXPECT_EQ(variable_damage_of(std::nullopt), std::nullopt);
  // Trace: damage2 100, damage3 400, time1 0 and time2 2000 are kept as read. time1 0 passes, so
  // zero is allowed where negatives are not.
  auto v = variable_damage_of(block<RawVariableDamage>(R"({"damage2":100,"damage3":400,"time1_ms":0,"time2_ms":2000})"));
  ASSERT_TRUE(v && *v) << refusal(v);
  EXPECT_EQ(**v, (VariableDamageDef{100, 400, 0, 2000}));
  const std::pair<const char*, const char*> cases[] = {
      {R"({"damage3":1,"time1_ms":1,"time2_ms":1})", "variable_damage: no VariableDamage2"},
      {R"({"damage2":-1,"damage3":1,"time1_ms":1,"time2_ms":1})", "variable_damage: VariableDamage2 -1 is negative"},
      {R"({"damage2":1,"time1_ms":1,"time2_ms":1})", "variable_damage: no VariableDamage3"},
      {R"({"damage2":1,"damage3":1,"time2_ms":1})", "variable_damage: no VariableDamageTime1"},
      {R"({"damage2":1,"damage3":1,"time1_ms":1,"time2_ms":-4})", "variable_damage: VariableDamageTime2 -4 is negative"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(variable_damage_of(block<RawVariableDamage>(text))), want);
}

TEST(CarddbBlockAttack, Combo) {
  EXPECT_EQ(combo_of(std::nullopt), std::nullopt);
  // The sequence [0,1,2] is copied into an 8-slot order with len 3 and the rest zero. Pushback 100
  // and 500 scale to 1800 and 9000, and a stage with no pushback gets 0.
  auto c = combo_of(block<RawCombo>(
      R"({"sequence":[0,1,2],"stages":[{"damage":55},{"damage":55,"pushback_milli":100},{"damage":165,"pushback_milli":500,"pushback_all":true}]})"));
  ASSERT_TRUE(c && *c) << refusal(c);
  EXPECT_EQ((*c)->len, 3);
  EXPECT_EQ((*c)->order, (std::array<std::uint8_t, 8>{0, 1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ((*c)->stages[0], (ComboStage{55, 0, false}));
  EXPECT_EQ((*c)->stages[1], (ComboStage{55, 1800, false}));
  EXPECT_EQ((*c)->stages[2], (ComboStage{165, 9000, true}));

  // A stage no entry names may go without damage.
  auto unnamed = combo_of(block<RawCombo>(R"({"sequence":[0,0,1],"stages":[{"damage":5},{"damage":6},{}]})"));
  ASSERT_TRUE(unnamed && *unnamed) << refusal(unnamed);
  EXPECT_EQ((*unnamed)->stages[2].damage, 0);

  // Exactly three stages and a sequence of 1 to 8 entries, each from 0 to 2, are required. Damage
  // may be missing only on stages no entry names, yet negative damage is refused on any stage:
  // stage 1 with -2 is refused while the sequence is only [0].
  const std::pair<const char*, const char*> cases[] = {
      {R"({"sequence":[0],"stages":[{"damage":1},{"damage":1}]})", "combo: 2 stages, not 3"},
      {R"({"sequence":[0],"stages":[{"damage":1},{"damage":1},{"damage":1},{"damage":1}]})", "combo: 4 stages, not 3"},
      {R"({"sequence":[],"stages":[{},{},{}]})", "combo: a sequence of 0 entries"},
      {R"({"sequence":[0,1,2,0,1,2,0,1,2],"stages":[{"damage":1},{"damage":1},{"damage":1}]})",
       "combo: a sequence of 9 entries"},
      {R"({"sequence":[0,3],"stages":[{"damage":1},{"damage":1},{"damage":1}]})", "combo: sequence entry 3 names no stage"},
      {R"({"sequence":[-1],"stages":[{"damage":1},{"damage":1},{"damage":1}]})",
       "combo: sequence entry -1 names no stage"},
      {R"({"sequence":[0],"stages":[{"damage":1},{"damage":-2},{}]})", "combo: stage 1's damage -2 is negative"},
      {R"({"sequence":[0,2],"stages":[{"damage":1},{},{}]})", "combo: stage 2 has no damage"},
      {R"({"sequence":[0],"stages":[{"damage":1,"pushback_milli":-1},{},{}]})", "combo: stage 0's pushback -1 is negative"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(combo_of(block<RawCombo>(text))), want) << text;
}

// Range 7000, min range 3500 and drag margin 700 scale by 18, while load time 1500 and speed 1000
// stay as read. Projectile damage 0 passes the no-payload rule.
constexpr const char* kHook =
    R"({"range_milli":7000,"min_range_milli":3500,"load_time_ms":1500,"projectile":{"name":"Hook","speed":1000,"damage":0},"drag_margin_milli":700})";

TEST(CarddbBlockAttack, Special) {
  EXPECT_EQ(special_of(std::nullopt, CardKind::Troop), std::nullopt);
  auto s = special_of(block<RawSpecial>(kHook), CardKind::Troop);
  ASSERT_TRUE(s && *s) << refusal(s);
  EXPECT_EQ(**s, (SpecialDef{7000 * 18, 3500 * 18, 1500, 1000, 700 * 18}));
  // A negative min range is clamped to 0 rather than refused, and drag margin 0 passes, though a
  // negative drag margin is refused below. The projectile needs no name.
  auto near = special_of(block<RawSpecial>(
                             R"({"range_milli":7000,"min_range_milli":-500,"load_time_ms":1,"projectile":{"speed":1},"drag_margin_milli":0})"),
                         CardKind::Troop);
  ASSERT_TRUE(near && *near) << refusal(near);
  EXPECT_EQ((*near)->min_range, 0);
  EXPECT_EQ((*near)->drag_margin, 0);

  // Each case adds the columns the one before it lacked, so the refusals follow range, load time,
  // projectile row, speed, payload, then drag margin. A load time of -1 is reported as not
  // positive.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "special: no SpecialRange"},
      {R"({"range_milli":0})", "special: SpecialRange 0 is not positive"},
      {R"({"range_milli":1})", "special: no SpecialLoadTime"},
      {R"({"range_milli":1,"load_time_ms":-1})", "special: SpecialLoadTime -1 is not positive"},
      {R"({"range_milli":1,"load_time_ms":1})", "special: no ProjectileSpecial row"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"name":"H"}})", "special: no the special projectile's Speed"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"speed":0}})",
       "special: the special projectile's Speed 0 is not positive"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"speed":1,"damage":1}})",
       "special: the special projectile carries damage or a buff; not simulated"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"speed":1,"target_buff":{"name":"S","speed_multiplier_raw":-1}}})",
       "special: the special projectile carries damage or a buff; not simulated"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"speed":1}})", "special: no DragMargin"},
      {R"({"range_milli":1,"load_time_ms":1,"projectile":{"speed":1},"drag_margin_milli":-1})",
       "special: DragMargin -1 is negative"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(special_of(block<RawSpecial>(text), CardKind::Troop)), want);
  // The same hook that passes on a Troop is refused on a Building.
  EXPECT_EQ(refusal(special_of(block<RawSpecial>(kHook), CardKind::Building)),
            "special block on a Building; only a troop hooks");
}

TEST(CarddbBlockAttack, CustomFirstProjectile) {
  // Records are stored as parsed JSON values under their names, and the lookup goes by map key.
  // The Missing message counts the ten records added here.
  std::map<std::string, json::Value> projectiles;
  auto add = [&](const char* name, const char* text) { projectiles[name] = *json::parse(text); };
  add("Heavy", R"({"name":"Heavy","speed":800,"damage":300,"radius_milli":1500,"aoe_to_ground":true,"pushback_milli":0})");
  add("Light", R"({"name":"Light","speed":500,"crown_tower_damage_percent":35,"aoe_to_air":true})");
  add("Capped", R"({"name":"Capped","speed":500,"maximum_targets":0})");
  add("Pushing", R"({"name":"Pushing","speed":500,"pushback_milli":100})");
  add("Buffing", R"({"name":"Buffing","speed":500,"target_buff":{"name":"S"}})");
  add("Nulled", R"({"name":"Nulled","speed":500,"target_buff":null})");
  add("Spawning", R"({"name":"Spawning","speed":500,"spawn_character":"G"})");
  add("Still", R"({"name":"Still","speed":0})");
  add("Broken", R"({"name":"Broken","speed":"fast"})");
  add("Graph", R"({"name":"Graph","speed":1,"action_graph":{"class_types":["ActionGroup"],"mechanic":true}})");

  auto heavy = custom_first_projectile_of("Heavy", projectiles);
  ASSERT_TRUE(heavy) << heavy.error();
  // Heavy gives speed 800, damage 300, radius 1500*18 = 27000, air false and ground true, with the
  // last field 100 when no crown tower percent is given. Pushback 0 is not refused.
  EXPECT_EQ(*heavy, (CustomShotDef{800, 300, 1500 * 18, false, true, 100}));
  auto light = custom_first_projectile_of("Light", projectiles);
  ASSERT_TRUE(light) << light.error();
  // Light has no damage or radius, so both are 0; its air flag and crown tower percent 35 are
  // kept.
  EXPECT_EQ(*light, (CustomShotDef{500, 0, 0, true, false, 35}));
  // An explicit null target_buff counts as no buff.
  EXPECT_TRUE(custom_first_projectile_of("Nulled", projectiles));

  // A maximum_targets of 0 is still refused as a target cap, and pushback 100 is refused where 0
  // passed. The graph refusal names the class type it found.
  const std::pair<const char*, std::string> cases[] = {
      {"Missing", "CustomFirstProjectile Missing has no projectiles record in cards.json (the file lists 10)"},
      {"Capped", "CustomFirstProjectile Capped carries a spawn, a target cap, a pushback or a buff; not simulated"},
      {"Pushing", "CustomFirstProjectile Pushing carries a spawn, a target cap, a pushback or a buff; not simulated"},
      {"Buffing", "CustomFirstProjectile Buffing carries a spawn, a target cap, a pushback or a buff; not simulated"},
      {"Spawning", "CustomFirstProjectile Spawning carries a spawn, a target cap, a pushback or a buff; not simulated"},
      {"Still", "CustomFirstProjectile Still without speed"},
      {"Graph", "CustomFirstProjectile Graph runs an action graph this loader does not read (ActionGroup)"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(refusal(custom_first_projectile_of(name, projectiles)), want);
  // Only the prefix is pinned for a speed given as text. rfind from position 0 returns 0 only when
  // the message starts with that prefix.
  const std::string broken = refusal(custom_first_projectile_of("Broken", projectiles));
  EXPECT_EQ(broken.rfind("CustomFirstProjectile Broken: ", 0), 0u) << broken;
}


TEST(CarddbBlockAttack, RangeShot) {
  // range_shot_of takes the parsed block itself, so block's result is dereferenced and every text
  // here must parse.
  auto shot = [](const std::string& json) { return range_shot_of(*block<RawProjectileObj>(json)); };
  // Trace: range 3000 and radius 400 become 54000 and 7200, and pushback 500 becomes a knockback
  // of 9000 with its all flag. The start extra radius 200 becomes 3600, while the ping-pong time
  // 120 and random delay 300 are kept.
  RangeShotDef full{3000 * 18, 400 * 18, true, true, true, KnockbackDef{500 * 18, true}, 120, true, 200 * 18, 300};
  EXPECT_EQ(shot(R"({"projectile_range_milli":3000,"projectile_radius_milli":400,"aoe_to_air":true,"aoe_to_ground":true,)"
                 R"("only_enemies":true,"pushback_milli":500,"pushback_all":true,"pingpong_visual_time_ms":120,)"
                 R"("check_collisions":true,"projectile_start_extra_radius_milli":200,"random_delay_ms":300})"),
            full);
  // Zero or less is none, and a blank column false.
  EXPECT_EQ(shot(R"({"projectile_range_milli":1,"projectile_radius_milli":1,"pushback_milli":0,"pingpong_visual_time_ms":0,)"
                 R"("projectile_start_extra_radius_milli":-3,"random_delay_ms":-5})"),
            (RangeShotDef{18, 18, false, false, false, std::nullopt, std::nullopt, false, 0, 0}));
  // Range and radius must both be present and positive; otherwise there is no shot at all.
  for (const char* json : {R"({"projectile_range_milli":1})", R"({"projectile_radius_milli":1})",
                           R"({"projectile_range_milli":0,"projectile_radius_milli":1})",
                           R"({"projectile_range_milli":1,"projectile_radius_milli":0})"})
    EXPECT_EQ(shot(json), std::nullopt) << json;
}

}  // namespace
}  // namespace kobrant
