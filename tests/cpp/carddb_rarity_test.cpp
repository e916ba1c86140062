/*
 * Tests the card-data CSV reader and the rarity rows built on it. csv_record splits one line into
 * fields, read_csv turns a whole text into a header and records, and parse_i32 turns a field into
 * a 32-bit integer with a fixed error text. rarity_of checks one rarity's figures from the card
 * table's own section and keeps its ladder without the first entry. read_rarities_csv builds the
 * same rows from a CSV where a named row opens a rarity and unnamed rows below it add multipliers.
 * The compiled-in rows and highest_table_level are checked last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardtable/csv.hpp"
#include "card/rarity.hpp"

namespace kobrant {
namespace carddb_rarity_test {

using Fields = std::vector<std::string>;

// A quote toggles quoting anywhere in a field and is itself dropped, and a doubled quote inside
// quotes gives one quote. Spaces around a field are kept, an unclosed quote runs to the end of the
// line, and an empty line is one empty field.
TEST(CarddbCsv, SplitsFieldsAndQuotes) {
  struct Case {
    const char* line;
    Fields fields;
  };
  const Case cases[] = {
      {"a,\"b,c\",", {"a", "b,c", ""}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"x\"y,z\"w", {"xy,zw"}},
      {"", {""}},
      {" a , b", {" a ", " b"}},
      {"\"open,to the end", {"open,to the end"}},
      {"a;b\tc", {"a;b\tc"}},  // only a comma separates
  };
  for (const auto& c : cases) EXPECT_EQ(csv::csv_record(c.line), c.fields) << c.line;
}

TEST(CarddbCsv, SkipsTypeRowBlankLinesAndMarks) {
  const auto plain = csv::read_csv("A,B\nString,int\n1,2\n3\n");
  // Neither the leading bytes before the header nor the CRLF endings, the whitespace-only lines or
  // the missing final newline change anything: the header and records come out the same as from
  // the plain text, and the type row is skipped in both.
  const auto noisy = csv::read_csv("\xEF\xBB\xBF\xEF\xBB\xBF" "A,B\r\n  \r\nString,int\r\n\r\n1,2\r\n\t\n3");
  EXPECT_EQ(plain.header, (Fields{"A", "B"}));
  EXPECT_EQ(plain.records, (std::vector<Fields>{{"1", "2"}, {"3"}}));
  EXPECT_EQ(noisy.header, plain.header);
  EXPECT_EQ(noisy.records, plain.records);
  // An empty text gives no header at all, rather than a header with one empty field.
  EXPECT_TRUE(csv::read_csv("").header.empty());
  // A carriage return without a line feed after it stays in the last line.
  EXPECT_EQ(csv::read_csv("A\nT\nx\r").records, (std::vector<Fields>{{"x\r"}}));
}

TEST(CarddbCsv, IntegerTexts) {
  struct Case {
    const char* text;
    const char* error;  // null: parses
    std::int32_t value;
  };
  // A lone sign counts as an invalid digit, while a leading plus before digits is accepted. The
  // range is exactly that of int32. The lowest value is written as -2147483647 - 1 because
  // 2147483648 does not fit in an int, so a plain -2147483648 literal would not have type int.
  const Case cases[] = {
      {"", "cannot parse integer from empty string", 0},
      {"12a", "invalid digit found in string", 0},
      {"-", "invalid digit found in string", 0},
      {"+", "invalid digit found in string", 0},
      {"2147483648", "number too large to fit in target type", 0},
      {"-2147483649", "number too small to fit in target type", 0},
      {"-2147483648", nullptr, -2147483647 - 1},
      {"+17", nullptr, 17},
  };
  for (const auto& c : cases) {
    auto v = csv::parse_i32(c.text);
    if (c.error) {
      ASSERT_FALSE(v) << c.text;
      EXPECT_EQ(v.error(), c.error) << c.text;
    } else {
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(*v, c.value);
    }
  }
}

TEST(CarddbRarity, TableEntries) {
  struct Case {
    const char* name;
    RawRarity raw;
    const char* error;
  };
  using L = std::vector<std::int32_t>;
  // A ladder must begin at 100 and hold at least level_count entries, so a level count of 4
  // against three entries fails. A level count that is missing or below 1, or a relative level
  // that is missing or below 0, is refused.
  const Case cases[] = {
      {"A", {3, 0, L{100, 110, 121}}, nullptr},
      {"A", {4, 0, L{100, 110, 121}}, "rarities.A: ladder [100, 110, 121] does not start at 100 and cover 4 levels"},
      {"B", {1, 0, L{105, 110}}, "rarities.B: ladder [105, 110] does not start at 100 and cover 1 levels"},
      {"B", {1, 0, L{}}, "rarities.B: ladder [] does not start at 100 and cover 1 levels"},
      {"C", {1, 0, std::nullopt}, "rarities.C: no multiplier_percent_by_level"},
      {"C", {0, 0, L{100}}, "rarities.C: no level_count"},
      {"C", {-1, 0, L{100}}, "rarities.C: no level_count"},
      {"C", {std::nullopt, std::nullopt, L{100}}, "rarities.C: no level_count"},
      {"C", {1, -1, L{100}}, "rarities.C: no relative_level"},
      {"C", {1, std::nullopt, L{100}}, "rarities.C: no relative_level"},
  };
  for (const auto& c : cases) {
    auto r = rarity_of(c.name, c.raw);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << r.error();
    }
  }
  // With one level only the 100 is given, and dropping it leaves an empty ladder.
  auto one = rarity_of("Solo", {1, 2, L{100}});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (RarityRow{"Solo", {}, 1, 2}));
  auto three = rarity_of("A", {3, 0, L{100, 110, 121, 133}});
  ASSERT_TRUE(three);
  EXPECT_EQ(three->ladder, (L{110, 121, 133}));  // entries past the level count stay
}

TEST(CarddbRarity, CsvRows) {
  // The type row is skipped, and the quoted headers are matched by name while the extra X column
  // is ignored. Names are trimmed, so " Rare " becomes Rare, and each unnamed row adds its
  // PowerLevelMultiplier to the rarity above it. The last Common row leaves its multiplier blank,
  // which this reader accepts for a one-level rarity, giving an empty ladder.
  const auto rows = read_rarities_csv(
      "\"Name\",\"X\",\"LevelCount\",\"RelativeLevel\",\"PowerLevelMultiplier\"\nString,int,int,int,int\n"
      "Common,,3,0,100\n,,,,110\n,,,,121\n Rare ,,2,2,100\n,,,,110\nCommon,,1,5,\n");
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  // Each rarity's first multiplier is its local level 1's, never stored.
  EXPECT_EQ((*rows)[0], (RarityRow{"Common", {110, 121}, 3, 0}));
  EXPECT_EQ((*rows)[1], (RarityRow{"Rare", {110}, 2, 2}));
  EXPECT_EQ((*rows)[2], (RarityRow{"Common", {}, 1, 5}));  // both kept; lookups take the first
  // The same figures give the same row as the card table's own section.
  EXPECT_EQ((*rows)[0], rarity_of("Common", {3, 0, std::vector<std::int32_t>{100, 110, 121}}));
}

TEST(CarddbRarity, CsvRefusals) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Columns are found by name, and RelativeLevel is looked for before PowerLevelMultiplier, since
  // the second case lacks both but reports RelativeLevel. In the last case A's ladder is also
  // short, yet the refusal names B, whose first multiplier is 110.
  const Case cases[] = {
      {"Name,LevelCount,RelativeLevel\nt\n", "rarities.csv: no column PowerLevelMultiplier"},
      {"LevelCount,Name\nt\n", "rarities.csv: no column RelativeLevel"},
      {"Name,LevelCount,RelativeLevel,PowerLevelMultiplier\nt\n,,,100\n",
       "rarities.csv: multiplier before any rarity"},
      {"Name,LevelCount,RelativeLevel,PowerLevelMultiplier\nt\nA,1,0,100\n,,,12a\n",
       "rarities.csv multiplier: invalid digit found in string"},
      {"Name,LevelCount,RelativeLevel,PowerLevelMultiplier\nt\nA,,0,100\n",
       "rarities.csv A: cannot parse integer from empty string"},
      {"Name,LevelCount,RelativeLevel,PowerLevelMultiplier\nt\nA,1\n",
       "rarities.csv A: cannot parse integer from empty string"},
      {"Name,LevelCount,RelativeLevel,PowerLevelMultiplier\nt\nA,2,0,100\nB,2,0,110\n,,,121\n",
       "rarities.csv B: ladder does not start at 100"},
  };
  for (const auto& c : cases) {
    auto r = read_rarities_csv(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(CarddbRarity, ShippedRowsAndDefaultLevel) {
  // The address comparison below shows that each call hands back the same object.
  const auto& rows = shipped_rarities();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "Common");
  EXPECT_EQ(rows[0].level_count, 13);
  // Levels 2 to 13 stored; its level 2 is 110 and its level 11 the section's 256.
  EXPECT_EQ(rows[0].ladder.size(), 12u);
  EXPECT_EQ(rows[0].ladder.front(), 110);
  EXPECT_EQ(rows[0].ladder[9], 256);
  EXPECT_EQ(rows[3].name, "Legendary");
  EXPECT_EQ(rows[3].relative_level, 8);
  EXPECT_EQ(&shipped_rarities(), &rows);
  // The result here is 9, one above Legendary's relative level of 8, and 1 with no rows. In the
  // last case Champion's relative level 10 gives 11, while Gone, with no levels, does not raise
  // the result to 21.
  EXPECT_EQ(highest_table_level(rows), 9);
  EXPECT_EQ(highest_table_level({}), 1);
  EXPECT_EQ(highest_table_level({RarityRow{"Champion", {}, 6, 10}, RarityRow{"Gone", {}, 0, 20}}), 11);
}

}  // namespace
}  // namespace kobrant
