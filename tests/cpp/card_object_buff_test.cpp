/*
 * Tests how RawBuff and its nested RawBuffDeathSpawn are read, from text and from a parsed value.
 * Every buff field is optional, so both {} and [] give an empty buff, and the array form takes up
 * to 28 positions. The cases cover undeclared keys, repeats, i32 range and kind errors, and null
 * or scalar records. Further tests cover the optional and list readers, the element readers an
 * owner's array form uses, and field_index.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_buff.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_object_buff_test {

using test::Case;

TEST(CardObjectBuff, FourWays) {
  // Array positions fill in order: name first, then speed_multiplier_raw and
  // hit_speed_multiplier_raw. So ["Slow",-30,-30] sets the two multipliers and nothing else.
  const Case cases[] = {
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["Rage",130])", R"({"name":"Rage","speed_multiplier_raw":130})", "="},
      {R"(["Slow",-30,-30])", R"({"hit_speed_multiplier_raw":-30,"name":"Slow","speed_multiplier_raw":-30})", "="},
      {R"({"name":"Heal","heal_per_second":90,"hit_frequency_ms":250,"allowed_over_heal_pct":150,"clone":false})",
       R"({"allowed_over_heal_pct":150,"clone":false,"heal_per_second":90,"hit_frequency_ms":250,"name":"Heal"})", "="},
      // Every field given in the array form, the death spawn as an array too.
      {R"(["B",1,2,3,4,5,6,7,8,9,true,11,false,13,true,false,["Bat",1,true,false,true,true],false,18,true,false,true,false,true,false,true,26,27])",
       R"({"allowed_over_heal_pct":27,"attract_percentage":13,"building_damage_percent":11,"character_crown_tower_damage_percent":26,"clone":true,"controlled_by_parent":false,"crown_tower_damage_per_hit":18,"crown_tower_damage_percent":9,"damage_multiplier":8,"damage_per_second":4,"damage_reduction":7,"death_spawn":{"character":"Bat","count":1,"deploy_delay":false,"is_enemy":true,"other_buff_death_spawn_allowed":true,"same_location":true},"enable_stacking":false,"heal_per_second":6,"hit_frequency_ms":5,"hit_speed_multiplier_raw":2,"hit_tick_from_source":true,"ignore_buildings":false,"invisible":true,"name":"B","no_damage":true,"no_effect_to_crown_towers":true,"no_pushed_by_ally":false,"no_pushed_by_enemy":false,"not_cloned":false,"spawn_speed_multiplier_raw":3,"speed_multiplier_raw":1,"unkillable":true})",
       "="},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "{}", "="},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,1])",
       "ERR trailing characters at line 1 column 142", "ERR invalid length 29, expected fewer elements in array"},
      // Keys the record does not declare are skipped.
      {R"({"immune_to_anti_magic":true,"attached_inherit_as":{"a":[1,2]},"name":"Freeze"})", R"({"name":"Freeze"})", "="},
      {R"({"Name":"x","name ":"y"})", "{}", "="},
      // A repeat is refused by the text reader, null included; the kept value has the later one.
      {R"({"name":null,"name":"Rage"})", "ERR duplicate field `name` at line 1 column 19", R"({"name":"Rage"})"},
      {R"({"name":null})", "{}", "="},
      // The death spawn: null gives none, a scalar is refused with its own record name.
      {R"({"death_spawn":null})", "{}", "="},
      {R"({"death_spawn":{}})", R"({"death_spawn":{}})", "="},
      {R"({"death_spawn":{"character":"Skeleton","count":5,"extra":1}})",
       R"({"death_spawn":{"character":"Skeleton","count":5}})", "="},
      {R"({"death_spawn":"Skeleton"})",
       "ERR invalid type: string \"Skeleton\", expected struct RawBuffDeathSpawn at line 1 column 25",
       "ERR invalid type: string \"Skeleton\", expected struct RawBuffDeathSpawn"},
      {R"({"death_spawn":[1]})", "ERR invalid type: integer `1`, expected a string at line 1 column 17",
       "ERR invalid type: integer `1`, expected a string"},
      {R"({"death_spawn":["a",1,true,true,true,true,7]})", "ERR trailing characters at line 1 column 43",
       "ERR invalid length 7, expected fewer elements in array"},
      // Kinds.
      {R"({"damage_reduction":7.0})", "ERR invalid type: floating point `7.0`, expected i32 at line 1 column 23",
       "ERR invalid type: floating point `7.0`, expected i32"},
      {R"({"damage_reduction":-2147483648})", R"({"damage_reduction":-2147483648})", "="},
      {R"({"damage_reduction":2147483648})",
       "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 30",
       "ERR invalid value: integer `2147483648`, expected i32"},
      {R"({"invisible":0})", "ERR invalid type: integer `0`, expected a boolean at line 1 column 14",
       "ERR invalid type: integer `0`, expected a boolean"},
      {R"({"invisible":"true"})", "ERR invalid type: string \"true\", expected a boolean at line 1 column 19",
       "ERR invalid type: string \"true\", expected a boolean"},
      // The record itself: null and scalars are refused.
      {"null", "ERR invalid type: null, expected struct RawBuff at line 1 column 4",
       "ERR invalid type: null, expected struct RawBuff"},
      {"\"Rage\"", "ERR invalid type: string \"Rage\", expected struct RawBuff at line 1 column 6",
       "ERR invalid type: string \"Rage\", expected struct RawBuff"},
      {"", "ERR EOF while parsing a value at line 1 column 0", "PARSE EOF while parsing a value at line 1 column 0"},
  };
  // Runs every case through both the text and the value reader for RawBuff.
  test::run_record<RawBuff>(cases, std::size(cases));
}

TEST(CardObjectBuff, DeathSpawnFourWays) {
  // The death spawn's array form fills character, count and is_enemy first. Its fields are
  // optional too, so [] gives an empty record.
  const Case cases[] = {
      {"null", "none", "="},
      {"[]", "{}", "="},
      {R"(["Bat",2,true])", R"({"character":"Bat","count":2,"is_enemy":true})", "="},
      {R"({"count":"1"})", "ERR invalid type: string \"1\", expected i32 at line 1 column 12",
       "ERR invalid type: string \"1\", expected i32"},
      {R"({"character":"a","character":"b"})", "ERR duplicate field `character` at line 1 column 28", R"({"character":"b"})"},
      {"1", "ERR invalid type: integer `1`, expected struct RawBuffDeathSpawn at line 1 column 1",
       "ERR invalid type: integer `1`, expected struct RawBuffDeathSpawn"},
  };
  // Runs every case through both the text and the value reader for RawBuffDeathSpawn.
  test::run_record<RawBuffDeathSpawn>(cases, std::size(cases));
}

TEST(CardObjectBuff, OptionalAndList) {
  // Leading blanks before null are accepted. Malformed literals are rejected by the parser itself:
  // "nul" runs out at column 3, and "nulx" fails at column 4.
  const Case option[] = {
      {"null", "none", "none"},
      {"  null", "none", "none"},
      {"nul", "ERR EOF while parsing a value at line 1 column 3", "PARSE EOF while parsing a value at line 1 column 3"},
      {"nulx", "ERR expected ident at line 1 column 4", "PARSE expected ident at line 1 column 4"},
      {R"({"name":"Rage"})", R"({"name":"Rage"})", "="},
      {"7", "ERR invalid type: integer `7`, expected struct RawBuff at line 1 column 1",
       "ERR invalid type: integer `7`, expected struct RawBuff"},
  };
  // The value side reads a kept buff that may be null, as an owner's field does.
  test::run_cases(
      option, std::size(option), [](json::Cursor& c) { return RawBuff::deserialize_option_text(c); },
      [](json::Value&& v) { return json::from_value<std::optional<RawBuff>>(std::move(v)); });

  // Elements may mix the object and array forms. A null list gives none, but a null element is
  // refused.
  const Case list[] = {
      {"null", "none", "="},
      {"[]", "[]", "="},
      {R"([{"name":"a"},["b"],{}])", R"([{"name":"a"},{"name":"b"},{}])", "="},
      {R"([{"name":"a"},null])", "ERR invalid type: null, expected struct RawBuff at line 1 column 18",
       "ERR invalid type: null, expected struct RawBuff"},
      {R"({"name":"a"})", "ERR invalid type: map, expected a sequence at line 1 column 0",
       "ERR invalid type: map, expected a sequence"},
  };
  test::run_cases(
      list, std::size(list), [](json::Cursor& c) { return RawBuff::deserialize_list_text(c); },
      [](json::Value&& v) { return RawBuff::deserialize_list_value(std::move(v)); });
}

// An owner's array form takes its buff element through the element readers: null gives none,
// the end of the array is reported, not refused.
TEST(CardObjectBuff, ElementReaders) {
  // The loop reads elements until the reader reports false. It records each name, "?" for a buff
  // without a name, and "none" for a null element. close then checks that the array ended
  // properly.
  auto text_elements = [](std::string_view text) {
    std::string out;
    json::Cursor c(text);
    c.peek_ws();
    auto seq = json::SeqText::open(c);
    if (!seq) return "ERR " + seq.error();
    for (;;) {
      std::optional<RawBuff> b;
      auto more = RawBuff::read_element_text(*seq, b);
      if (!more) return out + "ERR " + more.error();
      if (!*more) break;
      // The buff's name is optional, hence "?" when it is missing.
      out += b ? (b->name ? *b->name : std::string("?")) : std::string("none");
      out += ";";
    }
    // An error from close is appended after whatever elements were already read.
    if (auto st = seq->close(); !st) return out + "ERR " + st.error();
    return out + "end";
  };
  // This is the same walk over a parsed array. It has no close step because the value was already
  // parsed whole.
  auto value_elements = [](std::string_view text) {
    std::string out;
    auto v = json::parse(text);
    json::SeqValue seq(*v->as_array());
    for (;;) {
      std::optional<RawBuff> b;
      auto more = RawBuff::read_element_value(seq, b);
      if (!more) return out + "ERR " + more.error();
      if (!*more) break;
      out += b ? (b->name ? *b->name : std::string("?")) : std::string("none");
      out += ";";
    }
    return out + "end";
  };
  EXPECT_EQ(text_elements("[]"), "end");
  EXPECT_EQ(value_elements("[]"), "end");
  EXPECT_EQ(text_elements(R"([{"name":"a"}, null, ["b"], {}])"), "a;none;b;?;end");
  EXPECT_EQ(value_elements(R"([{"name":"a"}, null, ["b"], {}])"), "a;none;b;?;end");
  // The first bad element ends the walk. On the text side its error carries the element's
  // position, column 16.
  EXPECT_EQ(text_elements(R"([{"name":"a"}, 5])"), "a;ERR invalid type: integer `5`, expected struct RawBuff at line 1 column 16");
  EXPECT_EQ(value_elements(R"([{"name":"a"}, 5])"), "a;ERR invalid type: integer `5`, expected struct RawBuff");

  json::Cursor c(R"([["Bat"], null])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::optional<RawBuffDeathSpawn> d;
  // ["Bat"] fills only character. The other fields stay unset, so the result equals a default
  // record with character set.
  ASSERT_EQ(RawBuff::read_death_spawn_text(*seq, d), true);
  RawBuffDeathSpawn bat;
  bat.character = "Bat";
  EXPECT_EQ(d, bat);
  ASSERT_EQ(RawBuff::read_death_spawn_text(*seq, d), true);
  EXPECT_FALSE(d);
  // After the null element, the reader reports false at the end of the array, and close still
  // succeeds.
  ASSERT_EQ(RawBuff::read_death_spawn_text(*seq, d), false);
  EXPECT_TRUE(seq->close());
}

TEST(CardObjectBuff, KeyMatcher) {
  // The 28 buff fields take positions 0 to 27. Undeclared keys, including the skipped
  // immune_to_anti_magic and the empty key, all map to 28.
  EXPECT_EQ(RawBuff::field_index("name"), 0u);
  EXPECT_EQ(RawBuff::field_index("death_spawn"), 16u);
  EXPECT_EQ(RawBuff::field_index("allowed_over_heal_pct"), 27u);
  EXPECT_EQ(RawBuff::field_index("immune_to_anti_magic"), 28u);
  EXPECT_EQ(RawBuff::field_index(""), 28u);
  // The death spawn has six fields, so the capitalised "Character", which does not match, maps to
  // 6.
  EXPECT_EQ(RawBuffDeathSpawn::field_index("other_buff_death_spawn_allowed"), 5u);
  EXPECT_EQ(RawBuffDeathSpawn::field_index("Character"), 6u);
}

}  // namespace
}  // namespace kobrant
