// Mana, variant, transform and enchant-friends blocks.
#include <gtest/gtest.h>

#include "cardtable/raw_enchant_friends.hpp"
#include "cardtable/raw_mana.hpp"
#include "cardtable/raw_transform.hpp"
#include "cardtable/raw_variant.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_misc_test {

using testing::Case;
using testing::run_block;

// Each Case holds an input, what the text reader must give and what the value reader must give.
// "=" in the third place means the same as the text reader, and "none" is the absent record a
// top-level null yields. An ERR text is the refusal, carrying a line and column only on the text
// side.
TEST(CardBlockMana, FourWays) {
  // The array form fills fields by position: [1,8500,4] sets collect_amount, generate_time_ms and
  // on_death. RawMana takes four elements, so in [1,2,3,4,5] the text reader stops at column 10,
  // where the fifth element starts, while the value reader reports the length 5. Expected texts
  // list keys alphabetically, not in field order.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[1,8500,4]", R"({"collect_amount":1,"generate_time_ms":8500,"on_death":4})", "="},
      {R"({"on_death_for_opponent":-1000,"on_death":0})", R"({"on_death":0,"on_death_for_opponent":-1000})", "="},
      {"[1,2,3,4,5]", "ERR trailing characters at line 1 column 10",
       "ERR invalid length 5, expected fewer elements in array"},
      {"7", "ERR invalid type: integer `7`, expected struct RawMana at line 1 column 1",
       "ERR invalid type: integer `7`, expected struct RawMana"},
  };
  run_block<RawMana>(cases);
  // field_index matches a whole key. "on_death_" does not match on_death as a prefix and gets 4,
  // the field count, which is what unknown keys get throughout these tests.
  EXPECT_EQ(RawMana::field_index("on_death"), 2u);
  EXPECT_EQ(RawMana::field_index("on_death_for_opponent"), 3u);
  EXPECT_EQ(RawMana::field_index("on_death_"), 4u);
}

// Reading leaves options present in every case here: an absent key or an empty array form gives an
// empty list. An explicit null is refused because the list is not optional.
TEST(CardBlockVariant, FourWays) {
  // Options nest in array form too: [1000,200,"Knight"] is trigger_milli, precast_pending_ms and
  // card, and [3000] sets only the first. Key matching is case-sensitive, so "Card" is skipped and
  // leaves an empty option. RawVariant takes three elements, so the 1 at column 16 of
  // [[],true,false,1] is refused. An option also takes three, so the 3 at column 12 of
  // [[[1,2,"a",3]]] is refused as well.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", R"({"options":[]})", "="},
      {"[]", R"({"options":[]})", "="},
      {R"({"options":[]})", R"({"options":[]})", "="},
      {R"({"options":null})", "ERR invalid type: null, expected a sequence at line 1 column 15",
       "ERR invalid type: null, expected a sequence"},
      {R"({"options":[{"card":"Giant"}],"use_projected_time_summon":true,"mirror_uses_root_spell":false})",
       R"({"mirror_uses_root_spell":false,"options":[{"card":"Giant"}],"use_projected_time_summon":true})", "="},
      {R"([[[1000,200,"Knight"],[3000]],true])",
       R"({"options":[{"card":"Knight","precast_pending_ms":200,"trigger_milli":1000},{"trigger_milli":3000}],"use_projected_time_summon":true})",
       "="},
      {R"({"options":[null]})", "ERR invalid type: null, expected struct RawVariantOption at line 1 column 16",
       "ERR invalid type: null, expected struct RawVariantOption"},
      {R"({"options":[{"Card":"Giant"}]})", R"({"options":[{}]})", "="},
      {R"([[],true,false,1])", "ERR trailing characters at line 1 column 16",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"([[[1,2,"a",3]]])", "ERR trailing characters at line 1 column 12",
       "ERR invalid length 4, expected fewer elements in array"},
  };
  run_block<RawVariant>(cases);
}

// The six array positions are pct, into, reset_target, group_delays_ms, at and noop_spawns. An
// empty list is kept and written as [], while a null list is dropped as if absent. Members of a
// list may not be null, and repeated names in noop_spawns are kept.
TEST(CardBlockTransform, FourWays) {
  // A key given twice is refused by the text reader even when the first value is null. The value
  // reader keeps the later value, here {"pct":40}.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"([40,"Wolf"])", R"({"into":"Wolf","pct":40})", "="},
      {R"([40,"Wolf",true,[250,0],1,["a","a"]])",
       R"({"at":1,"group_delays_ms":[250,0],"into":"Wolf","noop_spawns":["a","a"],"pct":40,"reset_target":true})", "="},
      {R"({"group_delays_ms":[],"noop_spawns":[]})", R"({"group_delays_ms":[],"noop_spawns":[]})", "="},
      {R"({"group_delays_ms":null})", "{}", "="},
      {R"({"group_delays_ms":250})", "ERR invalid type: integer `250`, expected a sequence at line 1 column 22",
       "ERR invalid type: integer `250`, expected a sequence"},
      {R"({"group_delays_ms":[null]})", "ERR invalid type: null, expected i32 at line 1 column 24",
       "ERR invalid type: null, expected i32"},
      {R"({"noop_spawns":[7]})", "ERR invalid type: integer `7`, expected a string at line 1 column 17",
       "ERR invalid type: integer `7`, expected a string"},
      {R"({"reset_target":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 17",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"pct":null,"pct":40})", "ERR duplicate field `pct` at line 1 column 17", R"({"pct":40})"},
      {R"([1,"a",true,[],0,[],0])", "ERR trailing characters at line 1 column 21",
       "ERR invalid length 7, expected fewer elements in array"},
      {"\"Wolf\"", "ERR invalid type: string \"Wolf\", expected struct RawTransform at line 1 column 6",
       "ERR invalid type: string \"Wolf\", expected struct RawTransform"},
  };
  run_block<RawTransform>(cases);
  // noop_spawns is the last field, at index 5. "into " with a trailing space is unknown and gets
  // 6, the field count, which matches the seven-element array being one too long.
  EXPECT_EQ(RawTransform::field_index("noop_spawns"), 5u);
  EXPECT_EQ(RawTransform::field_index("into "), 6u);
}

