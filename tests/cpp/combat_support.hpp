#pragma once
// A battle on a copy of the embedded card table that a test may edit, with units put down
// already deployed, and the crown towers taken off the board when a test wants the field to
// itself.
#include <functional>
#include <memory>

#include "card/card_db.hpp"
#include "fixed/fnv.hpp"
#include "state/battle_state.hpp"

namespace kobrant::combat_test {

using CardEdit = std::function<void(CardDb&)>;
using CalibEdit = std::function<void(Calib&)>;

struct Board {
  std::shared_ptr<const CardDb> db;
  std::unique_ptr<BattleState> st;

  std::uint16_t row(const char* name) const;
  // A deployed unit of the named card at a level (11 unless given).
  EntityId put(Team team, const char* name, Vec2 pos, std::int32_t level = 11);
  // Removes the six crown towers.
  void clear_towers();
  std::uint32_t operator[](EntityId id) const { return id.index; }
};

Board board(const CardEdit& cards = {}, const CalibEdit& calib = {});

// A card of the copy, by name.
CardDef& card(CardDb& db, const char* name);

// The battle's card judge with the row's own refusal lifted, for a test that puts down a card
// whose other mechanics the battle does not run.
std::shared_ptr<const CoreCards> let_through(const BattleState& st, std::uint16_t row);

// Marks units a and b as the last separation leaves a stalled walker and what it passes through:
// a pair a stall let in, which the separation parts at walking pace.
inline void let_in(Entities& e, std::uint32_t a, std::uint32_t b) {
  e.stall_through[a].push_back(e.id_of(b));
  e.stall_through[b].push_back(e.id_of(a));
}

// Pieces of the replayed battles' per-tick digests.
inline void feed_point(Fnv64& f, Vec2 p) {
  f.i32(p.x);
  f.i32(p.y);
}
// The slot count, then each slot's liveness and generation and, for a live unit, its place,
// facing and hitpoints, followed by what the test's `rest` adds.
template <class Rest>
void feed_slots(Fnv64& f, const Entities& e, Rest&& rest) {
  f.u32(static_cast<std::uint32_t>(e.slot_count()));
  for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
    f.byte(e.alive[s] ? 1 : 0);
    f.u32(e.generation[s]);
    if (!e.alive[s]) continue;
    feed_point(f, e.pos[s]);
    feed_point(f, e.facing[s]);
    f.i32(e.hp[s]);
    rest(s);
  }
}
inline void feed_id(Fnv64& f, const std::optional<EntityId>& id) {
  f.byte(id ? 1 : 0);
  if (id) {
    f.u32(id->index);
    f.u32(id->generation);
  }
}

}  // namespace kobrant::combat_test
