// The area effect object and the spell block that holds one.
#include <gtest/gtest.h>

#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_spell.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_block_spell_test {

using testing::Case;
using testing::run_block;

// Area effect cases go through the plain record readers rather than run_block, so a top-level null
// is refused instead of reading to none.
void run_area(const Case* cases, std::size_t n) {
  testing::run_cases(
      cases, n, [](json::Cursor& c) { return RawAreaEffect::deserialize_text(c); },
      [](json::Value&& v) { return RawAreaEffect::deserialize_value(std::move(v)); });
}

TEST(CardAreaEffect, FourWays) {
  // The array form has 33 positions, so 33 nulls read to an empty record. Each null takes five
  // characters, so the 34th starts at column 2 + 5 × 33 = 167, where the text reader stops. In the
  // short form, "Zap", 500 and 2500 fill name, life_duration_ms and radius_milli, the fourth
  // position is null, and 100 is damage. Keys in another case, affects_hidden and
  // crown_tower_damage_percent_raw are skipped.
  const Case cases[] = {
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null,null,null,null,null,null,null]",
       "{}", "="},
      {R"(["Zap",500,2500,null,100])", R"({"damage":100,"life_duration_ms":500,"name":"Zap","radius_milli":2500})", "="},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null,null,null,null,null,null,null,null]",
       "ERR trailing characters at line 1 column 167", "ERR invalid length 34, expected fewer elements in array"},
      // The projectile is kept as written, whatever it holds.
      {R"({"projectile":{"any":[1,{"k":"v"}]}})", R"({"projectile":{"any":[1,{"k":"v"}]}})", "="},
      {R"({"projectile":5})", R"({"projectile":5})", "="},
      {R"({"projectile":"Arrow"})", R"({"projectile":"Arrow"})", "="},
      {R"({"projectile":false})", R"({"projectile":false})", "="},
      {R"({"projectile":null})", "{}", "="},
      {R"({"name":null,"name":"Zap"})", "ERR duplicate field `name` at line 1 column 19", R"({"name":"Zap"})"},
      {R"({"crown_tower_damage_percent_raw":-70,"affects_hidden":true,"Name":"x"})", "{}", "="},
      {R"({"buff":null})", "{}", "="},
      {R"({"buff":{}})", R"({"buff":{}})", "="},
      {R"({"buff":"Rage"})", "ERR invalid type: string \"Rage\", expected struct RawBuff at line 1 column 14",
       "ERR invalid type: string \"Rage\", expected struct RawBuff"},
      {R"({"damage":1.5})", "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 13",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"({"hits_air":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 13",
       "ERR invalid type: integer `1`, expected a boolean"},
      // The text reader reports the first fault in the document, the value reader the one under
      // the smallest key.
      {R"({"radius_milli":"a","damage":"b"})", "ERR invalid type: string \"a\", expected i32 at line 1 column 19",
       "ERR invalid type: string \"b\", expected i32"},
      {R"({"schedule":null,"on_hit":{"entries":[]}})", R"({"on_hit":{"entries":[]}})", "="},
      {R"({"action_graph":[]})", R"({"action_graph":{"class_types":[],"roots":{},"spawns":[]}})", "="},
      {R"({"strike_area":5})", "ERR invalid type: integer `5`, expected struct RawStrikeArea at line 1 column 16",
       "ERR invalid type: integer `5`, expected struct RawStrikeArea"},
      {R"({"clone_action":"x"})", "ERR invalid type: string \"x\", expected struct RawCloneAction at line 1 column 19",
       "ERR invalid type: string \"x\", expected struct RawCloneAction"},
      {"null", "ERR invalid type: null, expected struct RawAreaEffect at line 1 column 4",
       "ERR invalid type: null, expected struct RawAreaEffect"},
      {"\"Zap\"", "ERR invalid type: string \"Zap\", expected struct RawAreaEffect at line 1 column 5",
       "ERR invalid type: string \"Zap\", expected struct RawAreaEffect"},
  };
  run_area(cases, std::size(cases));
}

