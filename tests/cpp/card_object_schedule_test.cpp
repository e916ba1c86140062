/*
 * Pins the readers of a schedule record, its list of entries and the position records inside an
 * entry, each case giving an input and the outcomes expected from the text and value readers. A
 * schedule is a root name and a list of entries. Each entry takes up to 14 positions in array form
 * and always writes an `unread` list, which is empty when the key is absent. The last test
 * resolves keys to positions and drives the element readers an owner uses for its array form, in
 * both text and value form.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_schedule.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_object_schedule_test {

using test::Case;

// Null gives none, while `{}` and `[]` both give a schedule with an empty entries list; entries
// itself refuses null. In array form the root comes first and the entries second, and a third
// element is refused.
TEST(CardObjectSchedule, FourWays) {
  // In the full example the entry's `x` in object form and its `y` in array form both write as
  // form/offset records, and the unknown `extra` key is dropped.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", R"({"entries":[]})", "="},
      {"[]", R"({"entries":[]})", "="},
      {R"(["Root",[]])", R"({"entries":[],"root":"Root"})", "="},
      {R"({"entries":null})", "ERR invalid type: null, expected a sequence at line 1 column 15",
       "ERR invalid type: null, expected a sequence"},
      {R"({"entries":{}})", "ERR invalid type: map, expected a sequence at line 1 column 11",
       "ERR invalid type: map, expected a sequence"},
      {R"({"entries":[null]})", "ERR invalid type: null, expected struct RawScheduleEntry at line 1 column 16",
       "ERR invalid type: null, expected struct RawScheduleEntry"},
      {R"({"entries":[1]})", "ERR invalid type: integer `1`, expected struct RawScheduleEntry at line 1 column 13",
       "ERR invalid type: integer `1`, expected struct RawScheduleEntry"},
      {R"({"root":"R","entries":[{"delay_ms":500,"class":"ActionSpawnToLocation","spawn_type":"CharacterType","spawn":"Skeleton","use_deploy":true,"x":{"form":"nearer_wall_mirror","offset_milli":-3500},"y":["team_y_direction",1000]},{"cosmetic":true}],"extra":5})",
       R"({"entries":[{"class":"ActionSpawnToLocation","delay_ms":500,"spawn":"Skeleton","spawn_type":"CharacterType","unread":[],"use_deploy":true,"x":{"form":"nearer_wall_mirror","offset_milli":-3500},"y":{"form":"team_y_direction","offset_milli":1000}},{"cosmetic":true,"unread":[]}],"root":"R"})",
       "="},
      {R"(["R",[],1])", "ERR trailing characters at line 1 column 9",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"root":1})", "ERR invalid type: integer `1`, expected a string at line 1 column 9",
       "ERR invalid type: integer `1`, expected a string"},
      {"5", "ERR invalid type: integer `5`, expected struct RawSchedule at line 1 column 1",
       "ERR invalid type: integer `5`, expected struct RawSchedule"},
  };
  test::run_record<RawSchedule>(cases, std::size(cases));
}

// Entry array positions, traced from the long case, are delay, class, cosmetic, spawn type, spawn,
// spawn time, buff, unread, action, use-deploy, deploy time, x, y and relative; a fifteenth
// element is refused.
TEST(CardObjectSchedule, Entries) {
  const Case cases[] = {
      {"[]", "[]", "="},
      {"[{}]", R"([{"unread":[]}])", "="},
      // Array form of an entry: delay first, then the class.
      {R"([[250,"ActionSpawn"]])", R"([{"class":"ActionSpawn","delay_ms":250,"unread":[]}])", "="},
      {R"([[1,"c",true,"BuffType","Slow",2000,["Slow",-30],["a","b"],"act",false,300,["f",1],null,[5,6]]])",
       R"([{"action":"act","buff":{"name":"Slow","speed_multiplier_raw":-30},"class":"c","cosmetic":true,"delay_ms":1,"deploy_time_ms":300,"relative":{"x":5,"y":6},"spawn":"Slow","spawn_time_ms":2000,"spawn_type":"BuffType","unread":["a","b"],"use_deploy":false,"x":{"form":"f","offset_milli":1}}])",
       "="},
      {R"([[1,"c",true,"BuffType","Slow",2000,null,[],"act",false,300,null,null,null,0]])",
       "ERR trailing characters at line 1 column 76", "ERR invalid length 15, expected fewer elements in array"},
      // `unread`: null refused, missing or empty gives the empty list.
      {R"([{"unread":null}])", "ERR invalid type: null, expected a sequence at line 1 column 15",
       "ERR invalid type: null, expected a sequence"},
      {R"([{"unread":["x",2]}])", "ERR invalid type: integer `2`, expected a string at line 1 column 17",
       "ERR invalid type: integer `2`, expected a string"},
      // Position and offset records.
      {R"([{"x":null,"y":{},"relative":{"x":1}}])", R"([{"relative":{"x":1},"unread":[],"y":{}}])", "="},
      {R"([{"relative":{"x":1.5}}])", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 21",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"([{"relative":[1,2,3]}])", "ERR trailing characters at line 1 column 19",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"([{"x":"left"}])", "ERR invalid type: string \"left\", expected struct RawPosExpr at line 1 column 12",
       "ERR invalid type: string \"left\", expected struct RawPosExpr"},
      {R"([{"relative":7}])", "ERR invalid type: integer `7`, expected struct RawRelative at line 1 column 14",
       "ERR invalid type: integer `7`, expected struct RawRelative"},
      {R"([{"buff":7}])", "ERR invalid type: integer `7`, expected struct RawBuff at line 1 column 10",
       "ERR invalid type: integer `7`, expected struct RawBuff"},
      // Keys match by exact bytes; a repeat is refused in text.
      {R"([{"Class":"x","DELAY_MS":1}])", R"([{"unread":[]}])", "="},
      {R"([{"spawn":"a","spawn":"b"}])", "ERR duplicate field `spawn` at line 1 column 21", R"([{"spawn":"b","unread":[]}])"},
      {"null", "ERR invalid type: null, expected a sequence at line 1 column 4",
       "ERR invalid type: null, expected a sequence"},
  };
  // The list readers are called directly, so null here is refused as `a sequence` rather than
  // giving none.
  test::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawScheduleEntry::deserialize_list_text(c); },
      [](json::Value&& v) { return RawScheduleEntry::deserialize_list_value(std::move(v)); });
}

TEST(CardObjectSchedule, PositionRecords) {
  // In array form a position expression is a form name followed by an offset; the offset must be
  // an integer, not a numeric string.
  const Case pos[] = {
      {"null", "none", "="},
      {R"(["nearer_wall_mirror",-3500])", R"({"form":"nearer_wall_mirror","offset_milli":-3500})", "="},
      {R"({"offset_milli":"1"})", "ERR invalid type: string \"1\", expected i32 at line 1 column 19",
       "ERR invalid type: string \"1\", expected i32"},
  };
  test::run_record<RawPosExpr>(pos, std::size(pos));
  // An empty array gives a relative with neither coordinate set.
  const Case rel[] = {
      {"null", "none", "="},
      {"[]", "{}", "="},
      {R"({"y":-2})", R"({"y":-2})", "="},
  };
  test::run_record<RawRelative>(rel, std::size(rel));
}

TEST(CardObjectSchedule, KeyMatchersAndElements) {
  // Positions agree with the array form: class at 1, unread at 7, x at 11 and y at 12. An unknown
  // key such as `z` gives 14, one past the last field.
  EXPECT_EQ(RawScheduleEntry::field_index("unread"), 7u);
  EXPECT_EQ(RawScheduleEntry::field_index("class"), 1u);
  EXPECT_EQ(RawScheduleEntry::field_index("x"), 11u);
  EXPECT_EQ(RawScheduleEntry::field_index("y"), 12u);
  EXPECT_EQ(RawScheduleEntry::field_index("z"), 14u);
  EXPECT_EQ(RawSchedule::field_index("entries"), 1u);

  // Two fields of one type read independently: a null in one leaves the other.
  json::Cursor c(R"([null, {"root":"r"}, ["f"], null, [1]])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::optional<RawSchedule> s;
  std::optional<RawSchedule> on_hit;
  ASSERT_EQ(RawSchedule::read_element_text(*seq, s), true);
  ASSERT_EQ(RawSchedule::read_element_text(*seq, on_hit), true);
  EXPECT_FALSE(s);
  ASSERT_TRUE(on_hit);
  EXPECT_EQ(on_hit->root, "r");
  EXPECT_TRUE(on_hit->entries.empty());
  std::optional<RawPosExpr> x;
  std::optional<RawPosExpr> y;
  ASSERT_EQ(RawPosExpr::read_element_text(*seq, x), true);
  ASSERT_EQ(RawPosExpr::read_element_text(*seq, y), true);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->form, "f");
  EXPECT_FALSE(x->offset_milli);
  EXPECT_FALSE(y);
  std::optional<RawRelative> r;
  ASSERT_EQ(RawScheduleEntry::read_relative_text(*seq, r), true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x, 1);
  EXPECT_FALSE(r->y);
  // After the five elements the next read returns false, and close must still succeed.
  ASSERT_EQ(RawScheduleEntry::read_relative_text(*seq, r), false);
  EXPECT_TRUE(seq->close());

  // One schedule in array form, with root `r` and a single empty entry, is read from a parsed
  // array; the second call finds the end.
  auto v = json::parse(R"([["r",[{}]]])");
  json::SeqValue sv(*v->as_array());
  ASSERT_EQ(RawSchedule::read_element_value(sv, s), true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->entries.size(), 1u);
  ASSERT_EQ(RawSchedule::read_element_value(sv, s), false);
}

}  // namespace
}  // namespace kobrant
