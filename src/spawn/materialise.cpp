// The end of the Reap: the released units are created in their fixed order and take their first
// update apart, with the dying parents as blockers and the other dying units as bodies.
#include <algorithm>

#include "card/card_db.hpp"
#include "spawn/reap_lists.hpp"
#include "state/battle_state.hpp"
#include "state/unit_create_record.hpp"

namespace kobrant {

ReapLists& reap_lists() {
  thread_local ReapLists lists;
  return lists;
}

void BattleState::reap_begin() {
  ReapLists& lists = reap_lists();
  lists.parents.clear();
  lists.blockers.clear();
  lists.dying.clear();
  lists.spectrals.clear();
}

void BattleState::materialise_released() {
  if (released.empty()) {
    scratch.tomb_press_kills.clear();
    return;
  }
  std::vector<PendingSpawn> taken;
  taken.swap(released);
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> born;
  for (const PendingSpawn& p : taken) {
    const CoreCard& card = card_of(p.card);
    if (card.kind == CoreCardKind::Spell)
      internal_failure("internal error: entered unreachable code: a release is a unit, never a spell");
    spawn_source = p.source;
    const EntityKind kind = card.kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    const auto made = spawn_now(p.team, p.card, p.level, p.pos.x, p.pos.y, kind, true);
    if (!made) internal_failure("level validated at release");
    const std::uint32_t s = made->index;
    write_spawn_record(*this, s, p);
    born.push_back(s);
    if (p.first_update) first.push_back(s);
    const auto& life = lifetime_ms[s];
    if (p.morph_birth && calib.morph_birth_drain == MorphBirthDrain::OneDrainStep &&
        calib.lifetime_hp_decay == LifetimeHpDecay::LinearDrain && life && *life > 0) {
      const std::int64_t d = checked_mul(std::int64_t{ents.max_hp[s]}, std::int64_t{100000}) / *life / 20;
      ents.hp[s] = checked_cast<std::int32_t>(checked_sub(std::int64_t{ents.hp[s]}, d / 100));
      lifetime_acc[s] = checked_cast<std::int32_t>(d % 100);
    }
  }
  // Each released unit moves as a group of its own.
  const ReapLists& lists = reap_lists();
  std::vector<TombPressKill> kills;
  kills.swap(scratch.tomb_press_kills);
  std::vector<std::uint32_t> tomb;
  if (calib.tomb_press_spawn_first_update == TombPressSpawnFirstUpdate::Client15535StartOfTick) {
    constexpr std::int64_t reach = 54000;
    std::erase_if(first, [&](std::uint32_t s) {
      const bool near = std::any_of(kills.begin(), kills.end(), [&](const TombPressKill& k) {
        if (k.team != ents.team[s]) return false;
        const std::int64_t dx = std::int64_t{ents.pos[s].x} - k.pos.x;
        const std::int64_t dy = std::int64_t{ents.pos[s].y} - k.pos.y;
        return checked_add(checked_mul(dx, dx), checked_mul(dy, dy)) <= reach * reach;
      });
      if (near) tomb.push_back(s);
      return near;
    });
  }
  first_update(first, true, lists.blockers, lists.dying);
  if (tomb.empty()) return;
  // A tomb press's units step on the board as it stood at the start of the tick: every older
  // unit stands back at its start-of-tick point for their step, then returns. The units made
  // here have no such point.
  std::vector<std::pair<std::uint32_t, Vec2>> moved;
  for (std::uint32_t s = 0; s < ents.slot_count() && s < scratch.pre.size(); ++s) {
    if (!ents.alive[s] || std::find(tomb.begin(), tomb.end(), s) != tomb.end() ||
        std::find(born.begin(), born.end(), s) != born.end())
      continue;
    moved.emplace_back(s, ents.pos[s]);
    ents.pos[s] = scratch.pre[s];
  }
  rebuild_grid();
  first_update(tomb, true, lists.blockers, lists.dying);
  for (const auto& [s, at] : moved) ents.pos[s] = at;
  rebuild_grid();
}

}  // namespace kobrant
