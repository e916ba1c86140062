#pragma once
// What the status code reads of the card database beyond the battle's card summary, and the few
// small rules its steps share.
#include <cstdint>
#include <limits>
#include <span>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

// The whole definition of a card row; null without a database.
inline const CardDef* full_def(const BattleState& st, std::uint16_t row) {
  const CardDb* db = st.combat_db();
  return db != nullptr ? &db->card(row) : nullptr;
}

// A hit that takes everything the unit has left: its shield and hitpoints, at least 1.
inline std::int32_t lethal_amount(std::int32_t shield, std::int32_t hp) {
  const std::int64_t sum = std::int64_t{std::max(shield, 0)} + std::max(hp, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 1, std::numeric_limits<std::int32_t>::max()));
}

// Calls f(slot, four) for every slot in slot order, `four` an iterator at the slot's first buff
// slot: the column's length is checked once here instead of at every slot.
template <class F>
void walk_unit_buffs(Entities& ents, F&& f) {
  const auto slots = static_cast<std::uint32_t>(ents.slot_count());
  const std::size_t need = std::size_t{slots} * kBuffSlotsPerUnit;
  if (ents.buffs.size() < need) column_index_failure(need - 1, ents.buffs.size());
  auto next = ents.buffs.begin();
  for (std::uint32_t s = 0; s < slots; ++s) {
    const auto four = next;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) ++next;
    f(s, four);
  }
}

// Whether any of the four slots at `four` passes the test: most units hold no buff, and the
// passes over the slots skip them with one straight look instead of their loops.
template <class It, class Test>
bool any_buff_slot(It four, Test test) {
  bool any = false;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k, ++four) any |= test(*four);
  return any;
}

// Empties the unit's slots holding the buff of one of the levels (a ramp's, when it drops).
void drop_buffs(Entities& ents, std::uint32_t slot, std::span<const RampLevel> levels);

}  // namespace kobrant