// next_value_text reads what follows a key inside an enclosing object: optional spaces, a colon,
// then the record. Without the colon it fails at the first character after the spaces, and on
// input that ends early it reports EOF there. A null after the colon is refused because the record
// is required. deserialize_option_text is the form that turns null into an empty result.
TEST(CardAreaEffect, EntryValueAndKeys) {
  json::Cursor a(R"( : {"name":"Zap"})");
  auto ok = RawAreaEffect::next_value_text(a);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->name, "Zap");
  json::Cursor b(R"( {"name":"Zap"})");
  EXPECT_EQ(RawAreaEffect::next_value_text(b).error(), "expected `:` at line 1 column 2");
  json::Cursor c("  ");
  EXPECT_EQ(RawAreaEffect::next_value_text(c).error(), "EOF while parsing an object at line 1 column 2");
  json::Cursor d(":null");
  EXPECT_EQ(RawAreaEffect::next_value_text(d).error(),
            "invalid type: null, expected struct RawAreaEffect at line 1 column 5");
  json::Cursor e(" null");
  auto none = RawAreaEffect::deserialize_option_text(e);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // Field indices run from name at 0 to clone_action at 32. crown_tower_damage_percent_raw is not
  // a field and gets 33, the field count, matching the 33-position array.
  EXPECT_EQ(RawAreaEffect::field_index("name"), 0u);
  EXPECT_EQ(RawAreaEffect::field_index("projectile"), 16u);
  EXPECT_EQ(RawAreaEffect::field_index("clone_action"), 32u);
  EXPECT_EQ(RawAreaEffect::field_index("crown_tower_damage_percent_raw"), 33u);
  EXPECT_EQ(RawAreaEffect::expecting(), "struct RawAreaEffect");
}

TEST(CardBlockSpell, FourWays) {
  // The full array runs first_projectile, area_effect_object, spell_as_deploy,
  // can_place_on_buildings, can_deploy_on_enemy_side, projectile_waves,
  // projectile_wave_interval_ms, a position left null, radius_milli, multiple_projectiles, summon,
  // mirror and variant. That makes thirteen positions, so the 14th null at column 2 + 5 × 13 = 67
  // is refused. pushback_milli and spawn are skipped by key. Each nested record must be a record,
  // and a wrong kind is refused naming that type.
  const Case cases[] = {
      {"null", "none", "="},
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {"[null,null,true]", R"({"spell_as_deploy":true})", "="},
      {R"({"mirror":false})", R"({"mirror":false})", "="},
      {R"({"duration_seconds":2})", R"({"duration_seconds":2})", "="},
      {R"({"duration_seconds":2.5})", "ERR invalid type: floating point `2.5`, expected i32 at line 1 column 23",
       "ERR invalid type: floating point `2.5`, expected i32"},
      {R"({"pushback_milli":100,"spawn":{"character":"x"},"radius_milli":3000})", R"({"radius_milli":3000})", "="},
      {R"({"summon":null,"variant":null,"first_projectile":null,"area_effect_object":null})", "{}", "="},
      {R"({"summon":5})", "ERR invalid type: integer `5`, expected struct RawSummon at line 1 column 11",
       "ERR invalid type: integer `5`, expected struct RawSummon"},
      {R"({"variant":true})", "ERR invalid type: boolean `true`, expected struct RawVariant at line 1 column 15",
       "ERR invalid type: boolean `true`, expected struct RawVariant"},
      {R"({"first_projectile":"x"})",
       "ERR invalid type: string \"x\", expected struct RawSpellProjectile at line 1 column 23",
       "ERR invalid type: string \"x\", expected struct RawSpellProjectile"},
      {R"({"area_effect_object":1})", "ERR invalid type: integer `1`, expected struct RawAreaEffect at line 1 column 23",
       "ERR invalid type: integer `1`, expected struct RawAreaEffect"},
      {R"({"mirror":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 11",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"radius_milli":1,"radius_milli":2})", "ERR duplicate field `radius_milli` at line 1 column 32",
       R"({"radius_milli":2})"},
      // Every nested record in one block, the array form to its end.
      {R"([{"name":"Arrow","speed":800},{"name":"Zone","damage":10},false,true,false,3,200,null,4000,2,["Bat",5],true,{"options":[[1000,0,"Bat"]]}])",
       R"({"area_effect_object":{"damage":10,"name":"Zone"},"can_deploy_on_enemy_side":false,"can_place_on_buildings":true,"first_projectile":{"name":"Arrow","speed":800},"mirror":true,"multiple_projectiles":2,"projectile_wave_interval_ms":200,"projectile_waves":3,"radius_milli":4000,"spell_as_deploy":false,"summon":{"character":"Bat","count":5},"variant":{"options":[{"card":"Bat","precast_pending_ms":0,"trigger_milli":1000}]}})",
       "="},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "ERR trailing characters at line 1 column 67", "ERR invalid length 14, expected fewer elements in array"},
      {"\"Zap\"", "ERR invalid type: string \"Zap\", expected struct RawSpell at line 1 column 5",
       "ERR invalid type: string \"Zap\", expected struct RawSpell"},
  };
  run_block<RawSpell>(cases);
  // mirror and variant are the last two fields. "spawn" is unknown and gets 13, the field count.
  EXPECT_EQ(RawSpell::field_index("mirror"), 11u);
  EXPECT_EQ(RawSpell::field_index("variant"), 12u);
  EXPECT_EQ(RawSpell::field_index("spawn"), 13u);
}

}  // namespace
}  // namespace kobrant
