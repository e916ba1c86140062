// The object form of the calibration copy: required keys, defaults, repeated and unknown keys,
// and the model codes.
#include <gtest/gtest.h>

#include <string>

#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_object_test {

using namespace calib_copy_test;
using Replace = std::map<std::string, std::optional<std::string>, std::less<>>;

TEST(CalibCopyObject, EmptyObjectMissesTheFirstField) {
  Both both = read_both("{}");
  // A missing field is reported at the closing brace: "{}" puts it at column 2.
  EXPECT_EQ(both.text.error(), "missing field `tick_ms` at line 1 column 2");
  EXPECT_EQ(both.value.error(), "missing field `tick_ms`");
  // The position is the closing brace's, wherever it stands.
  json::Cursor c("{\n  \"x\": 1\n}");
  EXPECT_EQ(deserialize_calib_text(c).error(), "missing field `tick_ms` at line 3 column 1");
}

TEST(CalibCopyObject, MissingRequiredFieldsNameTheLowestNumber) {
  const struct {
    Replace missing;
    std::string_view named;
  } cases[] = {
      {{{"speed_to_subtiles_per_tick", std::nullopt}, {"stomp_schedule", std::nullopt}}, "speed_to_subtiles_per_tick"},
      {{{"stomp_schedule", std::nullopt}, {"formation_stagger_wait", std::nullopt}}, "stomp_schedule"},
      {{{"territory_model", std::nullopt}}, "territory_model"},
      {{{"footprint_model", std::nullopt}}, "footprint_model"},
      {{{"tower_dmg_pct", std::nullopt}}, "tower_dmg_pct"},
      {{{"projectile_launch", std::nullopt}}, "projectile_launch"},
      // A key that differs only in case names no field: the field counts as missing.
      {{{"push_model", std::nullopt}}, "push_model"},
  };
  for (const auto& k : cases) {
    // Every case also adds "Push_model":0, which matches no field because keys are case-sensitive;
    // with push_model dropped, that field is reported as missing.
    Both both = read_both(object_text(k.missing, "\"Push_model\":0"));
    std::string want = cat("missing field `", k.named, "`");
    ASSERT_FALSE(both.text) << want;
    ASSERT_FALSE(both.value) << want;
    // When several fields are missing, the one declared first is named, not the one that comes
    // first in the text.
    EXPECT_EQ(without_position(both.text.error()), want);
    EXPECT_EQ(both.value.error(), want);
  }
}

TEST(CalibCopyObject, RequiredKeysAloneTakeTheDefaults) {
  Replace drop;
  for (const CalibCopyField& f : calib_copy_fields())
    if (!f.required) drop[std::string(f.key)] = std::nullopt;
  Both both = read_both(object_text(drop));
  ASSERT_TRUE(both.text) << both.text.error();
  ASSERT_TRUE(both.value) << both.value.error();
  EXPECT_EQ(*both.text, *both.value);

  // Required fields keep what was written; every other field holds the copy's default.
  json::Value read = serialize_calib_value(*both.text);
  json::Value written = serialize_calib_value(shipped_calib());
  json::Value defaults = serialize_calib_value(calib_copy_defaults());
  for (const CalibCopyField& f : calib_copy_fields())
    EXPECT_EQ(*read.find(f.key), *(f.required ? written : defaults).find(f.key)) << f.key;
  // Spot values for the defaults: a triple, an optional holding 11000, an enum, and an empty list.
  EXPECT_EQ(both.text->hand_refill_ms, (I32Triple{1000, 500, 350}));
  EXPECT_EQ(both.text->dash_chain_cooldown_ms, OptI32(11000));
  EXPECT_EQ(both.text->placement_illegal_tap, PlacementIllegalTap::Refuse);
  EXPECT_TRUE(both.text->death_spawn_at_emission_units.empty());
}

