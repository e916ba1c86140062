/*
 * Pins down how dbg::text prints each form. Integers print in full range and booleans as true or
 * false; optionals print as None or Some(...). Lists and arrays use square brackets, and pairs and
 * tuples use parentheses. Named records use braces, tuple records print as Name(a, b), and unit
 * records and enum values print by bare name. Strings are quoted with escapes. The small types
 * here are declared to the printer through dbg::Decl specialisations, so no card data is needed.
 * The escaping cases cover UTF-8 decoding, invalid bytes and the sorted table of escaped ranges.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fixed/debug_text.hpp"
#include "fixed/geometry_text.hpp"

namespace kobrant {
namespace fingerprint_forms_test {

// A small declared record and enum of each form, so the printer is seen without card data.
enum class Colour : std::uint8_t { Red, Green };
struct Inner {
  std::int32_t x = 0;
};
struct Outer {
  std::string label;
  Inner inner;
};
// Declared below as a tuple record, so its fields print by position without names.
struct Pair2 {
  std::string first;
  std::string second;
};
// Declared as a unit record, so it prints as its bare name.
struct Nothing {};
struct Named {
  std::int8_t a = 0;
  bool b = false;
};
using Choice = std::variant<Nothing, Pair2, Named>;

}  // namespace fingerprint_forms_test

template <>
struct dbg::Decl<fingerprint_forms_test::Colour> {
  // Names are given in enumerator order: Red, then Green.
  static constexpr auto value = dbg::names<fingerprint_forms_test::Colour>("Red", "Green");
};
template <>
struct dbg::Decl<fingerprint_forms_test::Inner> {
  using R = fingerprint_forms_test::Inner;
  // Fields print in the order the macro arguments list them.
  static constexpr auto value = dbg::record<R>("Inner", KOBRANT_DEBUG_FIELD(x));
};
template <>
struct dbg::Decl<fingerprint_forms_test::Outer> {
  using R = fingerprint_forms_test::Outer;
  static constexpr auto value = dbg::record<R>("Outer", KOBRANT_DEBUG_FIELD(label), KOBRANT_DEBUG_FIELD(inner));
};
template <>
struct dbg::Decl<fingerprint_forms_test::Pair2> {
  using R = fingerprint_forms_test::Pair2;
  // Member pointers without field names give the Name(a, b) form.
  static constexpr auto value = dbg::tuple("Pair2", &R::first, &R::second);
};
template <>
struct dbg::Decl<fingerprint_forms_test::Nothing> {
  static constexpr auto value = dbg::unit<fingerprint_forms_test::Nothing>("Nothing");
};
template <>
struct dbg::Decl<fingerprint_forms_test::Named> {
  using R = fingerprint_forms_test::Named;
  static constexpr auto value = dbg::record<R>("Named", KOBRANT_DEBUG_FIELD(a), KOBRANT_DEBUG_FIELD(b));
};

namespace fingerprint_forms_test {

using dbg::text;

TEST(FingerprintForms, RectExample) {
  EXPECT_EQ(text(Rect{{0, 9000}, {18000, 13500}}),
            "Rect { min: Vec2 { x: 0, y: 9000 }, max: Vec2 { x: 18000, y: 13500 } }");
  EXPECT_EQ(text(Rect{{-9000, 0}, {9000, 4500}}),
            "Rect { min: Vec2 { x: -9000, y: 0 }, max: Vec2 { x: 9000, y: 4500 } }");
}

TEST(FingerprintForms, Integers) {
  EXPECT_EQ(text(std::int32_t{0}), "0");
  EXPECT_EQ(text(std::int32_t{-250}), "-250");
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 is not an int, so
  // negating it would not stay int32.
  EXPECT_EQ(text(std::int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(text(std::int32_t{2147483647}), "2147483647");
  EXPECT_EQ(text(std::uint32_t{4000000000u}), "4000000000");
  EXPECT_EQ(text(std::uint8_t{255}), "255");
  EXPECT_EQ(text(std::uint16_t{65535}), "65535");
  EXPECT_EQ(text(std::int8_t{-128}), "-128");
  // The unsigned 64-bit maximum prints in full, with no sign and no wrap.
  EXPECT_EQ(text(std::uint64_t{18446744073709551615ull}), "18446744073709551615");
}

TEST(FingerprintForms, OptionalsListsAndTuples) {
  EXPECT_EQ(text(true), "true");
  EXPECT_EQ(text(false), "false");
  EXPECT_EQ(text(std::optional<std::int32_t>{}), "None");
  EXPECT_EQ(text(std::optional<std::int32_t>{250}), "Some(250)");
  EXPECT_EQ(text(std::optional<Inner>{}), "None");
  EXPECT_EQ(text(std::optional<Inner>{Inner{4}}), "Some(Inner { x: 4 })");
  EXPECT_EQ(text(std::vector<std::int32_t>{}), "[]");
  EXPECT_EQ(text(std::vector<std::int32_t>{7}), "[7]");
  EXPECT_EQ(text(std::vector<std::int32_t>{0, 100}), "[0, 100]");
  // Nesting repeats the same brackets and separators at each level.
  EXPECT_EQ(text(std::vector<std::vector<std::int32_t>>{{1}, {1, 2}}), "[[1], [1, 2]]");
  // Fixed-size arrays print just like vectors.
  EXPECT_EQ(text(std::array<std::optional<bool>, 3>{true, std::nullopt, false}), "[Some(true), None, Some(false)]");
  EXPECT_EQ(text(std::optional<std::pair<std::int32_t, std::int32_t>>{{2, -3}}), "Some((2, -3))");
  // Strings inside containers keep their quotes and pairs keep their parentheses.
  EXPECT_EQ(text(std::vector<std::pair<std::string, std::int32_t>>{{"Knight", 150}}), "[(\"Knight\", 150)]");
  EXPECT_EQ(text(std::tuple<std::uint16_t, std::int32_t, std::int32_t>{3, -1, 0}), "(3, -1, 0)");
  EXPECT_EQ(text(std::vector<std::tuple<std::int32_t, std::string, bool>>{{0, "A", false}, {3000, "B", true}}),
            "[(0, \"A\", false), (3000, \"B\", true)]");
}

TEST(FingerprintForms, RecordsAndVariants) {
  // A record whose last field is a record closes twice.
  EXPECT_EQ(text(Outer{"o", Inner{-1}}), "Outer { label: \"o\", inner: Inner { x: -1 } }");
  EXPECT_EQ(text(Colour::Green), "Green");
  EXPECT_EQ(text(Choice{Nothing{}}), "Nothing");
  // A variant prints only its active alternative in that alternative's own form. The quote inside
  // the second string is escaped there too.
  EXPECT_EQ(text(Choice{Pair2{"a", "b\"c"}}), "Pair2(\"a\", \"b\\\"c\")");
  EXPECT_EQ(text(Choice{Named{-5, true}}), "Named { a: -5, b: true }");
}

TEST(FingerprintForms, TextEscapes) {
  struct Case {
    std::string in;
    std::string out;  // between the quotes
  };
  // Each case gives the raw input and the text expected between the added quotes. The
  // length-taking constructor keeps the embedded NUL.
  const Case cases[] = {
      {"", ""},
      {"plain text ~!", "plain text ~!"},
      {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"it's", "it's"},
      {std::string("a\0b", 3), "a\\0b"},
      {"\t\n\r", "\\t\\n\\r"},
      {"\x01\x1f\x7f", "\\u{1}\\u{1f}\\u{7f}"},
      {"\xC2\x85", "\\u{85}"},                 // a C1 control
      {"\xC2\xA0", "\\u{a0}"},                 // a space other than U+0020
      {"\xC3\xA9", "\xC3\xA9"},                // a printable letter
      {"e\xCC\x81", "e\\u{301}"},              // a combining mark
      {"\xE2\x80\x8D", "\\u{200d}"},           // a format character
      {"\xE2\x80\xA8", "\\u{2028}"},           // a line separator
      {"\xEE\x80\x80", "\\u{e000}"},           // private use
      {"\xCD\xB8", "\\u{378}"},                // unassigned
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80"},  // CJK and an emoji print
      {"\xE0\xA6\xBE", "\\u{9be}"},            // a spacing mark that extends a grapheme
      {"\xEF\xBE\x9E", "\\u{ff9e}"},           // so does a halfwidth sound mark
      {"\xF0\x9F\x8F\xBB", "\xF0\x9F\x8F\xBB"},  // a skin-tone modifier prints
      {"\xF3\xA0\x80\xA0", "\\u{e0020}"},      // and a tag character
      {"\xF4\x8F\xBF\xBF", "\\u{10ffff}"},     // a noncharacter is unassigned
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.in), "\"" + c.out + "\"") << c.out;
}

TEST(FingerprintForms, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
  // r is the replacement character that the test name refers to, in its UTF-8 bytes.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(text(std::string("a\xFF" "b")), "\"a" + r + "b\"");
  // Replacement is per byte: a two-byte overlong gives two, the three-byte overlong and the
  // surrogate give three each, and a sequence cut short after two bytes gives two.
  EXPECT_EQ(text(std::string("\xC0\xAF")), "\"" + r + r + "\"");          // overlong
  EXPECT_EQ(text(std::string("\xE0\x80\xAF")), "\"" + r + r + r + "\"");  // overlong past a good lead byte
  EXPECT_EQ(text(std::string("\xED\xA0\x80")), "\"" + r + r + r + "\"");  // a surrogate
  EXPECT_EQ(text(std::string("\xE6\x97")), "\"" + r + r + "\"");          // cut short
}

TEST(FingerprintForms, EscapeTableIsSortedAndDisjoint) {
  // The table must be non-empty and each range ordered. Neighbours must leave a gap of at least
  // one code point, so touching or overlapping ranges fail.
  ASSERT_GT(dbg::kEscapedRangeCount, 0u);
  for (std::size_t i = 0; i < dbg::kEscapedRangeCount; ++i) {
    EXPECT_LE(dbg::kEscapedRanges[i].first, dbg::kEscapedRanges[i].last) << i;
    if (i > 0) {
      EXPECT_LT(dbg::kEscapedRanges[i - 1].last + 1, dbg::kEscapedRanges[i].first) << i;
    }
  }
  EXPECT_LE(dbg::kEscapedRanges[dbg::kEscapedRangeCount - 1].last, 0x10FFFFu);
  // The space is not escaped while the control just below it is, and a plain letter is not.
  EXPECT_FALSE(dbg::escaped_code_point(0x20));
  EXPECT_TRUE(dbg::escaped_code_point(0x1F));
  EXPECT_FALSE(dbg::escaped_code_point(0x41));
}

}  // namespace fingerprint_forms_test
}  // namespace kobrant
