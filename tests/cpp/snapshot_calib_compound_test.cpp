// The fields of the calibration copy with forms of their own: arrays, sub-records and lists.
#include <gtest/gtest.h>

#include <string>

#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_compound_test {

using namespace calib_copy_test;

// One member document and its outcome. value_error is only needed where the value reader's message
// differs from the text reader's. written holds the form the copy writes back when it differs from
// doc.
struct Case {
  std::string_view key, doc;
  std::string_view text_error;   // empty: read, and written back as `written`
  std::string_view value_error;  // empty: as text_error
  std::string_view written = {};
};

// Builds a document holding the single key. On success, both readers must agree, and the written
// copy must contain `"key":form,`. The trailing comma in that search means the member must also be
// followed by another one.
void check(const Case& k) {
  Both both = read_both(object_text({{std::string(k.key), std::string(k.doc)}}));
  if (k.text_error.empty()) {
    ASSERT_TRUE(both.text) << k.key << " " << both.text.error();
    ASSERT_TRUE(both.value) << k.key << " " << both.value.error();
    EXPECT_EQ(*both.text, *both.value);
    std::string member = cat("\"", k.key, "\":", k.written.empty() ? k.doc : k.written);
    std::string text = copy_text(*both.text);
    EXPECT_NE(text.find(cat(member, ",")), std::string::npos) << member;
    return;
  }
  ASSERT_FALSE(both.text) << k.key << " " << k.doc;
  // Only the text error has its position stripped, since the value reader's message is compared as
  // it comes.
  EXPECT_EQ(without_position(both.text.error()), k.text_error) << k.doc;
  EXPECT_EQ(both.value.error(), k.value_error.empty() ? k.text_error : k.value_error) << k.doc;
}

TEST(CalibCopyCompound, HandRefillTriple) {
  const Case cases[] = {
      {"hand_refill_ms", "[1000,500,350]", "", ""},
      {"hand_refill_ms", "[1000,500]", "invalid length 2, expected an array of length 3", ""},
      {"hand_refill_ms", "[]", "invalid length 0, expected an array of length 3", ""},
      {"hand_refill_ms", "[1000,500,350,0]", "trailing characters", "invalid length 4, expected fewer elements in array"},
      {"hand_refill_ms", "{\"a\":1}", "invalid type: map, expected an array of length 3", ""},
      {"hand_refill_ms", "[1,2,2147483648]", "invalid value: integer `2147483648`, expected i32", ""},
  };
  for (const Case& k : cases) check(k);
  // The comma after the third value is refused by the text reader alone, so this case is checked
  // outside check.
  const std::string doc = object_text({{"hand_refill_ms", "[1000,500,350,]"}});
  json::Cursor c(doc);
  EXPECT_EQ(without_position(deserialize_calib_text(c).error()), "trailing comma");
}

