/*
 * Helpers for tests that add made-up cards to a card table and start battles that can play every
 * row. row_named finds a row by name and ends the test through internal_failure when there is
 * none; push, copy_named and push_evolved build on it to append new rows. summary_running and
 * summary_unrun copy the table's card summary and clear or set the `unbuilt` note on the listed
 * rows. every_row and same_decks build the two reset inputs, which plain_battle hands to try_new;
 * battle_at_50ms and put_deployed then work on the resulting BattleState.
 */
#include "card_table_support.hpp"

namespace kobrant::card_table_support {

CardDef copy_named(const CardDb& db, const std::string& from, const std::string& name) {
  // Takes the whole definition of `from`, so the copy keeps all of its values; only the name
  // changes.
  CardDef c = db.card(row_named(db, from));
  c.name = name;
  return c;
}

CardRow push(CardDb& db, CardDef c) {
  auto r = CardDb::push_card(db, std::move(c), std::nullopt);
  // A refused push ends the test here, so callers always get a valid row.
  if (!r) internal_failure(r.error());
  return *r;
}

CardRow push_evolved(CardDb& db, std::vector<CardRow>& made, const std::string& from, const std::string& name,
                     EvoDef e) {
  CardDef c = copy_named(db, from, name);
  // The base is the Knight row whatever `from` is, so the table must hold a Knight.
  e.base = row_named(db, "Knight");
  c.evo = std::move(e);
  made.push_back(push(db, std::move(c)));
  // Returns the row that was just appended to `made`.
  return made.back();
}

CardRow row_named(const CardDb& db, const std::string& name) {
  const auto r = db.find(name);
  if (!r) internal_failure("the card table has no " + name);
  return *r;
}

std::shared_ptr<const CoreCards> summary_running(std::shared_ptr<const CardDb> db, const std::vector<CardRow>& rows) {
  // Works on a copy of the summary that core_cards_of produces, so the edits below stay in the one
  // returned.
  auto facts = std::make_shared<CoreCards>(*core_cards_of(std::move(db)));
  // Clears any `unbuilt` note on each listed row. The rows must lie within the summary's cards.
  for (const CardRow r : rows) facts->cards[r].unbuilt.clear();
  return facts;
}

std::shared_ptr<const CoreCards> summary_unrun(std::shared_ptr<const CardDb> db, const std::vector<CardRow>& rows,
                                               const std::string& why) {
  auto facts = std::make_shared<CoreCards>(*core_cards_of(std::move(db)));
  // Every listed row gets the same note, `why`.
  for (const CardRow r : rows) facts->cards[r].unbuilt = why;
  return facts;
}

ResetObject every_row(std::shared_ptr<const CoreCards> cards) {
  ResetObject o;
  // Lists every row index from 0 up, so the catalogue covers the whole summary.
  for (std::uint16_t r = 0; r < cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.cards = std::move(cards);
  o.card_level = 11;
  o.tower_level = 11;
  return o;
}

ResetArgs same_decks(const CardDb& db, const std::vector<std::string>& deck) {
  ResetArgs a;
  a.seed = 7;
  std::vector<std::int64_t> rows;
  for (const std::string& n : deck) rows.push_back(row_named(db, n));
  // Both sides get the same list of rows, in deck order.
  a.decks = {rows, rows};
  a.start_tick = 100;
  return a;
}

const std::vector<std::string>& plain_deck() {
  static const std::vector<std::string> deck{"Knight", "Archer", "Goblins", "Giant", "Minions", "Cannon", "Valkyrie", "Musketeer"};
  return deck;
}

std::unique_ptr<BattleState> plain_battle(const Table& table) {
  auto st = try_new(every_row(table.cards), same_decks(*table.db, plain_deck()));
  if (!st) internal_failure("test battle: " + st.error());
  return std::move(*st);
}

std::unique_ptr<BattleState> battle_at_50ms(const Table& table, const std::string& tests) {
  auto st = plain_battle(table);
  // The battle is built first and its tick length checked afterwards. Any length but 50 ms stops
  // the test and names `tests` in the failure.
  if (st->calib.tick_ms != 50) internal_failure(tests + " assume 50 ms ticks");
  return st;
}

std::uint32_t put_deployed(BattleState& st, const Table& table, const std::string& card, Team team, Vec2 at) {
  const CardRow row = table.row(card);
  // A card whose core kind is Building spawns as a building entity; every other kind spawns as a
  // troop.
  const EntityKind kind = st.card_of(row).kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
  auto id = st.spawn_now(team, row, 11, at.x, at.y, kind, true);
  if (!id) internal_failure("test unit: " + id.error());
  // Zeroes the slot's deploy_ms so the unit is counted as already deployed.
  st.ents.deploy_ms[id->index] = 0;
  return id->index;
}

}  // namespace kobrant::card_table_support