TEST(CalibCopyObject, NullIsAValueNotAMissingKey) {
  const struct {
    Replace doc;
    OptI32 repath, dash;
  } cases[] = {
      {{{"repath_interval_ticks", std::nullopt}, {"dash_chain_cooldown_ms", std::nullopt}}, std::nullopt, 11000},
      {{{"repath_interval_ticks", "null"}, {"dash_chain_cooldown_ms", "null"}}, std::nullopt, std::nullopt},
      {{{"repath_interval_ticks", "5"}, {"dash_chain_cooldown_ms", "-1"}}, 5, -1},
  };
  for (const auto& k : cases) {
    Both both = read_both(object_text(k.doc));
    ASSERT_TRUE(both.text) << both.text.error();
    ASSERT_TRUE(both.value) << both.value.error();
    EXPECT_EQ(both.text->repath_interval_ticks, k.repath);
    EXPECT_EQ(both.text->dash_chain_cooldown_ms, k.dash);
    EXPECT_EQ(*both.value, *both.text);
  }
  // null is refused for a field that is not optional.
  Both refused = read_both(object_text({{"tick_ms", "null"}}));
  EXPECT_EQ(without_position(refused.text.error()), "invalid type: null, expected i32");
  EXPECT_EQ(refused.value.error(), "invalid type: null, expected i32");
}

TEST(CalibCopyObject, ModelCodes) {
  const struct {
    std::string_view key, value, error;  // empty error: read
  } cases[] = {
      {"push_model", "2", ""},
      {"push_model", "3", "unknown PushModel code 3"},
      {"push_model", "256", "invalid value: integer `256`, expected u8"},
      {"push_model", "-1", "invalid value: integer `-1`, expected u8"},
      {"push_model", "\"EqualSplit\"", "invalid type: string \"EqualSplit\", expected u8"},
      {"path_model", "3", ""},
      {"path_model", "4", "unknown PathModel code 4"},
      {"path_model", "255", "unknown PathModel code 255"},
  };
  for (const auto& k : cases) {
    Both both = read_both(object_text({{std::string(k.key), std::string(k.value)}}));
    if (k.error.empty()) {
      ASSERT_TRUE(both.text) << both.text.error();
      EXPECT_EQ(both.value, both.text);
      // The first occurrence of the key must be followed directly by the given code, so the
      // written code is exactly the one that was read.
      EXPECT_EQ(copy_text(*both.text).find(cat("\"", k.key, "\":", k.value, ",")),
                copy_text(*both.text).find(cat("\"", k.key, "\":")));
    } else {
      EXPECT_EQ(without_position(both.text.error()), k.error) << k.key << k.value;
      EXPECT_EQ(both.value.error(), k.error);
    }
  }
  std::string doc = object_text({{"push_model", "3"}});
  json::Cursor c(doc);
  std::string error = deserialize_calib_text(c).error();
  // The member starts at index p and is 14 characters long; its last character, the digit 3, is at
  // 1-based column p+14, where the error stands.
  EXPECT_EQ(error, "unknown PushModel code 3 at line 1 column " +
                       std::to_string(doc.find("\"push_model\":3") + std::string("\"push_model\":3").size()));
}

