// The rows of globals.csv the calibration reads.
#include <gtest/gtest.h>

#include <string>

#include "calib/calib_build.hpp"
#include "cardtable/csv.hpp"
#include "calib/globals_csv.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
extern const std::string_view globals_csv;
}

namespace kobrant {
namespace calib_globals_test {

TEST(GlobalsCsv, ReaderSplitsLinesAndCells) {
  // The byte order mark is stripped from the header line and also from a later line, blank and
  // whitespace-only lines are skipped, and the line after the header (String,int) is not among the
  // records. A doubled quote inside a quoted cell becomes one quote, a comma there stays in the
  // cell, each record keeps its own cell count, and a final line without a newline is still read.
  const csv::CsvTable t = csv::read_csv(
      "\xEF\xBB\xBF\"Name\",\"NumberValue\"\n"
      "\n"
      "   \t\n"
      "String,int\n"
      "\"A\",1\n"
      "B\n"
      "\"say \"\"hi\"\", x\",\"\"\n"
      "\xEF\xBB\xBF" "C,2,extra");
  EXPECT_EQ(t.header, (std::vector<std::string>{"Name", "NumberValue"}));
  ASSERT_EQ(t.records.size(), 4u);
  EXPECT_EQ(t.records[0], (std::vector<std::string>{"A", "1"}));
  EXPECT_EQ(t.records[1], (std::vector<std::string>{"B"}));
  EXPECT_EQ(t.records[2], (std::vector<std::string>{"say \"hi\", x", ""}));
  EXPECT_EQ(t.records[3], (std::vector<std::string>{"C", "2", "extra"}));
}

// Header plus type row, so any row appended after it is read as data.
constexpr std::string_view kHeader =
    "Name,NumberValue,BooleanValue\n"
    "String,int,boolean\n";

// Leading and trailing ASCII space, tab, no-break space (C2 A0) and ideographic space (E3 80 80)
// are trimmed, and one sign is allowed. The value must fit a 32-bit int exactly. Decimals,
// exponents, hex, an empty cell or a bare sign all give the same "missing" error as an absent row.
TEST(GlobalsCsv, NumberCells) {
  struct Case {
    std::string_view cell;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"10", 10},         {" 10 ", 10},      {"\t10\xC2\xA0", 10}, {"\xE3\x80\x80" "7", 7},
      {"+5", 5},          {"-5", -5},        {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},     {"2147483648", std::nullopt},
      {"10.0", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"+-5", std::nullopt},  {"1e2", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string csv(kHeader);
    // Builds the row X,<cell>, with an empty BooleanValue cell after it.
    csv.append("X,").append(c.cell).append(",\n");
    auto v = globals_number(csv, "X");
    if (c.value) {
      ASSERT_TRUE(v) << c.cell << ": " << v.error();
      EXPECT_EQ(*v, *c.value) << c.cell;
    } else {
      ASSERT_FALSE(v) << c.cell;
      EXPECT_EQ(v.error(), "globals.csv: X missing") << c.cell;
    }
  }
}

TEST(GlobalsCsv, RowsAndHeaders) {
  const std::string two = std::string(kHeader) + "X,1,\nX,2,\n";
  // The first matching row wins and names are matched case-sensitively; a row too short to reach
  // NumberValue reads as missing, and a missing column is named in the error.
  EXPECT_EQ(globals_number(two, "X"), 1);  // the first of two rows wins
  EXPECT_EQ(globals_number(two, "x").error(), "globals.csv: x missing");
  EXPECT_EQ(globals_number(std::string(kHeader) + "X\n", "X").error(), "globals.csv: X missing");
  EXPECT_EQ(globals_number("Nom,NumberValue\nX,1\n", "X").error(), "globals.csv: no Name");
  EXPECT_EQ(globals_number("Name,Number\nX,1\n", "X").error(), "globals.csv: no NumberValue");
  EXPECT_EQ(globals_boolean("Name,NumberValue\nX,1\n", "X").error(),
            "globals.csv: no BooleanValue");
  // The second line is the type row and is skipped unread, whatever it holds: a row there is
  // not found, and the same row again below it is.
  EXPECT_EQ(globals_number(kHeader, "String").error(), "globals.csv: String missing");
  // With only one line after the header, that line is the type row, so X is not found; adding the
  // same row below it makes it readable.
  EXPECT_EQ(globals_number("Name,NumberValue\nX,1\n", "X").error(), "globals.csv: X missing");
  EXPECT_EQ(globals_number("Name,NumberValue\nX,1\nX,2\n", "X"), 2);
}

// Only TRUE, true, FALSE and false are accepted, after trimming spaces. An empty cell and a row
// too short to reach the column both read as false. Other text is quoted in the error with its
// quotes escaped, and a row under another name is reported as missing.
TEST(GlobalsCsv, BooleanCells) {
  struct Case {
    std::string_view row;
    std::optional<bool> value;
    std::string_view message;
  };
  const Case cases[] = {
      {"L,,TRUE", true, ""},
      {"L,,true", true, ""},
      {"L,, TRUE ", true, ""},
      {"L,,FALSE", false, ""},
      {"L,,false", false, ""},
      {"L,,", false, ""},
      {"L,1", false, ""},  // too short to have the cell
      {"L,,True", std::nullopt, "globals.csv: L BooleanValue \"True\" is not a boolean"},
      {"L,,1", std::nullopt, "globals.csv: L BooleanValue \"1\" is not a boolean"},
      {"L,,\"ye\"\"s\"", std::nullopt, "globals.csv: L BooleanValue \"ye\\\"s\" is not a boolean"},
      {"M,,TRUE", std::nullopt, "globals.csv: L missing"},
  };
  for (const Case& c : cases) {
    auto v = globals_boolean(std::string(kHeader) + std::string(c.row) + "\n", "L");
    if (c.value) {
      ASSERT_TRUE(v) << c.row << ": " << v.error();
      EXPECT_EQ(*v, *c.value) << c.row;
    } else {
      ASSERT_FALSE(v) << c.row;
      EXPECT_EQ(v.error(), c.message) << c.row;
    }
  }
}

// The shipped globals.csv with one row's NumberValue replaced (or the row dropped).
std::string globals_with(std::string_view name, std::optional<std::string_view> value) {
  // Works line by line and matches rows by their quoted name followed by a comma. When no value is
  // given, the row is dropped. Otherwise the NumberValue cell is replaced and everything from the
  // next comma on is kept. Every emitted line ends in a newline, even if the input's last line did
  // not.
  std::string out;
  std::string_view text = embedded::globals_csv;
  std::string quoted = "\"";  // built by appends: g++ 12 misreads "x" + std::string
  quoted.append(name).append("\",");
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // When no newline remains, the rest of the text is the last line and is consumed whole.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.starts_with(quoted)) {
      if (!value) continue;
      std::string_view rest = line.substr(quoted.size());
      out += quoted + std::string(*value) + std::string(rest.substr(rest.find(','))) + "\n";
    } else {
      out += std::string(line) + "\n";
    }
  }
  return out;
}

