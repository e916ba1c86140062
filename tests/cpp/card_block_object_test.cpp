// The blocks of a card row that hold object records: ramp, parry, special, life state and the
// idle blocks.
#include <gtest/gtest.h>

#include "cardtable/raw_idle.hpp"
#include "cardtable/raw_mana.hpp"
#include "cardtable/raw_parry.hpp"
#include "cardtable/raw_hook_blocks.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_object_test {

using testing::Case;
using testing::run_block;

// Unlike the other blocks, grace_ms and levels are required. A missing one is reported at the
// closing brace, and a null for either is refused because neither is optional. The array form
// needs both elements, so [] and [1] are too short and give the count text.
TEST(CardBlockRamp, FourWays) {
  // Each level needs at, while until and buff may be null or left out, so
  // {"at":5,"until":null,"buff":null} reads to {"at":5}. A level array must fill all three
  // positions: [1] is too short, while [-1,null,null] is accepted. The duplicate buff at column 30
  // is refused by the text reader even though the first was null, and the value reader keeps {}.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "ERR missing field `grace_ms` at line 1 column 2", "ERR missing field `grace_ms`"},
      {R"({"grace_ms":500})", "ERR missing field `levels` at line 1 column 16", "ERR missing field `levels`"},
      {R"({"levels":[]})", "ERR missing field `grace_ms` at line 1 column 13", "ERR missing field `grace_ms`"},
      {R"({"grace_ms":null,"levels":[]})", "ERR invalid type: null, expected i32 at line 1 column 16",
       "ERR invalid type: null, expected i32"},
      {R"({"grace_ms":0,"levels":null})", "ERR invalid type: null, expected a sequence at line 1 column 27",
       "ERR invalid type: null, expected a sequence"},
      {R"({"grace_ms":0,"levels":[]})", R"({"grace_ms":0,"levels":[]})", "="},
      {"[]", "ERR invalid length 0, expected struct RawRamp with 2 elements at line 1 column 2",
       "ERR invalid length 0, expected struct RawRamp with 2 elements"},
      {"[1]", "ERR invalid length 1, expected struct RawRamp with 2 elements at line 1 column 3",
       "ERR invalid length 1, expected struct RawRamp with 2 elements"},
      {"[1,[],2]", "ERR trailing characters at line 1 column 7",
       "ERR invalid length 3, expected fewer elements in array"},
      // Levels: `at` is required; a level's array form has all three elements.
      {R"([2000,[{"at":300,"until":-1,"buff":{"name":"Rage"}},[-1,null,null],{"at":5,"until":null,"buff":null}]])",
       R"({"grace_ms":2000,"levels":[{"at":300,"buff":{"name":"Rage"},"until":-1},{"at":-1},{"at":5}]})", "="},
      {"[0,[{}]]", "ERR missing field `at` at line 1 column 6", "ERR missing field `at`"},
      {"[0,[[1]]]", "ERR invalid length 1, expected struct RawRampLevel with 3 elements at line 1 column 7",
       "ERR invalid length 1, expected struct RawRampLevel with 3 elements"},
      {"[0,[[1,2,null,4]]]", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 4, expected fewer elements in array"},
      {"[0,[null]]", "ERR invalid type: null, expected struct RawRampLevel at line 1 column 8",
       "ERR invalid type: null, expected struct RawRampLevel"},
      {R"([0,[{"at":1,"buff":null,"buff":{}}]])", "ERR duplicate field `buff` at line 1 column 30",
       R"({"grace_ms":0,"levels":[{"at":1,"buff":{}}]})"},
      {"\"ramp\"", "ERR invalid type: string \"ramp\", expected struct RawRamp at line 1 column 6",
       "ERR invalid type: string \"ramp\", expected struct RawRamp"},
  };
  run_block<RawRamp>(cases);
}

