// The hero runs the Move arm carries out after the move pass: relocations that put a hero ahead,
// the guard's charge from its hero's point, and the hops of a dismounting rider. Each moves units
// directly, so the bucket grid is rebuilt after any of them moved one.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "fixed/ticks.hpp"
#include "formation/spawn_points.hpp"
#include "move/ladder.hpp"
#include "move/primitives.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Blue advances along +y and every other team along −y; every forward offset in this file is
// multiplied by this sign.
std::int32_t forward(Team team) { return team == Team::Blue ? 1 : -1; }

// The relocation an ability makes: how long after the press and how far forward (millitiles).
struct Relocation {
  std::int32_t delay_ms = 0;
  std::int32_t y = 0;
};
// Only WarpBack and DecoyWarp effects carry a relocation. Any other effect gives nullopt, which
// magic_relocations skips.
std::optional<Relocation> relocation_of(const AbilityEffect& effect) {
  if (const auto* w = std::get_if<effect::WarpBack>(&effect)) return Relocation{w->warp_delay_ms, w->warp_y};
  if (const auto* w = std::get_if<effect::DecoyWarp>(&effect)) return Relocation{w->warp_delay_ms, w->warp_y};
  return std::nullopt;
}

// Squared native distance, the largest 32-bit value once an axis is too far apart to square.
std::int64_t native_d2(Vec2 a, Vec2 b) {
  const std::int64_t dx = std::int64_t{b.x} - a.x;
  const std::int64_t dy = std::int64_t{b.y} - a.y;
  // Each axis is range-checked before squaring, so far points never form the product. A gap of
  // 46341 on either axis returns the 32-bit maximum, which is never below kAimReach2.
  if (dx < -46340 || dx > 46340 || dy < -46340 || dy > 46340) return std::numeric_limits<std::int32_t>::max();
  return dx * dx + dy * dy;
}

// Squared native distance under which the older charge law counts the guard as arrived.
constexpr std::int64_t kAimReach2 = 251 * 251;

// The centre y of the nearest row, up or down p's column, whose cell is not water; p's own y
// when the column holds none. The nearer row wins, the lower one on a tie.
std::int32_t land_row_centre(const Arena& a, Vec2 p) {
  // An arena with no rows or columns, or with cells that truncate to size 0, leaves y unchanged
  // and never divides by zero.
  if (a.cols < 1 || a.rows < 1) return p.y;
  const std::int32_t cw = a.width / a.cols;
  const std::int32_t rh = a.height / a.rows;
  if (cw < 1 || rh < 1) return p.y;
  // Clamping keeps a point on or past an edge within the grid.
  const std::int32_t col = std::clamp(p.x / cw, 0, a.cols - 1);
  const std::int32_t row = std::clamp(p.y / rh, 0, a.rows - 1);
  // Rows outside the grid never count as land.
  const auto land = [&](std::int32_t r) { return r >= 0 && r < a.rows && (a.cell_at(col, r) & a.bit_water) == 0; };
  const auto centre = [&](std::int32_t r) { return checked_add(checked_mul(r, rh), rh / 2); };
  // k reaches rows−1, far enough to reach every row from any start; the point's own row is never
  // tested.
  for (std::int32_t k = 1; k < a.rows; ++k) {
    const bool down = land(row - k);
    const bool up = land(row + k);
    // With rh 1000 and p.y 5400 in row 5, both rows 4 and 6 dry: the centres 4500 and 6500 are 900
    // and 1100 away, so 4500 wins. On equal distance the <= picks row−k.
    if (down && up) return std::abs(centre(row - k) - p.y) <= std::abs(centre(row + k) - p.y) ? centre(row - k)
                                                                                                   : centre(row + k);
    if (down) return centre(row - k);
    if (up) return centre(row + k);
  }
  return p.y;
}

}  // namespace

// Returns null both when no combat database is loaded and when the card has no ability; every
// caller here treats both as nothing to do.
const AbilityDef* BattleState::card_ability(std::uint16_t card) const {
  const CardDb* cdb = combat_db();
  if (!cdb) return nullptr;
  const auto& ability = cdb->card(card).ability;
  return ability ? &*ability : nullptr;
}