// Each edited table must make calib_from_json fail. The AT and AFTER tournament-cap rows must all
// equal the one rate the tower ladder reads. Raising
// DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AFTER_TOURNAMENTCAP to 12 moves that rate, so the first
// other row, still at 10, is named. A decimal or dropped row reads as missing.
TEST(GlobalsCsv, CalibrationRowsAndTheirMessages) {
  struct Case {
    std::string_view row;
    std::optional<std::string_view> value;
    std::string_view message;
  };
  const Case cases[] = {
      {"DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AT_TOURNAMENTCAP", "11",
       "globals.csv: DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AT_TOURNAMENTCAP = 11 parts from the "
       "one AT/AFTER_TOURNAMENTCAP rate 10 the tower ladder reads (combat.TOWER_HITPOINT_LADDER)"},
      {"HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AFTER_TOURNAMENTCAP", "9",
       "globals.csv: HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AFTER_TOURNAMENTCAP = 9 parts from "
       "the one AT/AFTER_TOURNAMENTCAP rate 10 the tower ladder reads "
       "(combat.TOWER_HITPOINT_LADDER)"},
      // Raising the ladder's own rate moves every agreeing row out of step; the first is named.
      {"DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AFTER_TOURNAMENTCAP", "12",
       "globals.csv: DAMAGE_INCREASE_PERCENT_PER_KING_LEVEL_AFTER_TOURNAMENTCAP = 10 parts from the "
       "one AT/AFTER_TOURNAMENTCAP rate 12 the tower ladder reads (combat.TOWER_HITPOINT_LADDER)"},
      {"HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL", "10.0",
       "globals.csv: HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL missing"},
      {"DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL", std::nullopt,
       "globals.csv: DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL missing"},
      {"HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AT_TOURNAMENTCAP", std::nullopt,
       "globals.csv: HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AT_TOURNAMENTCAP missing"},
      {"LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE", std::nullopt,
       "globals.csv: LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE missing"},
  };
  for (const Case& c : cases) {
    const std::string csv = globals_with(c.row, c.value);
    auto built = calib_from_json(embedded::calibration_json, {csv, 9000});
    ASSERT_FALSE(built) << c.row;
    EXPECT_EQ(built.error(), c.message) << c.row;
  }
}

TEST(GlobalsCsv, TableRowsFeedTheTowerPercents) {
  // A padded " 6 " is trimmed and becomes the first of the three tower hit point percents; the
  // other two stay 8 and 10.
  const std::string csv = globals_with("HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL", " 6 ");
  auto built = calib_from_json(embedded::calibration_json, {csv, 9000});
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->tower_hp_pct, (TowerPercents{6, 8, 10}));
  // The table's king damage row is not what the calibration's king damage rate reads.
  const std::string king = globals_with("DAMAGE_INCREASE_PERCENT_PER_KING_LEVEL", "99");
  auto built2 = calib_from_json(embedded::calibration_json, {king, 9000});
  ASSERT_TRUE(built2) << built2.error();
  EXPECT_EQ(built2->tower_dmg_pct.king, 8);
  // Without the registry key, the double-elixir moment comes from the table.
  const std::string moment = globals_with("MANA_SPEED_UP_WHEN_REMAINING_SECONDS", std::nullopt);
  auto built3 = calib_from_json(embedded::calibration_json, {moment, 9000});
  EXPECT_TRUE(built3) << built3.error();  // the registry's key is present, the row is not read
}

// The lane-id deploy sequence is the table's boolean, whichever way it reads.
TEST(GlobalsCsv, TheLaneIdDeploySequenceIsTheTablesBoolean) {
  const std::string row = "\"LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE\",,";
  std::string csv(embedded::globals_csv);
  // Finds the shipped row reading TRUE. The first pass expects true, then the four letters TRUE
  // are overwritten in place with FALSE and the second pass expects false.
  const std::size_t at = csv.find(row + "TRUE");
  ASSERT_NE(at, std::string::npos);
  for (const bool on : {true, false}) {
    if (!on) csv.replace(at + row.size(), 4, "FALSE");
    auto built = calib_from_json(embedded::calibration_json, {csv, 9000});
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->lane_id_based_deploy_sequence, on);
  }
}

}  // namespace
}  // namespace kobrant
