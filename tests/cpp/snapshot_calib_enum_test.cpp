// The option enums of the calibration copy: one reading law driven by each enum's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "snapshot/calib_copy_access.hpp"
#include "snapshot/calib_copy_option.hpp"
#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_enum_test {

using namespace calib_copy_test;

// The two StunAttackTimer variants, Pause and Reset, have indices 0 and 1 in the cases below.
OptionNames stun_names() { return CalibEnum<StunAttackTimer>::variants; }

// Text-form errors carry a line and column taken from the cursor.
std::expected<std::size_t, std::string> from_text(std::string_view text, OptionNames names) {
  json::Cursor c(text);
  return read_option_text(c, names);
}
std::expected<std::size_t, std::string> from_value(std::string_view text, OptionNames names) {
  auto v = json::parse(text);
  // A parse failure is reported with the "unparsed: " prefix, so it is never confused with an
  // option-reading error.
  if (!v) return std::unexpected("unparsed: " + v.error());
  return read_option_value(*v, names);
}

// Calls f(field index, variant names, option texts) for every option enum of the declaration.
template <class F>
void each_option_enum(F&& f) {
// Every field macro is defined before the .def file is included; only CALIB_OPTION expands to a
// call of f, and the others expand to nothing.
#define CALIB_I32(field, path, scale, shipped)
#define CALIB_BOOL(field, path, shipped)
#define CALIB_OPTION(field, E, path, shipped, vs) \
  f(static_cast<std::size_t>(CalibField::field), CalibEnum<E>::variants, CalibEnum<E>::options);
// CALIB_ENUM forwards to CALIB_OPTION with an empty path, so plain enums are visited too; defining
// it before CALIB_OPTION_NO_PATH works because macros expand only when used.
#define CALIB_ENUM CALIB_OPTION_NO_PATH
#define CALIB_OPTION_NO_PATH(field, E, shipped, vs) CALIB_OPTION(field, E, "", shipped, vs)
#define CALIB_CODE(field, E, shipped, vs)
#define CALIB_UNIT(field, E, vs)
#define CALIB_VALUE(field, Type, shipped)
#include "calib/calib_fields.def"
#undef CALIB_OPTION_NO_PATH
#undef CALIB_CODE
#undef CALIB_UNIT
#undef CALIB_VALUE
}

TEST(CalibCopyEnum, EveryIndexOfEveryEnumRoundTrips) {
  // One record per index: each option field holds that index, or its last one.
  std::size_t widest = 0;
  std::size_t enums = 0;
  // The first pass counts the option enums and finds the longest variant list.
  each_option_enum([&](std::size_t, OptionNames names, OptionNames) {
    widest = std::max(widest, names.size());
    ++enums;
  });
  ASSERT_EQ(enums, 358u);
  ASSERT_EQ(widest, 5u);
  // At step k each field is set to min(k, size-1): a two-variant enum gets index 0 at k=0 and
  // index 1 at k=1 through 4, so every index of every enum is written in at least one record.
  for (std::size_t k = 0; k < widest; ++k) {
    Calib calib = shipped_calib_clone();
    each_option_enum([&](std::size_t field, OptionNames names, OptionNames) {
      calib_copy::set_index(calib, calib_copy_fields()[field], std::min(k, names.size() - 1));
    });
    // This spot check confirms that set_index really changed a field, here to path_search's second
    // variant.
    if (k == 1) {
      EXPECT_EQ(calib.path_search, PathSearch::TraceFittedAstar);
    }
    SCOPED_TRACE(k);
    EXPECT_BOTH_READ_AS(copy_text(calib), calib);
  }
}

TEST(CalibCopyEnum, RegistryOptionTextsAreNotNames) {
  std::size_t refused = 0;
  each_option_enum([&](std::size_t field, OptionNames names, OptionNames options) {
    const CalibCopyField& f = calib_copy_fields()[field];
    // The registry entry points at the enum's own variant array, not at a copy of it.
    EXPECT_EQ(f.variants.data(), names.data()) << f.key;
    for (std::string_view option : options) {
      // Each option text is quoted so that it reaches the reader as a JSON string.
      std::string doc = cat("\"", option, "\"");
      auto t = from_text(doc, f.variants);
      auto val = from_value(doc, f.variants);
      ASSERT_FALSE(t) << f.key << " " << option;
      EXPECT_TRUE(t.error().starts_with(cat("unknown variant `", option, "`, expected "))) << t.error();
      // The value-form error equals the text-form error once the position is stripped.
      EXPECT_EQ(without_position(t.error()), val.error());
      ++refused;
    }
  });
  // Across the 358 enums, more than 700 option texts must each be refused.
  EXPECT_GT(refused, 700u);
}

