/*
 * Tests how RawEvolution rows and the blocks nested in them are read, using only the parsed-value
 * path. read parses the text and renders the reader's result, and array_of builds array-form
 * inputs of a chosen length. The row cases cover required form_of, skipped keys, repeats, kept
 * blocks held as written, and blocks read field by field (barrage, capture). Other tests check
 * which block first_kept_block reports, and the readers for RawAttackArea, RawHeroTables, drill
 * waves and the snipe shot element. Several field_index lookups pin the declared positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "cardtable/raw_evolution.hpp"
#include "cardtable/raw_hero_tables.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_hero_evolution_test {

// The row is read from kept values only.
std::string read(std::string_view text) {
  // A failed parse is marked "PARSE " so that it cannot be confused with a reader refusal, which
  // the expected strings show as "ERR ".
  auto v = json::parse(text);
  if (!v) return "PARSE " + v.error();
  return test::show(RawEvolution::deserialize_value(std::move(*v)));
}

// The first element is always written, then n−1 nulls follow. For example, array_of(3, "\"K\"")
// gives ["K",null,null], and n of 0 or 1 both give ["K"].
std::string array_of(int n, std::string_view first) {
  std::string s = "[" + std::string(first);
  for (int i = 1; i < n; ++i) s += ",null";
  return s + "]";
}

TEST(CardHeroEvolution, Row) {
  struct Row {
    std::string input;
    const char* want;
  };
  // Only the value reader is used here. Because a parsed map keeps just the later of two repeated
  // keys, a repeat is never refused.
  const Row rows[] = {
      {R"({"form_of":"Knight"})", R"({"form_of":"Knight"})"},
      {"{}", "ERR missing field `form_of`"},
      {R"({"form_of":null})", "ERR invalid type: null, expected a string"},
      // The card fields of the same row, and keys neither reader declares, are skipped.
      {R"({"form_of":"Knight","name":"Knight_evo","hitpoints":900,"spells_evolved_row":{},"is_a_group":false})",
       R"({"form_of":"Knight"})"},
      {R"({"form_of":"K","evo_cycles":2,"cloned_version":null})", R"({"evo_cycles":2,"form_of":"K"})"},
      {R"({"form_of":"K","evo_cycles":2.5})", "ERR invalid type: floating point `2.5`, expected i32"},
      {R"({"form_of":"K","evo_cycles":null})", R"({"form_of":"K"})"},
      // The block is judged before the missing `form_of` (its key sorts first).
      {R"({"evo_axe":7})", "ERR invalid type: integer `7`, expected struct RawAxe"},
      {R"({"evo_axe":{}})", "ERR missing field `form_of`"},
      // A repeat in the document keeps the later value; no refusal.
      {R"({"form_of":"A","form_of":"B"})", R"({"form_of":"B"})"},
      // Several blocks read together; kept blocks hold their value as written.
      {R"({"form_of":"K","evo_ram":{"x":1},"evo_wind":[1,2]})", R"({"evo_ram":{"x":1},"evo_wind":[1,2],"form_of":"K"})"},
      // Blocks read field by field.
      {R"({"form_of":"Cannon","evo_barrage":{"bombs":[{"h":-1,"v":2,"life_ms":500},[1,3,600]],"radius_milli":1200,"buff":"Stun","buff_time_ms":500,"extra":1}})",
       R"({"evo_barrage":{"bombs":[{"h":-1,"life_ms":500,"v":2},{"h":1,"life_ms":600,"v":3}],"buff":"Stun","buff_time_ms":500,"radius_milli":1200},"form_of":"Cannon"})"},
      {R"({"form_of":"C","evo_barrage":{}})", "ERR missing field `bombs`"},
      {R"({"form_of":"C","evo_barrage":{"bombs":[{"h":1,"v":2}]}})", "ERR missing field `life_ms`"},
      {R"({"form_of":"C","evo_barrage":{"bombs":[[1,2]]}})", "ERR invalid length 2, expected struct RawBarrageBomb with 3 elements"},
      {R"({"form_of":"C","evo_barrage":[[]]})", "ERR invalid length 1, expected struct RawBarrage with 11 elements"},
      {R"({"form_of":"C","evo_barrage":{"bombs":null}})", "ERR invalid type: null, expected a sequence"},
      {R"({"form_of":"C","evo_barrage":{"bombs":[],"buff":{"name":"Stun"}}})", "ERR invalid type: map, expected a string"},
      {R"({"form_of":"S","evo_capture":{"roll_speed":600,"hit_buff":{"name":"Slow"},"hold_buff":null,"max_units":3}})",
       R"({"evo_capture":{"hit_buff":{"name":"Slow"},"max_units":3,"roll_speed":600},"form_of":"S"})"},
      {R"({"form_of":"S","evo_capture":{"release_buff":3}})", "ERR invalid type: integer `3`, expected struct RawBuff"},
      {R"({"form_of":"S","evo_capture":[1,2,3]})", "ERR invalid length 3, expected struct RawCapture with 15 elements"},
      // The array form needs all 42 elements.
      {array_of(42, "\"K\""), R"({"form_of":"K"})"},
      {array_of(41, "\"K\""), "ERR invalid length 41, expected struct RawEvolution with 42 elements"},
      {array_of(43, "\"K\""), "ERR invalid length 43, expected fewer elements in array"},
      {array_of(42, "null"), "ERR invalid type: null, expected a string"},
      {"\"Knight\"", "ERR invalid type: string \"Knight\", expected struct RawEvolution"},
      {"null", "ERR invalid type: null, expected struct RawEvolution"},
  };
  // The input is attached to any failure so the failing row can be found.
  for (const Row& r : rows) EXPECT_EQ(read(r.input), r.want) << r.input;
}

TEST(CardHeroEvolution, FirstKeptBlock) {
  // barrage and capture are read field by field rather than kept, so a row holding only those
  // reports no kept block.
  auto plain = json::parse(R"({"form_of":"K","evo_barrage":{"bombs":[]},"evo_capture":{}})");
  auto a = RawEvolution::deserialize_value(std::move(*plain));
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->first_kept_block());

  // Declaration order, not key order: `evo_wind` stands before `evo_axe`.
  auto kept = json::parse(R"({"form_of":"K","evo_axe":{},"evo_wind":{},"evo_barrage":{"bombs":[]}})");
  auto b = RawEvolution::deserialize_value(std::move(*kept));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->first_kept_block(), "evo_wind");

  // The attack area is read field by field, but no builder converts it yet.
  auto attack = json::parse(R"({"form_of":"K","evo_barrage":{"bombs":[]},"evo_attack_area":{"follow":1}})");
  // evo_attack_area is reported ahead of evo_barrage, which is read field by field and so is not
  // counted.
  auto c = RawEvolution::deserialize_value(std::move(*attack));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->first_kept_block(), "evo_attack_area");

  // RawEvolution declares 42 fields, 0 to 41. name belongs to the card part of the row and is
  // undeclared here, so it maps to 42, the count. That count is also why array_of(42) reads while
  // 41 and 43 are refused.
  EXPECT_EQ(RawEvolution::field_index("form_of"), 0u);
  EXPECT_EQ(RawEvolution::field_index("evo_hit_rage"), 19u);
  EXPECT_EQ(RawEvolution::field_index("evo_rage_ghost"), 39u);
  EXPECT_EQ(RawEvolution::field_index("cloned_version"), 41u);
  EXPECT_EQ(RawEvolution::field_index("name"), 42u);
  // Each of these is the last declared field of its record, matching the array lengths in the row
  // cases: 11 for RawBarrage, 15 for RawCapture and 3 for RawBarrageBomb.
  EXPECT_EQ(RawBarrage::field_index("buff_hit_frequency_ms"), 10u);
  EXPECT_EQ(RawCapture::field_index("max_units"), 14u);
  EXPECT_EQ(RawBarrageBomb::field_index("life_ms"), 2u);
}

// Readers of one parsed value each: the input and what the reader makes of it.
struct ValueCase {
  // The input is JSON text; it is parsed before the reader sees it.
  const char* input;
  // The expected rendering: "none", "ERR …", or the compact JSON of the result.
  const char* want;
};

template <class Read>
void run_value_cases(const std::vector<ValueCase>& cases, Read read) {
  // Each input goes through testing::via_value with the given reader. On a mismatch, the input is
  // printed.
  for (const ValueCase& c : cases) EXPECT_EQ(testing::via_value(c.input, read), c.want) << c.input;
}

TEST(CardHeroEvolution, AttackArea) {
  // In the object form, the undeclared key x is dropped. The array form has exactly 4 positions,
  // with self_buff at position 3.
  run_value_cases(
      {
          {R"({"area":{"name":"Cold","radius_milli":2000},"follow":{"parent":[1]},"self_buff_ms":500,"self_buff":{"name":"Rage"},"x":1})",
           R"({"area":{"name":"Cold","radius_milli":2000},"follow":{"parent":[1]},"self_buff":{"name":"Rage"},"self_buff_ms":500})"},
          // `follow` is kept as written, whatever its kind.
          {"[null,true,null,null]", R"({"follow":true})"},
          {"[null,true,null]", "ERR invalid length 3, expected struct RawAttackArea with 4 elements"},
          {"[null,null,null,null,null]", "ERR invalid length 5, expected fewer elements in array"},
          {R"({"area":5})", "ERR invalid type: integer `5`, expected struct RawAreaEffect"},
          {R"({"self_buff":3})", "ERR invalid type: integer `3`, expected struct RawBuff"},
          {R"({"self_buff_ms":"1"})", "ERR invalid type: string \"1\", expected i32"},
          {"null", "none"},
          {R"("x")", "ERR invalid type: string \"x\", expected struct RawAttackArea"},
      },
      [](json::Value&& v) { return RawAttackArea::deserialize_value(std::move(v)); });
  // self_buff is the last of the four positions.
  EXPECT_EQ(RawAttackArea::field_index("self_buff"), 3u);
}

TEST(CardHeroEvolution, HeroTables) {
  // The reader takes a map from name to RawAreaEffect. Its output lists the keys in sorted order,
  // so B, given first in the input, comes out after A.
  run_value_cases(
      {
          {R"({"B":{"name":"B"},"A":{"radius_milli":1}})", R"({"A":{"radius_milli":1},"B":{"name":"B"}})"},
          {"{}", "{}"},
          {"null", "none"},
          {R"({"A":null})", "ERR invalid type: null, expected struct RawAreaEffect"},
          {R"({"A":{"radius_milli":1.5}})", "ERR invalid type: floating point `1.5`, expected i32"},
          {"[]", "ERR invalid type: sequence, expected a map"},
      },
      [](json::Value&& v) { return RawHeroTables::read_area_effect_objects_value(std::move(v)); });
  // RawHeroTables declares one field, so an array of two elements is refused as too long.
  run_value_cases(
      {
          {R"({"area_effect_objects":{"A":{"name":"A"}},"other":1})", R"({"area_effect_objects":{"A":{"name":"A"}}})"},
          // The array form may end at any position.
          {"[]", "{}"},
          {"[null,1]", "ERR invalid length 2, expected fewer elements in array"},
          {"1", "ERR invalid type: integer `1`, expected struct RawHeroTables"},
      },
      [](json::Value&& v) { return RawHeroTables::deserialize_value(std::move(v)); });
}

TEST(CardHeroEvolution, DrillWavesAndSnipeShot) {
  // Waves are a list of lists of i32. The outer value may be null, giving none, but a null inner
  // list or a null number is refused.
  run_value_cases(
      {
          {"[[-1,1],[-1]]", "[[-1,1],[-1]]"},
          {"[]", "[]"},
          {"null", "none"},
          {"[null]", "ERR invalid type: null, expected a sequence"},
          {"[[1.5]]", "ERR invalid type: floating point `1.5`, expected i32"},
          {"[[null]]", "ERR invalid type: null, expected i32"},
          {"{}", "ERR invalid type: map, expected a sequence"},
      },
      [](json::Value&& v) { return RawDrill::read_waves_value(std::move(v)); });

  // The shot element of a snipe's array form.
  auto v = json::parse(R"([null,{"a":1},3])");
  // Elements are read in order: null, then an object, then an integer.
  ASSERT_TRUE(v);
  json::SeqValue seq(*v->as_array());
  std::optional<RawSnipeShot> shot;
  // The null element is consumed, and the call reports true with no shot.
  EXPECT_EQ(RawSnipe::read_shot_value(seq, shot), true);
  EXPECT_FALSE(shot);
  EXPECT_EQ(RawSnipe::read_shot_value(seq, shot), true);
  ASSERT_TRUE(shot);
  // The shot keeps its object exactly as written, unknown key included.
  EXPECT_EQ(json::write_compact(shot->value), R"({"a":1})");
  EXPECT_EQ(RawSnipe::read_shot_value(seq, shot).error(), "invalid type: integer `3`, expected struct RawSnipeShot");
  json::Array none;
  json::SeqValue empty(none);
  // An empty array reports false (no element), not an error.
  EXPECT_EQ(RawSnipe::read_shot_value(empty, shot), false);

  // The blocks stay kept whole in an evolution row.
  auto row = json::parse(R"({"form_of":"K","evo_drill":{"waves":[[1]],"x":2},"evo_snipe":[1,2]})");
  auto evo = RawEvolution::deserialize_value(std::move(*row));
  ASSERT_TRUE(evo) << evo.error();
  EXPECT_EQ(json::write_compact(evo->evo_drill->value), R"({"waves":[[1]],"x":2})");
  // evo_snipe is reported even though evo_drill also holds a kept value.
  EXPECT_EQ(evo->first_kept_block(), "evo_snipe");
}

}  // namespace
}  // namespace kobrant