// The forward offset is millitiles times 18, signed by team: 1000 millitiles gives dy +18000 for
// Blue and −18000 otherwise. scheduled_point then fits the raw point under the calibrated spawn
// laws, given the unit's flying flag.
Vec2 BattleState::hero_point_ahead(std::uint32_t slot, std::int32_t millitiles) const {
  const Vec2 at = ents.pos[slot];
  const std::int32_t dy = checked_mul(checked_mul(forward(ents.team[slot]), millitiles), 18);
  const ScheduledPointLaws laws{calib.relative_spawn_offset, calib.team_y_direction, calib.scheduled_spawn_invalid_point};
  return scheduled_point(arena, laws, static_cast<int>(ents.team[slot]), Vec2{at.x, checked_add(at.y, dy)}, {},
                         ents.flying[slot]);
}

void BattleState::magic_relocations() {
  if (warps.magic.empty()) return;
  bool moved = false;
  for (const MagicRun& r : warps.magic) {
    if (!ents.is_live(r.id)) continue;
    const AbilityDef* ability = card_ability(r.card);
    const auto reloc = ability ? relocation_of(ability->effect) : std::nullopt;
    if (!reloc) continue;
    // A run fires only on the tick equal to its press tick plus the delay in ticks, so a run fires
    // at most once as ticks advance.
    if (std::uint64_t{r.made} + ms_ticks(reloc->delay_ms, calib.tick_ms) != tick) continue;
    const std::uint32_t u = r.id.index;
    ents.pos[u] = hero_point_ahead(u, reloc->y);
    // Target, lock, route and heading are dropped so the unit picks a fresh target and plan from
    // its new spot instead of walking the old route.
    ents.target[u] = std::nullopt;
    ents.target_locked[u] = false;
    ents.route[u].clear();
    ents.route_goal[u] = std::nullopt;
    ents.seg_dir[u] = Vec2{};
    moved = true;
  }
  // The grid is rebuilt once after all moves, not once per unit.
  if (moved) rebuild_grid();
}

// Runs are compacted in place: each kept run slides down to index kept and resize cuts the tail,
// keeping their order. A run with no guard is kept untouched.
void BattleState::guard_moves() {
  if (warps.guards.empty()) return;
  const std::int32_t tick_ms = calib.tick_ms;
  const std::uint32_t now = tick;
  bool moved = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < warps.guards.size(); ++i) {
    GuardRun& r = warps.guards[i];
    bool keep = true;
    if (r.guard) {
      const AbilityDef* ability = card_ability(r.card);
      const auto* guard = ability ? std::get_if<effect::Guard>(&ability->effect) : nullptr;
      // A run ends when its card no longer holds a Guard ability or its guard is dead.
      if (!guard || !ents.is_live(*r.guard)) {
        keep = false;
      } else if (r.arrived) {
        const std::uint32_t g = r.guard->index;
        // After arrival the stun is renewed until two ticks past the arrival tick. At arrived+2
        // the attack starts a fresh load from the card's load time, with a negative value taken as
        // 0, and the run ends.
        if (std::uint64_t{now} < std::uint64_t{*r.arrived} + 2) {
          ents.stun_ms[g] = std::max(ents.stun_ms[g], tick_ms);
        } else {
          ents.attack_load_ms[g] = std::max(combat_db()->card(ents.card[g]).load_time_ms, 0);
          ents.attack_ms[g] = 0;
          keep = false;
        }
      } else {
        const std::uint32_t g = r.guard->index;
        // Before arriving, the guard is held by a two-tick stun renewed every tick. From born+7 on
        // it charges one step per tick.
        ents.stun_ms[g] = std::max(ents.stun_ms[g], checked_mul(2, tick_ms));
        if (std::uint64_t{now} >= std::uint64_t{r.born} + 7) {
          charge_guard(r, *guard);
          moved = true;
        }
      }
    }
    if (!keep) continue;
    if (kept != i) warps.guards[kept] = std::move(r);
    ++kept;
  }
  warps.guards.resize(kept);
  if (moved) rebuild_grid();
}

