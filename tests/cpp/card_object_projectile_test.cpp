/*
 * Pins the readers of the projectile object record and the spell-projectile record against tables
 * of cases, each giving an input, the outcome expected from the text reader and the one from the
 * value reader, with `=` when the two agree. Text errors carry a line and column and value errors
 * do not; where the text reader refuses a repeated key, the value reader keeps the later one.
 * Further tests check the alias key and field positions, ownership and equality of nested spell
 * projectiles down to the nesting limit, one shared object read by both records, and the element
 * readers of an owner's array form.
 */
#include <gtest/gtest.h>

#include "cardtable/raw_projectile_obj.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "card_object_support.hpp"

namespace kobrant {
namespace card_object_projectile_test {

using test::Case;

TEST(CardObjectProjectile, ObjectFourWays) {
  // Keys match exact bytes, so `Radius`, `radius ` and `radiu` are all skipped and give `{}`. The
  // array form has no defaults, so 22 elements fail. A 24-element array is reported as trailing
  // characters by the text reader but as a length error by the value reader.
  const Case cases[] = {
      {"{}", "{}", "="},
      {R"({"speed":500})", R"({"speed":500})", "="},
      // The one alias of the table: both keys fill the same field, and giving both is a repeat
      // named by the declared key, in either order.
      {R"({"radius":500})", R"({"radius_milli":500})", "="},
      {R"({"radius_milli":500})", R"({"radius_milli":500})", "="},
      {R"({"radius":1,"radius_milli":2})", "ERR duplicate field `radius_milli` at line 1 column 26",
       "ERR duplicate field `radius_milli`"},
      {R"({"radius_milli":2,"radius":1})", "ERR duplicate field `radius_milli` at line 1 column 26",
       "ERR duplicate field `radius_milli`"},
      {R"({"Radius":1,"radius ":2,"radiu":3})", "{}", "="},
      // The array form has no defaults: all 23 positions must stand, null allowed.
      {"[]", "ERR invalid length 0, expected struct RawProjectileObj with 23 elements at line 1 column 2",
       "ERR invalid length 0, expected struct RawProjectileObj with 23 elements"},
      {"[1,2,3,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "ERR invalid length 22, expected struct RawProjectileObj with 23 elements at line 1 column 102",
       "ERR invalid length 22, expected struct RawProjectileObj with 23 elements"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "{}", "="},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,1]",
       "ERR trailing characters at line 1 column 117", "ERR invalid length 24, expected fewer elements in array"},
      {R"([900,100,250,["Slow",-30],1000,false,"Arrow",{"name":"Spark"},7000,400,true,true,false,1000,true,300,true,50,100,3,2500,"Fire",true])",
       R"({"aoe_to_air":true,"aoe_to_ground":true,"apply_buff_before_damage":true,"buff_time_ms":1000,"chained_hit_count":3,"chained_hit_radius_milli":2500,"check_collisions":true,"damage":100,"homing":false,"name":"Arrow","only_enemies":false,"pingpong_visual_time_ms":300,"projectile_radius_milli":400,"projectile_range_milli":7000,"projectile_start_extra_radius_milli":50,"pushback_all":true,"pushback_milli":1000,"radius_milli":250,"random_delay_ms":100,"spawn_area_effect_object":"Fire","spawn_projectile":{"name":"Spark"},"speed":900,"target_buff":{"name":"Slow","speed_multiplier_raw":-30}})",
       "="},
      // The buff is read as a buff; the further projectile is kept as it stands, whatever it is.
      {R"({"target_buff":null,"spawn_projectile":null})", "{}", "="},
      {R"({"target_buff":5})", "ERR invalid type: integer `5`, expected struct RawBuff at line 1 column 16",
       "ERR invalid type: integer `5`, expected struct RawBuff"},
      {R"({"target_buff":{"speed_multiplier_raw":1.5}})",
       "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 42",
       "ERR invalid type: floating point `1.5`, expected i32"},
      {R"({"spawn_projectile":"Spark"})", R"({"spawn_projectile":"Spark"})", "="},
      {R"({"spawn_projectile":{"spawn_projectile":{"speed":1.5}}})",
       R"({"spawn_projectile":{"spawn_projectile":{"speed":1.5}}})", "="},
      // The shipped objects carry the keys of the spell-projectile record too; they are skipped.
      {R"({"speed":1,"crown_tower_damage_percent":-50,"maximum_targets":3,"action_graph":{"mechanic":true},"scatter":"Line"})",
       R"({"speed":1})", "="},
      {R"({"homing":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 11",
       "ERR invalid type: integer `1`, expected a boolean"},
      {"null", "ERR invalid type: null, expected struct RawProjectileObj at line 1 column 4",
       "ERR invalid type: null, expected struct RawProjectileObj"},
      {R"("Arrow")", "ERR invalid type: string \"Arrow\", expected struct RawProjectileObj at line 1 column 7",
       "ERR invalid type: string \"Arrow\", expected struct RawProjectileObj"},
  };
  test::run_record<RawProjectileObj>(cases, std::size(cases));

