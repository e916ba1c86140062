// The bounds an override's integers are held to, and what a refused override quotes back.
#include <gtest/gtest.h>

#include <string>

#include "calib/calib_limits.hpp"
#include "calib/calib_overrides.hpp"
#include "calib/calib_quote.hpp"
#include "json/value.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace kobrant {
namespace calib_input_test {

// Wraps one override in a one-element span for apply_calibration_overrides and turns the result
// into a single string, "accepted" on success or the full refusal text, so each test can compare
// whole messages.
std::string refusal(const std::string& name, const std::string& text) {
  const CalibOverride o{name, text};
  auto r = apply_calibration_overrides(std::span<const CalibOverride>(&o, 1));
  return r ? std::string("accepted") : r.error();
}

// Walks every key of the shipped document that has a "value" member and holds each value to the
// bound for its dotted name, so no shipped value can be refused by its own limits.
TEST(CalibInput, EveryShippedValueIsInsideItsBounds) {
  auto doc = json::parse(embedded::calibration_json);
  ASSERT_TRUE(doc);
  std::size_t checked = 0;
  // Sections that are not objects, and entries without a "value" member, are skipped rather than
  // failed.
  for (const auto& [section, keys] : *doc->as_object()) {
    const json::Object* members = keys.as_object();
    if (members == nullptr) continue;
    for (const auto& [key, entry] : *members) {
      const json::Value* value = entry.find("value");
      if (value == nullptr) continue;
      const std::string name = section + "." + key;
      EXPECT_TRUE(check_override_limits(name, *value)) << name << ": " << check_override_limits(name, *value).error();
      ++checked;
    }
  }
  // The count guards against a walk that silently visits nothing, for example if the document's
  // shape stopped matching the section/key/value layout.
  EXPECT_GT(checked, 400u);
}

// Each bound's path must name a real section and key, and its low end must not exceed its high
// end.
TEST(CalibInput, EveryBoundNamesAKeyOfTheLedger) {
  auto doc = json::parse(embedded::calibration_json);
  ASSERT_TRUE(doc);
  for (const CalibLimit& l : calib_limits()) {
    const std::string_view path = l.path;
    const std::size_t dot = path.find('.');
    // The key is taken between the first dot and the first ".value", so
    // "spells.CLONE_HITPOINTS.value.shield" gives section "spells" and key "CLONE_HITPOINTS" even
    // though the bound applies to a member nested inside the value.
    const std::size_t value = path.find(".value");
    ASSERT_NE(value, std::string_view::npos) << path;
    const json::Value* section = doc->find(path.substr(0, dot));
    ASSERT_NE(section, nullptr) << path;
    EXPECT_NE(section->find(path.substr(dot + 1, value - dot - 1)), nullptr) << path;
    EXPECT_LE(l.lo, l.hi) << path;
  }
}

TEST(CalibInput, IntegersOutsideTheirBoundsAreRefusedByPath) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // Distances are checked after the ×18 millitile-to-subtile step that other tests show (499
  // becomes 8982): 119304648 × 18 = 2147483664 passes the i32 maximum 2147483647, while 119304647
  // gives 2147483646 and is accepted.
  const Case cases[] = {
      {"targeting.MELEE_RANGE_LIMIT", "119304648",
       "the overridden ledger does not load: targeting.MELEE_RANGE_LIMIT.value = 119304648 millitiles overflows i32 "
       "in subtiles"},
      {"pathfinding.CELL_SIZE_NATIVE", "2147483647",
       "the overridden ledger does not load: pathfinding.CELL_SIZE_NATIVE.value = 2147483647 millitiles overflows "
       "i32 in subtiles"},
      {"match.MAX_MANA", "-5", "the overridden ledger does not load: match.MAX_MANA.value = -5 is outside 1 to 1000"},
      // The key's reader answers first for a number that is no i32.
      {"match.MAX_MANA", "18446744073709551615",
       "the overridden ledger does not load: calibration.json: match.MAX_MANA.value is not an i32"},
      {"spells.CLONE_HITPOINTS", R"({"hitpoints":1,"shield":1000001})",
       "the overridden ledger does not load: spells.CLONE_HITPOINTS.value.shield = 1000001 is outside 0 to 1000000"},
      {"cards.CLIENT16402_VALUES", R"({"arm":"none","table":"x","values":{"Giant":{"Hitpoints":2147483647}}})",
       "the overridden ledger does not load: cards.CLIENT16402_VALUES.value.values.Giant.Hitpoints = 2147483647 is "
       "outside 0 to 1000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.name, c.text), c.message) << c.name;
  // The bounds themselves are accepted, and a value of another kind is left to the key's reader.
  EXPECT_EQ(refusal("match.MAX_MANA", "1000"), "accepted");
  // Both ends of a range are inclusive, so 1000 for MAX_MANA and 0 for MELEE_RANGE_LIMIT pass.
  EXPECT_EQ(refusal("targeting.MELEE_RANGE_LIMIT", "0"), "accepted");
  EXPECT_NE(refusal("match.MAX_MANA", "\"ten\""), "accepted");
  // The string is refused by the key's type check, so the message must not take the bound's "is
  // outside" form.
  EXPECT_EQ(refusal("match.MAX_MANA", "\"ten\"").find(" is outside "), std::string::npos);
}

// Like refusal, but every override is applied in one call, so the tests can see which fault is
// reported first.
std::string refusal_of_all(std::initializer_list<CalibOverride> overrides) {
  auto r = apply_calibration_overrides(std::span<const CalibOverride>(overrides.begin(), overrides.size()));
  return r ? std::string("accepted") : r.error();
}

TEST(CalibInput, TheLedgersOwnChecksComeBeforeTheBounds) {
  const std::string prefix = "the overridden ledger does not load: ";
  // Its own checks, in their order, answer first; a bound judges only what they pass.
  EXPECT_EQ(refusal("time.TICK_MS", "0"), prefix + "time.TICK_MS.value = 0 is outside 1 to 1000");
  // Two bad overrides at once: the tick key's message wins over MAX_MANA's bound, following the
  // ledger's order.
  EXPECT_EQ(refusal_of_all({{"time.TICK_MS", "0"}, {"match.MAX_MANA", "-5"}}),
            prefix + "time.TICK_MS.value = 0 is outside 1 to 1000");
  EXPECT_EQ(refusal("spells.CLONE_HITPOINTS", R"({"hitpoints":1,"shield":-1})"),
            prefix + "calibration.json: spells.CLONE_HITPOINTS {hitpoints 1, shield -1} is not a copy's hitpoints");
  // -5 × 18 = -90 subtiles fails the cell-size check before any bound looks at it, so the message
  // quotes the converted size.
  EXPECT_EQ(refusal("pathfinding.CELL_SIZE_NATIVE", "-5"),
            prefix + "pathfinding.CELL_SIZE_NATIVE -5 is -90 subtiles, but the arena half-tile cell is 9000");
  EXPECT_EQ(refusal("combat.TOWER_HITPOINT_LADDER", R"({"regime":"globals_percent_per_level_compound_floor","cap_level":0})"),
            prefix + "combat.TOWER_HITPOINT_LADDER.value.cap_level = 0 is not a tower level");
  // The 16-bit wait check belongs to the key itself, so its wording is not that of a bound.
  EXPECT_EQ(refusal("combat.POST_KILL_RETARGET_WAIT", R"({"arm":"none","units":[],"ticks":40000,"attack_finish_override_units":[]})"),
            prefix + "combat.POST_KILL_RETARGET_WAIT.value.ticks = 40000 does not fit the 16-bit post-kill wait");
}

// Each value here is outside what the name suggests but is given a meaning by the engine (the
// trailing notes name it), so no bound may refuse it.
TEST(CalibInput, ValuesTheEngineGivesAMeaningAreAccepted) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"match.DEPLOY_LOCKOUT_TICKS", "-5"},           // a lockout of 0
      {"match.DEPLOY_LOCKOUT_TICKS", "2147483647"},   // never over
      {"match.MANA_REGEN_MS_OVERTIME", "0"},          // no triple rate
      {"match.MANA_REGEN_MS_OVERTIME", "-2147483648"},
      {"match.OVERTIME_S", "-1"},                     // no overtime
      {"match.MANA_TRIPLE_AFTER_OVERTIME_S", "-60"},  // triple from the start of overtime
      {"match.KING_ACTIVATE_TIME_MS", "-1"},
      {"combat.POST_KILL_RETARGET_WAIT",
       R"({"arm":"none","units":[],"ticks":-3,"attack_finish_override_units":[]})"},  // a wait of 0
      {"targeting.MELEE_RANGE_LIMIT", "119304647"},
      {"match.REGULAR_TIME_S", "-5"},                 // overtime from the first tick
      {"targeting.LOGIC_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE", "-1500"},
      {"knockback.ROLLING_CONTACT_RADIUS", "-475"},
      {"combat.TOWER_HITPOINT_LADDER", R"({"regime":"globals_percent_per_level_compound_floor","cap_level":2147483647})"},
  };
  // The text is printed with the name because several cases share a key.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.name, c.text), "accepted") << c.name << " " << c.text;
}

