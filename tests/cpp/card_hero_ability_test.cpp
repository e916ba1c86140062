/*
 * Checks the hero ability records, their effects, steps and nested blocks, against fixed JSON
 * inputs. Each input is read two ways: by the text reader straight from a cursor, and by the value
 * reader after the text is parsed into a json::Value. A Case holds the input, the expected text
 * result and the expected value result. In it, "=" means the same as the text result, "none" a
 * null read as absent, and "PARSE" a text that fails to parse before any record is read. Text
 * errors end with a line and column; value errors have neither. Records accept an object keyed by
 * field name or an array by position, and field_index returns those positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "cardtable/raw_ability.hpp"
#include "cardtable/raw_ability_effect.hpp"
#include "cardtable/raw_ability_step.hpp"
#include "cardtable/raw_hero_blocks.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_hero_ability_test {

using test::Case;

// An array form of the effect: `kind` first, then `rest` elements, then nulls up to `total`.
std::string effect_array(std::string_view kind, std::string_view rest, int given, int total) {
  // given counts the elements in rest. Nulls therefore fill positions given+1 through total-1, and
  // the array holds total elements when rest supplies given of them.
  std::string s = "[\"" + std::string(kind) + "\"";
  if (!rest.empty()) s += "," + std::string(rest);
  for (int i = given + 1; i < total; ++i) s += ",null";
  return s + "]";
}

TEST(CardHeroAbility, EffectFourWays) {
  // all_null is "slap" plus 109 nulls, 110 elements in all.
  const std::string all_null = effect_array("slap", "", 0, 110);
  // `["slap"` is 7 characters and each `,null` is 5. With 108 nulls the closing bracket lands at
  // 7+540+1=548, the column of this error.
  const std::string short_by_one = effect_array("slap", "", 0, 109);
  // With 110 nulls, the extra `,null` begins at column 553, and the error names 554, its first
  // letter.
  const std::string too_long = effect_array("slap", "", 0, 111);
  // leading fills positions 1 to 6 with the six given values and nulls the remaining 103.
  const std::string leading = effect_array("spawn_ahead", "1,-2,\"Unit\",true,false,[]", 6, 110);
  // Field names match exactly, so "Kind" counts as missing, and the error points at the closing
  // brace, column 15. A null count reads as absent yet still counts as seen, so the text reader
  // refuses the second count. The value reader keeps 3. Keys outside the fields, such as
  // not_a_field and is_champion, are skipped whatever they hold. Under `filter` the rendered keys
  // come out sorted.
  const Case cases[] = {
      {R"({"kind":"slap"})", R"({"kind":"slap"})", "="},
      {R"({"kind":"anything at all"})", R"({"kind":"anything at all"})", "="},
      {"{}", "ERR missing field `kind` at line 1 column 2", "ERR missing field `kind`"},
      {R"({"Kind":"slap"})", "ERR missing field `kind` at line 1 column 15", "ERR missing field `kind`"},
      {R"({"kind":null})", "ERR invalid type: null, expected a string at line 1 column 12",
       "ERR invalid type: null, expected a string"},
      {R"({"kind":3})", "ERR invalid type: integer `3`, expected a string at line 1 column 9",
       "ERR invalid type: integer `3`, expected a string"},
      {R"({"kind":"k","count":null})", R"({"kind":"k"})", "="},
      {R"({"kind":"k","count":null,"count":3})", "ERR duplicate field `count` at line 1 column 32",
       R"({"count":3,"kind":"k"})"},
      {R"({"kind":"k","not_a_field":{"deep":[1,{"x":null}]},"is_champion":true})", R"({"kind":"k"})", "="},
      // `filter` is a map of any values; `roll` any value at all.
      {R"({"kind":"dash_chain","filter":{"MatchTeamEnemy":true,"FilterFlying":false,"Other":[1]}})",
       R"({"filter":{"FilterFlying":false,"MatchTeamEnemy":true,"Other":[1]},"kind":"dash_chain"})", "="},
      {R"({"kind":"k","filter":{}})", R"({"filter":{},"kind":"k"})", "="},
      {R"({"kind":"k","filter":[]})", "ERR invalid type: sequence, expected a map at line 1 column 21",
       "ERR invalid type: sequence, expected a map"},
      {R"({"kind":"reroll","roll":5})", R"({"kind":"reroll","roll":5})", "="},
      {R"({"kind":"reroll","roll":"Roll"})", R"({"kind":"reroll","roll":"Roll"})", "="},
      {R"({"kind":"reroll","roll":{}})", R"({"kind":"reroll","roll":{}})", "="},
      // Lists of plain values refuse null elements; an empty list differs from none.
      {R"({"kind":"throw","speeds":[]})", R"({"kind":"throw","speeds":[]})", "="},
      {R"({"kind":"throw","speeds":[1,null]})", "ERR invalid type: null, expected i32 at line 1 column 32",
       "ERR invalid type: null, expected i32"},
      {R"({"kind":"level_up","levels":[1,2]})", R"({"kind":"level_up","levels":[1,2]})", "="},
      {R"({"kind":"tomb_monster","card_group":["a",null]})", "ERR invalid type: null, expected a string at line 1 column 45",
       "ERR invalid type: null, expected a string"},
      // Nested records.
      {R"({"kind":"spin_chain","pending_buff":["P"],"chain_buff":null,"area":{"name":"S","radius_milli":2000}})",
       R"({"area":{"name":"S","radius_milli":2000},"kind":"spin_chain","pending_buff":{"name":"P"}})", "="},
      {R"({"kind":"k","hold":5})", "ERR invalid type: integer `5`, expected struct RawBuff at line 1 column 20",
       "ERR invalid type: integer `5`, expected struct RawBuff"},
      {R"({"kind":"k","area":"x"})", "ERR invalid type: string \"x\", expected struct RawSpinArea at line 1 column 22",
       "ERR invalid type: string \"x\", expected struct RawSpinArea"},
      {R"({"kind":"k","steps":[null]})", "ERR invalid type: null, expected struct RawAbilityStep at line 1 column 25",
       "ERR invalid type: null, expected struct RawAbilityStep"},
      {R"({"kind":"k","areas":{}})", "ERR invalid type: map, expected a sequence at line 1 column 20",
       "ERR invalid type: map, expected a sequence"},
      {R"({"kind":"k","power":{"count":3}})", "ERR missing field `distance_milli` at line 1 column 31",
       "ERR missing field `distance_milli`"},
      // Blocks kept whole: a record's shape is checked, its content is not.
      {R"({"kind":"siege","far":{"anything":1.5},"near":[1,2,3,4,5]})",
       R"({"far":{"anything":1.5},"kind":"siege","near":[1,2,3,4,5]})", "="},
      {R"({"kind":"siege","far":3})", "ERR invalid type: integer `3`, expected struct RawSiegeShot at line 1 column 23",
       "ERR invalid type: integer `3`, expected struct RawSiegeShot"},
      {R"({"kind":"flag_spawns","spawns":[{"unit":"x"},null]})",
       "ERR invalid type: null, expected struct RawFlagSpawn at line 1 column 49",
       "ERR invalid type: null, expected struct RawFlagSpawn"},
      {R"({"kind":"k","landing":true,"quest":null})",
       "ERR invalid type: boolean `true`, expected struct RawThrowLanding at line 1 column 26",
       "ERR invalid type: boolean `true`, expected struct RawThrowLanding"},
      {R"({"kind":"k","quest":"q"})", "ERR invalid type: string \"q\", expected struct RawQuest at line 1 column 23",
       "ERR invalid type: string \"q\", expected struct RawQuest"},
      {R"({"kind":"k","reach":{"tornado":{},"damage":["D"]}})", R"({"kind":"k","reach":{"damage":{"name":"D"},"tornado":{}}})", "="},
      {R"({"kind":"k","reach":{"damage":[1]}})", "ERR invalid type: integer `1`, expected a string at line 1 column 32",
       "ERR invalid type: integer `1`, expected a string"},
      {R"({"kind":"k","reach":[5]})", "ERR invalid length 1, expected struct RawReach with 3 elements at line 1 column 23",
       "ERR invalid length 1, expected struct RawReach with 3 elements"},
      // The array form needs all 110 positions.
      {all_null.c_str(), R"({"kind":"slap"})", "="},
      {short_by_one.c_str(), "ERR invalid length 109, expected struct RawAbilityEffect with 110 elements at line 1 column 548",
       "ERR invalid length 109, expected struct RawAbilityEffect with 110 elements"},
      {too_long.c_str(), "ERR trailing characters at line 1 column 554", "ERR invalid length 111, expected fewer elements in array"},
      {leading.c_str(),
       R"({"areas":[],"kind":"spawn_ahead","relative_x":1,"relative_y":-2,"unit":"Unit","use_deploy":true,"validate_as_building":false})",
       "="},
      {"[null]", "ERR invalid type: null, expected a string at line 1 column 5", "ERR invalid type: null, expected a string"},
      {"null", "ERR invalid type: null, expected struct RawAbilityEffect at line 1 column 4",
       "ERR invalid type: null, expected struct RawAbilityEffect"},
  };
  test::run_record<RawAbilityEffect>(cases, std::size(cases));
}

TEST(CardHeroAbility, AbilityFourWays) {
  // The ability's eight positions end with the effect, which is itself the 110-element array.
  const std::string nulls_effect = "[\"Dash\",1,null,null,0,0,false," + effect_array("dash_chain", "", 0, 110) + "]";
  // A null ability reads as absent only through the text reader; the value reader refuses it. A
  // missing-field error names the first absent required field in field order, at the object's
  // closing brace. `{"name":"Dash"}` thus reports mana_cost at column 15, though effect is absent
  // too. max_charges and cooldown_ms may be left out. In the 7-element array, the effect at
  // position 7 cannot be.
  const Case cases[] = {
      {"null", "none", "ERR invalid type: null, expected struct RawAbility"},
      {R"({"name":"Dash","mana_cost":1,"cast_ms":0,"trigger_delay_ms":0,"keep_current_target":true,"effect":{"kind":"dash_chain"},"is_champion":true})",
       R"({"cast_ms":0,"effect":{"kind":"dash_chain"},"keep_current_target":true,"mana_cost":1,"name":"Dash","trigger_delay_ms":0})",
       "="},
      {R"({"name":"Dash","mana_cost":1,"max_charges":1,"cooldown_ms":null,"cast_ms":0,"trigger_delay_ms":0,"keep_current_target":false})",
       "ERR missing field `effect` at line 1 column 125", "ERR missing field `effect`"},
      {R"({"name":"Dash"})", "ERR missing field `mana_cost` at line 1 column 15", "ERR missing field `mana_cost`"},
      {R"({"name":"Dash","mana_cost":1,"cast_ms":0,"trigger_delay_ms":0,"effect":{"kind":"dash_chain"}})",
       "ERR missing field `keep_current_target` at line 1 column 93", "ERR missing field `keep_current_target`"},
      {R"({"name":"Dash","mana_cost":null})", "ERR invalid type: null, expected i32 at line 1 column 31",
       "ERR invalid type: null, expected i32"},
      {R"({"effect":{}})", "ERR missing field `kind` at line 1 column 12", "ERR missing field `kind`"},
      {R"({"effect":null})", "ERR invalid type: null, expected struct RawAbilityEffect at line 1 column 14",
       "ERR invalid type: null, expected struct RawAbilityEffect"},
      {nulls_effect.c_str(),
       R"({"cast_ms":0,"effect":{"kind":"dash_chain"},"keep_current_target":false,"mana_cost":1,"name":"Dash","trigger_delay_ms":0})",
       "="},
      {R"(["Dash",1,null,null,0,0,false])", "ERR invalid length 7, expected struct RawAbility with 8 elements at line 1 column 30",
       "ERR invalid length 7, expected struct RawAbility with 8 elements"},
      {R"(["Dash",1,null,null,0,0,false,null])",
       "ERR invalid type: null, expected struct RawAbilityEffect at line 1 column 34",
       "ERR invalid type: null, expected struct RawAbilityEffect"},
      {"4", "ERR invalid type: integer `4`, expected struct RawAbility at line 1 column 1",
       "ERR invalid type: integer `4`, expected struct RawAbility"},
  };
  // The ability's own text and value readers are passed directly.
  test::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawAbility::deserialize_text(c); },
      [](json::Value&& v) { return RawAbility::deserialize_value(std::move(v)); });

  // Drives read_effect_text by hand over a one-element array. The first call reads `{"kind":"a"}`
  // into e and yields true; the second meets the end of the array and yields false.
  json::Cursor c(R"([{"kind":"a"}])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  RawAbilityEffect e;
  ASSERT_EQ(RawAbility::read_effect_text(*seq, e), true);
  EXPECT_EQ(e.kind, "a");
  ASSERT_EQ(RawAbility::read_effect_text(*seq, e), false);
  // On the value side, a SeqValue walks the parsed array. A null element yields an error rather
  // than false, with no position in its message.
  auto v = json::parse("[null]");
  json::SeqValue sv(*v->as_array());
  auto bad = RawAbility::read_effect_value(sv, e);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: null, expected struct RawAbilityEffect");
}

TEST(CardHeroAbility, Steps) {
  // A step requires delay_ms and do. Its array form must reach all 15 positions, so the one array
  // row puts 12 nulls between "x" and stop_if_row at position 14. The missing-field errors point
  // at each step's closing brace, columns 11 and 15.
  const Case cases[] = {
      {"null", "none", "="},
      {"[]", "[]", "="},
      {R"([{"delay_ms":0,"do":"buff_self","buff":{"name":"Rage"},"time_ms":3000}])",
       R"([{"buff":{"name":"Rage"},"delay_ms":0,"do":"buff_self","time_ms":3000}])", "="},
      {R"([{"do":"x"}])", "ERR missing field `delay_ms` at line 1 column 11", "ERR missing field `delay_ms`"},
      {R"([{"delay_ms":5}])", "ERR missing field `do` at line 1 column 15", "ERR missing field `do`"},
      {R"([[0,"x",null,null,null,null,null,null,null,null,null,null,null,null,"Row"]])",
       R"([{"delay_ms":0,"do":"x","stop_if_row":"Row"}])", "="},
      {R"([[0,"x"]])", "ERR invalid length 2, expected struct RawAbilityStep with 15 elements at line 1 column 8",
       "ERR invalid length 2, expected struct RawAbilityStep with 15 elements"},
      {R"([{"delay_ms":0,"do":"x","pct":1.5}])", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 33",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {"[null]", "ERR invalid type: null, expected struct RawAbilityStep at line 1 column 5",
       "ERR invalid type: null, expected struct RawAbilityStep"},
  };
  test::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawAbilityStep::deserialize_list_text(c); },
      [](json::Value&& v) { return RawAbilityStep::deserialize_list_value(std::move(v)); });
  EXPECT_EQ(RawAbilityStep::field_index("do"), 1u);
  EXPECT_EQ(RawAbilityStep::field_index("stop_if_row"), 14u);
}

TEST(CardHeroAbility, PowerShotAndSpinArea) {
  // count and distance_milli are required, so the array form must reach position 3. `[{},[]]` runs
  // out at position 2, the count. A null middle reads as absent.
  const Case power[] = {
      {"null", "none", "="},
      {R"({"middle":{"speed":1,"radius":3},"side":"Arrow","count":3,"distance_milli":1500})",
       R"({"count":3,"distance_milli":1500,"middle":{"radius":3,"speed":1},"side":"Arrow"})", "="},
      {R"([null,null,2,500])", R"({"count":2,"distance_milli":500})", "="},
      {R"([{},[]])", "ERR invalid length 2, expected struct RawPowerShot with 4 elements at line 1 column 7",
       "ERR invalid length 2, expected struct RawPowerShot with 4 elements"},
      {R"({"count":3})", "ERR missing field `distance_milli` at line 1 column 11", "ERR missing field `distance_milli`"},
      {R"({"count":3,"distance_milli":1,"middle":null})", R"({"count":3,"distance_milli":1})", "="},
  };
  test::run_record<RawPowerShot>(power, std::size(power));

  // The object form may leave out every field. In the array form `["S"]` reports length 1, so the
  // positions after the name cannot be left out. A boolean field refuses a string such as "no".
  const Case spin[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {R"(["S",1000,2000,50,10,true,false,true])",
       R"({"crown_tower_damage_percent":10,"damage":50,"hits_air":false,"hits_ground":true,"life_ms":1000,"name":"S","only_enemies":true,"radius_milli":2000})",
       "="},
      {R"(["S"])", "ERR invalid length 1, expected struct RawSpinArea with 8 elements at line 1 column 5",
       "ERR invalid length 1, expected struct RawSpinArea with 8 elements"},
      {R"({"hits_air":"no"})", "ERR invalid type: string \"no\", expected a boolean at line 1 column 16",
       "ERR invalid type: string \"no\", expected a boolean"},
  };
  test::run_record<RawSpinArea>(spin, std::size(spin));

  // An unknown key yields the field count. RawAbility has 8 fields, so is_champion gives 8.
  // RawAbilityEffect has 110, so radius gives 110, while max_radius_milli is the last at 109.
  EXPECT_EQ(RawPowerShot::field_index("distance_milli"), 3u);
  EXPECT_EQ(RawSpinArea::field_index("only_enemies"), 7u);
  EXPECT_EQ(RawAbility::field_index("effect"), 7u);
  EXPECT_EQ(RawAbility::field_index("is_champion"), 8u);
  EXPECT_EQ(RawAbilityEffect::field_index("kind"), 0u);
  EXPECT_EQ(RawAbilityEffect::field_index("roll"), 78u);
  EXPECT_EQ(RawAbilityEffect::field_index("max_radius_milli"), 109u);
  EXPECT_EQ(RawAbilityEffect::field_index("radius"), 110u);
}

TEST(CardHeroAbility, KeptBlocks) {
  // RawQuest keeps any object or array as it was given and refuses a string. For unfinished text
  // the text reader reports the EOF as its own error, while the value path fails in parsing,
  // marked PARSE.
  const Case cases[] = {
      {"null", "none", "="},
      {R"({"a":1})", R"({"a":1})", "="},
      {"[1,[2]]", "[1,[2]]", "="},
      {"\"x\"", "ERR invalid type: string \"x\", expected struct RawQuest at line 1 column 3",
       "ERR invalid type: string \"x\", expected struct RawQuest"},
      {"{", "ERR EOF while parsing an object at line 1 column 1", "PARSE EOF while parsing an object at line 1 column 1"},
      {"", "ERR EOF while parsing a value at line 1 column 0", "PARSE EOF while parsing a value at line 1 column 0"},
  };
  test::run_record<RawQuest>(cases, std::size(cases));
  // These supply the words seen in the type errors, as in "expected struct RawSiegeShot".
  EXPECT_EQ(RawQuest::name(), "RawQuest");
  EXPECT_EQ(RawSiegeShot::expecting(), "struct RawSiegeShot");

  // List elements may be objects or arrays, kept as given; any other value such as 3 is refused at
  // its own column.
  const Case list[] = {
      {"null", "none", "="},
      {"[{},[]]", "[{},[]]", "="},
      {"[{},3]", "ERR invalid type: integer `3`, expected struct RawFlagSpawn at line 1 column 5",
       "ERR invalid type: integer `3`, expected struct RawFlagSpawn"},
  };
  test::run_cases(
      list, std::size(list), [](json::Cursor& c) { return RawFlagSpawn::deserialize_list_text(c); },
      [](json::Value&& v) { return RawFlagSpawn::deserialize_list_value(std::move(v)); });
}

}  // namespace
}  // namespace kobrant
