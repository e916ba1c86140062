// Two death steps of evolved forms: a dying cage lets its captive go, which stands through a
// short hold; a unit made by an evolved soul drainer early enough sends it a soul when it dies.
#include <algorithm>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {
// The ticks a released captive keeps standing where the cage left it.
constexpr std::uint32_t kCageReleaseHoldTicks = 1;
}  // namespace

void BattleState::cage_release(EntityId dying) {
  auto it = std::find_if(evo.cages.begin(), evo.cages.end(), [&](const CageRun& r) { return r.cage == dying; });
  if (it == evo.cages.end()) return;
  const std::optional<EntityId> captive = it->captive;
  evo.cages.erase(it);
  if (!captive || !ents.is_live(*captive) || ents.hp[captive->index] < 1) return;
  const std::uint32_t v = captive->index;
  const CardDb* cdb = combat_db();
  const CardDef* card = cdb ? &cdb->card(ents.card[dying.index]) : nullptr;
  if (card && card->evo && card->evo->cage) {
    const auto hide = checked_cast<std::uint16_t>(std::uint32_t{card->evo->cage->hide} + 1);
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
      if (ents.buff(v, k).id == hide) ents.buff(v, k) = BuffSlot{};
  }
  ents.stun_ms[v] = calib.cage_release_scan == CageReleaseScan::Stunned
                        ? checked_mul(checked_cast<std::int32_t>(kCageReleaseHoldTicks + 1), calib.tick_ms)
                        : 0;
  evo.freed.emplace_back(*captive, checked_add(tick, kCageReleaseHoldTicks));
}

void BattleState::soul_drain_gate(EntityId dying) {
  const auto& parent = ents.spawned_by[dying.index];
  if (!parent || !ents.is_live(*parent)) return;
  const std::uint32_t s = parent->index;
  if (ents.hp[s] <= 0) return;
  const CardDb* cdb = combat_db();
  if (cdb == nullptr) return;
  const CardDef& card = cdb->card(ents.card[s]);
  if (!card.evo || !card.evo->soul_drain) return;
  const SoulDrainDef& def = *card.evo->soul_drain;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  std::int64_t window = def.waves.first_ms / t;
  if (window != 0) --window;
  // Only the first wave's units carry a soul back.
  if (std::int64_t{ents.spawn_tick[dying.index]} >= std::int64_t{ents.spawn_tick[s]} + window) return;
  const std::int64_t arrival = checked_add(checked_add(std::int64_t{tick}, std::int64_t{def.flight_ms / t}), std::int64_t{1});
  evo.souls.emplace_back(*parent, checked_cast<std::uint32_t>(arrival));
}

bool BattleState::freed_captive_held(std::uint32_t slot) const {
  return std::any_of(evo.freed.begin(), evo.freed.end(),
                     [&](const IdU32& f) { return f.first.index == slot && ents.is_live(f.first) && tick <= f.second; });
}

}  // namespace kobrant
