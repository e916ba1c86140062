// The card table document: the whole text read at once, its messages and positions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cardtable/raw_cards_file.hpp"
#include "card_block_cases.hpp"

namespace kobrant {
namespace card_document_test {

// Reads the whole text as one document and renders it as its compact form, or as "ERR " plus the
// message, so each case compares as one string.
std::string doc(std::string_view text) {
  auto r = RawCardsFile::deserialize_text(text);
  if (!r) return "ERR " + r.error();
  return testing::show_ok(*r);
}

// A document around one part: the rest empty.
std::string with_cards(const std::string& cards) { return R"({"cards":[)" + cards + "]}"; }

TEST(CardDocument, MessagesAndPositions) {
  // This is what a document holding only an empty `cards` list renders to. Every other table is
  // empty, `version` is the empty string, and the keys are in alphabetical order.
  const char* empty =
      R"({"area_effect_objects":{},"cards":[],"evolutions":[],"globals":{},"hero_forms":[],"projectiles":{},"rarities":{},"towers":[],"units":{},"version":""})";
  const std::pair<std::string, std::string> cases[] = {
      {"", "ERR EOF while parsing a value at line 1 column 0"},
      {"   \n  ", "ERR EOF while parsing a value at line 2 column 2"},
      {"[]", "ERR invalid length 1, expected struct RawCardsFile with 10 elements at line 1 column 2"},
      {R"(["v"])", "ERR invalid length 1, expected struct RawCardsFile with 10 elements at line 1 column 5"},
      {R"(["",[]])", empty},
      {R"(["v",[],[],{},{},{},{},{},[],[],1])", "ERR trailing characters at line 1 column 33"},
      {"{}", "ERR missing field `cards` at line 1 column 2"},
      {R"({"cards":[]})", empty},
      {"{\n  \"cards\": []\n}", empty},
      {"null", "ERR invalid type: null, expected struct RawCardsFile at line 1 column 4"},
      {"5", "ERR invalid type: integer `5`, expected struct RawCardsFile at line 1 column 1"},
      {R"({"cards":[]} x)", "ERR trailing characters at line 1 column 14"},
      {R"({"cards":[]}{})", "ERR trailing characters at line 1 column 13"},
      {R"({"cards":null})", "ERR invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"cards":[],"towers":null})", "ERR invalid type: null, expected a sequence at line 1 column 25"},
      {R"({"cards":[],"version":null})", "ERR invalid type: null, expected a string at line 1 column 26"},
      {R"({"cards":[],"units":null})", "ERR invalid type: null, expected a map at line 1 column 24"},
      {R"({"cards":[],"evolutions":{}})", "ERR invalid type: map, expected a sequence at line 1 column 25"},
      {R"({"cards":[],"cards":[]})", "ERR duplicate field `cards` at line 1 column 19"},
      {R"({"cards":[],"buffs":{"x":[1,{"y":2,"y":3}]},"provenance":"z"})", empty},
      // Rows and their kinds.
      {with_cards(R"({"name":"K","kind":"Troop"})"),
       "ERR unknown variant `Troop`, expected one of `troop`, `building`, `spell` at line 1 column 36"},
      {with_cards(R"({"name":"K","kind":"troop","damage":1,"damage":2})"),
       "ERR duplicate field `damage` at line 1 column 56"},
      {with_cards("null"), "ERR invalid type: null, expected struct RawCard at line 1 column 14"},
      {with_cards(R"(["K",null,"troop"])"),
       "ERR invalid length 3, expected struct RawCard with 101 elements at line 1 column 28"},
      {with_cards(R"({"name":"K","kind":"troop"},)"), "ERR trailing comma at line 1 column 39"},
      {R"({"cards":[{"name":"K","kind":"troop"})", "ERR EOF while parsing a list at line 1 column 37"},
      {"{\"cards\":[\n{\"name\":\"K\",\n\"kind\":\"troop\",\n\"elixir\":\"3\"}]}",
       "ERR invalid type: string \"3\", expected i32 at line 4 column 12"},
      // Named tables: a later repeat stands; a unit row is kept whatever it holds.
      {R"({"cards":[],"rarities":{"A":{"level_count":1},"A":{"level_count":2}}})",
       R"({"area_effect_objects":{},"cards":[],"evolutions":[],"globals":{},"hero_forms":[],"projectiles":{},"rarities":{"A":{"level_count":2}},"towers":[],"units":{},"version":""})"},
      {R"({"cards":[],"area_effect_objects":{"Z":{"damage":1},"Z":{"damage":2}}})",
       R"({"area_effect_objects":{"Z":{"damage":2}},"cards":[],"evolutions":[],"globals":{},"hero_forms":[],"projectiles":{},"rarities":{},"towers":[],"units":{},"version":""})"},
      {R"({"cards":[],"rarities":{"A":{},"B":[],"C":{"level_count":null}}})",
       R"({"area_effect_objects":{},"cards":[],"evolutions":[],"globals":{},"hero_forms":[],"projectiles":{},"rarities":{"A":{},"B":{},"C":{}},"towers":[],"units":{},"version":""})"},
      {R"({"cards":[],"units":{"U":5}})",
       R"({"area_effect_objects":{},"cards":[],"evolutions":[],"globals":{},"hero_forms":[],"projectiles":{},"rarities":{},"towers":[],"units":{"U":5},"version":""})"},
      {R"({"cards":[],"area_effect_objects":{"Z":null}})",
       "ERR invalid type: null, expected struct RawAreaEffect at line 1 column 43"},
      {R"({"cards":[],"area_effect_objects":{"Z" {}}})", "ERR expected `:` at line 1 column 40"},
      {R"({"cards":[],"area_effect_objects":{"Z":{"buff":"x"}}})",
       "ERR invalid type: string \"x\", expected struct RawBuff at line 1 column 50"},
      {R"({"cards":[],"rarities":{"A":{"level_count":1.5}}})",
       "ERR invalid type: floating point `1.5`, expected i32 at line 1 column 46"},
  };
  // The input is streamed with each failure so the failing row can be found.
  for (const auto& [input, expected] : cases) EXPECT_EQ(doc(input), expected) << input;
}

TEST(CardDocument, NestingLimit) {
  // The root object, `units` and the arrays under it: 127 levels are read, the 128th refused.
  auto nested = [](std::size_t arrays) {
    // The text up to `"U":` is 25 characters long. With 126 arrays the last `[` therefore falls at
    // column 151, where the limit error is reported.
    return R"({"cards":[],"units":{"U":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
  };
  // Only the first four characters are compared, because a successful read renders starting with
  // `{"area_effect_objects"`.
  EXPECT_EQ(doc(nested(125)).substr(0, 4), "{\"ar");
  EXPECT_EQ(doc(nested(126)), "ERR recursion limit exceeded at line 1 column 151");
  // A value skipped under an unknown key spends nothing.
  std::string skipped = R"({"cards":[],"deep":)" + std::string(300, '[') + std::string(300, ']') + "}";
  // At 300 levels this goes far past the limit that applies under a known key, yet it still reads.
  EXPECT_EQ(doc(skipped).substr(0, 4), "{\"ar");
}

TEST(CardDocument, SmallTable) {
  // The fixture is read whole, in binary mode, from the directory named by KOBRANT_FIXTURES.
  std::ifstream in(std::string(KOBRANT_FIXTURES) + "/card_rows/small_table.json", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  auto r = RawCardsFile::deserialize_text(s.str());
  // ASSERT ends the test on failure, because every check below dereferences r.
  ASSERT_TRUE(r) << r.error();
  const RawCardsFile& f = *r;
  EXPECT_EQ(f.version, "test-1");
  ASSERT_EQ(f.cards.size(), 3u);
  EXPECT_EQ(f.cards[0].name, "Knight");
  EXPECT_EQ(f.cards[0].damage, 160);
  EXPECT_EQ(f.cards[1].kind, CardKind::Spell);
  // Both the spell block and its area effect are optional, so both are checked before the buff
  // name is read.
  ASSERT_TRUE(f.cards[1].spell && f.cards[1].spell->area_effect_object);
  EXPECT_EQ(f.cards[1].spell->area_effect_object->buff->name, "ZapStun");
  EXPECT_EQ(f.cards[2].name, "Cannon");
  EXPECT_EQ(f.cards[2].kind, CardKind::Building);
  EXPECT_EQ(f.cards[2].damage, 120);
  ASSERT_EQ(f.towers.size(), 2u);
  EXPECT_EQ(f.towers[1].name, "PrincessTower");
  ASSERT_EQ(f.units.size(), 2u);
  // "Odd" holds a plain integer. The units table stores rows as raw values, so this loads here and
  // fails only when read as a card at the end.
  EXPECT_EQ(f.units.begin()->first, "Odd");
  EXPECT_EQ(json::write_compact(f.units.at("Skeleton")),
            R"({"hitpoints":80,"name":"Skeleton","source_table":"characters"})");
  EXPECT_EQ(f.rarities.at("Common").multiplier_percent_by_level, (std::vector<std::int32_t>{100, 110}));
  EXPECT_EQ(f.rarities.at("Rare").relative_level, 2);
  // A rarity without level_count leaves that optional empty.
  EXPECT_FALSE(f.rarities.at("Blank").level_count);
  EXPECT_EQ(f.area_effect_objects.at("Freeze").life_duration_ms, 4000);
  EXPECT_EQ(f.area_effect_objects.at("Zone").life_duration_ms, 1000);
  EXPECT_EQ(f.projectiles.size(), 1u);
  // Globals are raw values too, so they are compared through their compact text.
  EXPECT_EQ(json::write_compact(f.globals.at("NAMES")), R"(["a","b"])");
  ASSERT_EQ(f.evolutions.size(), 1u);
  EXPECT_TRUE(f.hero_forms.empty());

  // A kept unit row is read later with the value reader, after the loader sets its kind.
  json::Value unit = f.units.at("Skeleton");
  // The Skeleton row is an object, as its compact form above shows, so as_object yields its
  // entries. The appended `kind` then lets the row read as a full card.
  unit.as_object()->emplace_back("kind", json::Value(std::string("troop")));
  auto row = RawCard::deserialize_value(std::move(unit));
  ASSERT_TRUE(row) << row.error();
  EXPECT_EQ(row->hitpoints, 80);
  // Read through the value reader, the error has no position.
  EXPECT_EQ(RawCard::deserialize_value(json::Value(f.units.at("Odd"))).error(),
            "invalid type: integer `5`, expected struct RawCard");
}

}  // namespace
}  // namespace kobrant

namespace kobrant::embedded {
// The compiled-in table text, linked in as a string view.
extern const std::string_view cards_json;
}  // namespace kobrant::embedded

namespace kobrant {
namespace card_document_test {

// The compiled-in table is the one a battle loads: it must read whole, rows and tables alike.
TEST(CardDocument, EmbeddedTableReads) {
  auto r = RawCardsFile::deserialize_text(embedded::cards_json);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version, "kobrant-1");
  // There must be at least 30 cards, and the first three names fix the order of the rows.
  ASSERT_GE(r->cards.size(), 30u);
  EXPECT_EQ(r->cards[0].name, "Knight");
  EXPECT_EQ(r->cards[1].name, "Archer");
  EXPECT_EQ(r->cards[2].name, "Goblins");
  EXPECT_EQ(r->towers.size(), 2u);
  EXPECT_FALSE(r->rarities.empty());
  EXPECT_FALSE(r->units.empty());
}

}  // namespace
}  // namespace kobrant
