/*
 * Checks that card_data_text prints the card database on one line as a tuple of its card list, its
 * buff list and its globals, and that cards_fingerprint is fnv1a64 of that text. The shipped
 * database is loaded once and copied wherever a test edits it, so every change is measured against
 * the same base fingerprint.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "card/card_db.hpp"
#include "fixed/fnv.hpp"
#include "json/value.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace kobrant {
namespace fingerprint_card_data_test {

const CardDb& shipped() {
  // Loaded once per process. A failed load records a test failure and falls back to an empty
  // CardDb, so the non-empty assertions below fail instead of using a missing value.
  static const CardDb db = [] {
    auto loaded = CardDb::load();
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? std::move(*loaded) : CardDb{};
  }();
  return db;
}

// Every global is absent: one offset, three clone numbers and eight clone flags, all printed None.
const std::string kNoGlobals =
    "CardGlobals { mirror_level_offset: None, clone_numbers: [None, None, None], clone_flags: [None, None, None, None, "
    "None, None, None, None] }";

TEST(FingerprintCardData, TupleOfCardsBuffsAndGlobals) {
  // An empty database prints two empty lists and globals with nothing set.
  EXPECT_EQ(card_data_text(CardDb{}), "([], [], " + kNoGlobals + ")");

  const CardDb& db = shipped();
  ASSERT_FALSE(db.cards.empty());
  ASSERT_FALSE(db.buffs.empty());
  std::string cards;
  debug_fmt_card_def_list(cards, db);
  std::string buffs;
  debug_fmt_buff_def_list(buffs, db);
  const std::string text = card_data_text(db);
  EXPECT_EQ(text, "(" + cards + ", " + buffs + ", " + debug_text(db.globals) + ")");
  // The lists, row 0 first, each entry the record's own text.
  std::string each_card;
  for (const CardDef& c : db.cards) each_card += (each_card.empty() ? "" : ", ") + debug_text(c);
  EXPECT_EQ(cards, "[" + each_card + "]");
  std::string each_buff;
  for (const BuffDef& b : db.buffs) each_buff += (each_buff.empty() ? "" : ", ") + debug_text(b);
  EXPECT_EQ(buffs, "[" + each_buff + "]");
  // The first card's name opens the text, which shows the card list is printed first with row 0
  // leading.
  EXPECT_TRUE(text.starts_with("([CardDef { name: \"" + db.cards[0].name + "\", unit_name: "));
  EXPECT_EQ(db.cards_fingerprint(), fnv1a64(text));
  // One line, whatever the data.
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(FingerprintCardData, DatabaseWithoutBuffsPrintsAnEmptyMiddle) {
  CardDb db = shipped();
  db.buffs.clear();
  const std::string text = card_data_text(db);
  EXPECT_NE(text.find(" }], [], CardGlobals { "), std::string::npos);
}

TEST(FingerprintCardData, MissingCloneGlobalsPrintAbsentEntries) {
  auto doc = json::parse(embedded::cards_json);
  ASSERT_TRUE(doc) << doc.error();
  json::Value* globals = doc->find("globals");
  // Removes every globals key starting with CLONE_ and reloads from the rewritten compact JSON.
  ASSERT_TRUE(globals && globals->as_object());
  std::erase_if(*globals->as_object(), [](const json::Member& m) { return m.first.starts_with("CLONE_"); });
  auto db = CardDb::load_text(json::write_compact(*doc));
  ASSERT_TRUE(db) << db.error();
  const std::string text = card_data_text(*db);
  // The mirror offset keeps its value while each clone entry prints None, so a missing key is
  // shown as absent rather than as a number.
  EXPECT_TRUE(text.ends_with(
      ", CardGlobals { mirror_level_offset: Some(1), clone_numbers: [None, None, None], clone_flags: [None, None, "
      "None, None, None, None, None, None] })"))
      << text.substr(text.size() - 200);
}

TEST(FingerprintCardData, EveryPrintedChangeChangesTheFingerprint) {
  const std::uint64_t base = shipped().cards_fingerprint();
  // A copy and a fresh reload both hash the same, so the fingerprint depends on the data alone.
  EXPECT_EQ(CardDb(shipped()).cards_fingerprint(), base);
  auto reloaded = CardDb::load();
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->cards_fingerprint(), base);

  struct Change {
    const char* what;
    std::function<void(CardDb&)> apply;
  };
  // The changes cover values, names, an optional block, row order, row count and globals. Each
  // printed difference must move the hash, including swaps that keep the same rows.
  const Change changes[] = {
      {"one card value", [](CardDb& d) { d.cards[0].hitpoints += 1; }},
      {"a card name", [](CardDb& d) { d.cards[0].name += "x"; }},
      {"an optional block", [](CardDb& d) { d.cards[0].projectile = ProjectileDef{}; }},
      {"two cards swapped", [](CardDb& d) { std::swap(d.cards[0], d.cards[1]); }},
      {"a card removed", [](CardDb& d) { d.cards.pop_back(); }},
      {"one buff value", [](CardDb& d) { d.buffs[0].speed_pct -= 1; }},
      {"two buff rows swapped", [](CardDb& d) { std::swap(d.buffs[0], d.buffs[1]); }},
      {"a buff added", [](CardDb& d) { d.buffs.push_back(BuffDef{}); }},
      {"a global", [](CardDb& d) { d.globals.clone_numbers[2] = 251; }},
      {"a global removed", [](CardDb& d) { d.globals.mirror_level_offset.reset(); }},
  };
  for (const Change& c : changes) {
    // Each change starts from a fresh copy of the shipped database, so changes never stack.
    CardDb db = shipped();
    c.apply(db);
    EXPECT_NE(db.cards_fingerprint(), base) << c.what;
  }
}

}  // namespace fingerprint_card_data_test
}  // namespace kobrant