// The first three array positions are counter_cooldown_ms, deploy_active and damage_scalar_pct.
// The full form has fifteen, with stun at 12 and stun_time_ms at 13. A null delay list is dropped
// while an empty one is kept, and each delay must be an integer that fits i32.
TEST(CardBlockParry, FourWays) {
  // stun is read as a RawBuff record, so a bare number for it is refused naming that type. A list
  // containing a null or a float is refused at that member.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[4000,true,50]", R"({"counter_cooldown_ms":4000,"damage_scalar_pct":50,"deploy_active":true})", "="},
      {R"({"root_delays_ms":[],"self_delays_ms":null,"instigator_delays_ms":[50,300,-1]})",
       R"({"instigator_delays_ms":[50,300,-1],"root_delays_ms":[]})", "="},
      // Indices are not checked against the groups; `stun` and `stun_at` are two fields.
      {R"({"instigator_delays_ms":[1,2,3],"stun_at":7,"stun":{"name":"Stun"},"stun_time_ms":500})",
       R"({"instigator_delays_ms":[1,2,3],"stun":{"name":"Stun"},"stun_at":7,"stun_time_ms":500})", "="},
      {R"([0,false,0,0,[],0,[],0,0,[],0,1,{"name":"Stun"},500,true])",
       R"({"counter_at":0,"counter_cooldown_ms":0,"damage_scalar_pct":0,"defense_scalar_pct":0,"deploy_active":false,"instigator_delays_ms":[],"reflect_at":1,"reflect_level_scaling":true,"root_delays_ms":[],"self_delays_ms":[],"self_forced_ms":0,"self_tag_ms":0,"stun":{"name":"Stun"},"stun_at":0,"stun_time_ms":500})",
       "="},
      {R"([0,false,0,0,[],0,[],0,0,[],0,1,null,500,true,0])", "ERR trailing characters at line 1 column 47",
       "ERR invalid length 16, expected fewer elements in array"},
      {R"({"instigator_delays_ms":[50,null]})", "ERR invalid type: null, expected i32 at line 1 column 32",
       "ERR invalid type: null, expected i32"},
      {R"({"instigator_delays_ms":[50.5]})", "ERR invalid type: floating point `50.5`, expected i32 at line 1 column 29",
       "ERR invalid type: floating point `50.5`, expected i32"},
      {R"({"instigator_delays_ms":[2147483648]})",
       "ERR invalid value: integer `2147483648`, expected i32 at line 1 column 35",
       "ERR invalid value: integer `2147483648`, expected i32"},
      {R"({"root_delays_ms":5})", "ERR invalid type: integer `5`, expected a sequence at line 1 column 19",
       "ERR invalid type: integer `5`, expected a sequence"},
      {R"({"deploy_active":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 18",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"counter_at":null,"counter_at":0})", "ERR duplicate field `counter_at` at line 1 column 31",
       R"({"counter_at":0})"},
      {R"({"stun":7})", "ERR invalid type: integer `7`, expected struct RawBuff at line 1 column 9",
       "ERR invalid type: integer `7`, expected struct RawBuff"},
      {"1", "ERR invalid type: integer `1`, expected struct RawParry at line 1 column 1",
       "ERR invalid type: integer `1`, expected struct RawParry"},
  };
  run_block<RawParry>(cases);
  // The field order puts stun_at (10) before stun (12). "stun_" is unknown and gets 15, the field
  // count, which is why a sixteenth array element is refused.
  EXPECT_EQ(RawParry::field_index("stun"), 12u);
  EXPECT_EQ(RawParry::field_index("stun_at"), 10u);
  EXPECT_EQ(RawParry::field_index("stun_time_ms"), 13u);
  EXPECT_EQ(RawParry::field_index("stun_"), 15u);
}

// The positions are range_milli, min_range_milli, load_time_ms, projectile and drag_margin_milli.
// A null projectile is skipped and a number there is refused. An object projectile is read as a
// RawProjectileObj with its own keys, where "radius" lands in radius_milli.
TEST(CardBlockSpecial, FourWays) {
  // Because radius and radius_milli fill one field, giving both is a duplicate for the value
  // reader as well as the text reader. Broken JSON such as nul fails inside the text reader at
  // column 18, while on the value side it fails in the parse before any reader runs, marked PARSE.
  // "Range_milli" differs in case and is skipped.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[6000,2000,900]", R"({"load_time_ms":900,"min_range_milli":2000,"range_milli":6000})", "="},
      {"[6000,2000,900,null]", R"({"load_time_ms":900,"min_range_milli":2000,"range_milli":6000})", "="},
      {"[6000,2000,900,5]", "ERR invalid type: integer `5`, expected struct RawProjectileObj at line 1 column 16",
       "ERR invalid type: integer `5`, expected struct RawProjectileObj"},
      // The projectile is read whole, with its own keys.
      {R"({"projectile":{"name":"Hook","speed":800,"radius":300},"drag_margin_milli":200})",
       R"({"drag_margin_milli":200,"projectile":{"name":"Hook","radius_milli":300,"speed":800}})", "="},
      {R"({"projectile":{"radius":1,"radius_milli":2}})",
       "ERR duplicate field `radius_milli` at line 1 column 40", "ERR duplicate field `radius_milli`"},
      {R"({"Range_milli":5})", "{}", "="},
      {R"({"projectile":nul})", "ERR expected ident at line 1 column 18", "PARSE expected ident at line 1 column 18"},
      {"[1,2,3,null,5,6]", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 6, expected fewer elements in array"},
  };
  run_block<RawSpecial>(cases);
  // drag_margin_milli is the fifth and last position, which is why the sixth element at column 15
  // of [1,2,3,null,5,6] is refused.
  EXPECT_EQ(RawSpecial::field_index("drag_margin_milli"), 4u);
}

