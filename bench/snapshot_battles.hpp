/*
 * Provides the battles the snapshot benchmarks share. object() loads the embedded card table once
 * into a static ResetObject, with every card row in the catalogue and cards and towers at level
 * 11. battle() resets from it with a fixed seed and shuffled decks, places mirrored troops, and
 * then runs the given number of ticks. Failures throw std::runtime_error rather than being
 * reported.
 */
#pragma once
// The two battles the snapshot benchmarks time: an idle one (the six crown towers) and one of 40
// units (the towers and 34 troops, a few ticks into the fight).
#include <memory>
#include <stdexcept>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace kobrant::snapshot_bench {

inline const ResetObject& object() {
  // Built on first call and shared by every later battle, so the card table is loaded only once
  // per process.
  static const ResetObject o = [] {
    auto db = CardDb::load();
    if (!db) throw std::runtime_error(db.error());
    ResetObject r;
    r.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
    for (std::uint16_t row = 0; row < r.cards->cards.size(); ++row) r.catalogue.push_back(row);
    r.card_level = 11;
    r.tower_level = 11;
    return r;
  }();
  return o;
}

inline std::unique_ptr<BattleState> battle(int troops_per_side, std::uint32_t ticks) {
  const ResetObject& o = object();
  ResetArgs a;
  a.seed = 42;
  a.shuffle = 1;
  for (int t = 0; t < 2; ++t) {
    a.decks.emplace_back();
    for (const char* n : {"Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"})
      a.decks.back().push_back(*o.cards->row_of(n));
  }
  const char* kinds[] = {"Knight", "Archer", "Giant", "Barbarians"};
  for (int i = 0; i < troops_per_side; ++i) {
    for (std::int64_t team = 0; team < 2; ++team) {
      // Six troops per row, 45000 apart, and Red mirrored across 576000; for example i = 7 puts an
      // Archer at x 81000, with Blue at y 96000 and Red at 480000.
      const std::int32_t x = 36000 + (i % 6) * 45000;
      const std::int32_t y = 60000 + (i / 6) * 36000;
      a.spawns.push_back(SetupSpawnArg{team, *o.cards->row_of(kinds[i % 4]), x, team == 0 ? y : 576000 - y, -1});
    }
  }
  auto st = try_new(o, a);
  if (!st) throw std::runtime_error(st.error());
  // A count of zero returns the battle exactly as reset made it.
  for (std::uint32_t t = 0; t < ticks; ++t) (*st)->tick_once();
  return std::move(*st);
}

}  // namespace kobrant::snapshot_bench
