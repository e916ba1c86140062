// The Resolve-phase runs of hero abilities: tether pulses deal the tick's beam damage before
// it lands; flags and tombs end their units once the death queue is set.
#include <algorithm>
#include <utility>

#include "fixed/checked.hpp"
#include "formation/spawn_points.hpp"
#include "status/hero_runs.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

using hero_runs::effect_of;
using hero_runs::ticks_of;

// lower_bound finds the first queued entry whose slot index is not below id's. If that entry is
// this very id, the unit is already queued and nothing changes. Otherwise the id goes in at that
// spot, so the order holds without a later sort.
void BattleState::join_death_queue(EntityId id) {
  // The queue stays in increasing slot order, each unit once.
  const auto at = std::lower_bound(death_queue.begin(), death_queue.end(), id,
                                   [](EntityId a, EntityId b) { return a.index < b.index; });
  if (at != death_queue.end() && *at == id) return;
  death_queue.insert(at, id);
}

namespace {

// The squared distance from v to the segment d-m, all in subtiles.
std::int64_t beam_distance2(Vec2 d, Vec2 m, Vec2 v) {
  const std::int64_t bx = std::int64_t{m.x} - d.x, by = std::int64_t{m.y} - d.y;
  const std::int64_t vx = std::int64_t{v.x} - d.x, vy = std::int64_t{v.y} - d.y;
  const std::int64_t l2 = bx * bx + by * by;
  const std::int64_t s = vx * bx + vy * by;
  // When v projects strictly inside the segment, the result is |v-d|² minus s²/l², the squared
  // length of that projection. For example, d=(0,0), m=(10,0) and v=(4,3) give s=40, l2=100 and
  // cut=16, so the result is 25-16=9.
  if (l2 > 0 && s > 0 && s < l2) {
    // s² can pass 64 bits on the widest arenas: the quotient is taken in 128.
    const auto cut = static_cast<std::int64_t>((static_cast<i128>(s) * s) / l2);
    return vx * vx + vy * vy - cut;
  }
  // When v projects past m, the nearest point is m itself.
  if (l2 > 0 && s >= l2) {
    const std::int64_t mx = std::int64_t{v.x} - m.x, my = std::int64_t{v.y} - m.y;
    return mx * mx + my * my;
  }
  // When v projects before d, or the segment has zero length because doctor and monster share a
  // point, the nearest point is d.
  return vx * vx + vy * vy;
}

}  // namespace

// A tether run ends once the doctor or the monster is gone, the card no longer has a Tether
// effect, or duration_ms has passed since first. Until then it pulses in ticks first, first+every,
// and so on. Each pulse pushes hits onto the tick's damage list rather than changing health
// directly.
void BattleState::tether_pulses() {
  if (warps.tethers.empty()) return;
  const std::int64_t now = tick;
  std::erase_if(warps.tethers, [&](const TetherRun& run) {
    if (!ents.is_live(run.doctor) || !ents.is_live(run.monster)) return true;
    const auto* tether = effect_of<effect::Tether>(*this, run.card);
    if (tether == nullptr) return true;
    const std::int64_t first = run.first;
    if (now >= first + ticks_of(*this, tether->duration_ms)) return true;
    // every is at least one tick, so the modulo never divides by zero. An every_ms shorter than
    // one tick truncates to 0 and so becomes a pulse every tick.
    const std::int64_t every = std::max<std::int64_t>(ticks_of(*this, tether->every_ms), 1);
    if (now < first || (now - first) % every != 0) return false;
    const auto pct = cards->level_multiplier(run.card, run.level);
    if (!pct) internal_failure("the Doctor's level is validated at try_new");
    // Both amounts stay scaled by the level percent and are divided by 100 only per target. For
    // example, damage 50 at 110 percent gives 5500, which becomes a hit of 55.
    const std::int64_t troop = checked_mul(std::int64_t{tether->damage}, std::int64_t{*pct});
    const std::int64_t crown = checked_mul(std::int64_t{*pct}, std::int64_t{tether->crown_damage});
    const Vec2 d = ents.pos[run.doctor.index];
    const Vec2 m = ents.pos[run.monster.index];
    const Team side = ents.team[run.doctor.index];
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s] || ents.team[s] == side || ents.hp[s] <= 0) continue;
      // A target is struck when the beam line passes within its radius plus the beam width.
      // Squares are compared, so no root is taken.
      const std::int64_t reach = std::int64_t{ents.radius[s]} + tether->width;
      if (beam_distance2(d, m, ents.pos[s]) > reach * reach) continue;
      // Crown towers take the crown amount; every other enemy takes the troop amount.
      const std::int64_t amount = (is_crown_tower(ents.kind[s]) ? crown : troop) / 100;
      dmg.hits.push_back(Hit{ents.id_of(s), checked_cast<std::int32_t>(amount), false, false});
    }
    return false;
  });
}