  // Null is refused by the plain reader above but gives none through the optional readers checked
  // here.
  const Case option[] = {
      {"null", "none", "="},
      {R"({"speed":500})", R"({"speed":500})", "="},
      {"true", "ERR invalid type: boolean `true`, expected struct RawProjectileObj at line 1 column 4",
       "ERR invalid type: boolean `true`, expected struct RawProjectileObj"},
  };
  // The text side calls deserialize_option_text on a cursor and the value side reads
  // std::optional<RawProjectileObj>, so both paths of the optional form run on the same rows.
  test::run_cases(
      option, std::size(option), [](json::Cursor& c) { return RawProjectileObj::deserialize_option_text(c); },
      [](json::Value&& v) { return json::from_value<std::optional<RawProjectileObj>>(std::move(v)); });

  // Both spellings of the alias resolve to position 2, which is where the 250 of the array-form
  // example lands as radius_milli.
  EXPECT_EQ(RawProjectileObj::field_index("radius"), 2u);
  EXPECT_EQ(RawProjectileObj::field_index("radius_milli"), 2u);
  // apply_buff_before_damage is the last of the 23 positions, 0 to 22.
  EXPECT_EQ(RawProjectileObj::field_index("apply_buff_before_damage"), 22u);
  // A key the record skips, such as the spell-projectile key maximum_targets, resolves to 23, one
  // past the last field. The spell record likewise gives 26 for the `radius` key it skips,
  // matching its limit of 26 array elements.
  EXPECT_EQ(RawProjectileObj::field_index("maximum_targets"), 23u);
  EXPECT_EQ(RawSpellProjectile::field_index("radius"), 26u);
}

