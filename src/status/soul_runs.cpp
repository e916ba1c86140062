// Soul runs: a fixed number of souls laid around their hero over the following ticks, their
// angles spread by a shuffled order and jittered by the client-side random stream.
#include <algorithm>
#include <utility>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "formation/sine.hpp"
#include "formation/spawn_points.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// One draw of the client stream as the client reads it: the magnitude of the signed value, the
// minimum staying 2^31.
std::uint32_t draw(std::optional<std::uint32_t>& client, Rng& rng) {
  const auto x = static_cast<std::int32_t>(client_draw(client, rng));
  return x < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(x)) : static_cast<std::uint32_t>(x);
}

std::int64_t sq(std::int64_t v) { return checked_mul(v, v); }

}  // namespace

Vec2 BattleState::soul_offset(std::int32_t r, std::int32_t angle) const {
  const std::int64_t x = std::int64_t{r} * sin1024(checked_add(angle, 90));
  const std::int64_t y = std::int64_t{r} * sin1024(angle);
  // With v = -1500 the Floor arm gives -2 and the other gives -1; either quotient is then
  // multiplied by 18, so every offset is a multiple of 18.
  const auto scale = [&](std::int64_t v) {
    // An arithmetic shift rounds down; the other arm truncates toward zero.
    const std::int64_t q = calib.soul_offset_rounding == SoulOffsetRounding::Floor ? (v >> 10) : v / 1024;
    return checked_mul(checked_cast<std::int32_t>(q), 18);
  };
  // dx pairs with sin(A) and dy with sin(A + 90).
  return Vec2{scale(y), scale(x)};
}

// The point is refused in three cases: it lies in a no-deploy cell of the arena grid, checked only
// when the grid has a positive cell size and the point is inside it; it is within reach of a
// summoning spell still in flight; or it is within reach of any live unit that is not a troop. The
// comparison is strict, so exactly touching is allowed.
bool BattleState::soul_point_refused(Vec2 p, std::int32_t r) const {
  if (arena.cell > 0 && p.x >= 0 && p.y >= 0) {
    const std::int32_t col = p.x / arena.cell, row = p.y / arena.cell;
    if (col < arena.cols && row < arena.rows &&
        (arena.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(arena.cols) + static_cast<std::size_t>(col)] &
         arena.bit_no_deploy) != 0)
      return true;
  }
  const auto near = [&](Vec2 q, std::int32_t reach) {
    return checked_add(sq(std::int64_t{q.x} - p.x), sq(std::int64_t{q.y} - p.y)) < sq(checked_add(std::int64_t{r}, std::int64_t{reach}));
  };
  for (const Spell& sp : spells) {
    const auto* flight = std::get_if<FlightMotion>(&sp.motion);
    if (!flight || flight->delay_ms <= 0) continue;
    const CardDef& bomb = def_of(sp.card);
    if (!bomb.summon_only || !bomb.spell) continue;
    if (near(flight->pos, bomb.collision_radius)) return true;
  }
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (ents.alive[s] && ents.kind[s] != EntityKind::Troop && near(ents.pos[s], ents.radius[s])) return true;
  }
  return false;
}

