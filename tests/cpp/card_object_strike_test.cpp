/*
 * Pins the readers of the strike-area record and the records it holds (tiers, air-to-ground
 * timing, buff options and target filter) plus the clone action. Each case gives an input and the
 * outcomes expected from the text and value readers. The records take an object form, which skips
 * unknown keys, and an array form that fills leading fields in order and refuses one element past
 * the last. Field-index checks tie each key to its array position, and one test drives the element
 * readers a strike area uses for its array form.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_clone_action.hpp"
#include "cardtable/raw_strike_area.hpp"
#include "cardtable/raw_target_filter.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_object_strike_test {

using test::Case;

// Strike-area array positions, traced from the all-positions case, are kind, start delay, filter,
// catch offsets, once-per-target, selection mode, radius, air-to-ground, options, option times,
// first-hit delay, hit frequency, detection radius, max units per list and tiers, so `[[null,10]]`
// last is one tier with no buff and time 10. A sixteenth element is refused.
TEST(CardObjectStrike, AreaFourWays) {
  // In the laser-ball case `conditions` is dropped, and the tier written as `[["T2"]]` reads as a
  // tier whose buff is in array form.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["laser_ball",500])", R"({"kind":"laser_ball","start_delay_ms":500})", "="},
      {R"({"kind":"laser_ball","start_delay_ms":500,"filter":{"name":"F","match_team_enemy":true},"first_hit_delay_ms":1000,"hit_frequency_ms":1200,"detection_radius_milli":3000,"max_units_per_list":[1,4],"tiers":[{"buff":{"name":"T1"},"time_ms":1200},[["T2"]],{}],"conditions":["a"]})",
       R"({"detection_radius_milli":3000,"filter":{"match_team_enemy":true,"name":"F"},"first_hit_delay_ms":1000,"hit_frequency_ms":1200,"kind":"laser_ball","max_units_per_list":[1,4],"start_delay_ms":500,"tiers":[{"buff":{"name":"T1"},"time_ms":1200},{"buff":{"name":"T2"}},{}]})",
       "="},
      {R"({"kind":"ranked_catches","catch_offsets_ms":[0,50,150],"once_per_target":true,"selection_mode":"HighestCurrentHpIncludeShields","radius_milli":1500,"air_to_ground":[300,2000,false,true,true],"options":[{"name":"Hold"},["Hold"]],"option_time_ms":[2000,2000]})",
       R"({"air_to_ground":{"abort_if_instigator_dies":false,"allow_is_ground_tag_on_idle":true,"singleton":true,"total_ms":2000,"transition_ms":300},"catch_offsets_ms":[0,50,150],"kind":"ranked_catches","once_per_target":true,"option_time_ms":[2000,2000],"options":[{"name":"Hold"},{"name":"Hold"}],"radius_milli":1500,"selection_mode":"HighestCurrentHpIncludeShields"})",
       "="},
      // Every position of the array form, lists and records included.
      {R"(["k",1,["f"],[2],true,"m",3,[4],[[]],[5],6,7,8,[9],[[null,10]]])",
       R"({"air_to_ground":{"transition_ms":4},"catch_offsets_ms":[2],"detection_radius_milli":8,"filter":{"name":"f"},"first_hit_delay_ms":6,"hit_frequency_ms":7,"kind":"k","max_units_per_list":[9],"once_per_target":true,"option_time_ms":[5],"options":[{}],"radius_milli":3,"selection_mode":"m","start_delay_ms":1,"tiers":[{"time_ms":10}]})",
       "="},
      {R"(["k",1,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "ERR trailing characters at line 1 column 73", "ERR invalid length 16, expected fewer elements in array"},
      {R"({"tiers":[null]})", "ERR invalid type: null, expected struct RawStrikeTier at line 1 column 14",
       "ERR invalid type: null, expected struct RawStrikeTier"},
      {R"({"catch_offsets_ms":[0,null]})", "ERR invalid type: null, expected i32 at line 1 column 27",
       "ERR invalid type: null, expected i32"},
      {R"({"options":[null]})", "ERR invalid type: null, expected struct RawBuff at line 1 column 16",
       "ERR invalid type: null, expected struct RawBuff"},
      {R"({"options":{}})", "ERR invalid type: map, expected a sequence at line 1 column 11",
       "ERR invalid type: map, expected a sequence"},
      {R"({"air_to_ground":true})", "ERR invalid type: boolean `true`, expected struct RawAirToGround at line 1 column 21",
       "ERR invalid type: boolean `true`, expected struct RawAirToGround"},
      {R"({"filter":"F"})", "ERR invalid type: string \"F\", expected struct RawTargetFilter at line 1 column 13",
       "ERR invalid type: string \"F\", expected struct RawTargetFilter"},
      {R"({"kind":null,"tiers":null,"filter":null})", "{}", "="},
      {R"({"kind":"a","kind":"b"})", "ERR duplicate field `kind` at line 1 column 18", R"({"kind":"b"})"},
      {"\"laser_ball\"", "ERR invalid type: string \"laser_ball\", expected struct RawStrikeArea at line 1 column 12",
       "ERR invalid type: string \"laser_ball\", expected struct RawStrikeArea"},
  };
  test::run_record<RawStrikeArea>(cases, std::size(cases));
}

TEST(CardObjectStrike, TiersAndGrounding) {
  // In array form a tier is buff, time and add-as-individual-buff, so a fourth element is refused;
  // the unknown `other` key is skipped.
  const Case tiers[] = {
      {"null", "none", "="},
      {"[]", "[]", "="},
      {R"([{"buff":null,"time_ms":5,"add_as_individual_buff":false,"other":1}])",
       R"([{"add_as_individual_buff":false,"time_ms":5}])", "="},
      {R"([[null,1,true,4]])", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 4, expected fewer elements in array"},
      {"[3]", "ERR invalid type: integer `3`, expected struct RawStrikeTier at line 1 column 2",
       "ERR invalid type: integer `3`, expected struct RawStrikeTier"},
  };
  // The tier list reader is called directly, and null still gives none through it, unlike the
  // schedule-entry list reader, which refuses null.
  test::run_cases(
      tiers, std::size(tiers), [](json::Cursor& c) { return RawStrikeTier::deserialize_list_text(c); },
      [](json::Value&& v) { return RawStrikeTier::deserialize_list_value(std::move(v)); });

  // Air-to-ground positions, from the ranked-catches case `[300,2000,false,true,true]`, are
  // transition 300, total 2000, abort-if-instigator-dies false, singleton true and
  // allow-ground-tag true.
  const Case ground[] = {
      {"null", "none", "="},
      {"[]", "{}", "="},
      {R"({"singleton":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 14",
       "ERR invalid type: integer `1`, expected a boolean"},
  };
  test::run_record<RawAirToGround>(ground, std::size(ground));

  // conditions gives 15, one past tiers at 14, as a key the record skips.
  EXPECT_EQ(RawStrikeArea::field_index("tiers"), 14u);
  EXPECT_EQ(RawStrikeArea::field_index("conditions"), 15u);
  EXPECT_EQ(RawAirToGround::field_index("allow_is_ground_tag_on_idle"), 4u);
  EXPECT_EQ(RawStrikeTier::field_index("add_as_individual_buff"), 2u);
}

TEST(CardObjectStrike, ArrayFormElementReaders) {
  // Four elements feed three readers: the tier list, a null that leaves options none, a two-buff
  // list, then `[1,2]` as air-to-ground with transition 1, total 2 and no singleton; the fifth
  // read finds the end.
  json::Cursor c(R"([[{"time_ms":1}], null, [{}, ["b"]], [1,2]])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::optional<std::vector<RawStrikeTier>> tiers;
  std::optional<std::vector<RawBuff>> options;
  std::optional<RawAirToGround> ground;
  ASSERT_EQ(RawStrikeArea::read_tiers_text(*seq, tiers), true);
  ASSERT_TRUE(tiers);
  EXPECT_EQ(tiers->at(0).time_ms, 1);
  ASSERT_EQ(RawStrikeArea::read_options_text(*seq, options), true);
  EXPECT_FALSE(options);
  ASSERT_EQ(RawStrikeArea::read_options_text(*seq, options), true);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->size(), 2u);
  ASSERT_EQ(RawStrikeArea::read_air_to_ground_text(*seq, ground), true);
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->transition_ms, 1);
  EXPECT_EQ(ground->total_ms, 2);
  EXPECT_FALSE(ground->singleton);
  // A false return here marks the end of the four elements; close then consumes the closing
  // bracket and must succeed.
  ASSERT_EQ(RawStrikeArea::read_air_to_ground_text(*seq, ground), false);
  EXPECT_TRUE(seq->close());
}

// The filter's array form starts with name, match-team-enemy and match-team-own. Positions 12 and
// 13 hold filter-dash-immune and tags, and a fifteenth element is refused.
// filter_if_no_hitpoint_component is skipped whatever it holds and resolves to 14, one past the
// last field.
TEST(CardObjectStrike, TargetFilterFourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["F",true,false])", R"({"match_team_enemy":true,"match_team_own":false,"name":"F"})", "="},
      {R"({"name":"F","match_team_enemy":true,"match_type_characters":true,"filter_summoner":true,"tags":["NO_CHECKAVOIDANCE","untargetable"],"filter_if_no_hitpoint_component":{"x":[1]}})",
       R"({"filter_summoner":true,"match_team_enemy":true,"match_type_characters":true,"name":"F","tags":["NO_CHECKAVOIDANCE","untargetable"]})",
       "="},
      {R"(["n",null,null,null,null,null,null,null,null,null,null,null,true,["UNTARGETABLE"]])",
       R"({"filter_dash_immune":true,"name":"n","tags":["UNTARGETABLE"]})", "="},
      {R"(["n",null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "ERR trailing characters at line 1 column 71", "ERR invalid length 15, expected fewer elements in array"},
      {R"({"tags":[null]})", "ERR invalid type: null, expected a string at line 1 column 13",
       "ERR invalid type: null, expected a string"},
      {R"({"tags":"UNTARGETABLE"})", "ERR invalid type: string \"UNTARGETABLE\", expected a sequence at line 1 column 22",
       "ERR invalid type: string \"UNTARGETABLE\", expected a sequence"},
      {R"({"filter_flying":"false"})", "ERR invalid type: string \"false\", expected a boolean at line 1 column 24",
       "ERR invalid type: string \"false\", expected a boolean"},
      {R"({"name":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 9",
       "ERR invalid type: integer `5`, expected a string"},
  };
  // Tags must be a list of strings: a bare string or a null inside is refused, and the flags
  // accept only booleans.
  test::run_record<RawTargetFilter>(cases, std::size(cases));
  EXPECT_EQ(RawTargetFilter::field_index("tags"), 13u);
  EXPECT_EQ(RawTargetFilter::field_index("filter_if_no_hitpoint_component"), 14u);
}

// A clone action has one field, on_cloned, so its array form takes at most one element;
// card_data_for_stats is skipped and resolves to 1. The on-cloned array form starts with spawn
// type and spawn, has spawn time at 3, and refuses a fifth element.
TEST(CardObjectStrike, CloneActionFourWays) {
  // Both `{}` and `[]` for on_cloned give an empty on-cloned record, not none. A repeated
  // on_cloned is refused in text, while the value reader keeps the later `{}`.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"({"on_cloned":{},"card_data_for_stats":{"a":1}})", R"({"on_cloned":{}})", "="},
      {R"({"on_cloned":[]})", R"({"on_cloned":{}})", "="},
      {R"({"on_cloned":["BuffType","CloneHold"]})", R"({"on_cloned":{"spawn":"CloneHold","spawn_type":"BuffType"}})", "="},
      {R"([{"spawn_type":"CharacterType","spawn":"X","buff":{"name":"Hold","clone":true},"spawn_time_ms":2000}])",
       R"({"on_cloned":{"buff":{"clone":true,"name":"Hold"},"spawn":"X","spawn_time_ms":2000,"spawn_type":"CharacterType"}})",
       "="},
      {R"({"on_cloned":null,"on_cloned":{}})", "ERR duplicate field `on_cloned` at line 1 column 29", R"({"on_cloned":{}})"},
      {R"([null,1])", "ERR trailing characters at line 1 column 7", "ERR invalid length 2, expected fewer elements in array"},
      {R"({"on_cloned":[null,null,null,null,null]})", "ERR trailing characters at line 1 column 35",
       "ERR invalid length 5, expected fewer elements in array"},
      {R"({"on_cloned":"x"})", "ERR invalid type: string \"x\", expected struct RawOnCloned at line 1 column 16",
       "ERR invalid type: string \"x\", expected struct RawOnCloned"},
      {R"({"on_cloned":{"spawn_time_ms":true}})", "ERR invalid type: boolean `true`, expected i32 at line 1 column 34",
       "ERR invalid type: boolean `true`, expected i32"},
      {"1", "ERR invalid type: integer `1`, expected struct RawCloneAction at line 1 column 1",
       "ERR invalid type: integer `1`, expected struct RawCloneAction"},
  };
  test::run_record<RawCloneAction>(cases, std::size(cases));
  // A buff given as `[]` reads as an empty buff record.
  const Case on_cloned[] = {
      {"null", "none", "="},
      {R"({"buff":[]})", R"({"buff":{}})", "="},
  };
  test::run_record<RawOnCloned>(on_cloned, std::size(on_cloned));
  EXPECT_EQ(RawOnCloned::field_index("spawn_time_ms"), 3u);
  EXPECT_EQ(RawCloneAction::field_index("on_cloned"), 0u);
  EXPECT_EQ(RawCloneAction::field_index("card_data_for_stats"), 1u);
}

}  // namespace
}  // namespace kobrant
