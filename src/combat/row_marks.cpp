/*
 * Or-s together the mechanic marks of every live unit's card rows and caches the result in
 * scratch, keyed by the card database, creation counter, free-list size and slot count. A call
 * with all four unchanged returns the cached marks without a walk, and forget_row_marks clears the
 * cached database so the next call walks again.
 */
#include "combat/row_marks.hpp"

#include "card/card_db.hpp"
#include "combat/hero_attack.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

std::uint16_t live_row_marks(BattleState& st) {
  const CardDb* db = st.combat_db();
  if (db == nullptr) return 0;
  auto& seen = st.scratch.row_marks;
  const std::size_t n = st.ents.slot_count();
  // A slot lives or dies only by an insert, which counts itself, or a removal, which frees the
  // slot; an insert takes a freed slot back, but it counts.
  const std::uint32_t created = st.ents.creation_counter;
  const std::size_t freed = st.ents.free.size();
  // A cache hit needs all four keys to match.
  if (seen.db.get() == db && seen.created == created && seen.freed == freed && seen.slots == n) return seen.marks;
  std::uint16_t marks = 0;
  const std::uint32_t hero_forms = first_hero_form_row(*db);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!st.ents.alive[s]) continue;
    if (st.ents.card[s] >= hero_forms) marks |= row_marks::kHeroForm;
    const CardDef& def = db->card(st.ents.card[s]);
    if (def.enchant) marks |= row_marks::kEnchant;
    if (def.idle_buff) marks |= row_marks::kIdleBuff;
    if (def.evo && def.evo->barrel) marks |= row_marks::kBarrel;
    if (def.transform_at_hp) marks |= row_marks::kTransform;
    if (def.hide) marks |= row_marks::kHide;
    if (def.charge) marks |= row_marks::kCharge;
    const CoreCard& core = st.cards->card(st.ents.card[s]);
    // A spawner or a life state in either summary of the row sets the spawn mark.
    if (def.spawner || def.life_state || core.spawner || core.life_state_action_delay_ms) marks |= row_marks::kSpawns;
    if (core.attach_on_arc) marks |= row_marks::kArcMount;
    if (def.mana && def.mana->collect) marks |= row_marks::kManaCollect;
  }
  seen.db = st.cards->db;
  seen.created = created;
  seen.freed = freed;
  seen.slots = n;
  seen.marks = marks;
  return marks;
}

// With the stored database cleared, the check against the non-null database fails, so the next
// reading walks every slot.
void forget_row_marks(BattleState& st) { st.scratch.row_marks.db.reset(); }

}  // namespace kobrant