// The end point is fixed: the run's from point plus a forward offset, held inside the arena.
// Rescaled law: a step of 7164 along the line, snapping to the end within 7165. For example, 10000
// away the guard steps 7164, then 2836 away it snaps and arrives. Older law: in 18-times coarser
// units, up to two steps of 250 then 150, stopping once within kAimReach2; the result is scaled
// back by 18, dropping the remainder.
void BattleState::charge_guard(GuardRun& r, const GuardDef& guard) {
  const std::uint32_t g = r.guard->index;
  const std::int32_t s = forward(r.team);
  Vec2 p = ents.pos[g];
  // The charge ends on the board: from beside an edge its line runs past it, and a guard carried
  // there could never act again.
  if (calib.guard_charge_step == GuardChargeStep::Rescaled) {
    const Vec2 end = arena.held_inside(Vec2::checked_add(r.from, Vec2{4302 * s, 55494 * s}));
    const std::int64_t d2 = dist2(p, end);
    const std::int64_t d = isqrt(d2);
    if (d2 < 4 || d < 7165) {
      p = end;
    } else {
      p.x = checked_add(p.x, static_cast<std::int32_t>((std::int64_t{end.x} - p.x) * 7164 / d));
      p.y = checked_add(p.y, static_cast<std::int32_t>((std::int64_t{end.y} - p.y) * 7164 / d));
    }
    if (p == end) r.arrived = tick;
  } else {
    const Vec2 aim = arena.held_inside(Vec2::checked_add(r.from, Vec2{4500 * s, 58500 * s}));
    const Vec2 to{aim.x / 18, aim.y / 18};
    Vec2 at{p.x / 18, p.y / 18};
    for (const std::int32_t piece : {250, 150}) {
      if (native_d2(at, to) < kAimReach2) {
        r.arrived = tick;
        break;
      }
      at = move16402::step_toward(at, to, piece).pos;
    }
    p = Vec2{checked_mul(at.x, 18), checked_mul(at.y, 18)};
  }
  ents.pos[g] = p;

  // Damage is push_damage times the level percent, truncated: 200 at 110 gives 220.
  const auto pct = level_multiplier(*combat_db(), r.card, r.level);
  if (!pct) internal_failure(pct.error());
  const std::int32_t damage = static_cast<std::int32_t>(std::int64_t{guard.push_damage} * *pct / 100);
  for (std::uint32_t c = 0; c < ents.slot_count(); ++c) {
    // A flier held to the ground is struck like a walker.
    if (!ents.alive[c] || ents.team[c] == r.team || ents.in_air(c) || ents.kind[c] != EntityKind::Troop) continue;
    // Reach is the push radius plus the victim's radius, so edges touch; it is compared squared.
    const std::int64_t reach = std::int64_t{guard.push_radius} + ents.radius[c];
    const std::int64_t d2 = dist2(p, ents.pos[c]);
    if (d2 > reach * reach) continue;
    const EntityId id = ents.id_of(c);
    // r.hit keeps each struck id, so a guard charging over several ticks damages each enemy once
    // per run, while pushes can repeat every tick.
    if (std::find(r.hit.begin(), r.hit.end(), id) == r.hit.end()) {
      r.hit.push_back(id);
      dmg.hits.push_back(Hit{id, damage});
    }
    const std::int64_t d = isqrt(d2);
    // Pushes act only within push_radius of the centre. Strength falls with distance as (push −
    // d)/18: push 1800 at d 900 gives 50.
    if (d >= guard.push_radius) continue;
    const std::int64_t strength = (guard.push - d) / 18;
    if (strength <= 0) continue;
    const Vec2 pos{ents.pos[c].x / 18, ents.pos[c].y / 18};
    const auto start = move16402::start_pushback(pos, Vec2{p.x / 18, p.y / 18}, static_cast<std::int32_t>(strength),
                                                 calib.max_pushback_length, knock_zero_dir(c, r.team));
    // A new ladder replaces a running one only if its start speed is not lower.
    if (!start || start->start_speed < ents.push_speed[c]) continue;
    ents.push_target[c] = start->end;
    ents.push_speed[c] = start->start_speed;
    ents.push_active[c] = true;
  }
}

