// The card row: its 101 fields in both forms, from the document text and from kept rows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cardtable/raw_card.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_row_test {

using testing::Case;

void run_rows(const Case* cases, std::size_t n) {
  // The first lambda is the text path and the second the value path. Both return a RawCard result
  // for run_cases to check against the case strings.
  testing::run_cases(
      cases, n, [](json::Cursor& c) { return RawCard::deserialize_text(c); },
      [](json::Value&& v) { return RawCard::deserialize_value(std::move(v)); });
}

// Reads the whole file as bytes into a string, so line endings stay as they are. A file that
// cannot be opened gives an empty string, and the parse that follows then fails the test.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A row in the array form: `name`, `kind` and the given elements, every other one null, `count`
// elements long.
std::string row_array(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& set = {}) {
  // Every element starts as null, so a row carries only the fields a case sets. The rest decode as
  // absent and are left out of the written result.
  std::vector<std::string> el(count, "null");
  // Position 0 is `name` and position 2 is `kind`, as field_index confirms below. The count guards
  // keep short rows in bounds: row_array(3) gives ["R",null,"spell"].
  if (count > 0) el[0] = "\"R\"";
  if (count > 2) el[2] = "\"spell\"";
  // Overrides are applied after the defaults, so they may replace name or kind, as kind_null and
  // name_num do. Every index given must be below `count`.
  for (const auto& [i, text] : set) el[i] = text;
  std::string out = "[";
  // Joins with bare commas and no spaces. The columns in the ArrayForm text-path errors depend on
  // exactly this layout.
  for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + el[i];
  return out + "]";
}

