/*
 * Checks how card_globals_of reads the globals object of cards.json. Each test parses JSON text,
 * converts it, and compares either the filled CardGlobals fields or the exact error string. Clone
 * keys land in fixed slots of the clone_numbers and clone_flags arrays, and absent keys stay
 * empty. A value of the wrong JSON type ends the load with an error that names the key.
 */
#include <gtest/gtest.h>

#include <string>

#include "card/card_globals.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_globals_test {

// Parses the text as JSON and hands its top-level object to card_globals_of; a parse failure is
// recorded as a test failure.
std::expected<CardGlobals, std::string> globals_of(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return card_globals_of(*v->as_object());
}

TEST(CarddbGlobals, ReadsNumbersAndFlags) {
  auto g = globals_of(
      R"({"MIRROR_LEVEL_OFFSET":1,"CLONE_LEVEL_OFFSET":-2147483648,"CLONE_DISTANCE_Y":250,)"
      R"("CLONE_MOVE_PARENT":true,"CLONE_INHERIT_CHARGE":false,"MIRROR_CAP_TO_MAX_LEVEL":"x"})");
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->mirror_level_offset, 1);
  // INT32_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(g->clone_numbers[0], -2147483647 - 1);
  EXPECT_EQ(g->clone_numbers[1], std::nullopt);
  EXPECT_EQ(g->clone_numbers[2], 250);
  EXPECT_EQ(g->clone_flags[2], true);
  EXPECT_EQ(g->clone_flags[7], false);
  EXPECT_EQ(g->clone_flags[0], std::nullopt);

  // MIRROR_CAP_TO_MAX_LEVEL is not read: the string "x" above was accepted, and true alone leaves
  // the result equal to a default CardGlobals.
  auto only_unread = globals_of(R"({"MIRROR_CAP_TO_MAX_LEVEL":true})");
  ASSERT_TRUE(only_unread);
  EXPECT_EQ(*only_unread, CardGlobals{});
}

TEST(CarddbGlobals, WrongTypesEndTheLoad) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Integers must be whole JSON numbers within 32 bits, so 250.0, 4294967296, null and a quoted
  // "3" are all refused, and booleans accept neither 1 nor 0.
  const Case cases[] = {
      {R"({"CLONE_DISTANCE_Y":250.0})", "cards.json globals.CLONE_DISTANCE_Y = 250.0 is not an integer"},
      {R"({"CLONE_LEVEL_OFFSET":4294967296})", "cards.json globals.CLONE_LEVEL_OFFSET = 4294967296 is not an integer"},
      {R"({"CLONE_DISTANCE_X":null})", "cards.json globals.CLONE_DISTANCE_X = null is not an integer"},
      {R"({"CLONE_DISTANCE_X":"3"})", "cards.json globals.CLONE_DISTANCE_X = \"3\" is not an integer"},
      {R"({"CLONE_MOVE_PARENT":1})", "cards.json globals.CLONE_MOVE_PARENT = 1 is not a boolean"},
      {R"({"CLONE_RESET_TARGET":null})", "cards.json globals.CLONE_RESET_TARGET = null is not a boolean"},
      // The clone keys are read before the mirror key.
      {R"({"MIRROR_LEVEL_OFFSET":true,"CLONE_LEVEL_OFFSET":[]})",
       "cards.json globals.CLONE_LEVEL_OFFSET = [] is not an integer"},
      {R"({"MIRROR_LEVEL_OFFSET":true,"CLONE_PRESERVE_SHIELD":0})",
       "cards.json globals.CLONE_PRESERVE_SHIELD = 0 is not a boolean"},
  };
  for (const auto& c : cases) {
    auto g = globals_of(c.text);
    ASSERT_FALSE(g) << c.text;
    EXPECT_EQ(g.error(), c.error);
  }
}

}  // namespace
}  // namespace kobrant