TEST(CalibCopyCompound, ClonePair) {
  const Case cases[] = {
      {"clone_hitpoints", "[1,-1]", "", ""},
      {"clone_hitpoints", "[1]", "invalid length 1, expected a tuple of size 2", ""},
      {"clone_hitpoints", "[1,2,3]", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {"clone_hitpoints", "5", "invalid type: integer `5`, expected a tuple of size 2", ""},
  };
  for (const Case& k : cases) check(k);
}

TEST(CalibCopyCompound, TowerPercents) {
  const Case cases[] = {
      {"tower_hp_pct", "[100,100,100]", "", "", "{\"king\":100,\"princess\":100,\"after_cap\":100}"},
      {"tower_hp_pct", "{\"after_cap\":3,\"princess\":2,\"king\":1,\"other\":[true]}", "", "",
       "{\"king\":1,\"princess\":2,\"after_cap\":3}"},
      {"tower_hp_pct", "{\"king\":1}", "missing field `princess`", ""},
      {"tower_hp_pct", "{\"king\":1,\"king\":\"x\"}", "duplicate field `king`", "invalid type: string \"x\", expected i32"},
      {"tower_hp_pct", "[1,2]", "invalid length 2, expected struct TowerPercents with 3 elements", ""},
      {"tower_hp_pct", "[1,2,3,4]", "trailing characters", "invalid length 4, expected fewer elements in array"},
      {"tower_dmg_pct", "{\"king\":2147483648,\"princess\":1,\"after_cap\":1}",
       "invalid value: integer `2147483648`, expected i32", ""},
      {"tower_dmg_pct", "{\"king\":1.0,\"princess\":1,\"after_cap\":1}", "invalid type: floating point `1.0`, expected i32", ""},
      {"tower_dmg_pct", "\"x\"", "invalid type: string \"x\", expected struct TowerPercents", ""},
  };
  for (const Case& k : cases) check(k);
}

TEST(CalibCopyCompound, CardValueOverrides) {
  const Case cases[] = {
      {"card_value_overrides", "[[\"Knight\",\"Hitpoints\",1]]", "", "",
       "[{\"card\":\"Knight\",\"column\":\"Hitpoints\",\"value\":1}]"},
      {"card_value_overrides", "[{\"value\":-5,\"column\":{\"AreaBuffTime\":null},\"card\":\"K\"}]", "", "",
       "[{\"card\":\"K\",\"column\":\"AreaBuffTime\",\"value\":-5}]"},
      {"card_value_overrides", "[]", "", ""},
      {"card_value_overrides", "[{\"card\":\"K\",\"value\":1}]", "missing field `column`", ""},
      {"card_value_overrides", "[[\"K\",\"Hitpoints\"]]", "invalid length 2, expected struct CardValue with 3 elements", ""},
      {"card_value_overrides", "[[\"K\",\"Hitpoints\",1,2]]", "trailing characters",
       "invalid length 4, expected fewer elements in array"},
      {"card_value_overrides", "[5]", "invalid type: integer `5`, expected struct CardValue", ""},
      {"card_value_overrides", "null", "invalid type: null, expected a sequence", ""},
  };
  for (const Case& k : cases) check(k);
}

TEST(CalibCopyCompound, ListsAndText) {
  const Case cases[] = {
      {"post_kill_wait_units", "[\"A\\\"b\",\"\"]", "", ""},
      {"death_ring_units", "[]", "", ""},
      {"death_ring_units", "[1]", "invalid type: integer `1`, expected a string", ""},
      {"death_ring_units", "{}", "invalid type: map, expected a sequence", ""},
      {"card_values_table", "\"\"", "", ""},
      {"card_values_table", "\"a\\\"b\\\\c\\n\"", "", ""},
      {"card_values_table", "[]", "invalid type: sequence, expected a string", ""},
      {"pulsing_area_offsets", "[[\"Poison\",-250],[\"Tornado\",0]]", "", ""},
      {"pulsing_area_offsets", "[]", "", ""},
      {"pulsing_area_offsets", "[[\"Poi\\\"son\\u0001\",1]]", "", ""},
      {"pulsing_area_offsets", "[[\"Poison\",1,2]]", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {"pulsing_area_offsets", "[[\"Poison\"]]", "invalid length 1, expected a tuple of size 2", ""},
      {"pulsing_area_offsets", "[\"Poison\"]", "invalid type: string \"Poison\", expected a tuple of size 2", ""},
  };
  for (const Case& k : cases) check(k);
  // With std::nullopt for these two keys, the copy still reads, and the text and value readers are
  // each checked for an empty field.
  Both without = read_both(object_text({{"pulsing_area_offsets", std::nullopt}, {"card_values_table", std::nullopt}}));
  ASSERT_TRUE(without.text) << without.text.error();
  EXPECT_TRUE(without.text->pulsing_area_offsets.empty());
  EXPECT_TRUE(without.value->card_values_table.empty());
}

}  // namespace
}  // namespace kobrant