TEST(CalibCopyEnum, UnknownNamesListTheVariants) {
  std::string doc = object_text({{"stun_attack_timer", "\"reset\""}});
  Both both = read_both(doc);
  // find returns the opening quote's 0-based index p; the closing quote is at index p+6, which is
  // 1-based column p+7, so the error points at the closing quote.
  std::size_t quote = doc.find("\"reset\"") + 7;
  EXPECT_EQ(both.text.error(),
            cat("unknown variant `reset`, expected `Pause` or `Reset` at line 1 column ", std::to_string(quote)));
  EXPECT_EQ(both.value.error(), "unknown variant `reset`, expected `Pause` or `Reset`");
  Both three = read_both(object_text({{"full_stop_buff_is_stun", "\"stun_timer\""}}));
  EXPECT_EQ(three.value.error(),
            "unknown variant `stun_timer`, expected one of `StunTimer`, `SpeedAndHitSpeedZero`, `BuffOnly`");
  // An unknown key in the map form is refused with the same message as an unknown string.
  Both one = read_both(object_text({{"territory_model", "{\"enemy_tower_no_deploy_rects\":null}"}}));
  EXPECT_EQ(one.value.error(), "unknown variant `enemy_tower_no_deploy_rects`, expected `EnemyTowerNoDeployRects`");
  // Variant names are checked inside nested override objects as well, and matching is
  // case-sensitive.
  Both column = read_both(object_text({{"card_value_overrides", "[{\"card\":\"X\",\"column\":\"hitpoints\",\"value\":1}]"}}));
  EXPECT_EQ(column.value.error(),
            "unknown variant `hitpoints`, expected one of `Hitpoints`, `ProjectileDamage`, `CrownTowerDamagePercent`, "
            "`AreaHitSpeed`, `AreaBuffTime`");
  // Each enum reads only its own names, whatever another enum calls its variants.
  Both foreign = read_both(object_text({{"load_timer_target_loss", "\"Client15535WindupRefunded\""}}));
  EXPECT_TRUE(foreign.value.error().starts_with("unknown variant `Client15535WindupRefunded`"));
  // "None" reads as index 1 in one enum and index 0 in the other, and both the string form and the
  // map form are accepted.
  Both none = read_both(object_text({{"formation_ground_deploy_point", "\"None\""}, {"dash_chain_immunity", "{\"None\":null}"}}));
  ASSERT_TRUE(none.text) << none.text.error();
  EXPECT_EQ(variant_name(none.text->formation_ground_deploy_point), "None");
  EXPECT_EQ(static_cast<int>(none.text->formation_ground_deploy_point), 1);
  EXPECT_EQ(static_cast<int>(none.value->dash_chain_immunity), 0);
}

TEST(CalibCopyEnum, TextFormLaw) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"Reset\"", "1"},
      {" \"Reset\"", "1"},
      {"{\"Reset\":null}", "1"},
      {"{ \"Reset\" :\t null\n}", "1"},
      {"\"P\\u0061use\"", "0"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"0", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"[\"Reset\"]", "expected value at line 1 column 1"},
      {"\fReset", "expected value at line 1 column 1"},
      {"\"Reset \"", "unknown variant `Reset `, expected `Pause` or `Reset` at line 1 column 8"},
      {"\"RESET\"", "unknown variant `RESET`, expected `Pause` or `Reset` at line 1 column 7"},
      {"\"Paus\"", "unknown variant `Paus`, expected `Pause` or `Reset` at line 1 column 6"},
      {"{}", "expected value at line 1 column 2"},
      {"{ }", "expected value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\f", "key must be a string at line 1 column 2"},
      {"{5: null}", "key must be a string at line 1 column 2"},
      {"{\"Replace\": 0}", "unknown variant `Replace`, expected `Pause` or `Reset` at line 1 column 10"},
      {"{\"Reset\" null}", "expected `:` at line 1 column 10"},
      {"{\"Reset\"", "EOF while parsing an object at line 1 column 8"},
      {"{\"Reset\":", "EOF while parsing a value at line 1 column 9"},
      {"{\"Reset\": 0}", "invalid type: integer `0`, expected unit at line 1 column 11"},
      {"{\"Reset\": \"x\"}", "invalid type: string \"x\", expected unit at line 1 column 13"},
      {"{\"Reset\": [1]}", "invalid type: sequence, expected unit at line 1 column 10"},
      {"{\"Reset\": }", "expected value at line 1 column 11"},
      {"{\"Reset\": nul}", "expected ident at line 1 column 14"},
      {"{\"Reset\": nu", "EOF while parsing a value at line 1 column 12"},
      {"{\"Reset\": null, \"Pause\": null}", "expected value at line 1 column 14"},
      {"{\"Reset\": null", "EOF while parsing an object at line 1 column 14"},
      {"\"Res", "EOF while parsing a string at line 1 column 4"},
  };
  for (const auto& [text, want] : cases) {
    auto got = from_text(text, stun_names());
    // A success prints the variant index and a failure prints the error, so both can be compared
    // as text.
    EXPECT_EQ(got ? std::to_string(*got) : got.error(), want) << text;
  }
  // The reader stops just after the value.
  json::Cursor c("{\"Pause\":null} ,");
  ASSERT_TRUE(read_option_text(c, stun_names()));
  // {"Pause":null} is 14 characters, so the cursor stops just after the closing brace and leaves
  // the space and comma unread.
  EXPECT_EQ(c.index(), 14u);
}

