// Reading arena.json: the compiled-in text, the reader's refusals and the skipped keys.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "arena/arena.hpp"
#include "arena/shipped_arena.hpp"
#include "arena_test_support.hpp"

namespace kobrant::embedded {
// Defined outside this file; ShippedTextMatchesTheTable hands this text straight to Arena::load
// and compares the result with the arena built from the row-run table.
extern const std::string_view arena_json;
}

namespace kobrant {
namespace arena_load_test {

// A small but complete document whose values the cases below replace.
struct Doc {
  // With tiles [1, 1] and half_grid [2, 2], two half tiles per tile keeps the three consistent (1
  // × 2 = 2); SmallDocument shows that this value gives a cell of 9000.
  std::string half = "2";
  std::string tiles = "[1, 1]";
  std::string half_grid = "[2, 2]";
  // An inclusive range of half rows: [0, 0] covers row 0 alone, so the water runs from 0 to one
  // cell, 9000.
  std::string water = "[0, 0]";
  // The [1, 1] bridge becomes x 9000 to 18000 with centre 13500; bridges come out ordered by lower
  // edge, so the [0, 0] one is listed first.
  std::string bridges = R"([{"half_cols": [1, 1]}, {"half_cols": [0, 0]}])";
  // One king block is given by name and one as an array of half rows then half cols; the array's
  // rows [0, 0] give y 0 to 9000, so it sorts ahead of the named block at y 9000.
  std::string kings = R"([{"half_rows": [1, 1], "half_cols": [0, 1]}, [[0, 0], [0, 1]]])";
  std::string bits = R"({"LANE_LEFT": 1, "LANE_RIGHT": 2, "NO_DEPLOY": 16, "WATER": 32})";
  std::string grid = "[[1, 2], [32, 16]]";
  // Spliced in right after the opening brace, so whatever it holds must end with a comma and a
  // space to keep the object valid.
  std::string extra;
  // Everything lands on one line, so the column numbers in the reader's messages below count
  // characters of this exact text; changing any default shifts them.
  std::string text() const {
    return "{" + extra + R"("half_tiles_per_tile": )" + half + R"(, "tiles": )" + tiles + R"(, "half_grid": )" +
           half_grid + R"(, "water_half_rows": )" + water + R"(, "bridges": )" + bridges + R"(, "king_blocks": )" +
           kings + R"(, "bits": )" + bits + R"(, "grid": )" + grid + "}";
  }
};

// Reduces a load to "ok" or to its error text, so the cases can compare plain strings.
std::string outcome(const std::string& text) {
  auto a = Arena::load(text);
  return a ? std::string("ok") : a.error();
}

TEST(ArenaLoad, ShippedTextMatchesTheTable) {
  auto a = Arena::load(embedded::arena_json);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, test::table_arena());
  EXPECT_EQ(shipped_arena(), test::table_arena());
  EXPECT_EQ(&shipped_arena(), &shipped_arena());  // built once
}

TEST(ArenaLoad, SmallDocument) {
  auto a = Arena::load(Doc{}.text());
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->cell, 9000);
  EXPECT_EQ(a->cells, (std::vector<std::uint8_t>{1, 2, 32, 16}));
  EXPECT_EQ(a->bridges, (std::vector<Bridge>{{0, 9000, 4500}, {9000, 18000, 13500}}));
  EXPECT_EQ(a->king_blocks, (std::vector<Rect>{{{0, 0}, {18000, 9000}}, {{0, 9000}, {18000, 18000}}}));
  EXPECT_EQ(a->water_y_min, 0);
  EXPECT_EQ(a->water_y_max, 9000);
}

// Unknown keys at the top level, in bridges, in king blocks and in bits are skipped whatever their
// value, nested arrays and null included.
TEST(ArenaLoad, ExtraKeysChangeNothing) {
  Doc d;
  const auto plain = Arena::load(d.text());
  d.extra = R"("provenance": {"deep": [1, {"x": null}]}, "water_cells": 3, )";
  d.bridges = R"([{"half_cols": [1, 1], "width_tiles": 2, "x_min": 1.5}, {"center_x": "a", "half_cols": [0, 0]}])";
  d.kings = R"([{"center": [1, 2], "half_rows": [1, 1], "half_cols": [0, 1]}, [[0, 0], [0, 1]]])";
  d.bits = R"({"LANE_LEFT": 1, "LANE_RIGHT": 2, "NO_DEPLOY": 16, "WATER": 32, "OTHER": 99})";
  EXPECT_EQ(Arena::load(d.text()), plain);
  // A bridge in array form reads the same as by name.
  d = Doc{};
  d.bridges = R"([[[1, 1]], {"half_cols": [0, 0]}])";
  EXPECT_EQ(Arena::load(d.text()), plain);
}

