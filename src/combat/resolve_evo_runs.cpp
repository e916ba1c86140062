// The Resolve phase's evolution runs: soul heals land once the tick's hits have, kill buffs
// reward the evolved killers of the tick's dead, attack areas go off, rage ghosts fade away from
// where they rose, and drilling armies hide and send out their waves.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant {

namespace {

// Whole ticks in a span, rounded down; a tick length below 1 counts as 1 so there is no division
// by zero, and 1000 ms at 33 ms ticks gives 30.
std::int64_t ticks_in(std::int32_t ms, std::int32_t tick_ms) { return ms / std::max(tick_ms, 1); }

// Null when the row has no evolution block.
const EvoDef* evo_def(const BattleState& st, std::uint16_t row) {
  const auto& e = st.def_of(row).evo;
  return e ? &*e : nullptr;
}

// A row outside the table fails loudly instead of reading past the vector.
const BuffDef& buff_def(const CardDb& db, BuffRow row) {
  if (row >= db.buffs.size()) internal_failure("buff row outside the buff table");
  return db.buffs[row];
}

// The evolution attack area's part in the card's area blocks.
constexpr std::uint8_t kAttackAreaPart = 255;

// A rage ghost rises this many ticks after its unit's death.
constexpr std::int64_t kRageGhostRise = 12;

}  // namespace

// Queues work for later in the same Resolve: the attacker for evo_attack_areas, and the
// killer-victim pair for evo_kill_buffs.
void BattleState::note_resolve_runs(std::uint32_t attacker, EntityId target, const EvoDef& e) {
  if (e.attack_area) evo.attack_areas.push_back(ents.id_of(attacker));
  if (e.kill_heal) scratch.kill_heals.emplace_back(ents.id_of(attacker), target);
}

// Each soul entry waits for its tick; an entry whose unit is gone or at zero hitpoints is dropped,
// and a due entry queues its heal and is dropped, so each heal is queued at most once.
void BattleState::evo_soul_heals() {
  if (evo.souls.empty()) return;
  std::erase_if(evo.souls, [&](const IdU32& entry) {
    const auto [id, until] = entry;
    if (!ents.is_live(id) || ents.hp[id.index] < 1) return true;
    if (tick < until) return false;
    const EvoDef* e = evo_def(*this, ents.card[id.index]);
    if (e == nullptr || !e->soul_drain) return true;
    const BuffDef& b = buff_def(db(), e->soul_drain->heal.buff);
    const auto amount = status::pulse_amount(calib.buff_pulse_amount, b.damage_per_second, b.heal_per_second,
                                             b.hit_frequency_ms,
                                             [&] { return level_multiplier(db(), ents.card[id.index], ents.level[id.index]); });
    // A level the card lacks queues nothing.
    if (amount && *amount < 0) scratch.buff_heals.push_back(BuffHeal{id, checked_neg(*amount), b.over_heal_pct});
    return true;
  });
}

// A pair counts only if the killer still stands and the victim's slot is still live with hitpoints
// below 1, that is dead this tick but not yet removed.
void BattleState::evo_kill_buffs() {
  auto& pairs = scratch.kill_heals;
  for (const auto& [killer, victim] : pairs) {
    if (!ents.is_live(killer) || ents.hp[killer.index] <= 0) continue;
    if (!ents.is_live(victim) || ents.hp[victim.index] >= 1) continue;
    const std::uint32_t k = killer.index;
    const EvoDef* e = evo_def(*this, ents.card[k]);
    if (e == nullptr || !e->kill_heal) continue;
    const KillHealDef& kh = *e->kill_heal;
    const std::uint16_t victim_card = ents.card[victim.index];
    // The victim is measured by its card's hitpoints at the kill heal's level when that scales to
    // a positive value, e.g. 1000 hitpoints at multiplier 110 give 1100, and otherwise by its
    // maximum hitpoints.
    std::int64_t measure = ents.max_hp[victim.index];
    if (const auto p = level_multiplier(db(), victim_card, kh.level); p) {
      const std::int64_t scaled = checked_mul(std::int64_t{def_of(victim_card).hitpoints}, std::int64_t{*p}) / 100;
      if (scaled > 0) measure = scaled;
    }
    // With below = {500, 1500}, a measure of 1100 picks tier 1, and 1500 or more picks tier 2.
    const std::size_t tier = measure < kh.below[0] ? 0 : measure < kh.below[1] ? 1 : 2;
    const BuffApply& chosen = kh.buffs[tier];
    // The pulse scales by the killer's own level; a level its card lacks gives no buff.
    const auto pct = level_multiplier(db(), ents.card[k], ents.level[k]);
    if (!pct) continue;
    const BuffDef& b = buff_def(db(), chosen.buff);
    const auto pulse = status::pulse_amount(calib.buff_pulse_amount, b.damage_per_second, b.heal_per_second,
                                            b.hit_frequency_ms, [&] { return pct; });
    BuffHit hit;
    hit.target = killer;
    hit.buff = chosen.buff;
    hit.time_ms = chosen.time_ms;
    hit.pulse_amount = pulse ? *pulse : 0;
    if (apply_buff(k, hit)) land_stun(k, hit.time_ms);
  }
  // Skipped pairs are cleared too, so each tick starts with none.
  pairs.clear();
}