// The three inner records and both lists are present and written out even when not given, so an
// empty input reads to the empty text below. Each inner record must be an object or an array,
// never null.
TEST(CardBlockEnchantFriends, FourWays) {
  const char* empty = R"({"classes":[],"collect":{},"enchant":{"multipliers":[]},"excluded_units":[],"projectile":{}})";
  // The array form is collect, projectile, enchant, excluded_units and classes, each nested record
  // in its own array form. Collect takes six positions (action_delay_ms, cooldown_ms, max_targets,
  // pick_radius_milli, buff_radius_milli, buff_delay_ms), projectile one (speed), and enchant five
  // ending with multipliers. A sixth top-level element, a second projectile element or a seventh
  // collect element is refused.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", empty, "="},
      {"[]", empty, "="},
      {R"({"collect":null})", "ERR invalid type: null, expected struct RawEnchantCollect at line 1 column 15",
       "ERR invalid type: null, expected struct RawEnchantCollect"},
      {R"({"projectile":null})", "ERR invalid type: null, expected struct RawEnchantBolt at line 1 column 18",
       "ERR invalid type: null, expected struct RawEnchantBolt"},
      {R"({"enchant":null})", "ERR invalid type: null, expected struct RawEnchantBuff at line 1 column 15",
       "ERR invalid type: null, expected struct RawEnchantBuff"},
      {R"({"classes":null})", "ERR invalid type: null, expected a sequence at line 1 column 15",
       "ERR invalid type: null, expected a sequence"},
      {R"({"excluded_units":[null]})", "ERR invalid type: null, expected a string at line 1 column 23",
       "ERR invalid type: null, expected a string"},
      {R"({"excluded_units":[1]})", "ERR invalid type: integer `1`, expected a string at line 1 column 20",
       "ERR invalid type: integer `1`, expected a string"},
      // The keys the table writes beside the fields are skipped.
      {R"({"collect":{"action":"x","target_filter":{"a":1},"max_targets":3,"cooldown_ms":null},"projectile":{"name":"bolt","speed":800},"enchant":{"action":"y","added_damage":50,"multipliers":[["Giant",2],["Giant",3]]},"classes":["enchant"]})",
       R"({"classes":["enchant"],"collect":{"max_targets":3},"enchant":{"added_damage":50,"multipliers":[["Giant",2],["Giant",3]]},"excluded_units":[],"projectile":{"speed":800}})",
       "="},
      {R"([[1,2,3,4,5,6],[800],[1,2,3,4,[]],["a"],["b"]])",
       R"({"classes":["b"],"collect":{"action_delay_ms":1,"buff_delay_ms":6,"buff_radius_milli":5,"cooldown_ms":2,"max_targets":3,"pick_radius_milli":4},"enchant":{"added_crown_tower_damage":3,"added_damage":2,"attack_amount":1,"finish_if_instigator_dies_ms":4,"multipliers":[]},"excluded_units":["a"],"projectile":{"speed":800}})",
       "="},
      {R"([{},{},{},[],[],1])", "ERR trailing characters at line 1 column 17",
       "ERR invalid length 6, expected fewer elements in array"},
      {R"({"projectile":[1,2]})", "ERR trailing characters at line 1 column 18",
       "ERR invalid length 2, expected fewer elements in array"},
      {R"({"collect":[1,2,3,4,5,6,7]})", "ERR trailing characters at line 1 column 25",
       "ERR invalid length 7, expected fewer elements in array"},
      {R"({"classes":[],"classes":[]})", "ERR duplicate field `classes` at line 1 column 23", empty},
      {"1", "ERR invalid type: integer `1`, expected struct RawEnchantFriends at line 1 column 1",
       "ERR invalid type: integer `1`, expected struct RawEnchantFriends"},
  };
  run_block<RawEnchantFriends>(cases);
  EXPECT_EQ(RawEnchantFriends::field_index("classes"), 4u);
  // buff_delay_ms is the sixth and last collect field. "action", a key the table writes into
  // collect, is not a field and gets 6.
  EXPECT_EQ(RawEnchantCollect::field_index("buff_delay_ms"), 5u);
  EXPECT_EQ(RawEnchantCollect::field_index("action"), 6u);
  // multipliers is index 4, the fifth enchant element, coming after the four integer fields.
  EXPECT_EQ(RawEnchantBuff::field_index("multipliers"), 4u);
}

