// The saved entity table: its 104 columns in object and array form, the buff and enchant cells,
// the enum columns, and the columns a snapshot may leave out.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_entities_test {

using namespace snapshot_record_support;

// Two slots: a Blue troop and a Red king tower, with one buff and an enchant on the first.
Entities two_slots() {
  // Slot 0 comes from the first insert and slot 1 from the second. Because n is reused, the king
  // tower keeps hp 100, card 7 and level 11 and changes only team, kind, pos and mass.
  Entities e;
  NewEntity n;
  n.team = Team::Blue;
  n.pos = {9000, 27000};
  n.hp = 100;
  n.card = 7;
  n.level = 11;
  e.insert(n);
  n.team = Team::Red;
  n.kind = EntityKind::KingTower;
  n.pos = {-18000, 4000};
  // mass is set only before the second insert, so the written column is [null,6].
  n.mass = 6;
  e.insert(n);
  // buff(0, 2) lands at flat index 2 of the buffs column, which the test finds among eight cells.
  e.buff(0, 2) = BuffSlot{3, 900, 100, -20, Vec2{1, 2}, 11, 5, true};
  e.enchant[0] = EnchantSlot{{1, 0}, 12, 9, 2, -1};
  // Slot 1 is the king tower; -1 shows the i16 column keeps negatives, written as [0,-1].
  e.retarget_wait[1] = -1;
  e.route[1] = {Vec2{1, 2}};
  return e;
}

// Each member of a written table as its compact text, by key.
std::map<std::string, std::string> members(const Entities& e) {
  std::map<std::string, std::string> out;
  // The written text is parsed into a value tree and each member is rewritten compactly, so nested
  // cells come back in the tree's key order, which is alphabetical in the buff and enchant cells
  // checked below.
  json::Value tree = json::parse(json::to_text(e)).value();
  for (const json::Member& m : *tree.as_object()) out[m.first] = json::write_compact(m.second);
  return out;
}

// The object form in declaration order, the keys in `drop` left out, `replace` written over.
std::string object_form(const Entities& e, const std::set<std::string>& drop = {},
                        const std::map<std::string, std::string>& replace = {}) {
  auto m = members(e);
  std::string out = "{";
  // Walks kEntityColumns so keys appear in declaration order; a key in both drop and replace is
  // dropped.
  for (const ColumnInfo& c : kEntityColumns) {
    std::string key(c.name);
    if (drop.contains(key)) continue;
    // out starts as "{", so a size above one means a member is already written and needs a comma
    // first.
    if (out.size() > 1) out += ',';
    auto r = replace.find(key);
    out += '"' + key + "\":" + (r != replace.end() ? r->second : m[key]);
  }
  return out + "}";
}

// The array form of the first `count` columns, then `extra` elements.
std::string array_form(const Entities& e, std::size_t count, std::size_t extra = 0) {
  auto m = members(e);
  std::string out = "[";
  // Elements past count are empty lists; count 108 with extra 1 gives 109 elements, the overflow
  // case tested below.
  for (std::size_t i = 0; i < count + extra; ++i) {
    if (i) out += ',';
    out += i < count ? m[std::string(kEntityColumns[i].name)] : "[]";
  }
  return out + "]";
}

// text_error reads raw text, and its messages carry a line and column; value_error reads an
// already parsed tree, and its messages carry none, which is why only text results pass through
// without_position.
std::string text_error(const std::string& text) {
  auto r = json::from_text<Entities>(text);
  return r ? "ok" : r.error();
}
std::string value_error(const std::string& text) {
  auto r = json::from_value<Entities>(json::parse(text).value());
  return r ? "ok" : r.error();
}

