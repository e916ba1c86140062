#pragma once
// Made-up cards on the compiled-in table, and the reset of a battle that can play every row.
#include <memory>
#include <string>
#include <vector>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace kobrant::card_table_support {

// A copy of the row `from` under another name.
CardDef copy_named(const CardDb& db, const std::string& from, const std::string& name);
// Appends the card as a row of its own.
CardRow push(CardDb& db, CardDef c);
CardRow row_named(const CardDb& db, const std::string& name);
// Appends a copy of the row `from` under `name` as an evolution (its base the Knight) with the
// block `e`, and lists the new row in `made`.
CardRow push_evolved(CardDb& db, std::vector<CardRow>& made, const std::string& from, const std::string& name,
                     EvoDef e);

// A table of made-up cards and the battle's summary of it.
struct Table {
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;
  CardRow row(const std::string& name) const { return row_named(*db, name); }
};
// The battle's card summary of the table, the listed rows set down though mechanics of theirs
// are not run.
std::shared_ptr<const CoreCards> summary_running(std::shared_ptr<const CardDb> db, const std::vector<CardRow>& rows);
// The battle's card summary of the table, the listed rows marked as needing a mechanic it does not
// run (`why`), so that a test of a refusal does not hang on which mechanics the battle runs today.
std::shared_ptr<const CoreCards> summary_unrun(std::shared_ptr<const CardDb> db, const std::vector<CardRow>& rows,
                                               const std::string& why);

// Every row in the catalogue, cards and towers at level 11.
ResetObject every_row(std::shared_ptr<const CoreCards> cards);
// Seed 7, tick 100, both sides with the same deck of named cards.
ResetArgs same_decks(const CardDb& db, const std::vector<std::string>& deck);
// The plain deck the deploy and status tests share.
const std::vector<std::string>& plain_deck();
// The compiled-in table with the buffs appended, named `prefix` and their index; `first` gets
// the first new buff row.
template <class Buff, class Make>
CardDb table_with_buffs(const std::string& prefix, Make make, std::uint16_t& first) {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure(loaded.error());
  CardDb db = std::move(*loaded);
  first = static_cast<std::uint16_t>(db.buffs.size());
  for (std::uint16_t b = 0; b < static_cast<std::uint16_t>(Buff::Count); ++b) {
    db.buffs.push_back(make(static_cast<Buff>(b)));
    db.buff_names.push_back(prefix + std::to_string(b));
  }
  return db;
}
// A battle on the table with every row, both sides with the plain deck.
std::unique_ptr<BattleState> plain_battle(const Table& table);
// The same, for tests whose figures assume 50 ms ticks (`tests` names them in the failure).
std::unique_ptr<BattleState> battle_at_50ms(const Table& table, const std::string& tests);
// Sets a unit of the named card down now at level 11, deployed, and returns its slot.
std::uint32_t put_deployed(BattleState& st, const Table& table, const std::string& card, Team team, Vec2 at);

}  // namespace kobrant::card_table_support