void BattleState::evo_attack_areas() {
  if (evo.attack_areas.empty()) return;
  // Swapping the list out means any attacker queued while this loop runs stays in evo.attack_areas
  // for a later run rather than this one.
  std::vector<EntityId> areas;
  areas.swap(evo.attack_areas);
  for (const EntityId id : areas) {
    if (!ents.is_live(id)) continue;
    const std::uint32_t s = id.index;
    const EvoDef* e = evo_def(*this, ents.card[s]);
    if (e == nullptr || !e->attack_area) continue;
    auto area = spell::attached_spell(db(), 0, calib.buff_pulse_amount, ents.team[s], ents.card[s], ents.level[s], id,
                                      ents.pos[s], kAttackAreaPart);
    // An area block that does not load is an internal failure, not a skipped area.
    if (!area) internal_failure(fmt("the area loads with its card: {}", area.error()));
    spells.push_back(std::move(*area));
    if (const auto& own = e->attack_area->self_buff) {
      BuffHit hit;
      hit.target = id;
      hit.buff = own->buff;
      hit.time_ms = own->time_ms;
      if (apply_buff(s, hit)) land_stun(s, hit.time_ms);
    }
  }
  // Handing the storage back keeps the list from allocating again.
  areas.clear();
  // The storage goes back only when nothing was queued meanwhile, so no queued id is overwritten.
  if (evo.attack_areas.empty()) evo.attack_areas.swap(areas);
}

void BattleState::rage_ghost_pass() {
  if (evo.rage_ghosts.empty()) return;
  const std::int64_t now = tick;
  std::erase_if(evo.rage_ghosts, [&](RageGhostRun& run) {
    // Runs not started, or whose ghost or block is gone, are the Reap's bookkeeping to keep or drop.
    if (!run.ghost || !ents.is_live(*run.ghost)) return false;
    const EvoDef* e = evo_def(*this, run.card);
    if (e == nullptr || !e->rage_ghost) return false;
    const RageGhostDef& g = *e->rage_ghost;
    // Ticks since the ghost rose, never negative: made at 100 and now 115 gives 3.
    const std::int64_t elapsed = std::max<std::int64_t>(now - (std::int64_t{run.made} + kRageGhostRise), 0);
    const std::int64_t every = std::max<std::int64_t>(ticks_in(g.pulse_ms, calib.tick_ms), 1);
    // On each pulse tick while the area lasts, a ghost still within its radius of where it rose
    // marks the tick as its last time in range.
    if (elapsed % every == 0 && elapsed < ticks_in(g.area_ms, calib.tick_ms)) {
      const Vec2 at = ents.pos[run.ghost->index];
      const std::int64_t dx = std::int64_t{at.x} - run.pos.x, dy = std::int64_t{at.y} - run.pos.y;
      if (dx * dx + dy * dy <= std::int64_t{g.radius} * g.radius) run.last_in = tick;
    }
    // The ghost stays while within its buff time plus 5 ticks of its last time in range and before
    // its life runs out; e.g. a 2000 ms buff at 50 ms ticks and last_in 200 keep it through tick
    // 244, after which it joins the death queue and its run is dropped.
    if (now < std::int64_t{run.last_in} + ticks_in(g.buff_time_ms, calib.tick_ms) + 5 &&
        elapsed < ticks_in(g.life_ms, calib.tick_ms))
      return false;
    join_death_queue(*run.ghost);
    return true;
  });
}