// Multipliers are read as a list of [name, integer] pairs. Each pair must be a two-element array
// with a string first and an i32 second, so a map, a null, a float or a short pair is refused.
// Repeated names are kept in order.
TEST(CardBlockEnchantFriends, NameIntPairs) {
  const Case cases[] = {
      {"[]", "[]", "="},
      {R"([["a",1],["a",-2]])", R"([["a",1],["a",-2]])", "="},
      {"null", "ERR invalid type: null, expected a sequence at line 1 column 4",
       "ERR invalid type: null, expected a sequence"},
      {R"([{"a":1}])", "ERR invalid type: map, expected a tuple of size 2 at line 1 column 1",
       "ERR invalid type: map, expected a tuple of size 2"},
      {"[null]", "ERR invalid type: null, expected a tuple of size 2 at line 1 column 5",
       "ERR invalid type: null, expected a tuple of size 2"},
      {R"([[1,"a"]])", "ERR invalid type: integer `1`, expected a string at line 1 column 3",
       "ERR invalid type: integer `1`, expected a string"},
      {R"([["a",1.5]])", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 9",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"([["a",null]])", "ERR invalid type: null, expected i32 at line 1 column 10",
       "ERR invalid type: null, expected i32"},
      {"[[]]", "ERR invalid length 0, expected a tuple of size 2 at line 1 column 3",
       "ERR invalid length 0, expected a tuple of size 2"},
      {R"([["a"]])", "ERR invalid length 1, expected a tuple of size 2 at line 1 column 6",
       "ERR invalid length 1, expected a tuple of size 2"},
      {R"([["a",1,2]])", "ERR trailing characters at line 1 column 9",
       "ERR invalid length 3, expected fewer elements in array"},
  };
  // No record type wraps these pairs, so the pair readers are passed directly as the text and
  // value readers.
  testing::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return read_name_int_pairs_text(c); },
      [](json::Value&& v) { return read_name_int_pairs_value(std::move(v)); });
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace card_block_misc_test {

using testing::Case;

// The inner records of the enchant block are not optional: null is refused where they stand.
TEST(CardBlockEnchantFriends, InnerRecords) {
  // A null inside the array form skips that position: [1,null,3] leaves cooldown_ms unset. A
  // top-level null is refused because these plain readers have no option form.
  const Case collect[] = {
      {"[]", "{}", "="},
      {"[1,null,3]", R"({"action_delay_ms":1,"max_targets":3})", "="},
      {"null", "ERR invalid type: null, expected struct RawEnchantCollect at line 1 column 4",
       "ERR invalid type: null, expected struct RawEnchantCollect"},
  };
  testing::run_cases(
      collect, std::size(collect), [](json::Cursor& c) { return RawEnchantCollect::deserialize_text(c); },
      [](json::Value&& v) { return RawEnchantCollect::deserialize_value(std::move(v)); });
  // The bolt keeps only speed. name is skipped, and a null speed leaves the record empty.
  const Case bolt[] = {
      {"[700]", R"({"speed":700})", "="},
      {R"({"name":"bolt","speed":null})", "{}", "="},
      {"[1,2]", "ERR trailing characters at line 1 column 4", "ERR invalid length 2, expected fewer elements in array"},
      {"\"x\"", "ERR invalid type: string \"x\", expected struct RawEnchantBolt at line 1 column 3",
       "ERR invalid type: string \"x\", expected struct RawEnchantBolt"},
  };
  testing::run_cases(
      bolt, std::size(bolt), [](json::Cursor& c) { return RawEnchantBolt::deserialize_text(c); },
      [](json::Value&& v) { return RawEnchantBolt::deserialize_value(std::move(v)); });
  // multipliers defaults to an empty list and is written even when empty, but a null for it is
  // refused.
  const Case buff[] = {
      {"{}", R"({"multipliers":[]})", "="},
      {R"({"multipliers":null})", "ERR invalid type: null, expected a sequence at line 1 column 19",
       "ERR invalid type: null, expected a sequence"},
      {R"([1,2,3,4,[["a",2]]])",
       R"({"added_crown_tower_damage":3,"added_damage":2,"attack_amount":1,"finish_if_instigator_dies_ms":4,"multipliers":[["a",2]]})",
       "="},
      {"true", "ERR invalid type: boolean `true`, expected struct RawEnchantBuff at line 1 column 4",
       "ERR invalid type: boolean `true`, expected struct RawEnchantBuff"},
  };
  testing::run_cases(
      buff, std::size(buff), [](json::Cursor& c) { return RawEnchantBuff::deserialize_text(c); },
      [](json::Value&& v) { return RawEnchantBuff::deserialize_value(std::move(v)); });
}

}  // namespace
}  // namespace kobrant
