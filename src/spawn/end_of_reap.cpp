// What the end of the Reap makes for runs of the boards: the log of a hero's re-roll, a hero's
// guard and the ghost an evolved unit leaves 12 ticks after its death, the last two released with
// the tick's other units and then claimed by their runs; then the copies evolved hits earned.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// A ghost is released this many ticks after its death, whatever the tick length.
constexpr std::uint32_t kRageGhostTicks = 12;

// Handles runs that outlive a death or a play. On their due tick, release_due_runs releases a
// hero's rolling log spell, a guard unit and an evolved unit's ghost; the guard and the ghost go
// through release like other units. claim_due_runs runs once those units exist: it binds each run
// to its new unit, matched by card, side, spawn tick and distance, and drops runs whose unit is
// missing. record_rage_ghosts starts ghost runs from a dying wave. evo_copies creates the
// duplication copies asked for during the tick and prunes the evolution state of dead units.
const GuardDef* guard_of(const CardDef& c) {
  return c.ability ? std::get_if<effect::Guard>(&c.ability->effect) : nullptr;
}

const RageGhostDef* rage_ghost_of(const CardDef& c) {
  return c.evo && c.evo->rage_ghost ? &*c.evo->rage_ghost : nullptr;
}

// The due tick is the run's made tick plus the spawn delay in whole ticks, never negative.
// Example: 1000 ms at 33 ms ticks is due 30 ticks after made.
std::uint32_t guard_due(const GuardRun& run, const GuardDef& g, std::int32_t tick_ms) {
  return checked_add(run.made, static_cast<std::uint32_t>(std::max(g.spawn_delay_ms / std::max(tick_ms, 1), 0)));
}

// Red's offset is Blue's mirrored through the origin.
Vec2 guard_point(const GuardRun& run) {
  return Vec2::checked_add(run.from, run.team == Team::Blue ? Vec2{324, -34992} : Vec2{-324, 34992});
}