TEST(CalibCopyEnum, ValueFormLaw) {
  // The value form has no positions; the whole value must be a string or a map with exactly one
  // key whose value is null.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"Reset\"", "1"},
      {"{\"Reset\":null}", "1"},
      {"\"P\\u0061use\"", "0"},
      {"\"Paus\"", "unknown variant `Paus`, expected `Pause` or `Reset`"},
      {"0", "invalid type: integer `0`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[\"Reset\"]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{\"Reset\":null,\"Pause\":null}", "invalid value: map, expected map with a single key"},
      {"{\"Replace\":1}", "unknown variant `Replace`, expected `Pause` or `Reset`"},
      {"{\"Reset\":1}", "invalid type: integer `1`, expected unit"},
      {"{\"Reset\":{}}", "invalid type: map, expected unit"},
      {"{\"Reset\":5.0}", "invalid type: floating point `5.0`, expected unit"},
  };
  for (const auto& [text, want] : cases) {
    auto got = from_value(text, stun_names());
    EXPECT_EQ(got ? std::to_string(*got) : got.error(), want) << text;
  }
}

TEST(CalibCopyEnum, TowerCancelRange) {
  const struct {
    // A successful read is compared with the member as written back, so the map {"Global":null}
    // comes back as the string "Global".
    std::string_view doc, read;  // read: the member as written back, or the error
  } cases[] = {
      {"\"Global\"", "\"Global\""},
      {"{\"Global\":null}", "\"Global\""},
      {"{\"Beyond\":0}", "{\"Beyond\":0}"},
      {"{\"Beyond\":-2147483648}", "{\"Beyond\":-2147483648}"},
      {"\"Beyond\"", "invalid type: unit variant, expected newtype variant"},
      {"{\"Beyond\":2147483648}", "invalid value: integer `2147483648`, expected i32"},
      {"{\"Beyond\":1.5}", "invalid type: floating point `1.5`, expected i32"},
      {"{\"Beyond\":null}", "invalid type: null, expected i32"},
      {"{\"Global\":1}", "invalid type: integer `1`, expected unit"},
      {"\"Near\"", "unknown variant `Near`, expected `Global` or `Beyond`"},
  };
  for (const auto& k : cases) {
    Both both = read_both(object_text({{"tower_cancel_range", std::string(k.doc)}}));
    // When the text read succeeds, the value read must succeed too and give the same record.
    if (both.text) {
      ASSERT_TRUE(both.value) << both.value.error();
      EXPECT_EQ(*both.text, *both.value);
      // The trailing comma makes the search match the whole member value, not just a prefix of it.
      EXPECT_NE(copy_text(*both.text).find(cat("\"tower_cancel_range\":", k.read, ",")), std::string::npos)
          << k.doc;
    } else {
      EXPECT_EQ(without_position(both.text.error()), k.read) << k.doc;
      EXPECT_EQ(both.value.error(), k.read) << k.doc;
    }
  }
  // The range readers are also called directly; two keys and a bare number are refused before any
  // variant is looked at.
  auto two = json::parse("{\"Beyond\":1,\"Global\":null}");
  EXPECT_EQ(read_tower_cancel_range_value(*two).error(), "invalid value: map, expected map with a single key");
  auto number = json::parse("3");
  EXPECT_EQ(read_tower_cancel_range_value(*number).error(), "invalid type: integer `3`, expected string or map");
  json::Cursor c("\"Beyond\"");
  // Column 8 is the closing quote of the 8-character string "Beyond".
  EXPECT_EQ(read_tower_cancel_range_text(c).error(),
            "invalid type: unit variant, expected newtype variant at line 1 column 8");
}

}  // namespace
}  // namespace kobrant