// The seven positions are action_delay_ms, spawn_interval_ms, character, number, offset_milli,
// offset_angle_deg and object_filter. An empty character is kept as given, and -2147483648, the
// i32 minimum, is accepted.
TEST(CardBlockLifeState, FourWays) {
  const Case cases[] = {
      {"null", "none", "="},
      {R"([1,2,"Bat",3,4,5,"filter"])",
       R"({"action_delay_ms":1,"character":"Bat","number":3,"object_filter":"filter","offset_angle_deg":5,"offset_milli":4,"spawn_interval_ms":2})",
       "="},
      {R"({"character":""})", R"({"character":""})", "="},
      {R"({"character":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 14",
       "ERR invalid type: integer `5`, expected a string"},
      {R"({"number":null,"number":1})", "ERR duplicate field `number` at line 1 column 23", R"({"number":1})"},
      {R"({"offset_angle_deg":30.5})", "ERR invalid type: floating point `30.5`, expected i32 at line 1 column 24",
       "ERR invalid type: floating point `30.5`, expected i32"},
      {R"({"offset_angle_deg":-2147483648})", R"({"offset_angle_deg":-2147483648})", "="},
      {"[1,2,null,3,4,5,null,6]", "ERR trailing characters at line 1 column 22",
       "ERR invalid length 8, expected fewer elements in array"},
      {"\"Bat\"", "ERR invalid type: string \"Bat\", expected struct RawLifeState at line 1 column 5",
       "ERR invalid type: string \"Bat\", expected struct RawLifeState"},
  };
  run_block<RawLifeState>(cases);
}

// The array form starts with buff_name, has a second position left null here, then time_ms, and
// takes five elements in all. So the sixth null, at column 27, is refused.
TEST(CardBlockIdle, BuffAndArea) {
  // area is read as a RawIdleArea record, either as an object or as [interval_ms, area]. A partial
  // action_graph is written back with an empty roots map and spawns list added.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["Rage",null,700])", R"({"buff_name":"Rage","time_ms":700})", "="},
      {R"({"area":null})", "{}", "="},
      {R"({"area":{"interval_ms":300}})", R"({"area":{"interval_ms":300}})", "="},
      {R"({"area":[300,"Zone"]})", R"({"area":{"area":"Zone","interval_ms":300}})", "="},
      {R"({"area":"Zone"})", "ERR invalid type: string \"Zone\", expected struct RawIdleArea at line 1 column 14",
       "ERR invalid type: string \"Zone\", expected struct RawIdleArea"},
      {R"({"area":[1,"a",2]})", "ERR trailing characters at line 1 column 16",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"buff_name":"A","buff":{"name":"B"},"action_graph":{"class_types":["x"]}})",
       R"({"action_graph":{"class_types":["x"],"roots":{},"spawns":[]},"buff":{"name":"B"},"buff_name":"A"})", "="},
      {R"({"action_graph":1})", "ERR invalid type: integer `1`, expected struct RawActionGraph at line 1 column 17",
       "ERR invalid type: integer `1`, expected struct RawActionGraph"},
      {R"({"time_ms":null,"time_ms":700})", "ERR duplicate field `time_ms` at line 1 column 25", R"({"time_ms":700})"},
      {R"({"time_ms":700.0})", "ERR invalid type: floating point `700.0`, expected i32 at line 1 column 16",
       "ERR invalid type: floating point `700.0`, expected i32"},
      {"[null,null,null,null,null,null]", "ERR trailing characters at line 1 column 27",
       "ERR invalid length 6, expected fewer elements in array"},
  };
  run_block<RawIdleBuff>(cases);
}

TEST(CardBlockIdle, Invisibility) {
  // Positions are time_ms, area_damage_when_invisible and starts_hidden, and the third may be left
  // off. buff and use_attack_range are not fields of this record and are skipped. A null
  // starts_hidden is dropped, but 0 is refused as not a boolean.
  const Case cases[] = {
      {"null", "none", "="},
      {"[1500,true]", R"({"area_damage_when_invisible":true,"time_ms":1500})", "="},
      {"[1500,true,false]", R"({"area_damage_when_invisible":true,"starts_hidden":false,"time_ms":1500})", "="},
      {R"({"buff":{"name":"x"},"time_ms":-1,"use_attack_range":true})", R"({"time_ms":-1})", "="},
      {R"({"starts_hidden":0})", "ERR invalid type: integer `0`, expected a boolean at line 1 column 18",
       "ERR invalid type: integer `0`, expected a boolean"},
      {R"({"starts_hidden":null})", "{}", "="},
      {"[1,true,false,4]", "ERR trailing characters at line 1 column 15",
       "ERR invalid length 4, expected fewer elements in array"},
      {"5", "ERR invalid type: integer `5`, expected struct RawIdleInvisibility at line 1 column 1",
       "ERR invalid type: integer `5`, expected struct RawIdleInvisibility"},
  };
  run_block<RawIdleInvisibility>(cases);
  // action_graph is the fifth idle-buff field, and area is the second idle-area field after
  // interval_ms. "buff" is unknown to the invisibility block and gets 3, its field count.
  EXPECT_EQ(RawIdleBuff::field_index("action_graph"), 4u);
  EXPECT_EQ(RawIdleArea::field_index("area"), 1u);
  EXPECT_EQ(RawIdleInvisibility::field_index("buff"), 3u);
}

}  // namespace
}  // namespace kobrant