// The spell projectile's array form has no minimum length: `[]` gives `{}`, and a short array
// fills the leading fields, so `["Fireball",600]` gives a name and a speed. More than 26 elements
// are refused. target_buff is kept as raw JSON here, so `7` or a float inside it passes, unlike in
// the projectile object.
TEST(CardObjectProjectile, SpellFourWays) {
  const Case cases[] = {
      {"{}", "{}", "="},
      {"[]", "{}", "="},
      {R"(["Fireball",600])", R"({"name":"Fireball","speed":600})", "="},
      {R"({"name":"Log","recursive_spawn_chain":{"name":"Log"}})", R"({"name":"Log"})", "="},
      {R"({"name":null,"speed":null,"aoe_to_air":null,"target_buff":null,"spawn_projectile":null,"action_graph":null})",
       "{}", "="},
      {R"({"speed":-5})", R"({"speed":-5})", "="},
      {R"({"speed":2.5})", "ERR invalid type: floating point `2.5`, expected i32 at line 1 column 12",
       "ERR invalid type: floating point `2.5`, expected i32"},
      {R"({"speed":4294967296})", "ERR invalid value: integer `4294967296`, expected i32 at line 1 column 19",
       "ERR invalid value: integer `4294967296`, expected i32"},
      {R"({"aoe_to_air":1})", "ERR invalid type: integer `1`, expected a boolean at line 1 column 15",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"scatter":3})", "ERR invalid type: integer `3`, expected a string at line 1 column 12",
       "ERR invalid type: integer `3`, expected a string"},
      // The buff stays a kept value, whatever it holds.
      {R"({"target_buff":7})", R"({"target_buff":7})", "="},
      {R"({"target_buff":{"name":"Freeze","x":[1.5]}})", R"({"target_buff":{"name":"Freeze","x":[1.5]}})", "="},
      {R"({"name":null,"name":"a"})", "ERR duplicate field `name` at line 1 column 19", R"({"name":"a"})"},
      // A chain of nested projectiles, each level read by the same reader and in the same form.
      {R"({"name":"a","spawn_projectile":{"name":"b","spawn_projectile":["c",1]}})",
       R"({"name":"a","spawn_projectile":{"name":"b","spawn_projectile":{"name":"c","speed":1}}})", "="},
      {R"({"spawn_projectile":{}})", R"({"spawn_projectile":{}})", "="},
      {R"({"spawn_projectile":{"spawn_projectile":{"spawn_projectile":{"damage":true}}}})",
       "ERR invalid type: boolean `true`, expected i32 at line 1 column 74",
       "ERR invalid type: boolean `true`, expected i32"},
      {R"({"spawn_projectile":"Log"})",
       "ERR invalid type: string \"Log\", expected struct RawSpellProjectile at line 1 column 25",
       "ERR invalid type: string \"Log\", expected struct RawSpellProjectile"},
      {R"({"action_graph":{"mechanic":true,"class_types":["ActionSpawn"]}})",
       R"({"action_graph":{"class_types":["ActionSpawn"],"mechanic":true,"roots":{},"spawns":[]}})", "="},
      {R"({"action_graph":{"roots":null}})", "ERR invalid type: null, expected a map at line 1 column 29",
       "ERR invalid type: null, expected a map"},
      // Array form: up to 26 elements, the graph last.
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,["x"],2,"Line",[]])",
       R"({"action_graph":{"class_types":[],"roots":{},"spawns":[]},"scatter":"Line","spawn_count":2,"spawn_projectile":{"name":"x"}})",
       "="},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "ERR trailing characters at line 1 column 132", "ERR invalid length 27, expected fewer elements in array"},
      {"null", "ERR invalid type: null, expected struct RawSpellProjectile at line 1 column 4",
       "ERR invalid type: null, expected struct RawSpellProjectile"},
  };
  test::run_record<RawSpellProjectile>(cases, std::size(cases));

  // Here null gives none, and the array form still reads through the optional reader.
  const Case option[] = {
      {"null", "none", "="},
      {"[\"a\"]", R"({"name":"a"})", "="},
  };
  test::run_cases(
      option, std::size(option), [](json::Cursor& c) { return RawSpellProjectile::deserialize_option_text(c); },
      [](json::Value&& v) { return json::from_value<std::optional<RawSpellProjectile>>(std::move(v)); });
}

// spawn_projectile is a std::unique_ptr, as the element-reader test's argument shows, so each
// level is a separately owned record; the chain here ends at the third level.
TEST(CardObjectProjectile, SpellChainOwnsEachLevel) {
  auto a = json::from_text<RawSpellProjectile>(R"({"name":"a","spawn_projectile":{"name":"b","spawn_projectile":{}}})");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->spawn_projectile);
  ASSERT_TRUE(a->spawn_projectile->spawn_projectile);
  EXPECT_FALSE(a->spawn_projectile->spawn_projectile->spawn_projectile);
  EXPECT_EQ(a->spawn_projectile->name, "b");

  // Equality looks through the chain, not at the addresses.
  auto b = json::from_text<RawSpellProjectile>(R"(["a",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,["b",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,{}]])");
  ASSERT_TRUE(b);
  EXPECT_TRUE(*a == *b);
  b->spawn_projectile->spawn_projectile->speed = 1;
  EXPECT_FALSE(*a == *b);
  // An absent third level differs from an empty `{}` one, so reset alone does not restore
  // equality.
  b->spawn_projectile->spawn_projectile.reset();
  EXPECT_FALSE(*a == *b);

  // A chain as deep as the nesting limit allows.
  std::string deep;
  // 126 wrappers around `{}` make 127 objects, and the closing braces are added in one string to
  // balance them.
  for (int i = 0; i < 126; ++i) deep += R"({"spawn_projectile":)";
  deep += "{}";
  deep += std::string(126, '}');
  auto d = json::from_text<RawSpellProjectile>(deep);
  ASSERT_TRUE(d) << d.error();
  int levels = 0;
  for (const RawSpellProjectile* p = &*d; p; p = p->spawn_projectile.get()) ++levels;
  // All 127 levels read. One more wrapper, making 128 objects, goes past the reader's nesting
  // limit and must fail with `recursion limit exceeded`.
  EXPECT_EQ(levels, 127);
  auto too_deep = json::from_text<RawSpellProjectile>(R"({"spawn_projectile":)" + deep + "}");
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().find("recursion limit exceeded"), std::string::npos);
}