// Hops fall on ages that are multiples of the period, below hops in count. With period 5 and 3
// hops, ages 0, 5 and 10 hop and 15 does not. An age before made counts as 0.
void BattleState::dismount_hops() {
  if (warps.dismounts.empty()) return;
  const std::uint32_t now = tick;
  bool moved = false;
  for (DismountRun& r : warps.dismounts) {
    if (!ents.is_live(r.id)) continue;
    // The run's card decides: from its first hop on, the hero is the walking row, which has no dismount.
    const AbilityDef* ability = card_ability(r.card);
    const auto* hop = ability ? std::get_if<effect::Dismount>(&ability->effect) : nullptr;
    if (!hop) continue;
    // A floor of 1 keeps a hop_ms under one tick from giving a modulo by zero.
    const std::uint32_t period = std::max(ms_ticks(hop->hop_ms, calib.tick_ms), 1u);
    const std::uint32_t a = now > r.made ? now - r.made : 0;
    if (a % period != 0 || std::int64_t{a / period} >= hop->hops) continue;
    const std::uint32_t u = r.id.index;
    // Only at age 0 is the hero rebound to the walker card.
    if (r.made >= now && ents.card[u] != hop->walker) rebind_unit(u, static_cast<std::uint16_t>(hop->walker), false);
    // The mount is released once, since the release clears mount_due; it spawns where the hero
    // stands before the hop.
    if (r.mount_due) release_dismount_mount(r, *hop);
    // r.at keeps the spot the hop starts from.
    r.at = ents.pos[u];
    Vec2 p = hero_point_ahead(u, hop->hop_y);
    // Under this law a ground hero whose hop lands on water moves along its column to the nearest
    // dry row centre; x is kept.
    if (calib.dismount_hop_water == DismountHopWater::Client15535LandRowCentre && !ents.flying[u] &&
        (arena.bits_at(p) & arena.bit_water) != 0)
      p.y = land_row_centre(arena, p);
    ents.pos[u] = p;
    ents.target[u] = std::nullopt;
    ents.target_locked[u] = false;
    moved = true;
  }
  if (moved) rebuild_grid();
}

void BattleState::release_dismount_mount(DismountRun& r, const DismountDef& hop) {
  const std::uint32_t u = r.id.index;
  // The hold flag is read before mount_due is cleared.
  const bool hold_body = *r.mount_due;
  r.mount_due = std::nullopt;
  const auto level = unit_level(*combat_db(), r.card, hop.mount, std::nullopt, ents.level[u]);
  if (!level) internal_failure("the ability unit's level is validated at try_new");
  PendingSpawn spawn;
  spawn.team = r.team;
  spawn.card = static_cast<std::uint16_t>(hop.mount);
  spawn.level = *level;
  spawn.pos = ents.pos[u];
  spawn.deploy_ms = 0;
  spawn.source = 0xFFFF;
  spawn.acquire_delay = calib.dismount_mount_acquire == DismountMountAcquire::Client15535EighthFrame;
  spawn.first_update = true;
  spawn.action_made = true;
  // The mount comes down where the hero stood: its first update meets the hero's body there.
  if (hold_body) {
    move16402::Body body = move16402::Body::of_entity(*this, u);
    body.collidable = true;
    scratch.mount_bodies.push_back(body);
  }
  // Under NextSpawnPhase the mount waits in spawn_queue; otherwise it goes to released.
  if (calib.release_timing == ReleaseTiming::NextSpawnPhase)
    spawn_queue.push_back(std::move(spawn));
  else
    released.push_back(std::move(spawn));
}

}  // namespace kobrant