// Two families of message: the reader's, prefixed with arena.json and a column in the single-line
// text, and the checks run after reading, which carry no position.
TEST(ArenaLoad, Refusals) {
  struct Case {
    const char* name;
    void (*edit)(Doc&);
    const char* message;
  };
  const Case cases[] = {
      {"missing grid", [](Doc& d) { d.grid.clear(); }, "arena.json: missing field `grid` at line 1 column 302"},
      {"repeated key", [](Doc& d) { d.extra = R"("tiles": [1, 1], )"; }, "arena.json: duplicate field `tiles` at line 1 column 51"},
      {"half tiles a string", [](Doc& d) { d.half = "\"2\""; }, "arena.json: invalid type: string \"2\", expected i32 at line 1 column 27"},
      {"short tiles", [](Doc& d) { d.tiles = "[1]"; }, "arena.json: invalid length 1, expected an array of length 2 at line 1 column 39"},
      {"long tiles", [](Doc& d) { d.tiles = "[1, 1, 1]"; }, "arena.json: trailing characters at line 1 column 44"},
      {"bit out of range", [](Doc& d) { d.bits = R"({"LANE_LEFT": 256, "LANE_RIGHT": 2, "NO_DEPLOY": 16, "WATER": 32})"; }, "arena.json: invalid value: integer `256`, expected u8 at line 1 column 255"},
      {"cell out of range", [](Doc& d) { d.grid = "[[1, -1], [0, 0]]"; }, "arena.json: invalid value: integer `-1`, expected u8 at line 1 column 318"},
      {"bits missing water", [](Doc& d) { d.bits = R"({"LANE_LEFT": 1, "LANE_RIGHT": 2, "NO_DEPLOY": 16})"; }, "arena.json: missing field `WATER` at line 1 column 288"},
      {"bits short array", [](Doc& d) { d.bits = "[1, 2, 16]"; }, "arena.json: invalid length 3, expected struct RawBits with 4 elements at line 1 column 248"},
      {"bits a number", [](Doc& d) { d.bits = "5"; }, "arena.json: invalid type: integer `5`, expected struct RawBits at line 1 column 239"},
      {"bridge short half_cols", [](Doc& d) { d.bridges = R"([{"half_cols": [5]}, {"half_cols": [0, 0]}])"; }, "arena.json: invalid length 1, expected an array of length 2 at line 1 column 121"},
      {"bridge empty array", [](Doc& d) { d.bridges = R"([[], {"half_cols": [0, 0]}])"; }, "arena.json: invalid length 0, expected struct RawBridge with 1 element at line 1 column 106"},
      {"king short array", [](Doc& d) { d.kings = R"([[[0, 0]], [[0, 0], [0, 1]]])"; }, "arena.json: invalid length 1, expected struct RawKing with 2 elements at line 1 column 175"},
      {"king a string", [](Doc& d) { d.kings = R"(["k", [[0, 0], [0, 1]]])"; }, "arena.json: invalid type: string \"k\", expected struct RawKing at line 1 column 170"},
      {"trailing text", [](Doc& d) { d.grid = "[[1, 2], [32, 16]]} x"; }, "arena.json: trailing characters at line 1 column 332"},
      {"half tiles 0", [](Doc& d) { d.half = "0"; }, "half_tiles_per_tile 0 does not divide SUBTILE"},
      {"tiles disagree", [](Doc& d) { d.tiles = "[1, 2]"; }, "tiles and half_grid disagree"},
      {"grid short row", [](Doc& d) { d.grid = "[[1], [32, 16]]"; }, "grid is not 2x2"},
      {"three bridges", [](Doc& d) { d.bridges = R"([[[1, 1]], [[0, 0]], [[0, 0]]])"; }, "expected 2 bridges, got 3"},
      {"one king", [](Doc& d) { d.kings = R"([[[0, 0], [0, 1]]])"; }, "expected 2 king blocks, got 1"},
  };
  for (const Case& c : cases) {
    Doc d;
    c.edit(d);
    std::string text = d.text();
    // Clearing grid would leave "grid": followed by the closing brace, which is a syntax error;
    // cutting the text before the key and closing it leaves the field truly absent.
    if (std::string_view(c.name) == "missing grid") text = text.substr(0, text.find(R"(, "grid")")) + "}";
    // The edited grid already ends with a brace and " x", so dropping the final brace leaves text
    // after a closed document.
    if (std::string_view(c.name) == "trailing text") text.pop_back();
    const std::string got = outcome(text);
    EXPECT_EQ(got, c.message) << c.name;
  }
}

}  // namespace
}  // namespace kobrant