// The live unit of the card and side made this tick nearest to the point (ties: lower slot),
// passing over the slots already taken.
std::optional<std::uint32_t> nearest_new(const BattleState& st, std::uint16_t card, Team side, Vec2 at,
                                         const std::vector<std::uint32_t>& taken) {
  std::optional<std::uint32_t> best;
  std::int64_t best_d = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.card[s] != card || st.ents.team[s] != side || st.ents.spawn_tick[s] != st.tick)
      continue;
    if (std::find(taken.begin(), taken.end(), s) != taken.end()) continue;
    const std::int64_t dx = std::int64_t{st.ents.pos[s].x} - at.x;
    const std::int64_t dy = std::int64_t{st.ents.pos[s].y} - at.y;
    const std::int64_t d = checked_add(checked_mul(dx, dx), checked_mul(dy, dy));
    if (!best || d < best_d) {
      best = s;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

void BattleState::record_rage_ghosts(const std::vector<EntityId>& wave) {
  for (const EntityId id : wave) {
    const std::uint32_t s = id.index;
    const RageGhostDef* ghost = rage_ghost_of(def_of(ents.card[s]));
    // A ghost whose unit is the card itself is never recorded.
    if (!ghost || ghost->ghost.unit == ents.card[s]) continue;
    // The run starts unbound, with made set to this tick, so its ghost is due kRageGhostTicks
    // later.
    evo.rage_ghosts.push_back(RageGhostRun{ents.team[s], ents.card[s], ents.level[s], ents.pos[s], tick, std::nullopt, 0});
  }
}

void BattleState::release_due_runs() {
  // A hero's re-roll: its log starts rolling from where the first stretch ended; the run stays.
  for (const RerollRun& run : warps.rerolls) {
    const CardDef& hero = def_of(run.card);
    const auto* reroll = hero.ability ? std::get_if<effect::ReRoll>(&hero.ability->effect) : nullptr;
    if (!reroll || !run.start) continue;
    // The delay is counted in whole ticks and is at least 1, so the log never rolls on the run's
    // own made tick.
    const std::uint32_t delay = static_cast<std::uint32_t>(std::max(reroll->spawn_delay_ms / std::max(calib.tick_ms, 1), 1));
    // Only the exact due tick acts; the re-roll run itself is kept.
    if (checked_add(run.made, delay) != tick) continue;
    const CardDef& log = def_of(reroll->log);
    const shape::Rolling* roll = log.spell ? log.spell->shape.get<shape::Rolling>() : nullptr;
    if (!roll) continue;
    const auto p = level_multiplier(db(), reroll->log, run.level);
    if (!p) internal_failure(fmt("the Barbarian's level is validated at try_new: {}", p.error()));
    // The log rolls its range minus one tick's worth of travel, never below 0.
    const std::int32_t len =
        std::max(checked_sub(roll->range, checked_mul(roll->speed, calib.projectile_speed_to_subtiles_per_tick)), 0);
    Spell spell;
    spell.team = ents.team[run.id.index];
    spell.card = reroll->log;
    spell.level = run.level;
    // Damage scales by the level multiplier as a percentage: 200 damage at multiplier 110 gives
    // 220.
    spell.damage = checked_cast<std::int32_t>(checked_mul(std::int64_t{roll->hit.damage}, std::int64_t{*p}) / 100);
    spell.motion = RollingMotion{*run.start, 0, len, {}};
    spells.push_back(std::move(spell));
  }
  for (const GuardRun& run : warps.guards) {
    // Runs already bound to a guard are skipped.
    if (run.guard) continue;
    const GuardDef* g = guard_of(def_of(run.card));
    if (!g || guard_due(run, *g, calib.tick_ms) != tick) continue;
    const auto level = unit_level(db(), run.card, g->unit, std::nullopt, run.level);
    if (!level) internal_failure(fmt("the guard's level is validated at try_new: {}", level.error()));
    PendingSpawn p;
    p.team = run.team;
    p.card = g->unit;
    p.level = *level;
    p.pos = guard_point(run);
    p.source = kNoCard;
    p.action_made = true;
    release(std::move(p));
  }
  for (const RageGhostRun& run : evo.rage_ghosts) {
    if (run.ghost || checked_add(run.made, kRageGhostTicks) != tick) continue;
    const RageGhostDef* ghost = rage_ghost_of(def_of(run.card));
    if (!ghost) continue;
    const auto level = unit_level(db(), run.card, ghost->ghost.unit, std::nullopt, run.level);
    if (!level) internal_failure(fmt("the ghost's level is validated at try_new: {}", level.error()));
    PendingSpawn p;
    p.team = run.team;
    p.card = ghost->ghost.unit;
    p.level = *level;
    p.pos = run.pos;
    p.source = kNoCard;
    p.action_made = true;
    release(std::move(p));
  }
}

namespace {
// Keeps, in order, the entries for which keep(entry) is true; keep may change the entry.
template <class T, class Keep>
void keep_runs(std::vector<T>& runs, Keep keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!keep(runs[i])) continue;
    // An entry is moved down only when an earlier one was dropped; resize cuts off the tail.
    if (kept != i) runs[kept] = std::move(runs[i]);
    ++kept;
  }
  runs.resize(kept);
}
}  // namespace

// Must run after this tick's due units are created, because nearest_new only finds units whose
// spawn_tick equals tick.
void BattleState::claim_due_runs() {
  keep_runs(warps.guards, [&](GuardRun& run) {
    if (run.guard) return true;
    const GuardDef* g = guard_of(def_of(run.card));
    if (!g) return false;
    const std::uint32_t due = guard_due(run, *g, calib.tick_ms);
    // A run not yet due is kept; a past-due run that has no guard is dropped.
    if (tick != due) return tick < due;
    const auto found = nearest_new(*this, g->unit, run.team, guard_point(run), {});
    // A run with no matching new unit is dropped.
    if (!found) return false;
    run.guard = ents.id_of(*found);
    run.born = tick;
    return true;
  });
  // taken stops two ghost runs from claiming the same new unit; guards pass an empty list.
  std::vector<std::uint32_t> taken;
  keep_runs(evo.rage_ghosts, [&](RageGhostRun& run) {
    if (run.ghost || checked_add(run.made, kRageGhostTicks) != tick) return true;
    const RageGhostDef* ghost = rage_ghost_of(def_of(run.card));
    if (!ghost) return false;
    const auto found = nearest_new(*this, ghost->ghost.unit, run.team, run.pos, taken);
    if (!found) return false;
    taken.push_back(*found);
    run.ghost = ents.id_of(*found);
    run.last_in = tick;
    BuffHit hit;
    hit.target = *run.ghost;
    hit.buff = ghost->buff.buff;
    hit.time_ms = ghost->buff.time_ms;
    // The ghost gets its buff at once, and a stun for the buff's time when the buff lands.
    if (apply_buff(*found, hit)) land_stun(*found, hit.time_ms);
    return true;
  });
}