TEST(SnapshotEntityTable, WrittenTableReadsBackInBothForms) {
  const Entities e = two_slots();
  const std::string text = json::to_text(e);
  // Enum columns are written as variant names, one per slot.
  EXPECT_EQ(text.find(R"("kind":["Troop","KingTower"])") != std::string::npos, true) << text;
  EXPECT_NE(text.find(R"("dash_state":["None","None"])"), std::string::npos);
  EXPECT_NE(text.find(R"("team":["Blue","Red"])"), std::string::npos);
  EXPECT_NE(text.find(R"("mass":[null,6])"), std::string::npos);
  EXPECT_NE(text.find(R"("retarget_wait":[0,-1])"), std::string::npos);
  // One slot per team gives team_counter [1,1], and two inserts give creation_counter 2.
  EXPECT_NE(text.find(R"("team_counter":[1,1],"creation_counter":2)"), std::string::npos);
  // Eight buff cells, slot 0's third holding the buff.
  auto m = members(e);
  json::Value buffs = json::parse(m["buffs"]).value();
  ASSERT_EQ(buffs.as_array()->size(), 8u);
  EXPECT_EQ(json::write_compact((*buffs.as_array())[2]),
            R"({"crown_amount":5,"id":3,"ms":900,"pulse_amount":-20,"pulse_ms":100,"reach_hidden":true,"source":{"x":1,"y":2},"src_level":11})");
  EXPECT_EQ(m["enchant"], R"([{"card":12,"count":2,"finish_ms":-1,"level":9,"source":{"generation":0,"index":1}},null])");

  // Both the written object and the 108-element array form must read back equal through both
  // readers.
  for (const std::string& form : {text, array_form(e, 108)}) {
    auto from_text = json::from_text<Entities>(form);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_TRUE(*from_text == e);
    auto from_value = json::from_value<Entities>(json::parse(form).value());
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_TRUE(*from_value == e);
  }
  // A table without slots: every list empty, the counters zero.
  const Entities none;
  EXPECT_EQ(json::from_text<Entities>(json::to_text(none)).value(), none);
  EXPECT_EQ(json::from_text<Entities>(array_form(none, 108)).value(), none);
  // With no slots, free is empty and both counters are zero.
  EXPECT_NE(json::to_text(none).find(R"("free":[],"team_counter":[0,0],"creation_counter":0,)"), std::string::npos);
}

TEST(SnapshotEntityTable, ColumnsASnapshotMayLeaveOut) {
  Entities e = two_slots();
  std::set<std::string> optional_columns;
  // may_miss marks the columns a snapshot may omit; 55 of the table's columns carry it.
  for (const ColumnInfo& c : kEntityColumns) {
    if (c.may_miss) optional_columns.insert(std::string(c.name));
  }
  ASSERT_EQ(optional_columns.size(), 55u);
  // Dropping all of them still reads, leaving those columns empty rather than sized to the two
  // slots.
  auto read = json::from_text<Entities>(object_form(e, optional_columns));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->source.empty());
  EXPECT_TRUE(read->enchant.empty());
  // The load brings them to the slot count: source with no card, chase_last_pos at the slot's pos.
  read->pad_missing_columns();
  EXPECT_EQ(read->source.size(), 2u);
  EXPECT_EQ(read->source[1], 0xFFFF);
  // chase_last_pos is filled from pos, so slot 1 gets the king tower's position.
  EXPECT_EQ(read->chase_last_pos[1], (Vec2{-18000, 4000}));
  EXPECT_EQ(read->dash_state[0], DashState::None);
  EXPECT_FALSE(read->enchant[0].has_value());
  EXPECT_TRUE(read->enchant_picks[1].empty());
  // A longer column keeps its length; the required ones are not touched.
  read->fired_at.resize(3);
  read->pad_missing_columns();
  EXPECT_EQ(read->fired_at.size(), 3u);
  EXPECT_EQ(read->buffs.size(), 8u);

  const std::vector<std::pair<std::set<std::string>, std::string>> missing = {
      {{"knock_rem"}, "missing field `knock_rem`"},
      {{"avoid_offset", "hp"}, "missing field `hp`"},
      {{"generation"}, "missing field `generation`"},
  };
  // The parsed-value message must match exactly, while the text message carries a position, so
  // only its prefix is compared. With both avoid_offset and hp left out, hp is the one reported.
  for (const auto& [drop, message] : missing) {
    EXPECT_EQ(value_error(object_form(e, drop)), message);
    EXPECT_EQ(text_error(object_form(e, drop)).substr(0, message.size()), message);
  }
  // An empty object names generation, the first required column reported.
  EXPECT_EQ(text_error("{}"), "missing field `generation` at line 1 column 2");
}

TEST(SnapshotEntityTable, ArrayFormEndsOnlyWhereTheRestMayBeMissing) {
  const Entities e = two_slots();
  // Each pair is (columns given, length reported). When the array stops inside a run of may_miss
  // columns, the reported length jumps to the next required column: stopping after 50 reports 79,
  // so columns 50 to 78 may be missing, and stopping after 81 reports 82. Where both numbers
  // match, as with 0, 30 and 103, the very next column is required.
  const std::vector<std::pair<std::size_t, std::size_t>> reported = {{0, 0}, {30, 30}, {50, 79}, {81, 82},
                                                                     {92, 93}, {103, 103}};
  for (auto [count, at] : reported) {
    const std::string message =
        "invalid length " + std::to_string(at) + ", expected struct Entities with 108 elements";
    EXPECT_EQ(value_error(array_form(e, count)), message) << count;
    EXPECT_EQ(without_position("ERR " + text_error(array_form(e, count))), "ERR " + message) << count;
  }
  // One element past 108: the parsed-value path reports the length, while the text reader stops at
  // trailing characters.
  EXPECT_EQ(value_error(array_form(e, 108, 1)), "invalid length 109, expected fewer elements in array");
  EXPECT_EQ(without_position("ERR " + text_error(array_form(e, 108, 1))), "ERR trailing characters");
  EXPECT_EQ(value_error("null"), "invalid type: null, expected struct Entities");
}

