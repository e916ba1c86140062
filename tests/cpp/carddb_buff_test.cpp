/*
 * Checks how raw buff records read from JSON become BuffDef values, and how a BuffTable shares
 * rows between them. The helper buff parses a text into a RawBuff. convert_buff is driven through
 * a table of JSON cases, each with the exact refusal text expected. timed_buff_of and
 * invisible_buff_of are then called in turn on one BuffTable, so the row indices and joined names
 * they produce depend on the order of the calls. The last test fills a table to its limit with
 * push, then asks intern for an existing value and for a new one.
 */
#include <gtest/gtest.h>

#include <string>

#include "card/buff_convert.hpp"
#include "card/buff_table.hpp"
#include "json/record.hpp"

namespace kobrant {
namespace carddb_buff_test {

// Parses one JSON text as a RawBuff. A parse failure is only a non-fatal expectation, and a
// default RawBuff is returned in its place, so a broken case still reaches convert_buff and shows
// its own refusal instead of stopping the test.
RawBuff buff(const std::string& json) {
  auto r = json::from_text<RawBuff>(json);
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error());
  return r ? *r : RawBuff{};
}

// Each case holds the JSON, the hero flag passed as convert_buff's fourth argument, and the exact
// message, or null when the buff must convert. The hero flag changes several outcomes:
// damage_multiplier 120 is refused without it and accepted with it, unkillable is accepted only
// with it, and a CharacterCrownTowerDamagePercent of 10 is refused without it. With hero set, a
// multiplier of 0 and a CharacterCrownTowerDamagePercent of -1 are still refused.
TEST(CarddbBuff, ConversionRefusals) {
  struct Case {
    const char* json;
    bool hero;
    const char* error;  // null: converts
  };
  // damage_reduction 15 and 100 pass, and -1, -100 and 101 fail, which brackets the range 1..=100
  // named in the message. A pulsing buff needs a positive hit_frequency_ms. An over-heal of 150
  // with no frequency reports the missing frequency, so that check runs before the over-heal one.
  // CrownTowerDamagePerHit passes beside damage or heal over time, is refused on a speed-only buff
  // and is refused when negative. A death spawn needs a character, a count other than 2 and
  // OtherBuffDeathSpawnAllowed set to true. The {} and [] cases end with an empty name between two
  // spaces.
  const Case cases[] = {
      {R"({"name":"R","damage_reduction":15})", false, nullptr},
      {R"({"name":"R","damage_reduction":100})", false, nullptr},
      {R"({"name":"R","damage_reduction":-100})", false, "ctx: buff R carries DamageReduction -100, outside 1..=100; not simulated"},
      {R"({"name":"R","damage_reduction":101})", false, "ctx: buff R carries DamageReduction 101, outside 1..=100; not simulated"},
      {R"({"name":"R","damage_reduction":-1})", false, "ctx: buff R carries DamageReduction -1, outside 1..=100; not simulated"},
      {R"({"name":"M","damage_multiplier":120})", false, "ctx: buff M carries DamageMultiplier, which is not simulated"},
      {R"({"name":"M","damage_multiplier":120})", true, nullptr},
      {R"({"name":"M","damage_multiplier":-100})", true, nullptr},
      {R"({"name":"M","damage_multiplier":0})", true,
       "ctx: buff M: a DamageMultiplier below 1 or a negative CharacterCrownTowerDamagePercent; not simulated"},
      {R"({"name":"C","speed_multiplier_raw":5,"character_crown_tower_damage_percent":-1})", true,
       "ctx: buff C: a DamageMultiplier below 1 or a negative CharacterCrownTowerDamagePercent; not simulated"},
      {R"({"name":"C","speed_multiplier_raw":5,"character_crown_tower_damage_percent":0})", true, nullptr},
      {R"({"name":"U","speed_multiplier_raw":5,"unkillable":true})", false,
       "ctx: buff U carries the UNKILLABLE tag, which is not simulated"},
      {R"({"name":"C","speed_multiplier_raw":5,"character_crown_tower_damage_percent":10})", false,
       "ctx: buff C carries CharacterCrownTowerDamagePercent, which is not simulated"},
      {R"({"name":"P","damage_per_second":60})", false, "ctx: buff P pulses damage or healing with no HitFrequency"},
      {R"({"name":"P","damage_per_second":60,"hit_frequency_ms":-1})", false,
       "ctx: buff P pulses damage or healing with no HitFrequency"},
      {R"({"name":"H","allowed_over_heal_pct":150,"heal_per_second":37,"hit_frequency_ms":1000})", false, nullptr},
      {R"({"name":"H","allowed_over_heal_pct":150,"hit_frequency_ms":1000})", false,
       "ctx: buff H carries AllowedOverHealPerc 150 on no heal over 100 %; not simulated"},
      {R"({"name":"H","allowed_over_heal_pct":99,"heal_per_second":37,"hit_frequency_ms":1000})", false,
       "ctx: buff H carries AllowedOverHealPerc 99 on no heal over 100 %; not simulated"},
      {R"({"name":"T","speed_multiplier_raw":5,"crown_tower_damage_per_hit":3})", false,
       "ctx: buff T carries CrownTowerDamagePerHit 3 but deals no damage over time; not simulated"},
      {R"({"name":"T","heal_per_second":5,"hit_frequency_ms":1000,"crown_tower_damage_per_hit":3})", false, nullptr},
      {R"({"name":"P","heal_per_second":5})", false, "ctx: buff P pulses damage or healing with no HitFrequency"},
      {R"({"name":"T","damage_per_second":5,"hit_frequency_ms":1,"crown_tower_damage_per_hit":-3})", false,
       "ctx: buff T: CrownTowerDamagePerHit -3 is negative"},
      {R"({"name":"I","invisible":true})", false,
       "ctx: buff I has no multiplier, damage or heal: its mechanic is not in the columns"},
      {R"({"name":"D","death_spawn":{"count":1}})", false, "ctx: buff D: a death spawn with no DeathSpawn"},
      {R"({"name":"D","death_spawn":{"character":"","other_buff_death_spawn_allowed":true}})", false,
       "ctx: buff D: a death spawn with no DeathSpawn"},
      {R"({"name":"D","death_spawn":{"character":"Bat","count":2}})", false,
       "ctx: buff D: a buff death spawn of 2 units (Bat) has no measured layout; not simulated"},
      {R"({"name":"D","death_spawn":{"character":"Bat","other_buff_death_spawn_allowed":false}})", false,
       "ctx: buff D: without OtherBuffDeathSpawnAllowed the carrier's own death spawn would be suppressed; not simulated"},
      {R"({"name":"D","death_spawn":{"character":"Bat","other_buff_death_spawn_allowed":true}})", false, nullptr},
      {R"({"name":"D","death_spawn":{"character":"Bat"}})", false,
       "ctx: buff D: without OtherBuffDeathSpawnAllowed the carrier's own death spawn would be suppressed; not simulated"},
      {R"({"name":"H","allowed_over_heal_pct":100,"heal_per_second":37,"hit_frequency_ms":1000})", false, nullptr},
      {R"({"name":"H","allowed_over_heal_pct":150,"heal_per_second":37})", false,
       "ctx: buff H pulses damage or healing with no HitFrequency"},
      {R"({"name":"T","damage_per_second":5,"hit_frequency_ms":1,"crown_tower_damage_per_hit":-1})", false,
       "ctx: buff T: CrownTowerDamagePerHit -1 is negative"},
      {R"({"name":"T","damage_per_second":5,"hit_frequency_ms":1000,"crown_tower_damage_per_hit":3})", false, nullptr},
      {R"({"name":"M","damage_multiplier":1})", true, nullptr},
      {R"({"name":"M","damage_multiplier":-100})", false, "ctx: buff M carries DamageMultiplier, which is not simulated"},
      // One mechanic column alone is enough; flags such as clone or ignore_buildings are not.
      {R"({"name":"E","attract_percentage":50})", false, nullptr},
      {R"({"name":"E","spawn_speed_multiplier_raw":-30})", false, nullptr},
      {R"({"name":"E","hit_speed_multiplier_raw":-30})", false, nullptr},
      {R"({"name":"E","damage_reduction":30})", false, nullptr},
      {R"({"name":"E","no_pushed_by_ally":true})", false, nullptr},
      {R"({"name":"E","no_pushed_by_enemy":true})", false, nullptr},
      {R"({"name":"E","no_damage":true})", false, nullptr},
      {R"({"name":"E","unkillable":true})", true, nullptr},
      {R"({"name":"E","death_spawn":{"character":"Bat","other_buff_death_spawn_allowed":true}})", false, nullptr},
      {R"({"name":"E","clone":true,"ignore_buildings":true,"not_cloned":true})", false,
       "ctx: buff E has no multiplier, damage or heal: its mechanic is not in the columns"},
      {"{}", false, "ctx: buff  has no multiplier, damage or heal: its mechanic is not in the columns"},
      {"[]", false, "ctx: buff  has no multiplier, damage or heal: its mechanic is not in the columns"},
  };
  // Every case uses the context prefix "ctx" and false as the third argument. A refusal must match
  // its message character for character, so any change to a message's wording shows up here.
  for (const auto& c : cases) {
    auto r = convert_buff(buff(c.json), "ctx", false, c.hero);
    if (c.error) {
      // ASSERT_FALSE leaves the test when a case converts although it was meant to be refused, so
      // the error on the next line is only read from a refusal.
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error(), c.error);
    } else {
      // gtest evaluates the streamed message only when the expectation fails, so r.error() is read
      // only from a refused result.
      EXPECT_TRUE(r) << c.json << ": " << r.error();
    }
  }
  // A hero buff with no name still converts, and the multiplier is kept as damage_pct unchanged:
  // 120 in, 120 out.
  auto hero = convert_buff(buff(R"({"damage_multiplier":120})"), "ctx", false, true);
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->damage_pct, 120);
}

