// The dash, jump and charge blocks; a dash's speed keeps null apart from absence.
#include <gtest/gtest.h>

#include "cardtable/raw_movement_blocks.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_movement_test {

using testing::Case;
using testing::run_block;

// RawDash has ten array positions: damage, min_range_milli, max_range_milli, radius_milli,
// cooldown_ms, immune_to_damage_time_ms, pushback_milli, speed, constant_time_ms and
// landing_time_ms. Ranges are not checked against each other, so a minimum above the maximum reads
// fine. 2147483648 is one past the i32 maximum, so it is refused as an invalid value rather than
// an invalid type.
TEST(CardBlockDash, FourWays) {
  // Although speed tells null apart from absence, a second speed key is still refused by the text
  // reader; the value reader keeps 300.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[1,2,3,4,5,6,7,300,9,10]",
       R"({"constant_time_ms":9,"cooldown_ms":5,"damage":1,"immune_to_damage_time_ms":6,"landing_time_ms":10,"max_range_milli":3,"min_range_milli":2,"pushback_milli":7,"radius_milli":4,"speed":300})",
       "="},
      {R"({"speed":0,"min_range_milli":5000,"max_range_milli":1})",
       R"({"max_range_milli":1,"min_range_milli":5000,"speed":0})", "="},
      {R"({"speed":null,"speed":300})", "ERR duplicate field `speed` at line 1 column 21", R"({"speed":300})"},
      {R"({"speed":"fast"})", "ERR invalid type: string \"fast\", expected i32 at line 1 column 15",
       "ERR invalid type: string \"fast\", expected i32"},
      {R"({"cooldown_ms":2147483648})", "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 25",
       "ERR invalid value: integer `2147483648`, expected i32"},
      {"[1,2,3,4,5,6,7,8,9,10,11]", "ERR trailing characters at line 1 column 23",
       "ERR invalid length 11, expected fewer elements in array"},
      {"\"dash\"", "ERR invalid type: string \"dash\", expected struct RawDash at line 1 column 6",
       "ERR invalid type: string \"dash\", expected struct RawDash"},
  };
  run_block<RawDash>(cases);
}

// An empty record, an empty array and a seven-element array all end before position 7, so speed
// stays not given. A null there, by key or at the eighth array position, gives the null state, and
// a number, negative included, gives that number.
TEST(CardBlockDash, SpeedHasThreeStates) {
  using S = DashSpeed::State;
  const std::pair<const char*, DashSpeed> cases[] = {
      {"{}", {}},
      {"[]", {}},
      {"[1,2,3,4,5,6,7]", {}},
      {R"({"speed":null})", DashSpeed::null()},
      {"[null,null,null,null,null,null,null,null]", DashSpeed::null()},
      {R"({"speed":-5})", DashSpeed::given(-5)},
      {"[0,0,0,0,0,0,0,300]", DashSpeed::given(300)},
  };
  for (const auto& [input, want] : cases) {
    json::Cursor c(input);
    auto t = RawDash::deserialize_text(c);
    // Both layers must hold here: the read succeeded, and the top level was not null.
    ASSERT_TRUE(t && *t) << input;
    EXPECT_EQ((*t)->speed, want) << "text: " << input;
    // The value reader gets the same input after a full parse, so both readers are checked against
    // the same three states.
    auto v = RawDash::deserialize_value(std::move(*json::parse(input)));
    ASSERT_TRUE(v && *v) << input;
    EXPECT_EQ((*v)->speed, want) << "value: " << input;
  }
  // The writer keeps the three apart too: null is written, not given is left out.
  RawDash d;
  // A default-built dash has speed not given, and the writer leaves the key out.
  EXPECT_EQ(json::to_text(d).find("speed"), std::string::npos);
  d.speed = DashSpeed::null();
  EXPECT_NE(json::to_text(d).find("\"speed\":null"), std::string::npos);
  EXPECT_EQ(DashSpeed::given(3).state, S::Given);
}

// A jump takes height_raw then speed. A charge takes damage_special, charge_range_raw and
// charge_speed_multiplier_percent, in that order. Quoted numbers and fractions are refused, not
// converted.
TEST(CardBlockJumpCharge, FourWays) {
  const Case jump[] = {
      {"null", "none", "="},
      {"[40,500]", R"({"height_raw":40,"speed":500})", "="},
      {R"({"Speed":1})", "{}", "="},
      {R"({"height_raw":1.5})", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 17",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {"[1,2,3]", "ERR trailing characters at line 1 column 6",
       "ERR invalid length 3, expected fewer elements in array"},
      {"\"up\"", "ERR invalid type: string \"up\", expected struct RawJump at line 1 column 4",
       "ERR invalid type: string \"up\", expected struct RawJump"},
  };
  run_block<RawJump>(jump);
  const Case charge[] = {
      {"[]", "{}", "="},
      {"[500,2500,200]", R"({"charge_range_raw":2500,"charge_speed_multiplier_percent":200,"damage_special":500})", "="},
      {R"({"damage_special":"500"})", "ERR invalid type: string \"500\", expected i32 at line 1 column 23",
       "ERR invalid type: string \"500\", expected i32"},
      {"[1,2,3,4]", "ERR trailing characters at line 1 column 8",
       "ERR invalid length 4, expected fewer elements in array"},
  };
  run_block<RawCharge>(charge);
}

// Key matching is case-sensitive, so "Speed" is unknown and gets 10, the dash's field count. For
// the jump, "speed" is its second field. For the charge, "damage" is unknown and gets 3, its field
// count.
TEST(CardBlockMovement, KeyMatchers) {
  EXPECT_EQ(RawDash::field_index("speed"), 7u);
  EXPECT_EQ(RawDash::field_index("landing_time_ms"), 9u);
  EXPECT_EQ(RawDash::field_index("Speed"), 10u);
  EXPECT_EQ(RawJump::field_index("speed"), 1u);
  EXPECT_EQ(RawCharge::field_index("damage"), 3u);
}

}  // namespace
}  // namespace kobrant
