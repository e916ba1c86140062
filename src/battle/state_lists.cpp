/*
 * Scans every entity slot in slot order, skips dead ones, reads each live one through
 * EntityState::of and identifies it by its uid, 2 × team_seq + team. mechanic_list appends only to
 * the vector that `which` selects and never clears `out`, so repeated calls accumulate rows.
 * debug_units and debug_contact cover troops only and return fresh vectors. debug_nudge is the one
 * function here that writes to the battle: it moves an entity found by uid and then rebuilds the
 * grid.
 */
#include "battle/state_lists.hpp"

#include "fixed/checked.hpp"
#include "battle/state_json.hpp"

namespace kobrant {

namespace {

// Rounds toward negative infinity, where plain `/` truncates toward zero: for a = -1, b = 18, q
// starts at 0, the remainder -1 is nonzero and the signs differ, so q becomes -1; b must be
// nonzero.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  std::int32_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void mechanic_list(const BattleState& st, MechanicList which, MechanicLists& out) {
  const CardDb& db = *st.cards->db;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s]) continue;
    const EntityState v = EntityState::of(st, s);
    const CardDef& card = db.card(v.card);
    const std::int64_t uid = v.uid();
    switch (which) {
      case MechanicList::Hidden:
        if (v.hidden) out.hidden.push_back(uid);
        break;
      // Spawner, EnchantTimer, Charge and Hide pick entities by their card definition, so idle
      // entities of those cards are listed too; Hidden, Enchant, Rider and Clone pick by the
      // entity's current state.
      case MechanicList::Spawner:
        if (card.spawner) out.spawners.push_back({uid, v.spawn_ms, v.spawn_wave_left});
        break;
      case MechanicList::Enchant:
        if (v.enchant)
          out.enchants.push_back({uid, live_uid(st, v.enchant->source), v.enchant->count, v.enchant->finish_ms});
        break;
      case MechanicList::EnchantTimer:
        if (card.enchant)
          out.enchant_timers.push_back({uid, v.enchant_state, v.enchant_ms,
                                        static_cast<std::int64_t>(st.ents.enchant_picks[s].size())});
        break;
      case MechanicList::Charge:
        if (card.charge) out.charges.push_back({uid, v.charged ? 1 : 0, v.charge_progress});
        break;
      case MechanicList::Hide:
        if (card.hide) out.hides.push_back({uid, v.hide, v.hide_ms});
        break;
      case MechanicList::Rider:
        if (v.mount) out.riders.push_back({uid, live_uid(st, v.mount)});
        break;
      case MechanicList::Clone:
        // An entity is listed while it is cloned or while grounded_ms is still positive; `cloned`
        // is written as 1 or 0.
        if (v.cloned || v.grounded_ms > 0) out.clones.push_back({uid, v.cloned ? 1 : 0, v.grounded_ms});
        break;
    }
  }
}

std::vector<DebugUnit> debug_units(const BattleState& st) {
  std::vector<DebugUnit> out;
  const std::int32_t cell = st.arena.cell;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.kind[s] != EntityKind::Troop) continue;
    const EntityState v = EntityState::of(st, s);
    DebugUnit u{v.uid(), std::string(v.name), v.pos.x, v.pos.y, v.deploy_ms, v.speed, {}};
    // floor_div keeps a negative coordinate in the cell below zero: with a cell of 18, x = -1 maps
    // to cell -1, not 0.
    for (const Vec2& p : *v.route) u.route_cells.emplace_back(floor_div(p.x, cell), floor_div(p.y, cell));
    out.push_back(std::move(u));
  }
  return out;
}

std::vector<std::array<std::int64_t, 6>> debug_contact(const BattleState& st) {
  std::vector<std::array<std::int64_t, 6>> out;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.kind[s] != EntityKind::Troop) continue;
    const EntityState v = EntityState::of(st, s);
    out.push_back({v.uid(), v.avoid_offset, v.seg_dir.x, v.seg_dir.y, v.facing.x, v.facing.y});
  }
  return out;
}

bool debug_nudge(BattleState& st, std::int64_t uid, std::int32_t dx, std::int32_t dy) {
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s]) continue;
    // Computes the same uid as EntityState::uid straight from the slot arrays, without building a
    // view for every slot.
    const std::int64_t u = 2 * static_cast<std::int64_t>(st.ents.team_seq[s]) + static_cast<std::int64_t>(st.ents.team[s]);
    if (u != uid) continue;
    Vec2& p = st.ents.pos[s];
    p = Vec2{checked_add(p.x, dx), checked_add(p.y, dy)};
    // The grid is rebuilt after the move so that later spatial lookups see the new position; the
    // search stops at the first live slot whose uid matches.
    st.rebuild_grid();
    return true;
  }
  return false;
}

}  // namespace kobrant