// Rows are shared by value, not by name or time. Rage and Fury carry the same speed_multiplier_raw
// 135, so both land in row 0, while each result keeps its own time.
TEST(CarddbBuff, InterningByValue) {
  BuffTable table;
  // a is interned first into the empty table, so it opens row 0. The times 2000, 500 and 100
  // belong to each call's result, not to the shared row.
  auto a = timed_buff_of(table, buff(R"({"name":"Rage","speed_multiplier_raw":135})"), 2000, "x");
  auto b = timed_buff_of(table, buff(R"({"name":"Fury","speed_multiplier_raw":135})"), 500, "x");
  auto c = timed_buff_of(table, buff(R"({"name":"Rage","speed_multiplier_raw":135})"), 100, "x");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->buff, 0);
  EXPECT_EQ(b->buff, 0);
  EXPECT_EQ(b->time_ms, 500);
  // The row's names are kept in call order and joined with '|'. The third call repeats Rage and
  // adds no second copy, so the result is "Rage|Fury", not "Rage|Fury|Rage".
  EXPECT_EQ(table.joined_names(0), "Rage|Fury");
  // The two death-spawn buffs differ only in the spawned character, and that alone opens the new
  // rows 1 and 2. spawn_names at row 2 holds the character text B.
  const char* spawn_a =
      R"({"name":"S","speed_multiplier_raw":1,"death_spawn":{"character":"A","other_buff_death_spawn_allowed":true}})";
  const char* spawn_b =
      R"({"name":"S","speed_multiplier_raw":1,"death_spawn":{"character":"B","other_buff_death_spawn_allowed":true}})";
  auto d = timed_buff_of(table, buff(spawn_a), 1, "x");
  auto e = timed_buff_of(table, buff(spawn_b), 1, "x");
  ASSERT_TRUE(d && e);
  EXPECT_EQ(d->buff, 1);
  EXPECT_EQ(e->buff, 2);  // another death spawn character gives another row
  EXPECT_EQ(table.spawn_names[2], "B");
  // A time of 0 is refused. The message starts with the caller's context x, not with "ctx".
  auto zero = timed_buff_of(table, buff(R"({"name":"Z","speed_multiplier_raw":1})"), 0, "x");
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), "x: buff Z without BuffTime");
}