TEST(CalibInput, AKeySharingAPrefixIsNotBoundByAnother) {
  // "match.MANA_REGEN_MS_1X" is bounded; a key whose name starts the same way is not matched by it.
  EXPECT_TRUE(check_override_limits("match.MANA_REGEN_MS_1", json::Value(std::uint64_t{1} << 40)));
  EXPECT_FALSE(check_override_limits("match.MANA_REGEN_MS_1X", json::Value(std::uint64_t{1} << 40)));
}

TEST(CalibInput, ALongTextIsQuotedByAPrefix) {
  EXPECT_EQ(calib_quoted_prefix("short"), "\"short\"");
  // The prefix is limited to 4 bytes and the full length is appended in parentheses.
  EXPECT_EQ(calib_quoted_prefix(std::string(100, 'a'), 4), "\"aaaa\"... (100 bytes)");
  // Cut at a character boundary: the two bytes of "é" stay together.
  EXPECT_EQ(calib_quoted_prefix("a\xc3\xa9" "bcdef", 2), "\"a\"... (8 bytes)");
  // An opening bracket followed by 5000 digits is 5001 bytes and never closes. The refusal must
  // quote only a prefix and stay under 300 bytes.
  const std::string text = "[" + std::string(5000, '1');
  const std::string message = refusal("match.MAX_MANA", text);
  EXPECT_LT(message.size(), 300u);
  EXPECT_NE(message.find("... (5001 bytes) is not JSON ("), std::string::npos) << message;
}

TEST(CalibInput, NestingIsCountedInTheCallersText) {
  const std::string deep = "\n [" + std::string(125, '[') + std::string(126, ']');
  EXPECT_EQ(refusal("match.MAX_MANA", deep).substr(refusal("match.MAX_MANA", deep).find(" nests")),
            " nests deeper than the 124 levels an override may (at line 2 column 126)");
  // Brackets inside strings do not nest.
  const std::string quoted = "[\"" + std::string(200, '[') + "\"]";
  // Inside a JSON string the 200 brackets are plain characters, so no nesting error may appear.
  EXPECT_EQ(refusal("match.MAX_MANA", quoted).find(" nests"), std::string::npos);
}

}  // namespace
}  // namespace kobrant