TEST(SnapshotEntityTable, CellsAndKeys) {
  const Entities e = two_slots();
  // Each fault replaces one column and must fail the same way through both readers. Range errors
  // name the exact type: i16 refuses 40000, i32 refuses 2147483648, u16 refuses 65536, and u32
  // refuses -1 and 4294967296. Floats are refused even when whole, as with 6.0. Variant names must
  // match exactly, a unit variant in map form must carry null, and a column given as null is
  // refused.
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> faults = {
      {{{"kind", R"(["Tower","Troop"])"}}, "unknown variant `Tower`, expected one of `Troop`, `Building`, `KingTower`, `PrincessTower`"},
      {{{"retarget_wait", "[0,40000]"}}, "invalid value: integer `40000`, expected i16"},
      {{{"retarget_wait", "[1.5,0]"}}, "invalid type: floating point `1.5`, expected i16"},
      {{{"team", R"(["Green","Red"])"}}, "unknown variant `Green`, expected `Blue` or `Red`"},
      {{{"hide", R"(["Up","Down"])"}}, "unknown variant `Down`, expected one of `Up`, `Hidden`, `Rising`"},
      {{{"hide", R"(["Up",{"Rising":0}])"}}, "invalid type: integer `0`, expected unit"},
      {{{"team_counter", "[1]"}}, "invalid length 1, expected an array of length 2"},
      {{{"team_counter", "3"}}, "invalid type: integer `3`, expected an array of length 2"},
      {{{"creation_counter", "4294967296"}}, "invalid value: integer `4294967296`, expected u32"},
      {{{"creation_counter", "6.0"}}, "invalid type: floating point `6.0`, expected u32"},
      {{{"generation", "[0,-1]"}}, "invalid value: integer `-1`, expected u32"},
      {{{"alive", "[true,0]"}}, "invalid type: integer `0`, expected a boolean"},
      {{{"alive", "{}"}}, "invalid type: map, expected a sequence"},
      {{{"source", "null"}}, "invalid type: null, expected a sequence"},
      {{{"pos", "[null,[0,0]]"}}, "invalid type: null, expected struct Vec2"},
      {{{"mass", "[2147483648,null]"}}, "invalid value: integer `2147483648`, expected i32"},
      {{{"buffs", "[null]"}}, "invalid type: null, expected struct BuffSlot"},
      {{{"buffs", R"([{"id":65536,"ms":0,"pulse_ms":0,"pulse_amount":0}])"}}, "invalid value: integer `65536`, expected u16"},
      {{{"buffs", R"([{"id":1,"pulse_ms":0,"pulse_amount":0}])"}}, "missing field `ms`"},
      {{{"buffs", "[[1,2,3]]"}}, "invalid length 3, expected struct BuffSlot with 8 elements"},
      {{{"enchant", R"([{"source":[1,0],"card":1,"level":1,"finish_ms":0},null])"}}, "missing field `count`"},
      {{{"enchant", R"([[[1,0],1,1,-1],null])"}}, "invalid value: integer `-1`, expected u32"},
      {{{"enchant", "[[[1,0],1,1,2],null]"}}, "invalid length 4, expected struct EnchantSlot with 5 elements"},
      {{{"enchant", "[5]"}}, "invalid type: integer `5`, expected struct EnchantSlot"},
  };
  for (const auto& [replace, message] : faults) {
    EXPECT_EQ(value_error(object_form(e, {}, replace)), message) << replace.begin()->first;
    EXPECT_EQ(without_position("ERR " + text_error(object_form(e, {}, replace))), "ERR " + message)
        << replace.begin()->first;
  }
  // Cells read in both enum shapes; a buff cell of four values defaults the rest.
  auto cells = json::from_text<Entities>(object_form(
      e, {}, {{"kind", R"([{"Troop":null},"PrincessTower"])"}, {"hide", R"(["Hidden",{"Rising": null}])"},
              {"target", R"([null,{"index":3,"generation":0}])"}, {"buffs", R"([[1,2,3,4],{"id":0,"ms":0,"pulse_ms":0,"pulse_amount":0}])"},
              {"route", R"([[],[{"x":1,"y":2},[3,4]]])"}, {"team_counter", "[3,4]"}}));
  ASSERT_TRUE(cells) << cells.error();
  EXPECT_EQ(cells->kind[1], EntityKind::PrincessTower);
  EXPECT_EQ(cells->hide[1], HideState::Rising);
  EXPECT_EQ(cells->target[1], (EntityId{3, 0}));
  EXPECT_EQ(cells->buffs[0], (BuffSlot{1, 2, 3, 4, std::nullopt, 0, 0, false}));
  EXPECT_EQ(cells->route[1].size(), 2u);
  EXPECT_EQ(cells->team_counter[1], 4u);
  // Keys: one the table lacks is skipped, even twice; one of its own twice is refused.
  std::string extra = object_form(e);
  extra.insert(1, R"("note":{"a":[1]},"note":2,)");
  EXPECT_EQ(text_error(extra), "ok");
  std::string twice = object_form(e);
  twice.insert(1, R"("source":[0,0],)");
  EXPECT_EQ(without_position("ERR " + text_error(twice)), "ERR duplicate field `source`");
  // Key matching is case-sensitive: Alive is skipped as unknown, so alive counts as missing.
  std::string capital = object_form(e, {"alive"});
  capital.insert(1, R"("Alive":[true,true],)");
  EXPECT_EQ(without_position("ERR " + text_error(capital)), "ERR missing field `alive`");
}

