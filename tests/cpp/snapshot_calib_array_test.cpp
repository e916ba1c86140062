// The array form of the calibration copy: the 430 values by position.
#include <gtest/gtest.h>

#include <string>

#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_array_test {

using namespace calib_copy_test;

// Each pair gives an array length and the count the error reports. The count is never below the
// length: 8 reports 10, 17 reports 20 and 66 reports 324, while 0, 16 and 429 report themselves.
// Both readers must give the same message.
TEST(CalibCopyArray, ShortArraysNameTheFirstFieldWithoutDefault) {
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 0}, {8, 10}, {16, 16}, {17, 20}, {66, 324}, {323, 324}, {428, 429}, {429, 429},
  };
  for (auto [length, count] : cases) {
    Both both = read_both(array_text(length));
    std::string want = cat("invalid length ", std::to_string(count), ", expected struct Calib with 430 elements");
    // The text reader's error carries a position, so without_position strips it before comparing
    // with the value reader's message, which has none.
    EXPECT_EQ(without_position(both.text.error()), want) << length;
    EXPECT_EQ(both.value.error(), want) << length;
  }
}

TEST(CalibCopyArray, TooLong) {
  // One extra element, 431 in all: the text reader stops at it as trailing characters, while the
  // value reader counts it and reports 431.
  Both both = read_both(array_text(430, {}, "1"));
  EXPECT_EQ(without_position(both.text.error()), "trailing characters");
  EXPECT_EQ(both.value.error(), "invalid length 431, expected fewer elements in array");
  std::string comma = array_text(430);
  // Turning the closing bracket into a comma and closing again gives `...,]`, which only the text
  // reader sees and rejects as a trailing comma.
  comma.back() = ',';
  comma += ']';
  json::Cursor c(comma);
  EXPECT_EQ(without_position(deserialize_calib_text(c).error()), "trailing comma");
  std::string unclosed = array_text(430);
  // Dropping the last character removes the closing bracket, so the text runs out inside the list.
  unclosed.pop_back();
  json::Cursor open(unclosed);
  EXPECT_EQ(without_position(deserialize_calib_text(open).error()), "EOF while parsing a list");
}

TEST(CalibCopyArray, ElementsAreReadAsTheirFields) {
  const struct {
    std::map<std::size_t, std::string> replace;
    std::string_view error;  // empty: read
  } cases[] = {
      {{{16, "null"}}, ""},
      {{{15, "3"}}, ""},
      {{{0, "null"}}, "invalid type: null, expected i32"},
      {{{12, "3"}}, "unknown PushModel code 3"},
      {{{15, "4"}}, "unknown PathModel code 4"},
      {{{8, "\"projectile_attackers_only\""}},
       "unknown variant `projectile_attackers_only`, expected `AllAttackers` or `ProjectileAttackersOnly`"},
      {{{65, "\"Other\""}}, "unknown variant `Other`, expected `EnemyTowerNoDeployRects`"},
      // The first wrong element wins over later ones and over the length.
      {{{3, "\"x\""}, {5, "true"}}, "invalid type: string \"x\", expected i32"},
  };
  for (const auto& k : cases) {
    Both both = read_both(array_text(430, k.replace));
    if (k.error.empty()) {
      ASSERT_TRUE(both.text) << both.text.error();
      ASSERT_TRUE(both.value) << both.value.error();
      EXPECT_EQ(*both.text, *both.value);
    } else {
      EXPECT_EQ(without_position(both.text.error()), k.error);
      EXPECT_EQ(both.value.error(), k.error);
    }
  }
  // The value reader reports the wrong element at index 3 before it ever reaches the 431st
  // element.
  Both long_and_wrong = read_both(array_text(430, {{3, "\"x\""}}, "1"));
  EXPECT_EQ(long_and_wrong.value.error(), "invalid type: string \"x\", expected i32");
  Both read = read_both(array_text(430, {{16, "null"}, {15, "3"}}));
  // The null at index 16 leaves repath_interval_ticks unset, and code 3 at index 15 reads as
  // PathModel::Oracle2026.
  EXPECT_FALSE(read.text->repath_interval_ticks);
  EXPECT_EQ(read.text->path_model, PathModel::Oracle2026);
}

TEST(CalibCopyArray, TextSyntax) {
  std::string spaced = array_text(430);
  // substr drops the outer brackets so they can be rewrapped with spaces around them; the
  // untouched 430 values must then equal shipped_calib.
  spaced = cat(" [ ", spaced.substr(1, spaced.size() - 2), " ] ");
  Both both = read_both(spaced);
  ASSERT_TRUE(both.text) << both.text.error();
  EXPECT_EQ(*both.text, shipped_calib());
  std::string missing_comma = array_text(2);
  // Only the first comma becomes a space, so the two values sit side by side with nothing between
  // them.
  missing_comma[missing_comma.find(',')] = ' ';
  json::Cursor c(missing_comma);
  EXPECT_EQ(without_position(deserialize_calib_text(c).error()), "expected `,` or `]`");
}

}  // namespace
}  // namespace kobrant
