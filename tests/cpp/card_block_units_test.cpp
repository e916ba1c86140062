// The blocks that name further units: death spawns, second summons, spell summons, formation
// members and underground spawn paths.
#include <gtest/gtest.h>

#include "cardtable/raw_death_spawn.hpp"
#include "cardtable/raw_spawn_path.hpp"
#include "cardtable/raw_summon.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_units_test {

using testing::Case;
using testing::run_block;

// Each row holds the input, the text reader's result and the value reader's result, where "="
// means the value reader agrees with the text one and "none" means a null read as absent. Text
// errors end with a line and column; value errors carry neither. Zero and negative numbers such as
// a radius of -1 are accepted as they are.
TEST(CardBlockDeathSpawn, FourWays) {
  // With a repeated key the two readers part. The text reader stops right after the second key:
  // column 28 is the closing quote of the second "character". The value path keeps the later entry
  // instead. An array longer than the fields is flagged at its first extra element: column 12 is
  // the `4`. The value path instead reports the extra length.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["Skeleton",3,1000,0])", R"({"character":"Skeleton","count":3,"deploy_time_ms":0,"radius_milli":1000})", "="},
      {R"({"count":0,"radius_milli":-1})", R"({"count":0,"radius_milli":-1})", "="},
      {R"({"count":1.5})", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 12",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"({"character":"a","character":"b"})", "ERR duplicate field `character` at line 1 column 28",
       R"({"character":"b"})"},
      {R"(["a",1,2,3,4])", "ERR trailing characters at line 1 column 12",
       "ERR invalid length 5, expected fewer elements in array"},
      {R"("Skeleton")", "ERR invalid type: string \"Skeleton\", expected struct RawDeathSpawn at line 1 column 10",
       "ERR invalid type: string \"Skeleton\", expected struct RawDeathSpawn"},
  };
  run_block<RawDeathSpawn>(cases);
}

// The array form puts character first and count second, so swapping them fails on position 0. A
// third element is flagged at column 8, where it starts.
TEST(CardBlockSummon, SecondSummonAndSpellSummon) {
  const Case second[] = {
      {"null", "none", "="},
      {R"(["Goblin",2])", R"({"character":"Goblin","count":2})", "="},
      {R"([2,"Goblin"])", "ERR invalid type: integer `2`, expected a string at line 1 column 2",
       "ERR invalid type: integer `2`, expected a string"},
      {R"(["a",1,2])", "ERR trailing characters at line 1 column 8",
       "ERR invalid length 3, expected fewer elements in array"},
      {"true", "ERR invalid type: boolean `true`, expected struct RawSecondSummon at line 1 column 4",
       "ERR invalid type: boolean `true`, expected struct RawSecondSummon"},
  };
  run_block<RawSecondSummon>(second);
  // An empty array reads as every field absent. The unknown `from` key is skipped along with
  // everything nested under it.
  const Case summon[] = {
      {"[]", "{}", "="},
      // A note beside the fields is skipped.
      {R"({"character":"Bat","count":5,"from":{"table":"x","row":[1,2]}})", R"({"character":"Bat","count":5})", "="},
      {"5", "ERR invalid type: integer `5`, expected struct RawSummon at line 1 column 1",
       "ERR invalid type: integer `5`, expected struct RawSummon"},
  };
  run_block<RawSummon>(summon);
}

TEST(CardBlockSummon, MemberList) {
  // A null list reads as absent, but a null element inside a list is refused. Each element may use
  // the array or the object form on its own, as the Archer and Giant pair shows.
  const Case cases[] = {
      {"null", "none", "="},
      {"[]", "[]", "="},
      {"[{}]", "[{}]", "="},
      {R"([["Archer",0,-1000],{"character":"Giant","offset_y_milli":500}])",
       R"([{"character":"Archer","offset_x_milli":0,"offset_y_milli":-1000},{"character":"Giant","offset_y_milli":500}])",
       "="},
      {"[null]", "ERR invalid type: null, expected struct RawSummonMember at line 1 column 5",
       "ERR invalid type: null, expected struct RawSummonMember"},
      {"[3]", "ERR invalid type: integer `3`, expected struct RawSummonMember at line 1 column 2",
       "ERR invalid type: integer `3`, expected struct RawSummonMember"},
      {R"([["a",0,0,0]])", "ERR trailing characters at line 1 column 11",
       "ERR invalid length 4, expected fewer elements in array"},
      {R"({"character":"a"})", "ERR invalid type: map, expected a sequence at line 1 column 0",
       "ERR invalid type: map, expected a sequence"},
      {R"([{"offset_x_milli":1,"offset_x_milli":2}])", "ERR duplicate field `offset_x_milli` at line 1 column 37",
       R"([{"offset_x_milli":2}])"},
  };
  // Lists have no run_block entry, so the text reader over a cursor and the value reader taking an
  // owned value are passed as lambdas.
  testing::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawSummonMember::deserialize_list_text(c); },
      [](json::Value&& v) { return RawSummonMember::deserialize_list_value(std::move(v)); });
}

TEST(CardBlockSpawnPathfind, FourWays) {
  // Per `[45]`, position 0 of the array form is speed. A null speed reads as absent and is left
  // out of the result.
  const Case cases[] = {
      {"null", "none", "="},
      {"[45]", R"({"speed":45})", "="},
      {R"({"morph":"Miner","speed":null})", R"({"morph":"Miner"})", "="},
      {R"({"morph":1})", "ERR invalid type: integer `1`, expected a string at line 1 column 10",
       "ERR invalid type: integer `1`, expected a string"},
      {R"([1,"a",2])", "ERR trailing characters at line 1 column 8",
       "ERR invalid length 3, expected fewer elements in array"},
  };
  run_block<RawSpawnPathfind>(cases);
}

// field_index returns a field's position in the array form. A key that matches nothing, exactly
// and case for case, yields the field count instead: 4 for "Count" and 2 for "speed " with its
// trailing space.
TEST(CardBlockUnits, KeyMatchers) {
  EXPECT_EQ(RawDeathSpawn::field_index("deploy_time_ms"), 3u);
  EXPECT_EQ(RawDeathSpawn::field_index("Count"), 4u);
  EXPECT_EQ(RawSecondSummon::field_index("count"), 1u);
  EXPECT_EQ(RawSpawnPathfind::field_index("morph"), 1u);
  EXPECT_EQ(RawSpawnPathfind::field_index("speed "), 2u);
}

}  // namespace
}  // namespace kobrant