void BattleState::army_waves() {
  if (evo.drills.empty()) return;
  // Runs whose unit is gone are dropped before any wave is looked at.
  std::erase_if(evo.drills, [&](const DrillRun& run) { return !ents.is_live(run.id); });
  std::vector<Emission>& batch = emissions;
  batch.clear();
  const std::int64_t now = tick;
  // One count step is 1000 or 500 units, by the calibration.
  const std::int32_t u = calib.relative_spawn_offset == RelativeSpawnOffset::TilesOwnerFrame ? 1000 : 500;
  for (DrillRun& run : evo.drills) {
    const std::uint32_t s = run.id.index;
    const EvoDef* e = evo_def(*this, ents.card[s]);
    if (e == nullptr || !e->drill) continue;
    const DrillDef& d = *e->drill;
    // A wave_at of 0 means no wave is pending.
    if (run.wave_at != 0 && run.wave_at == now) {
      if (run.wave >= d.waves.size()) internal_failure("a drill's wave beyond its block");
      // The counts are a copy, so reversing them leaves the card's block unchanged.
      auto counts = d.waves[run.wave];
      if (calib.action_group_spawn_order == ActionGroupSpawnOrder::Client15535Reversed)
        std::reverse(counts.begin(), counts.end());
      const bool red = ents.team[s] == Team::Red;
      const bool ground = def_of(d.goblin).flying_height < 1;
      std::uint32_t member = 0;
      for (const std::int8_t k : counts) {
        if (k == 0) continue;
        // Each count places its spawn k × u × 18 along x: k = 2 with u = 500 lands 18000 away,
        // mirrored toward negative x for red.
        const std::int32_t step = checked_mul(checked_mul(std::int32_t{k}, u), 18);
        Vec2 p{checked_add(ents.pos[s].x, red ? checked_neg(step) : step), ents.pos[s].y};
        // A ground spawn off the arena or on water moves to the nearest passable ground if one is
        // found, and otherwise stays where it is.
        if (ground) {
          const bool off = p.x < 0 || p.x > arena.width || p.y < 0 || p.y > arena.height;
          if (off || (arena.bits_at(p) & arena.bit_water) != 0) p = nearest_passable_ground(arena, p, red).value_or(p);
        }
        const auto level = unit_level(db(), ents.card[s], d.goblin, std::nullopt, ents.level[s]);
        if (!level) internal_failure(fmt("spawner level validated at deploy: {}", level.error()));
        PendingSpawn spawn;
        spawn.team = ents.team[s];
        spawn.card = d.goblin;
        spawn.level = *level;
        spawn.pos = p;
        spawn.owner = run.id;
        // Zero counts are skipped above, so member numbers stay consecutive.
        batch.push_back(Emission{ents.team_seq[s], member++, ents.team[s], std::move(spawn)});
      }
      run.wave_at = 0;
    }
    // The unit comes up 19 ticks after its hide time ends, counted from the dive.
    const std::int64_t up = std::int64_t{run.under_at} + ticks_in(d.hide_ms, calib.tick_ms) + 19;
    if (run.under_at != 0 && now == up) ents.hide[s] = HideState::Up;
    const bool hidden = run.under_at != 0 && now < up;
    // At most two dives per run: each happens when hitpoints fall to threshold percent or below
    // while not hidden, e.g. 450 of 1000 is 45 against a threshold of 50, and its wave is due at
    // least one tick later.
    if (run.next < 2 && !hidden && ents.hp[s] > 0 &&
        std::int64_t{ents.hp[s]} * 100 / std::max(ents.max_hp[s], 1) <= d.thresholds[run.next]) {
      run.under_at = tick;
      run.wave = run.next;
      run.wave_at = checked_cast<std::uint32_t>(now + std::max<std::int64_t>(ticks_in(d.spawn_ms, calib.tick_ms), 1));
      ++run.next;
      ents.hide[s] = HideState::Hidden;
    }
  }
  create_emissions(batch, true);
}

}  // namespace kobrant
