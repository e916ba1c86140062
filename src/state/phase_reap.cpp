// Reap: the tick's dead leave the board. Every death step reads the dying entity's columns as
// they stood at its death; the entity is removed only at the end of its wave.
#include <algorithm>

#include "state/battle_state.hpp"

#include "spell/battle_casts.hpp"

namespace kobrant {

namespace {
// The pair sort: stable, by slot alone.
void sort_by_slot(std::vector<EntityId>& v) {
  if (v.size() <= 20) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const EntityId x = v[i];
      std::size_t j = i;
      while (j > 0 && v[j - 1].index > x.index) {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = x;
    }
  } else {
    std::stable_sort(v.begin(), v.end(), [](EntityId a, EntityId b) { return a.index < b.index; });
  }
}
}  // namespace

// Every soul collector on the board, of either side, gains a soul for each troop of the wave.
void BattleState::collect_souls(const std::vector<EntityId>& wave) {
  auto& collectors = scratch.soul_collectors;
  collectors.clear();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s]) continue;
    const EntityId id = ents.id_of(s);
    const auto& cap = card_of(ents.card[s]).soul_cap;
    if (cap && std::find(wave.begin(), wave.end(), id) == wave.end()) collectors.emplace_back(id, *cap);
  }
  std::int32_t n = 0;
  for (const EntityId id : wave) {
    if (ents.kind[id.index] == EntityKind::Troop && !card_of(ents.card[id.index]).ignore_resurrect) ++n;
  }
  if (collectors.empty() || n == 0) return;
  for (const auto& [id, cap] : collectors) {
    auto it = std::find_if(warps.souls.begin(), warps.souls.end(), [&](const SoulKing& k) { return k.id == id; });
    if (it != warps.souls.end()) {
      it->souls = std::min(cap, checked_add(it->souls, n));
    } else {
      warps.souls.push_back(SoulKing{id, std::min(cap, n)});
    }
  }
  std::erase_if(warps.souls, [&](const SoulKing& k) { return !ents.is_live(k.id); });
  collectors.clear();
}

void BattleState::phase_reap() {
  // Souls laid after the move, from where their heroes now stand.
  if (calib.soul_point_base == SoulPointBase::Client15535PostMove && !warps.soul_runs.empty()) soul_pass();
  reap_begin();
  // Captives whose release hold ended this tick are stood down.
  std::erase_if(evo.freed, [&](const IdU32& f) { return f.second <= tick; });
  for (;;) {
    std::vector<EntityId>& wave = scratch.wave;
    wave.clear();
    wave.swap(death_queue);
    if (!wave.empty()) collect_souls(wave);
    reap_wave_spawns(wave);
    scratch.death_spawn_skip.clear();
    // Death areas and death projectiles are laid before any death blow of the wave lands.
    spell::reap_death_spells(*this, wave);

    for (const EntityId id : wave) {
      cage_release(id);
      soul_drain_gate(id);
      land_death_blow(id);
      const Team side = ents.team[id.index];
      auto& mine = towers[side_index(side)];
      for (std::size_t k = 0; k < 3; ++k) {
        if (mine[k] != id) continue;
        towers_down[side_index(side)][k] = true;
        // A fallen princess tower wakes its king; a king's fall starts nothing.
        if (k != 0 && !king_wake_ms[side_index(side)]) king_wake_ms[side_index(side)] = 0;
      }
    }

    // The wave's pushes land on their own, leaving the battle's buffered effects untouched.
    if (!scratch.death_pushes.empty()) {
      std::swap(scratch.death_pushes, effects);
      apply_effects();
      std::swap(scratch.death_pushes, effects);
    }

    for (const EntityId id : scratch.surfaced) ents.remove(id);
    scratch.surfaced.clear();

    // Elixir on death: the cap applies once per wave, to the wave's total.
    std::array<std::int64_t, 2> sum{};
    for (const EntityId id : wave) {
      const auto& mana = card_of(ents.card[id.index]).mana;
      if (!mana) continue;
      const Team side = ents.team[id.index];
      auto& own = sum[side_index(side)];
      auto& theirs = sum[side_index(other_side(side))];
      own = checked_add(own, checked_mul(std::int64_t{mana->on_death}, mana_unit));
      std::int64_t gift = checked_mul(std::int64_t{mana->on_death_for_opponent}, mana_unit);
      if (calib.mana_for_opponent_unit == ManaForOpponentUnit::MilliElixir) gift = checked_div(gift, std::int64_t{1000});
      theirs = checked_add(theirs, gift);
    }
    const std::int64_t cap = checked_mul(std::int64_t{calib.max_mana}, mana_unit);
    for (std::size_t t = 0; t < 2; ++t) {
      if (sum[t] > 0) players[t].mana = std::min(checked_add(players[t].mana, sum[t]), cap);
    }

    collect_dying_bodies(wave);
    army_deaths(wave);
    for (const EntityId id : wave) ents.remove(id);
    wave.clear();

    // A death blow's victims die in another wave of this Reap only under the same-reap arm.
    auto& victims = scratch.blow_victims;
    std::erase_if(victims, [&](EntityId v) { return !ents.is_live(v) || ents.hp[v.index] >= 1; });
    sort_by_slot(victims);
    victims.erase(std::unique(victims.begin(), victims.end()), victims.end());
    if (calib.death_blow_victim_reap == DeathBlowVictimReap::Client15535SameReap && !victims.empty()) {
      death_queue.swap(victims);
      victims.clear();
      continue;
    }
    victims.clear();
    break;
  }
  materialise_clones(clone_marks);
  clone_marks.clear();
  release_due_runs();
  materialise_released();
  scratch.mount_bodies.clear();
  claim_due_runs();
  evo_copies();
  army_spectrals();
  rebuild_grid();
  apply_effects();
}

}  // namespace kobrant
