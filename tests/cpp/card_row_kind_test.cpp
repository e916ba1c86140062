// The card kind: a name, or an object of one name whose value is null; the two readers refuse
// some inputs in different words.
#include <gtest/gtest.h>

#include "cardtable/card_kind.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_row_kind_test {

using testing::Case;

TEST(CardRowKind, BothReaders) {
  const char* unknown = "unknown variant `Troop`, expected one of `troop`, `building`, `spell`";
  const Case cases[] = {
      {R"("troop")", R"("troop")", "="},
      {R"("building")", R"("building")", "="},
      {R"( "spell" )", R"("spell")", "="},
      {R"({"troop":null})", R"("troop")", "="},
      {R"({ "spell" : null })", R"("spell")", "="},
      {R"("Troop")", "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell` at line 1 column 7",
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell`"},
      {R"({"Troop":null})", "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell` at line 1 column 8",
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell`"},
      {R"("")", "ERR unknown variant ``, expected one of `troop`, `building`, `spell` at line 1 column 2",
       "ERR unknown variant ``, expected one of `troop`, `building`, `spell`"},
      // The text reader names the unknown key before it looks at the value.
      {R"({"Troop":5})", "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell` at line 1 column 8",
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell`"},
      {R"({"troop":1})", "ERR invalid type: integer `1`, expected unit at line 1 column 10",
       "ERR invalid type: integer `1`, expected unit"},
      {R"({"troop":{}})", "ERR invalid type: map, expected unit at line 1 column 9",
       "ERR invalid type: map, expected unit"},
      {"{}", "ERR expected value at line 1 column 2", "ERR invalid value: map, expected map with a single key"},
      {R"({"troop":null,"spell":null})", "ERR expected value at line 1 column 13",
       "ERR invalid value: map, expected map with a single key"},
      {"null", "ERR expected value at line 1 column 1", "ERR invalid type: null, expected string or map"},
      {"3", "ERR expected value at line 1 column 1", "ERR invalid type: integer `3`, expected string or map"},
      {"true", "ERR expected value at line 1 column 1", "ERR invalid type: boolean `true`, expected string or map"},
      {R"(["troop"])", "ERR expected value at line 1 column 1", "ERR invalid type: sequence, expected string or map"},
      {"{1:null}", "ERR key must be a string at line 1 column 2", "PARSE key must be a string at line 1 column 2"},
      {"", "ERR EOF while parsing a value at line 1 column 0", "PARSE EOF while parsing a value at line 1 column 0"},
  };
  // Each case runs through both entry points: one reads straight from a `Cursor`, the other from
  // an already parsed `json::Value`.
  testing::run_cases(
      cases, std::size(cases), [](json::Cursor& c) { return CardKind::deserialize_text(c); },
      [](json::Value&& v) { return CardKind::deserialize_value(std::move(v)); });
  EXPECT_EQ(CardKind::variant_index("Troop").error(), unknown);
}

// The text option reader takes null as an empty result and the object form as a present kind.
TEST(CardRowKind, OptionalTextAndNames) {
  json::Cursor a(" null");
  auto none = CardKind::deserialize_option_text(a);
  ASSERT_TRUE(none);
  // The read succeeded and holds nothing, so null is not treated as an error.
  EXPECT_FALSE(*none);
  json::Cursor b("nux");
  // "nux" fails at column 3, the 'x', because it starts like null but is not.
  EXPECT_EQ(CardKind::deserialize_option_text(b).error(), "expected ident at line 1 column 3");
  json::Cursor e("nul");
  // "nul" runs out of input at column 3 and reports EOF rather than a bad identifier.
  EXPECT_EQ(CardKind::deserialize_option_text(e).error(), "EOF while parsing a value at line 1 column 3");
  json::Cursor d(R"({"building":null})");
  auto some = CardKind::deserialize_option_text(d);
  ASSERT_TRUE(some && *some);
  EXPECT_EQ(**some, CardKind::Building);
  EXPECT_EQ(CardKind(CardKind::Spell).name(), "spell");
  // `Building` converts to 1, its position in the message's list of troop, building, spell.
  EXPECT_EQ(static_cast<int>(CardKind::Building), 1);
}

}  // namespace
}  // namespace kobrant