// Cells are read the quick way while they come as the writer writes them; one that does not
// (and every cell after it) is read the long way, with the same values and the same refusals.
TEST(SnapshotEntityTable, CellsPastOneNotAsWrittenReadTheLongWay) {
  const Entities e = two_slots();
  // Each case replaces one column; some give three cells for a two-slot table, and those still
  // read through both paths.
  struct Case {
    std::string column;
    std::string cells;
    std::string expected;  // "ok" or the refusal, without its position
  };
  // Each list starts with a cell as written, then one deviation follows: keys out of order, a
  // space by a comma, an extra key, a trailing comma, a repeated or missing key, or an
  // out-of-range number. A number in exponent form is refused even when whole, so 1e3 reports
  // 1000.0, and a leading zero is not a valid number.
  const std::vector<Case> cases = {
      {"pos", R"([{"x":1,"y":2},{"y":4,"x":3},{"x":5,"y":6}])", "ok"},
      {"pos", R"([{"x":1,"y":2} , {"x":3,"y":4},{"x":5,"y":6}])", "ok"},
      {"pos", R"([{"x":1,"y":2},{"x":3,"y":4,"z":0},{"x":5,"y":6}])", "ok"},
      {"pos", R"([{"x":1,"y":2},{"x":3,"y":4},{"x":5,"y":6},])", "trailing comma"},
      {"pos", R"([{"x":1,"y":2},{"x":3,"y":4,"x":5}])", "duplicate field `x`"},
      {"pos", R"([{"x":1,"y":2},{"x":3}])", "missing field `y`"},
      {"pos", R"([{"x":1,"y":2},{"x":3,"y":2147483648}])", "invalid value: integer `2147483648`, expected i32"},
      {"hp", "[7,8,9]", "ok"},
      {"hp", "[7,8 ,9]", "ok"},
      {"hp", "[7,8,9.5]", "invalid type: floating point `9.5`, expected i32"},
      {"hp", "[7,1e3]", "invalid type: floating point `1000.0`, expected i32"},
      {"hp", "[7,012]", "invalid number"},
      {"hp", "[7,123456789012345678]", "invalid value: integer `123456789012345678`, expected i32"},
      {"target", R"([null,{"index":5,"generation":1},null])", "ok"},
      {"target", R"([null,{"index":5,"generation":1,"index":6}])", "duplicate field `index`"},
      {"kind", R"(["Troop",{"Building":null},"KingTower"])", "ok"},
  };
  for (const Case& k : cases) {
    const std::string text = object_form(e, {}, {{k.column, k.cells}});
    auto read = json::from_text<Entities>(text);
    // Text results are stripped of their position before being compared with the expected message.
    EXPECT_EQ(without_position(read ? "ok" : "ERR " + read.error()), k.expected == "ok" ? "ok" : "ERR " + k.expected)
        << k.column << " " << k.cells;
    // Refusals stop here; only accepted cases get the cross-check below.
    if (!read || k.expected != "ok") continue;
    // The long way reads what the kept value reads.
    auto kept = json::from_value<Entities>(json::parse(text).value());
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_TRUE(*read == *kept) << k.column << " " << k.cells;
  }
  // Slot 1's keys come y before x, which forces the long way from there on; slot 2, read the long
  // way after it, still gets its own values.
  auto read = json::from_text<Entities>(object_form(e, {}, {{"pos", R"([{"x":1,"y":2},{"y":4,"x":3},{"x":5,"y":6}])"}}));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pos[1], (Vec2{3, 4}));
  EXPECT_EQ(read->pos[2], (Vec2{5, 6}));
}

}  // namespace snapshot_record_entities_test
}  // namespace kobrant