// An untriggered flag lives through its window, then its fade, and is then queued for death. A
// triggered flag releases each spawn in its own tick and dies kill_ms after the trigger. The run
// is removed in the same call that queues the flag.
void BattleState::flag_pass() {
  if (warps.flags.empty()) return;
  const std::int64_t now = tick;
  const ScheduledPointLaws laws{calib.relative_spawn_offset, calib.team_y_direction, calib.scheduled_spawn_invalid_point};
  std::erase_if(warps.flags, [&](const FlagRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* flags = effect_of<effect::FlagSpawns>(*this, run.form);
    if (flags == nullptr) return true;
    const std::uint32_t f = run.id.index;
    const Team team = ents.team[f];
    if (!run.trigger) {
      const std::int64_t window_end = std::int64_t{run.made} + ticks_of(*this, flags->window_ms);
      bool replaced = false;
      if (now < window_end) {
        // Inside the window, a play of the same form by the same team whose until tick lies after
        // this run was made replaces the flag. It is then queued for death at once, skipping the
        // fade.
        for (const auto& [play_team, row, until] : warps.flag_plays) {
          replaced |= play_team == team && row == run.form && until > run.made;
        }
      }
      if (!replaced && now < window_end + ticks_of(*this, flags->fade_ms)) return false;
      join_death_queue(run.id);
      return true;
    }
    const std::int64_t at = *run.trigger;
    for (const FlagSpawn& spawn : flags->spawns) {
      // A spawn fires only in the exact tick trigger plus its delay. A delay that truncates to the
      // same tick count as another spawn's fires in that same pass.
      if (at + ticks_of(*this, spawn.delay_ms) != now) continue;
      if (spawn.unit == kUnresolved) {
        internal_failure(db().card(ents.card[f]).name + ": spawned unit unresolved (the card was rejected after its push)");
      }
      if (!cards->level_multiplier(spawn.unit, ents.level[f])) {
        internal_failure("the flag's spawn's level is validated at try_new");
      }
      PendingSpawn out;
      out.team = team;
      out.card = spawn.unit;
      out.level = ents.level[f];
      // The spawn's own card decides whether the scheduled point uses flying rules, not the flag's
      // card.
      const bool flying = db().card(spawn.unit).flying_height > 0;
      out.pos = scheduled_point(arena, laws, static_cast<int>(team), ents.pos[f], SpawnOffsetRelative{spawn.dx, spawn.dy},
                                flying);
      // Spawns are handed to release with an acquire delay and a first update set; the flag's
      // level carries over to them.
      out.acquire_delay = true;
      out.first_update = true;
      release(std::move(out));
    }
    if (now < at + ticks_of(*this, flags->kill_ms)) return false;
    join_death_queue(run.id);
    return true;
  });
}

// Press kills are cleared on every call, even with no tombs, so they hold only this tick's kills.
void BattleState::tomb_resolve() {
  scratch.tomb_press_kills.clear();
  if (warps.tombs.empty()) return;
  const std::int64_t now = tick;
  std::erase_if(warps.tombs, [&](const TombRun& run) {
    const auto* tomb = effect_of<effect::TombMonster>(*this, run.form);
    if (tomb == nullptr) return true;
    if (run.pressed) {
      // A pressed run waits two ticks. If the tomb is still live then, its position is recorded as
      // a press kill and it is queued. If the tomb is gone, the run just ends at or after that
      // tick.
      const std::int64_t due = std::int64_t{*run.pressed} + 2;
      if (ents.is_live(run.tomb) && now == due) {
        scratch.tomb_press_kills.push_back(TombPressKill{run.team, ents.pos[run.tomb.index]});
        join_death_queue(run.tomb);
        return true;
      }
      return now >= due;
    }
    if (!ents.is_live(run.monster)) return true;
    // An unpressed run ends its monster when the run was reset, or once window plus fade has
    // passed since the tomb went. The two times are summed before truncating, so 1000+500 ms at
    // 100 ms ticks is 15 ticks.
    bool ends = run.reset;
    if (run.tomb_gone) {
      ends |= now >= std::int64_t{*run.tomb_gone} + ticks_of(*this, checked_add(tomb->window_ms, tomb->fade_ms));
    }
    if (ends) join_death_queue(run.monster);
    return ends;
  });
}

}  // namespace kobrant