TEST(CalibCopyObject, RepeatedAndUnknownKeys) {
  // A field's key twice is refused before its second value is looked at.
  // The refusal stands at the repeated key's closing quote.
  for (std::string_view second : {"50", "[malformed"}) {
    // The second value is never parsed, so even "[malformed" gives the duplicate-key error.
    std::string doc = object_text({}, cat("\"tick_ms\":", second));
    json::Cursor c(doc);
    EXPECT_EQ(deserialize_calib_text(c).error(),
              cat("duplicate field `tick_ms` at line 1 column ", std::to_string(doc.rfind("\"tick_ms\"") + 9)));
  }
  // Unknown keys, repeated, deep or of any case, are passed over.
  // As deep as a kept value may be here; the text reader passes over any depth.
  std::string deep(120, '[');
  deep += std::string(120, ']');
  // 5000 levels of nesting are read only by the text reader; the 120-level value below goes
  // through both readers.
  std::string deeper(5000, '[');
  deeper += std::string(5000, ']');
  const std::string skipped_doc = object_text({}, cat("\"zz\":", deeper));
  json::Cursor skipped(skipped_doc);
  ASSERT_TRUE(deserialize_calib_text(skipped));
  // Keys that differ in case or have a trailing space are unknown, an unknown key may repeat, and
  // the result must equal the shipped record.
  Both passed = read_both(object_text({}, cat("\"Tick_ms\":1,\"tick_ms \":{\"a\":[1,2]},\"zz\":", deep, ",\"zz\":null")));
  ASSERT_TRUE(passed.text) << passed.text.error();
  EXPECT_EQ(*passed.text, shipped_calib());
  ASSERT_TRUE(passed.value) << passed.value.error();
  EXPECT_EQ(*passed.value, shipped_calib());
  // ... but their value must still be JSON.
  std::string bad = object_text({}, "\"zz\":[1,}");
  json::Cursor c(bad);
  // Even a passed-over value must be valid JSON, so a malformed one is still refused.
  EXPECT_EQ(without_position(deserialize_calib_text(c).error()), "expected value");
  // A key written with an escape names its field.
  Both escaped = read_both(object_text({{"tick_ms", std::nullopt}}, "\"tick\\u005fms\":50"));
  ASSERT_TRUE(escaped.text) << escaped.text.error();
  EXPECT_EQ(escaped.text->tick_ms, 50);
}

// Faults between the members are the JSON reader's own, raised where they stand.
TEST(CalibCopyObject, SyntaxBetweenMembers) {
  std::string open = copy_text(shipped_calib());
  // Removing the brace leaves the object open, so each case can append its own ending.
  open.pop_back();  // the closing brace
  const std::pair<std::string, std::string_view> cases[] = {
      {cat(open, ",}"), "trailing comma"},
      {cat(open, " \"zz\":1}"), "expected `,` or `}`"},
      {cat(open, ",5:1}"), "key must be a string"},
      {cat(open, ",\"zz\" 1}"), "expected `:`"},
      {cat(open, ",\"tick_ms\" 1}"), "duplicate field `tick_ms`"},
      {cat("{\"tick_ms\" 1}"), "expected `:`"},
      {open, "EOF while parsing an object"},
      {cat(open, ",\"zz\":"), "EOF while parsing a value"},
  };
  for (const auto& [doc, error] : cases) {
    json::Cursor c(doc);
    auto read = deserialize_calib_text(c);
    ASSERT_FALSE(read) << doc.substr(doc.size() - 12);
    EXPECT_EQ(without_position(read.error()), error) << doc.substr(doc.size() - 12);
  }
}

TEST(CalibCopyObject, ValueFormFailsAtTheFirstKeyInByteOrder) {
  // add_character_range_to_radius sorts before tick_ms although it is written after it.
  Both both = read_both(object_text({{"tick_ms", "true"}, {"add_character_range_to_radius", "1"}}));
  EXPECT_EQ(without_position(both.text.error()), "invalid type: boolean `true`, expected i32");
  EXPECT_EQ(both.value.error(), "invalid type: integer `1`, expected a boolean");
}

TEST(CalibCopyObject, WholeCopyOfAnotherType) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"x\"", "invalid type: string \"x\", expected struct Calib"},
      {"5", "invalid type: integer `5`, expected struct Calib"},
      {"true", "invalid type: boolean `true`, expected struct Calib"},
      {"null", "invalid type: null, expected struct Calib"},
  };
  for (const auto& [doc, error] : cases) {
    Both both = read_both(doc);
    // A top-level value that is not an object is refused with the same message by both readers.
    EXPECT_EQ(without_position(both.text.error()), error);
    EXPECT_EQ(both.value.error(), error);
  }
  json::Cursor empty("  ");
  // Whitespace alone ends the input at column 2, after the two spaces.
  EXPECT_EQ(deserialize_calib_text(empty).error(), "EOF while parsing a value at line 1 column 2");
  json::Cursor junk("}");
  EXPECT_EQ(deserialize_calib_text(junk).error(), "expected value at line 1 column 1");
}

}  // namespace
}  // namespace kobrant