// The table's projectile objects carry the keys of both records at once; each record takes its
// own and skips the others (`radius` is known only to the projectile object).
TEST(CardObjectProjectile, SharedObjectReadByBoth) {
  // The object mixes keys from both records, so each reader must skip the other's keys without
  // error.
  const char* shared =
      R"({"name":"Arrow","speed":800,"damage":60,"radius":250,"homing":true,"maximum_targets":1,"scatter":"Line","spawn_character":"Bat","target_buff":{"name":"Slow"},"action_graph":{"mechanic":false}})";
  auto obj = json::from_text<RawProjectileObj>(shared);
  ASSERT_TRUE(obj) << obj.error();
  EXPECT_EQ(obj->radius_milli, 250);
  EXPECT_EQ(obj->homing, true);
  ASSERT_TRUE(obj->target_buff);
  EXPECT_EQ(obj->target_buff->name, "Slow");
  auto spell = json::from_text<RawSpellProjectile>(shared);
  ASSERT_TRUE(spell) << spell.error();
  // The spell record has a radius_milli field but no `radius` alias, so the 250 is skipped and the
  // field stays empty.
  EXPECT_FALSE(spell->radius_milli);
  EXPECT_EQ(spell->maximum_targets, 1);
  EXPECT_EQ(spell->spawn_character, "Bat");
  ASSERT_TRUE(spell->target_buff);
  // The spell record keeps target_buff as raw JSON, written back here, while the projectile object
  // read it into a RawBuff with a name.
  EXPECT_EQ(json::write_compact(*spell->target_buff), R"({"name":"Slow"})");
  ASSERT_TRUE(spell->action_graph);
  EXPECT_EQ(spell->action_graph->mechanic, false);
}

// The element readers of an owner's array form: null gives none, the end is no refusal.
TEST(CardObjectProjectile, SpellElementReaders) {
  // The sequence holds one object and one null; each read consumes one element, and the third call
  // finds the end.
  json::Cursor c(R"([{"name":"a"}, null])");
  c.peek_ws();
  auto seq = json::SeqText::open(c);
  ASSERT_TRUE(seq);
  std::unique_ptr<RawSpellProjectile> p;
  ASSERT_EQ(RawSpellProjectile::read_spawn_projectile_text(*seq, p), true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "a");
  // A null element resets the pointer rather than leaving the earlier `a` in place.
  ASSERT_EQ(RawSpellProjectile::read_spawn_projectile_text(*seq, p), true);
  EXPECT_FALSE(p);
  // false marks the end of the sequence, not an error; close must then succeed on the `]`.
  ASSERT_EQ(RawSpellProjectile::read_spawn_projectile_text(*seq, p), false);
  EXPECT_TRUE(seq->close());

  auto v = json::parse(R"([["b"], 3])");
  // The value side walks a parsed array the same way, and `["b"]` is read in array form.
  json::SeqValue sv(*v->as_array());
  ASSERT_EQ(RawSpellProjectile::read_spawn_projectile_value(sv, p), true);
  EXPECT_EQ(p->name, "b");
  // A non-record element yields an error result, and in the value form its message has no
  // position.
  auto bad = RawSpellProjectile::read_spawn_projectile_value(sv, p);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: integer `3`, expected struct RawSpellProjectile");
}

}  // namespace
}  // namespace kobrant
