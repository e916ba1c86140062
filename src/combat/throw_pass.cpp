// A thrown unit: the hero picks the nearest enemy troop on the ground, the unit comes out beside
// the hero a tick later, flies at the speeds of its table and is put down where it lands.
#include <algorithm>
#include <tuple>
#include <variant>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/path_step.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

bool BattleState::throw_target_filter(Team thrower, std::uint32_t s) const {
  if (!ents.alive[s] || ents.hp[s] <= 0 || ents.team[s] == thrower || ents.kind[s] != EntityKind::Troop) return false;
  if (ents.in_air(s) || ents.jumping[s] || ents.tunnel_dest[s] || ents.mount_is_live(s)) return false;
  return !invisible_at(calib.tick_ms, calib.invisibility, *combat_db(), ents, tick, s);
}

bool BattleState::throw_pass(ThrowRun& run, bool& created) {
  const AbilityDef* ability = card_ability(run.card);
  const auto* th = ability ? std::get_if<effect::Throw>(&ability->effect) : nullptr;
  if (!th) return false;
  const std::uint32_t now = tick;

  if (now == run.seek_at) {
    if (!ents.is_live(run.hero)) return false;
    const std::uint32_t h = run.hero.index;
    const Vec2 at = ents.pos[h];
    run.pos = at;
    const std::int64_t r2 = square64(th->radius);
    // Nearest first, then more hitpoints, then the older unit; the slot makes the key unique.
    using Key = std::tuple<std::int64_t, std::int32_t, std::uint32_t, std::uint32_t>;
    std::optional<Key> best;
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!throw_target_filter(ents.team[h], s)) continue;
      const std::int64_t d2 = dist2(at, ents.pos[s]);
      if (d2 > r2) continue;
      const Key k{d2, checked_neg(ents.hp[s]), ents.creation_seq[s], s};
      if (!best || k < *best) best = k;
    }
    if (best) {
      run.target = ents.id_of(std::get<3>(*best));
      run.appear_at = checked_add(now, 1u);
    } else {
      run.target = std::nullopt;
      run.appear_at = checked_add(now, 2u);
    }
    return true;
  }

  const bool upward = run.team == Team::Red;
  if (run.flying) {
    if (run.target && ents.is_live(*run.target)) run.aim = ents.pos[run.target->index];
    if (th->speeds.empty()) internal_failure("a throw without speeds");
    // The table moves on one entry every three steps and then holds its last.
    const std::size_t k = std::min<std::size_t>(th->speeds.size() - 1, run.moves / 3);
    const std::int32_t speed = checked_mul(th->speeds[k], calib.projectile_speed_to_subtiles_per_tick);
    run.moves = checked_add(run.moves, 1u);
    if (calib.projectile_step == ProjectileStep::ClientNativeTruncated) {
      run.frac = Vec2{};
      run.pos = path::clamp_reach(run.pos, run.aim, speed / 18, upward);
    } else {
      run.pos = path::advance(run.pos, run.aim, speed, run.frac).first;
    }
    if (run.pos != run.aim) return true;
    // Landed: the unit is made now, so this tick's Reap already finds it on the board.
    const auto level = unit_level(*combat_db(), run.card, th->unit, std::nullopt, run.level);
    if (!level) internal_failure("the throw's unit level is validated at try_new");
    // A refusal (a unit the battle does not run) puts nothing down.
    if (const auto made = spawn_now(run.team, th->unit, *level, run.aim.x, run.aim.y, EntityKind::Troop, true)) {
      ents.deploy_ms[made->index] = th->unit_deploy_ms;
      scratch.thrown.push_back(*made);
      created = true;
    }
    return false;
  }

  if (run.appear_at != 0 && now == run.appear_at) {
    if (ents.is_live(run.hero)) run.pos = ents.pos[run.hero.index];
    run.aim = run.target && ents.is_live(*run.target) ? ents.pos[run.target->index] : run.pos;
    if (run.pos != run.aim) run.pos = path::clamp_reach(run.pos, run.aim, th->start_offset / 18, upward);
    run.flying = true;
  }
  return true;
}

}  // namespace kobrant
