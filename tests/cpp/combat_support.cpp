/*
 * Builds test battles on an editable copy of the embedded card table. board() takes that table,
 * applies the test's card and calibration edits, and resets a battle with a fixed seed and a
 * one-Knight deck for each side. put() then places units that are already deployed, and
 * clear_towers() removes any live crown towers so a test has the field to itself.
 */
#include "combat_support.hpp"

#include "calib/calib_shipped.hpp"
#include "state/reset.hpp"

namespace kobrant::combat_test {

namespace {
const CardDb& embedded() {
  // The table is loaded once and kept for every later call; a failed load stops the test with the
  // loader's error.
  static const CardDb db = [] {
    auto d = CardDb::load();
    if (!d) internal_failure("embedded card table: " + d.error());
    return std::move(*d);
  }();
  return db;
}
}  // namespace

CardDef& card(CardDb& db, const char* name) { return db.card_mut(*db.find(name)); }

std::shared_ptr<const CoreCards> let_through(const BattleState& st, std::uint16_t row) {
  auto cards = std::make_shared<CoreCards>(*st.cards);
  // Emptying the row's unbuilt text lifts its refusal on a copy of the card judge, so the battle's
  // own judge stays as it was.
  cards->cards[row].unbuilt.clear();
  return cards;
}

std::uint16_t Board::row(const char* name) const { return *db->find(name); }

EntityId Board::put(Team team, const char* name, Vec2 pos, std::int32_t level) {
  const std::uint16_t r = row(name);
  const EntityKind kind = db->card(r).kind == CardKind::Building ? EntityKind::Building : EntityKind::Troop;
  auto made = st->spawn_now(team, r, level, pos.x, pos.y, kind, true);
  if (!made) internal_failure("test unit refused: " + made.error());
  // A zero deploy countdown lets the unit act at once, and the grid is rebuilt so lookups find it.
  st->ents.deploy_ms[made->index] = 0;
  st->on_deployed(made->index);
  st->rebuild_grid();
  return *made;
}

void Board::clear_towers() {
  for (auto& side : st->towers)
    for (auto& t : side)
      if (t && st->ents.is_live(*t)) st->ents.remove(*t);
  st->rebuild_grid();
}

Board board(const CardEdit& cards, const CalibEdit& calib) {
  CardDb copy = embedded();
  if (cards) cards(copy);
  Board b;
  b.db = std::make_shared<const CardDb>(std::move(copy));
  Calib c = shipped_calib_clone();
  if (calib) calib(c);
  ResetObject o;
  o.cards = core_cards_of(b.db);
  // Every row of the edited table goes into the catalogue.
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.own_calib = &c;
  ResetArgs a;
  a.seed = 5;
  const auto knight = static_cast<std::int64_t>(*b.db->find("Knight"));
  a.decks = {{knight}, {knight}};
  auto st = try_new(o, a);
  if (!st) internal_failure("test reset refused: " + st.error());
  b.st = std::move(*st);
  return b;
}

}  // namespace kobrant::combat_test