// The point ahead is 18000 along y from the hitter: + for Blue, - for Red. Other rules try ahead,
// then sideways away from the centre line, then behind, taking the first point inside the arena
// and off water; otherwise they fall back to ahead.
Vec2 BattleState::evo_copy_point(std::int32_t x, std::int32_t y, Team side) const {
  const std::int32_t s = side == Team::Red ? -18000 : 18000;
  const Vec2 ahead{x, checked_add(y, s)};
  if (calib.evo_copy_point == EvoCopyPoint::AheadOnly) return ahead;
  const std::int32_t out = x < arena.width / 2 ? -18000 : 18000;
  for (const Vec2 p : {ahead, Vec2{checked_add(x, out), y}, Vec2{x, checked_sub(y, s)}}) {
    const bool inside = p.x >= 0 && p.x <= arena.width && p.y >= 0 && p.y <= arena.height;
    if (inside && (arena.bits_at(p) & arena.bit_water) == 0) return p;
  }
  return ahead;
}

void BattleState::evo_copies() {
  // There is nothing to do without asks and without evolution state.
  if (scratch.evo_copies.empty() && evo.is_empty()) return;
  std::vector<EvoCopy> asks;
  // Swapping leaves scratch.evo_copies empty while the asks are handled; the swap back returns the
  // emptied vector so its storage is reused.
  asks.swap(scratch.evo_copies);
  std::vector<std::uint32_t> made;
  for (const EvoCopy& ask : asks) {
    const CardDef& def = def_of(ask.card);
    if (!def.evo || !def.evo->duplication) continue;
    const DuplicationDef& dup = *def.evo->duplication;
    const bool hitter = ents.is_live(ask.hitter);
    if (dup.alive_required && !hitter) continue;
    bool room = ask.room;
    // AfterReap recounts the group's live members now instead of using the room recorded with the
    // ask.
    if (calib.evo_copy_count == EvoCopyCount::AfterReap) {
      std::int32_t alive = 0;
      for (const auto& [id, group] : evo.members)
        if (group == ask.group && ents.is_live(id)) ++alive;
      room = alive < dup.group_max;
    }
    if (!room) continue;
    // A live hitter places the copy from its current position; otherwise the asked position is
    // used.
    const Vec2 at = hitter ? evo_copy_point(ents.pos[ask.hitter.index].x, ents.pos[ask.hitter.index].y, ask.team)
                           : ask.pos;
    const EntityKind kind = card_of(ask.card).kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    const auto id = spawn_now(ask.team, ask.card, ask.level, at.x, at.y, kind, true);
    if (!id) continue;
    // Copies skip deployment: their deploy time is zeroed and on_deployed runs at once.
    ents.deploy_ms[id->index] = 0;
    on_deployed(id->index);
    evo.members.emplace_back(*id, ask.group);
    made.push_back(id->index);
  }
  asks.clear();
  asks.swap(scratch.evo_copies);  // keeps the list's storage for the next tick

  if (!made.empty()) {
    rebuild_grid();
    // Copies get their first update in this same tick only under this one combination of rules;
    // otherwise phase_target_with runs for them.
    const bool same_tick = calib.spawned_first_step == SpawnedFirstStep::SameTick &&
                           calib.path_model == PathModel::Oracle2026 && calib.path_search == PathSearch::Client16402 &&
                           calib.tick_order != TickOrder::LegacyMoveBeforeAttack;
    if (same_tick) {
      first_update(made, false, {}, {});
    } else {
      phase_target_with(std::span<const std::uint32_t>(made), projectiles.size());
    }
  }

  const auto live = [&](EntityId id) { return ents.is_live(id); };
  // Dead members go first, so the hit counts of groups left with no member are then dropped.
  std::erase_if(evo.members, [&](const IdU32& m) { return !live(m.first); });
  std::erase_if(evo.hits, [&](const GroupHits& h) {
    return std::none_of(evo.members.begin(), evo.members.end(), [&](const IdU32& m) { return m.second == h.first; });
  });
  std::erase_if(evo.snipers, [&](const SniperAmmo& a) { return !live(std::get<0>(a)); });
  std::erase_if(evo.snipe_last, [&](const SnipeLast& a) { return !live(a.first); });
  std::erase_if(evo.spears, [&](const IdI32& a) { return !live(a.first); });
}

}  // namespace kobrant
