// A slap: the hero picks the stoutest enemy troop in reach and holds still while it winds up,
// then knocks the victim sideways toward the lengthwise centre line in shrinking steps and drops
// its landing spell where the victim comes down.
#include <algorithm>
#include <string>
#include <variant>

#include "card/card_db.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "move/ladder.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

enum SlapPhase : std::uint8_t { Seek = 0, Picked = 1, Flight = 2, Missed = 3 };

}  // namespace

bool BattleState::slap_pass(SlapRun& run, bool& moved) {
  // A flight goes on after its hero died; the slot's card still names the landing.
  if (run.phase != Flight && !ents.is_live(run.id)) return false;
  const CardDb* cdb = combat_db();
  if (!cdb) return false;
  const std::uint32_t h = run.id.index;
  const auto& ability = cdb->card(ents.card[h]).ability;
  const auto* slap = ability ? std::get_if<effect::Slap>(&ability->effect) : nullptr;
  if (!slap) return false;
  const std::int64_t t = std::max(calib.tick_ms, 1);
  const std::int64_t now = tick;
  const std::int64_t since = now - run.mark;

  switch (run.phase) {
    case Seek: {
      const bool held = ents.held(cdb->buffs, h, calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
      if (ents.stun_ms[h] > 0 || held) return true;
      const auto pick = pick_nearest(h, slap->radius, run.tried);
      if (!pick) return true;
      // The wind-up holds the hero three ticks past its hold time.
      const std::int64_t hold = checked_mul(t, slap->hold_ms / t + 3);
      ents.stun_ms[h] = std::max(ents.stun_ms[h], checked_cast<std::int32_t>(hold));
      for (HeroUnit& u : hero_units) {
        if (u.id != run.id) continue;
        u.casting = true;
        break;
      }
      run.tried.push_back(*pick);
      run.target = *pick;
      run.phase = Picked;
      run.mark = tick;
      return true;
    }
    case Picked: {
      if (since < slap->push_delay_ms / t) return true;
      if (!run.target) internal_failure("a picked slap has its target");
      run.mark = tick;
      const EntityId v = *run.target;
      if (!ents.is_live(v) || ents.dash_state[v.index] == DashState::Dashing || ents.mount_is_live(v.index)) {
        run.phase = Missed;
        return true;
      }
      const std::uint32_t s = v.index;
      ents.target[s] = std::nullopt;
      put_run_buff(s, slap->stun);
      const std::int64_t steps = move16402::ladder_speed_for(slap->push) / 25 + 2;
      ents.stun_ms[s] = std::max(ents.stun_ms[s], checked_cast<std::int32_t>(checked_mul(steps, t)));
      // Toward the centre line; a victim on it flies away from the hero's side.
      const std::int32_t mid = arena.width / 2, x = ents.pos[s].x;
      if (x != mid) run.dir = x > mid ? -1 : 1;
      else run.dir = ents.pos[h].x > x ? -1 : 1;
      run.phase = Flight;
      return true;
    }
    case Flight: {
      if (!run.target || !ents.is_live(*run.target)) return false;
      const std::uint32_t s = run.target->index;
      const std::int64_t ladder = move16402::ladder_speed_for(slap->push) - checked_mul<std::int64_t>(25, since);
      if (since >= 1 && ladder >= -25) {
        const std::int32_t lo = ents.radius[s], hi = checked_sub(arena.width, ents.radius[s]);
        if (lo > hi) internal_failure("min > max. min = " + std::to_string(lo) + ", max = " + std::to_string(hi));
        const std::int64_t step = std::min<std::int64_t>(ladder, 250) * run.dir * 18;
        const std::int64_t x = checked_add<std::int64_t>(ents.pos[s].x, step);
        ents.pos[s].x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, lo, hi));
        moved = true;
      }
      const std::int64_t land = slap->flight_ms / t + 2;
      if (since == land) {
        const std::int32_t level = slap->landing_level_scaled ? ents.level[h] : 1;
        if (!spell::cast(*cdb, calib, arena, ents.team[h], ents.card[h], level, ents.pos[s], tick, spells))
          internal_failure("the landing loads with its card");
      }
      return ladder >= -24 || since < land;
    }
    case Missed:
      if (since >= slap->retry_ms / t) {
        run.phase = Seek;
        run.target = std::nullopt;
      }
      return true;
    default: internal_failure("a slap run in phase " + std::to_string(run.phase));
  }
}

}  // namespace kobrant