// Map form: keys may come in any order, and the result is written with sorted keys and absent
// fields left out. Unknown keys are dropped, including "Name": matching is case sensitive, so
// {"Name":..} still lacks `name`. `kind` is accepted as a string or as a one-key map whose value
// is null. A repeated key fails on the text path, but the value path keeps the last value
// ("damage":2, "name":"B"). A three-element pair is caught as trailing characters in the text, but
// as invalid length 3 on the value path.
TEST(CardRow, MapForm) {
  const Case cases[] = {
      {R"({"name":"Knight","kind":"troop"})", R"({"kind":"troop","name":"Knight"})", "="},
      {R"({"kind":"troop","name":"Knight","source_table":"x","raw":{"a":[1]},"Name":"y","defaults_applied":[]})",
       R"({"kind":"troop","name":"Knight"})", "="},
      {R"({"kind":"troop"})", "ERR missing field `name` at line 1 column 16", "ERR missing field `name`"},
      {R"({"name":"Knight"})", "ERR missing field `kind` at line 1 column 17", "ERR missing field `kind`"},
      {"{}", "ERR missing field `name` at line 1 column 2", "ERR missing field `name`"},
      {R"({"Name":"Knight","kind":"troop"})", "ERR missing field `name` at line 1 column 32", "ERR missing field `name`"},
      {R"({"name":null,"kind":"troop"})", "ERR invalid type: null, expected a string at line 1 column 12",
       "ERR invalid type: null, expected a string"},
      {R"({"name":"K","kind":"Troop"})",
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell` at line 1 column 26",
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell`"},
      {R"({"name":"K","kind":{"troop":null}})", R"({"kind":"troop","name":"K"})", "="},
      {R"({"name":"K","kind":{"troop":1}})", "ERR invalid type: integer `1`, expected unit at line 1 column 29",
       "ERR invalid type: integer `1`, expected unit"},
      {R"({"name":"K","kind":null})", "ERR expected value at line 1 column 20",
       "ERR invalid type: null, expected string or map"},
      {R"({"name":"K","kind":"spell","card_table_kind":null})", R"({"kind":"spell","name":"K"})", "="},
      {R"({"name":"K","kind":"spell","card_table_kind":"building"})",
       R"({"card_table_kind":"building","kind":"spell","name":"K"})", "="},
      {R"({"name":"K","kind":"troop","elixir":3.0})",
       "ERR invalid type: floating point `3.0`, expected i32 at line 1 column 39",
       "ERR invalid type: floating point `3.0`, expected i32"},
      {R"({"name":"K","kind":"troop","attacks_air":1})",
       "ERR invalid type: integer `1`, expected a boolean at line 1 column 42",
       "ERR invalid type: integer `1`, expected a boolean"},
      {R"({"name":"K","kind":"troop","no_deploy_size_tiles":[3,4]})",
       R"({"kind":"troop","name":"K","no_deploy_size_tiles":[3,4]})", "="},
      {R"({"name":"K","kind":"troop","no_deploy_size_tiles":[3]})",
       "ERR invalid length 1, expected an array of length 2 at line 1 column 53",
       "ERR invalid length 1, expected an array of length 2"},
      {R"({"name":"K","kind":"troop","no_deploy_size_tiles":[3,4,5]})", "ERR trailing characters at line 1 column 56",
       "ERR invalid length 3, expected fewer elements in array"},
      {R"({"name":"K","kind":"troop","projectile":5,"level_scaling":"x","summon_resolution":[1],"deploy_projectile":{}})",
       R"({"deploy_projectile":{},"kind":"troop","level_scaling":"x","name":"K","projectile":5,"summon_resolution":[1]})",
       "="},
      {R"({"name":"K","kind":"troop","projectile":null})", R"({"kind":"troop","name":"K"})", "="},
      {R"({"name":"K","kind":"troop","ignore_buffs":[]})", R"({"ignore_buffs":[],"kind":"troop","name":"K"})", "="},
      {R"({"name":"K","kind":"troop","ignore_buffs":null})", R"({"kind":"troop","name":"K"})", "="},
      {R"({"name":"K","kind":"troop","ignore_buffs":[null]})",
       "ERR invalid type: null, expected a string at line 1 column 47", "ERR invalid type: null, expected a string"},
      {R"({"name":"K","kind":"troop","damage":1,"damage":2})", "ERR duplicate field `damage` at line 1 column 46",
       R"({"damage":2,"kind":"troop","name":"K"})"},
      {R"({"name":"A","name":"B","kind":"troop"})", "ERR duplicate field `name` at line 1 column 18",
       R"({"kind":"troop","name":"B"})"},
      // A block's fault ends the row.
      {R"({"name":"K","kind":"troop","dash":"fast"})",
       "ERR invalid type: string \"fast\", expected struct RawDash at line 1 column 40",
       "ERR invalid type: string \"fast\", expected struct RawDash"},
      {R"({"name":"K","kind":"troop","ramp":{}})", "ERR missing field `grace_ms` at line 1 column 36",
       "ERR missing field `grace_ms`"},
      {R"({"name":"K","kind":"troop","ability":5})",
       "ERR invalid type: integer `5`, expected struct RawAbility at line 1 column 38",
       "ERR invalid type: integer `5`, expected struct RawAbility"},
      {"null", "ERR invalid type: null, expected struct RawCard at line 1 column 4",
       "ERR invalid type: null, expected struct RawCard"},
      {"\"Knight\"", "ERR invalid type: string \"Knight\", expected struct RawCard at line 1 column 8",
       "ERR invalid type: string \"Knight\", expected struct RawCard"},
  };
  // Each case is checked on both paths. Where the second column is a result, the third is "="
  // rather than repeating it.
  run_rows(cases, std::size(cases));
}

// Array form: a row must have exactly 101 elements, one per field in field_index order. Rows of 91
// and 92 elements end just where `ramp` (91) and `ability` (92) would stand. Both are still
// refused, and the message reports length 93 for each. The count in the message is therefore not
// the number of elements read.
TEST(CardRow, ArrayForm) {
  // What a 101-element row with only name and kind set decodes to, written with sorted keys.
  const std::string complete = R"({"kind":"spell","name":"R"})";
  // One element too many. The text path stops at the extra element; the value path reports length
  // 102.
  const std::string row102 = row_array(102);
  const std::string row101 = row_array(101);
  const std::string row91 = row_array(91);
  const std::string row92 = row_array(92);
  const std::string short3 = row_array(3);
  // Position 32 holds a field that takes a two-element array, so [1] is refused for its length.
  const std::string pair1 = row_array(101, {{32, "[1]"}});
  // Position 100 is `ignore_buffs`, a list of strings, so the integer inside [1] is refused.
  const std::string list1 = row_array(101, {{100, "[1]"}});
  // Position 22 (`projectile`) and position 84 keep whatever JSON they hold. The expected output
  // shows 84 written back under `deploy_projectile`.
  const std::string kept = row_array(101, {{22, R"({"name":"Arrow"})"}, {84, "\"x\""}});
  // An explicit null for `kind` is refused with different texts: "expected value" on the text
  // path, "expected string or map" on the value path.
  const std::string kind_null = row_array(101, {{2, "null"}});
  const std::string name_num = row_array(101, {{0, "5"}});
  // Dash in array form is itself positional. The expected output maps elements 1..7 to damage,
  // min_range_milli, max_range_milli, radius_milli, cooldown_ms, immune_to_damage_time_ms and
  // pushback_milli, and the eighth null adds no key. Nulls at 91 and 92 leave ramp and ability
  // absent, and [] at 97 becomes an empty summon_members.
  const std::string blocks = row_array(101, {{42, "[1,2,3,4,5,6,7,null]"}, {91, "null"}, {92, "null"}, {97, "[]"}});
  const Case cases[] = {
      {"[]", "ERR invalid length 0, expected struct RawCard with 101 elements at line 1 column 2",
       "ERR invalid length 0, expected struct RawCard with 101 elements"},
      {R"(["R"])", "ERR invalid length 1, expected struct RawCard with 101 elements at line 1 column 5",
       "ERR invalid length 1, expected struct RawCard with 101 elements"},
      {short3.c_str(), "ERR invalid length 3, expected struct RawCard with 101 elements at line 1 column 18",
       "ERR invalid length 3, expected struct RawCard with 101 elements"},
      {row101.c_str(), complete.c_str(), "="},
      // `ramp` and `ability` may be missing, but the elements after them must stand.
      {row91.c_str(), "ERR invalid length 93, expected struct RawCard with 101 elements at line 1 column 458",
       "ERR invalid length 93, expected struct RawCard with 101 elements"},
      {row92.c_str(), "ERR invalid length 93, expected struct RawCard with 101 elements at line 1 column 463",
       "ERR invalid length 93, expected struct RawCard with 101 elements"},
      {row102.c_str(), "ERR trailing characters at line 1 column 509",
       "ERR invalid length 102, expected fewer elements in array"},
      {pair1.c_str(), "ERR invalid length 1, expected an array of length 2 at line 1 column 166",
       "ERR invalid length 1, expected an array of length 2"},
      {list1.c_str(), "ERR invalid type: integer `1`, expected a string at line 1 column 505",
       "ERR invalid type: integer `1`, expected a string"},
      {kept.c_str(), R"({"deploy_projectile":"x","kind":"spell","name":"R","projectile":{"name":"Arrow"}})", "="},
      {kind_null.c_str(), "ERR expected value at line 1 column 11", "ERR invalid type: null, expected string or map"},
      {name_num.c_str(), "ERR invalid type: integer `5`, expected a string at line 1 column 2",
       "ERR invalid type: integer `5`, expected a string"},
      {blocks.c_str(),
       R"({"dash":{"cooldown_ms":5,"damage":1,"immune_to_damage_time_ms":6,"max_range_milli":3,"min_range_milli":2,"pushback_milli":7,"radius_milli":4},"kind":"spell","name":"R","summon_members":[]})",
       "="},
  };
  // Runs the array-form cases through both decoding paths.
  run_rows(cases, std::size(cases));
}

// Decodes a fixture that sets every field, first from text and then from a parsed value, and
// requires the two results to match. It then rebuilds the same row in array form from the
// fixture's keys and requires that to decode to the same card.
TEST(CardRow, EveryFieldInBothForms) {
  // The fixture directory comes from the KOBRANT_FIXTURES prefix, which is set at build time.
  const std::string text = slurp(std::string(KOBRANT_FIXTURES) + "/card_rows/full_row.json");
  json::Cursor c(text);
  auto from_text = RawCard::deserialize_text(c);
  ASSERT_TRUE(from_text) << from_text.error();
  // The parsed fixture is kept, not moved: it is copied into the value path here and read again
  // below to build the array.
  auto kept = json::parse(text);
  ASSERT_TRUE(kept);
  auto from_value = RawCard::deserialize_value(json::Value(*kept));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_text, *from_value);

  // Every field is set, each from its own key.
  const RawCard& r = *from_text;
  // Writes the card back out and parses it, so set fields can be counted as the non-null members
  // of the written object.
  json::Value written = *json::parse(json::to_text(r));
  std::size_t set = 0;
  for (const json::Member& m : *written.as_object()) set += m.second.is_null() ? 0 : 1;
  // 101 non-null members means every field was decoded, each one from its own key.
  EXPECT_EQ(set, 101u);
  EXPECT_EQ(r.kind, CardKind::Troop);
  EXPECT_EQ(r.card_table_kind, CardKind::Building);
  EXPECT_EQ(r.dash->speed, DashSpeed::null());
  EXPECT_EQ(r.combo->stages[1].pushback_milli, 100);
  EXPECT_EQ(r.spell->summon->count, 2);
  EXPECT_EQ(*r.no_deploy_size_tiles, (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(*r.summon_members->at(0).offset_y_milli, -500);
  EXPECT_EQ(r.interval_spawner->pause_tags, std::vector<std::string>{"busy"});

  // The same row in the array form: each member at its field's position.
  std::vector<std::string> el(101, "null");
  // Each key is placed at its field's position. Keys with no field get 101 (see
  // field_index("source_table") below) and are skipped by the bound check.
  for (json::Member& m : *kept->as_object()) {
    std::size_t i = RawCard::field_index(m.first);
    // write_compact turns the member back into JSON text, so each array element carries the same
    // value as the key did.
    if (i < 101) el[i] = json::write_compact(m.second);
  }
  std::string array = "[";
  for (std::size_t i = 0; i < el.size(); ++i) array += (i ? "," : "") + el[i];
  array += "]";
  json::Cursor ca(array);
  auto from_array = RawCard::deserialize_text(ca);
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, r);
  // The parsed array is moved in, since nothing reads it afterwards.
  auto from_array_value = RawCard::deserialize_value(std::move(*json::parse(array)));
  ASSERT_TRUE(from_array_value) << from_array_value.error();
  EXPECT_EQ(*from_array_value, r);
}

// field_index gives a key's position in the array form and returns 101, the field count, for any
// key that is not a field. That includes wrong-case keys such as "Name". expecting() is the type
// name the decoders put into their "expected ..." errors.
TEST(CardRow, KeyMatcherAndList) {
  EXPECT_EQ(RawCard::field_index("name"), 0u);
  EXPECT_EQ(RawCard::field_index("kind"), 2u);
  EXPECT_EQ(RawCard::field_index("projectile"), 22u);
  EXPECT_EQ(RawCard::field_index("ramp"), 91u);
  EXPECT_EQ(RawCard::field_index("ability"), 92u);
  EXPECT_EQ(RawCard::field_index("ignore_buffs"), 100u);
  EXPECT_EQ(RawCard::field_index("source_table"), 101u);
  EXPECT_EQ(RawCard::field_index("Name"), 101u);
  EXPECT_EQ(RawCard::expecting(), "struct RawCard");

  // Lists of rows: an element that is not an object is refused with the row decoder's own error. A
  // trailing comma is a fault in the JSON text itself, so the value column marks it PARSE rather
  // than ERR.
  const Case cases[] = {
      {"[]", "[]", "="},
      {R"([{"name":"A","kind":"troop"},{"name":"B","kind":"building"}])",
       R"([{"kind":"troop","name":"A"},{"kind":"building","name":"B"}])", "="},
      {R"([null])", "ERR invalid type: null, expected struct RawCard at line 1 column 5",
       "ERR invalid type: null, expected struct RawCard"},
      {R"([1])", "ERR invalid type: integer `1`, expected struct RawCard at line 1 column 2",
       "ERR invalid type: integer `1`, expected struct RawCard"},
      {R"([{"name":"A","kind":"troop"},])", "ERR trailing comma at line 1 column 30",
       "PARSE trailing comma at line 1 column 30"},
  };
  // The text path uses the dedicated list decoder; the value path decodes a std::vector<RawCard>
  // through the generic from_value.
  testing::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return RawCard::deserialize_list_text(c); },
      [](json::Value&& v) { return json::from_value<std::vector<RawCard>>(std::move(v)); });
}

}  // namespace
}  // namespace kobrant
