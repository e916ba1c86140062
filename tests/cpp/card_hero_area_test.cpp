/*
 * Checks that RawHeroArea records read the same way whether they come straight from text through a
 * cursor or from an already parsed value. Each case gives the input, the text reader's outcome
 * with its line and column, and the value reader's outcome, with "=" meaning the value reader's
 * result matches the text reader's. Inputs are built around the five fields every object-form area
 * needs. The cases cover the object form, the 17-element array form, nested end_area chains,
 * missing, repeated and null fields, and wrong kinds. The second test checks the list readers,
 * equality through the chain, the end_area element reader and the key index lookup.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_hero_area.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_hero_area_test {

using test::Case;

// The five fields are written without braces so that with_five can append more keys before closing
// the object.
constexpr const char* kFive = R"("name":"A","damage_level_scaling":true,"radius_milli":4000,"only_enemies":true,"follow_parent":false)";

// A non-empty rest must start with a comma. For example, with_five(R"(,"life_ms":1)") yields
// {…,"follow_parent":false,"life_ms":1}.
std::string with_five(std::string_view rest) { return "{" + std::string(kFive) + std::string(rest) + "}"; }

TEST(CardHeroArea, FourWays) {
  const std::string five = with_five("");
  // The innermost area C uses the array form. Position 5 is damage_level_scaling, 7 is
  // radius_milli (2), 10 is only_enemies and 12 is follow_parent, so C comes out with radius_milli
  // 2 and only_enemies and follow_parent both true.
  const std::string chain = with_five(R"(,"life_ms":3050,"end_area":{"name":"B","damage_level_scaling":false,"radius_milli":1,"only_enemies":false,"follow_parent":true,"end_area":["C",null,null,null,null,true,null,2,null,null,true,null,true,null,null,null,null]})");
  // filter and affects_hidden are not declared keys, so they are dropped. buff and buff_time_ms
  // are kept.
  const std::string extra = with_five(R"(,"filter":{"x":1},"affects_hidden":true,"buff":{"name":"Slow"},"buff_time_ms":2000)");
  // follow_parent now appears twice: false from kFive, then null. The text reader stops at the
  // repeat. The value reader keeps the later null and refuses its kind.
  const std::string required_null = with_five(R"(,"follow_parent":null)");
  // Missing fields are reported at the end of the object. For "{}" that is column 2, just past the
  // closing brace, and for {"name":"A"} it is column 12.
  const Case cases[] = {
      {five.c_str(), R"({"damage_level_scaling":true,"follow_parent":false,"name":"A","only_enemies":true,"radius_milli":4000})", "="},
      {extra.c_str(),
       R"({"buff":{"name":"Slow"},"buff_time_ms":2000,"damage_level_scaling":true,"follow_parent":false,"name":"A","only_enemies":true,"radius_milli":4000})",
       "="},
      {chain.c_str(),
       R"({"damage_level_scaling":true,"end_area":{"damage_level_scaling":false,"end_area":{"damage_level_scaling":true,"follow_parent":true,"name":"C","only_enemies":true,"radius_milli":2},"follow_parent":true,"name":"B","only_enemies":false,"radius_milli":1},"follow_parent":false,"life_ms":3050,"name":"A","only_enemies":true,"radius_milli":4000})",
       "="},
      // Required fields are settled in declaration order after the object ends.
      {"{}", "ERR missing field `name` at line 1 column 2", "ERR missing field `name`"},
      {R"({"name":"A"})", "ERR missing field `damage_level_scaling` at line 1 column 12",
       "ERR missing field `damage_level_scaling`"},
      {R"({"name":"A","damage_level_scaling":true,"radius_milli":1,"only_enemies":true})",
       "ERR missing field `follow_parent` at line 1 column 77", "ERR missing field `follow_parent`"},
      // A repeat is seen before the missing fields.
      {required_null.c_str(), "ERR duplicate field `follow_parent` at line 1 column 117", "ERR invalid type: null, expected a boolean"},
      {R"({"name":"A","damage_level_scaling":null})", "ERR invalid type: null, expected a boolean at line 1 column 39",
       "ERR invalid type: null, expected a boolean"},
      {R"({"radius_milli":null})", "ERR invalid type: null, expected i32 at line 1 column 20",
       "ERR invalid type: null, expected i32"},
      {R"({"name":null})", "ERR invalid type: null, expected a string at line 1 column 12",
       "ERR invalid type: null, expected a string"},
      // The array form has no defaults: all 17 positions.
      {R"(["A",null,null,null,null,true,null,1,null,null,true,null,false,null,null,null])",
       "ERR invalid length 16, expected struct RawHeroArea with 17 elements at line 1 column 78",
       "ERR invalid length 16, expected struct RawHeroArea with 17 elements"},
      {"[]", "ERR invalid length 0, expected struct RawHeroArea with 17 elements at line 1 column 2",
       "ERR invalid length 0, expected struct RawHeroArea with 17 elements"},
      {R"(["A",1,2,3,4,true,5,6,true,false,true,7,false,true,["Slow"],8,null])",
       R"({"buff":{"name":"Slow"},"buff_time_ms":8,"crown_tower_damage_percent":5,"damage":4,"damage_level_scaling":true,"follow_parent":false,"hit_speed_ms":2,"hit_speed_offset_ms":3,"hits_air":false,"hits_ground":true,"life_ms":1,"name":"A","only_enemies":true,"pushback_milli":7,"radius_milli":6,"stay_after_parent_dies":true})",
       "="},
      {R"(["A",1,2,3,4,true,5,6,true,false,true,7,false,true,["Slow"],8,null,0])",
       "ERR trailing characters at line 1 column 68", "ERR invalid length 18, expected fewer elements in array"},
      // A fault deep in the chain is the outer area's.
      {R"({"end_area":{"end_area":{"radius_milli":1.5}}})",
       "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 43",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"({"end_area":7})", "ERR invalid type: integer `7`, expected struct RawHeroArea at line 1 column 13",
       "ERR invalid type: integer `7`, expected struct RawHeroArea"},
      {"null", "ERR invalid type: null, expected struct RawHeroArea at line 1 column 4",
       "ERR invalid type: null, expected struct RawHeroArea"},
  };
  // Runs every case through both the text reader and the value reader for RawHeroArea.
  test::run_record<RawHeroArea>(cases, std::size(cases));
}

TEST(CardHeroArea, ListAndChain) {
  // The second element carries name twice: "A" from kFive, then "ignored". The text reader refuses
  // the repeat at column 212, while the value side keeps "ignored".
  const std::string two = "[" + with_five("") + "," + with_five(R"(,"name":"ignored")") + "]";
  // A null list as a whole gives none, but a null element inside the list is refused as a
  // RawHeroArea.
  const std::string with_null = "[" + with_five("") + ",null]";
  const Case cases[] = {
      {"null", "none", "="},
      {"[]", "[]", "="},
      // (the second element repeats `name`: refused by the text reader, the later one kept otherwise)
      {two.c_str(), "ERR duplicate field `name` at line 1 column 212",
       R"([{"damage_level_scaling":true,"follow_parent":false,"name":"A","only_enemies":true,"radius_milli":4000},{"damage_level_scaling":true,"follow_parent":false,"name":"ignored","only_enemies":true,"radius_milli":4000}])"},
      {with_null.c_str(), "ERR invalid type: null, expected struct RawHeroArea at line 1 column 108",
       "ERR invalid type: null, expected struct RawHeroArea"},
      {"{}", "ERR invalid type: map, expected a sequence at line 1 column 0", "ERR invalid type: map, expected a sequence"},
  };
  // The same cases feed the text list reader through a cursor and the value list reader through a
  // parsed value.
  test::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawHeroArea::deserialize_list_text(c); },
      [](json::Value&& v) { return RawHeroArea::deserialize_list_value(std::move(v)); });

  // This builds three levels of areas. Only the outer two carry an end_area, so the third level's
  // pointer is empty.
  auto a = json::from_text<RawHeroArea>(with_five(R"(,"end_area":)" + with_five(R"(,"end_area":)" + with_five("") + "")));
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(a->end_area && a->end_area->end_area);
  EXPECT_FALSE(a->end_area->end_area->end_area);
  // b is parsed separately, so its end_area pointers are distinct from a's. Equality must
  // therefore compare the pointed-to areas, not the pointers.
  auto b = json::from_text<RawHeroArea>(with_five(R"(,"end_area":)" + with_five(R"(,"end_area":)" + with_five("") + "")));
  EXPECT_TRUE(*a == *b);
  // A change three levels down is enough to make the records unequal.
  b->end_area->end_area->life_ms = 1;
  EXPECT_FALSE(*a == *b);

  // The array's first element is null and its second is a complete 17-element area named "E".
  json::Cursor c(R"([null, ["E",null,null,null,null,true,null,1,null,null,true,null,true,null,null,null,null]])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::unique_ptr<RawHeroArea> end;
  // The reader returns true when it has taken an element. A null element leaves the pointer empty.
  ASSERT_EQ(RawHeroArea::read_end_area_text(*seq, end), true);
  EXPECT_FALSE(end);
  ASSERT_EQ(RawHeroArea::read_end_area_text(*seq, end), true);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->name, "E");
  // false signals that the array has no more elements. It is not an error.
  ASSERT_EQ(RawHeroArea::read_end_area_text(*seq, end), false);

  auto v = json::parse("[5]");
  json::SeqValue sv(*v->as_array());
  // On the value path, a non-area element is refused, and the error names the RawHeroArea struct.
  auto bad = RawHeroArea::read_end_area_value(sv, end);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: integer `5`, expected struct RawHeroArea");

  // end_area is the last declared position, 16. Any key that is not declared, such as
  // affects_hidden or filter, maps to 17, the field count.
  EXPECT_EQ(RawHeroArea::field_index("end_area"), 16u);
  EXPECT_EQ(RawHeroArea::field_index("affects_hidden"), 17u);
  EXPECT_EQ(RawHeroArea::field_index("filter"), 17u);
}

}  // namespace
}  // namespace kobrant
