// The attack blocks of a card row.
#include <gtest/gtest.h>

#include "cardtable/raw_attack_blocks.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_attack_test {

using testing::Case;
using testing::run_block;

// Each case gives the input, the text reader's result and the value reader's result ("=" when they
// match). Both {} and [] give an empty block. The array form is positional: 1200, true, 300, 0, 1
// fill melee_range_milli, melee_ground_only, melee_damage, melee_index and ranged_index. An
// explicit null field stays unset. On a duplicate key the text reader refuses, while the value
// reader keeps 5. With six elements the text reader stops after five and reports trailing
// characters.
TEST(CardBlockAttackSelect, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[1200,true,300,0,1]",
       R"({"melee_damage":300,"melee_ground_only":true,"melee_index":0,"melee_range_milli":1200,"ranged_index":1})", "="},
      {R"({"melee_ground_only":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 22",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"melee_ground_only":null})", "{}", "="},
      {R"({"melee_damage":null,"melee_damage":5})", "ERR duplicate field `melee_damage` at line 1 column 35",
       R"({"melee_damage":5})"},
      {"[1,true,3,4,5,6]", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 6, expected fewer elements in array"},
  };
  run_block<RawAttackSelect>(cases);
}

// The array form fills damage2 and damage3 first. Values must be integers within i32: -2147483648
// is accepted, and 2147483648 or 2000.5 is refused.
TEST(CardBlockVariableDamage, FourWays) {
  const Case cases[] = {
      {"[100,200]", R"({"damage2":100,"damage3":200})", "="},
      // Key order does not matter in the map form.
      {R"({"time2_ms":4,"damage2":1,"time1_ms":3,"damage3":2})",
       R"({"damage2":1,"damage3":2,"time1_ms":3,"time2_ms":4})", "="},
      {R"({"time1_ms":2000.5})", "ERR invalid type: floating point `2000.5`, expected i32 at line 1 column 18",
       "ERR invalid type: floating point `2000.5`, expected i32"},
      {R"({"time1_ms":2147483648})", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 22",
       "ERR invalid value: integer `2147483648`, expected i32"},
      {R"({"time1_ms":-2147483648})", R"({"time1_ms":-2147483648})", "="},
      {"\"x\"", "ERR invalid type: string \"x\", expected struct RawVariableDamage at line 1 column 3",
       "ERR invalid type: string \"x\", expected struct RawVariableDamage"},
  };
  run_block<RawVariableDamage>(cases);
}

// An unmatched key such as "melee" gives 5, one past ranged_index at 4.
TEST(CardBlockAttack, KeyMatchers) {
  EXPECT_EQ(RawAttackSelect::field_index("ranged_index"), 4u);
  EXPECT_EQ(RawAttackSelect::field_index("melee"), 5u);
  EXPECT_EQ(RawVariableDamage::field_index("time2_ms"), 3u);
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace card_block_attack_test {

using testing::Case;
using testing::run_block;

// The positional order is damage, crown_tower_damage, radius_milli, buff, buff_duration_ms. Key
// matching is case-sensitive, so "Damage" is ignored and gives an empty block. A fault inside the
// nested buff is reported at the inner value's column.
TEST(CardBlockReflectedAttack, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {"[]", "{}", "="},
      {R"([100,40,2000,{"name":"Zap"},500])",
       R"({"buff":{"name":"Zap"},"buff_duration_ms":500,"crown_tower_damage":40,"damage":100,"radius_milli":2000})", "="},
      {R"({"buff":null,"buff_duration_ms":500})", R"({"buff_duration_ms":500})", "="},
      {R"({"Damage":5})", "{}", "="},
      {R"({"buff":"Zap"})", "ERR invalid type: string \"Zap\", expected struct RawBuff at line 1 column 13",
       "ERR invalid type: string \"Zap\", expected struct RawBuff"},
      // A fault inside the buff ends the block.
      {R"({"buff":{"hit_frequency_ms":"x"}})", "ERR invalid type: string \"x\", expected i32 at line 1 column 31",
       "ERR invalid type: string \"x\", expected i32"},
      {"\"x\"", "ERR invalid type: string \"x\", expected struct RawReflectedAttack at line 1 column 3",
       "ERR invalid type: string \"x\", expected struct RawReflectedAttack"},
  };
  run_block<RawReflectedAttack>(cases);
  // buff_duration_ms is the fifth positional field.
  EXPECT_EQ(RawReflectedAttack::field_index("buff_duration_ms"), 4u);
}

// The positional order is buff, time_ms. [null] leaves both fields unset, and three elements are
// refused.
TEST(CardBlockBuffOnDamage, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {R"([{"name":"Slow"},1000])", R"({"buff":{"name":"Slow"},"time_ms":1000})", "="},
      {"[null]", "{}", "="},
      {R"([null,1,2])", "ERR trailing characters at line 1 column 9",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"buff":3})", "ERR invalid type: integer `3`, expected struct RawBuff at line 1 column 9",
       "ERR invalid type: integer `3`, expected struct RawBuff"},
  };
  run_block<RawBuffOnDamage>(cases);
}

}  // namespace
}  // namespace kobrant