void BattleState::soul_pass() {
  // Rebuilt in place, in the same order: nothing the pass calls reads the list, and the list
  // keeps its capacity from tick to tick.
  auto& runs = warps.soul_runs;
  std::size_t kept = 0;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  const ScheduledPointLaws laws{calib.relative_spawn_offset, calib.team_y_direction, calib.scheduled_spawn_invalid_point};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SoulRun& run = runs[i];
    const CardDef& hero = def_of(run.card);
    const auto* soul = hero.ability ? std::get_if<effect::SoulSummon>(&hero.ability->effect) : nullptr;
    // A run whose hero card carries no soul summon is dropped: continue skips the keep step at the
    // end of the loop.
    if (!soul) continue;
    // The run follows its hero while that hero lives and keeps the last position it saw
    // afterwards.
    if (ents.is_live(run.id)) run.at = ents.pos[run.id.index];
    // There are count - 1 angle places, at least 1: a run of 6 spreads its souls over 5 places 72
    // degrees apart. The order list holds bytes, hence the limit.
    const std::int32_t v = std::max(checked_sub(run.count, 1), 1);
    if (v > 255) internal_failure("a soul run of more than 256 souls");
    // The order is shuffled once, on the tick after the run was made, with 50 * v swaps; both
    // draws are taken even when they match, so the stream always moves on by 100 * v draws.
    if (tick == checked_add(run.made, 1u) && run.order.empty()) {
      for (std::int32_t k = 0; k < v; ++k) run.order.push_back(static_cast<std::uint8_t>(k));
      const std::int32_t pairs = checked_mul(50, v);
      for (std::int32_t k = 0; k < pairs; ++k) {
        const std::uint32_t a = draw(client_rng, rng) % static_cast<std::uint32_t>(v);
        const std::uint32_t b = draw(client_rng, rng) % static_cast<std::uint32_t>(v);
        if (a != b) std::swap(run.order[a], run.order[b]);
      }
    }
    // w is when the next soul is due, counted from the run's making: first 500 ms, every 300 ms, 2
    // done and 50 ms a tick give w = 1100, so the soul comes 22 ticks after the run was made, if
    // 1100 is under the soul's life.
    const std::int32_t w = checked_add(soul->first_ms, checked_mul(run.done, soul->every_ms));
    const std::uint32_t due = checked_add(run.made, static_cast<std::uint32_t>(std::max(w / t, 0)));
    if (w >= 0 && tick == due && w < soul->life_ms && !run.order.empty()) {
      if (run.done < 0 || static_cast<std::uint32_t>(run.done) >= 0xFFFFFFFFu - 37u)
        internal_failure("a soul run past its count");
      const CardDef& unit = def_of(soul->unit);
      const std::int32_t r = unit.collision_radius;
      const bool flyer = unit.flying_height > 0;
      const auto point_near = [&](Vec2 off) {
        const Vec2 at{checked_add(run.at.x, off.x), checked_add(run.at.y, off.y)};
        return flyer ? scheduled_point(arena, laws, static_cast<int>(run.team), at, {}, true)
                     : free_point_near(arena, laws, static_cast<int>(run.team), at, false);
      };
      // The place walks the shuffled order from an offset of 38: with v = 5, the first soul takes
      // place 3, the next place 4, then place 0.
      const std::size_t slot = (static_cast<std::uint32_t>(run.done) + 38u) % static_cast<std::uint32_t>(v);
      if (slot >= run.order.size()) internal_failure("a soul order index past the list");
      const std::int32_t angle = run.order[slot] * 360 / v;
      // The radius is min_radius / 18 plus a jitter below span, and span is at least 1 so the
      // modulo never divides by zero.
      const std::int32_t span = std::max(soul->area_radius / 18 - soul->min_radius / 18 - r / 18, 1);
      const auto e = static_cast<std::int32_t>(draw(client_rng, rng) % static_cast<std::uint32_t>(span));
      Vec2 p = point_near(soul_offset(checked_add(soul->min_radius / 18, e), angle));
      // A refused point is replaced once by an entirely random one: any angle from 0 to 359 and
      // any radius under area_radius / 18. The new point is not tested again.
      if (soul_point_refused(p, r)) {
        const std::uint32_t s = draw(client_rng, rng);
        const std::uint32_t u = draw(client_rng, rng);
        const auto b = static_cast<std::int32_t>(s % 360u);
        const auto r2 = static_cast<std::int32_t>(u % static_cast<std::uint32_t>(std::max(soul->area_radius / 18, 1)));
        p = point_near(soul_offset(r2, b));
      }
      PendingSpawn spawn;
      spawn.card = soul->unit;
      spawn.level = run.level;
      spawn.team = run.team;
      spawn.pos = p;
      spawn.deploy_ms = soul->deploy_ms;
      spawn.first_update = calib.scheduled_unit_first_update == ScheduledUnitFirstUpdate::ClientCreationTick;
      spawn.cloned = true;
      spawn.action_made = true;
      release(std::move(spawn));
      run.done = checked_add(run.done, 1);
    }
    // With done already counted up, this asks whether the next soul would still come within the
    // soul's life; runs that go on are packed to the front in their old order.
    const bool goes_on =
        run.done < run.count && checked_add(soul->first_ms, checked_mul(soul->every_ms, run.done)) < soul->life_ms;
    if (goes_on) {
      if (kept != i) runs[kept] = std::move(run);
      ++kept;
    }
  }
  runs.resize(kept);
}

}  // namespace kobrant