// An invisible flag alone is refused by timed_buff_of, since it carries no multiplier, damage or
// heal, but it is accepted by invisible_buff_of. invisible_buff_of accepts only that flag: adding
// a slow or no_damage, or leaving out invisible, gives the same refusal.
TEST(CarddbBuff, InvisibleMarker) {
  BuffTable table;
  auto plain = timed_buff_of(table, buff(R"({"name":"I","invisible":true})"), 100, "x");
  EXPECT_FALSE(plain);
  auto marker = invisible_buff_of(table, buff(R"({"name":"I","invisible":true})"), 100, "x");
  EXPECT_TRUE(marker);
  auto slowing = invisible_buff_of(table, buff(R"({"name":"I","invisible":true,"speed_multiplier_raw":-30})"), 100, "x");
  ASSERT_FALSE(slowing);
  EXPECT_EQ(slowing.error(), "x: buff I is not an Invisible marker alone; not simulated");
  for (const char* json : {R"({"name":"I"})", R"({"name":"I","invisible":true,"no_damage":true})"})
    EXPECT_EQ(invisible_buff_of(table, buff(json), 100, "x").error(), "x: buff I is not an Invisible marker alone; not simulated")
        << json;
}

// What each field becomes: none is 0 or false but for the two shares, which are 100.
TEST(CarddbBuff, ConvertedFields) {
  // clone and not_cloned become clone_hold and not_cloned. The death spawn becomes a
  // BuffDeathSpawn whose character is left kUnresolved and whose count is 1, though the JSON names
  // no count.
  auto b = convert_buff(buff(R"({"name":"F","speed_multiplier_raw":-30,"clone":true,"not_cloned":true,)"
                             R"("death_spawn":{"character":"Bat","is_enemy":true,"same_location":true,"other_buff_death_spawn_allowed":true}})"),
                        "ctx", false, false);
  ASSERT_TRUE(b) << b.error();
  BuffDef want;
  want.speed_pct = -30;
  want.crown_pct = 100;
  want.building_pct = 100;
  want.clone_hold = true;
  want.not_cloned = true;
  want.death_spawn = BuffDeathSpawn{kUnresolved, 1, true, false, true};
  EXPECT_EQ(*b, want);
  // Shares given explicitly as 0 stay 0 instead of taking the default 100, so the default applies
  // only when the column is absent.
  auto zero = convert_buff(buff(R"({"name":"Z","speed_multiplier_raw":-30,"crown_tower_damage_percent":0,"building_damage_percent":0})"),
                           "ctx", false, false);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->crown_pct, 0);
  EXPECT_EQ(zero->building_pct, 0);
  // Every field at once, each with its own value, so that no two fields can swap unseen.
  auto all = convert_buff(
      buff(R"({"name":"A","speed_multiplier_raw":-30,"hit_speed_multiplier_raw":-20,"spawn_speed_multiplier_raw":130,)"
           R"("damage_per_second":40,"hit_frequency_ms":500,"heal_per_second":7,"damage_reduction":25,"damage_multiplier":150,)"
           R"("crown_tower_damage_percent":35,"no_effect_to_crown_towers":true,"building_damage_percent":45,"enable_stacking":true,)"
           R"("attract_percentage":60,"hit_tick_from_source":true,"controlled_by_parent":true,)"
           R"("death_spawn":{"character":"Bat","deploy_delay":true,"other_buff_death_spawn_allowed":true},"ignore_buildings":true,)"
           R"("crown_tower_damage_per_hit":9,"clone":true,"not_cloned":true,"invisible":true,"no_pushed_by_ally":true,)"
           R"("no_damage":true,"no_pushed_by_enemy":true,"unkillable":true,"character_crown_tower_damage_percent":55,)"
           R"("allowed_over_heal_pct":120,"immune_to_anti_magic":true})"),
      "ctx", false, true);
  ASSERT_TRUE(all) << all.error();
  // The aggregate initialiser follows BuffDef's member order, so reordering or adding members
  // changes what this line means. hero is passed as true in this call, since damage_multiplier,
  // unkillable and character_crown_tower_damage_percent are refused without it.
  const BuffDef every{-30, -20, 130, 40, 7, 500, 35, 45, true, true, 60, true, true,
                      BuffDeathSpawn{kUnresolved, 1, false, true, false},
                      true, 9, true, true, true, true, true, true, 25, 150, true, 55, 120};
  EXPECT_EQ(*all, every);
}

// Fills the table with 65535 distinct rows by varying speed_pct, each through push. Once it is
// full, intern still finds an existing value: speed_pct 7 was the eighth push, so it returns index
// 7. A value not yet in the table is refused, so the limit only stops the table from growing.
TEST(CarddbBuff, TableLimit) {
  BuffTable table;
  BuffDef def;
  for (std::int32_t i = 0; i < 65535; ++i) {
    def.speed_pct = i;
    ASSERT_TRUE(table.push(def, ""));
  }
  def.speed_pct = 7;
  auto same = table.intern(def, "", std::nullopt);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, 7);
  def.speed_pct = -1;
  auto full = table.intern(def, "", std::nullopt);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "more distinct buffs than the table can index");
}

}  // namespace
}  // namespace kobrant
