// The end of the Reap: the released units are created in their fixed order and take their first
// update apart, with the dying parents as blockers and the other dying units as bodies.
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
  if (released.empty()) return;
  std::vector<PendingSpawn> taken;
  taken.swap(released);
  std::vector<std::uint32_t> first;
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
    if (p.first_update) first.push_back(s);
    const auto& life = lifetime_ms[s];
    if (p.morph_birth && calib.morph_birth_drain == MorphBirthDrain::OneDrainStep &&
        calib.lifetime_hp_decay == LifetimeHpDecay::LinearDrain && life && *life > 0) {
      const std::int64_t d = checked_mul(std::int64_t{ents.max_hp[s]}, std::int64_t{100000}) / *life / 20;
      ents.hp[s] = checked_cast<std::int32_t>(checked_sub(std::int64_t{ents.hp[s]}, d / 100));
      lifetime_acc[s] = checked_cast<std::int32_t>(d % 100);
    }
  }
  // Each released unit moves as a group of its own. The tomb-press split of the first update
  // comes with the tomb press, which leaves the kills it reads.
  const ReapLists& lists = reap_lists();
  first_update(first, true, lists.blockers, lists.dying);
}

}  // namespace kobrant
