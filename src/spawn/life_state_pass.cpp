// Life-state spawners: idle until an enemy comes into reach, then one unit a wave on a line toward
// it, turned left and right of that line on alternate waves.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "fixed/geometry.hpp"
#include "formation/formation_grid.hpp"
#include "formation/sine.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// A building this far beyond the reach (millitiles) still wakes the spawner.
constexpr std::int64_t kLifeWakeBuildingExtra = 228;

using Waker = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;  // edge, team_seq, slot

// The smallest edge, then the smallest team_seq; the first of equals.
const Waker& best_waker(const std::vector<Waker>& w) {
  // Needs a non-empty list because it starts from the front; callers check for empty first. Ties
  // keep the earlier entry, which is the lower slot, because life_wakers fills the list in slot
  // order.
  const Waker* best = &w.front();
  for (const Waker& x : w)
    if (std::get<0>(x) < std::get<0>(*best) ||
        (std::get<0>(x) == std::get<0>(*best) && std::get<1>(x) < std::get<1>(*best)))
      best = &x;
  return *best;
}

// A buffer shared by life_wave and life_state_pass. Each life_wakers call clears and refills it,
// so its contents hold only until the next call.
thread_local std::vector<Waker> wakers;

// The live units whose card has a life state, in slot order.
void units_with_life_state(const Entities& ents, const CoreCards& cards, std::vector<std::uint32_t>& out) {
  out.clear();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto rows = ents.card.view(n);
  const CoreCards::Rows core = cards.rows();
  // Picks out the units whose core row's life_state_action_delay_ms tests true. The pass still
  // checks the full card's life_state.
  for (std::uint32_t k = 0; k < n; ++k)
    if (alive[k] && core[rows[k]].life_state_action_delay_ms) out.push_back(k);
}

}  // namespace

// Gives whether unit j wakes spawner k, and the gap between them. Dead units, units without hp and
// allies never wake it. Tunnelling units and live-mounted units are excluded under their laws, and
// towers are always excluded. All lengths are in position/18. With range 4500 and radius 900 the
// reach is 300; a target 5400 away with radius 900 has a gap of 300 - 50 = 250 and wakes the
// spawner.
std::pair<bool, std::int64_t> BattleState::life_waker_edge(std::uint32_t k, std::uint32_t j) const {
  if (!ents.alive[j] || ents.hp[j] < 1 || ents.team[j] == ents.team[k]) return {false, 0};
  if (calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable && ents.tunnel_dest[j]) return {false, 0};
  if (calib.rider_targetable == RiderTargetable::UntargetableImmune && ents.mount_is_live(j)) return {false, 0};
  std::int64_t reach = (std::int64_t{def_of(ents.card[k]).range} + ents.radius[k]) / 18;
  switch (ents.kind[j]) {
    case EntityKind::Troop:
      break;
    case EntityKind::Building:
      if (calib.life_state_wake_targets == LifeStateWakeTargets::TroopsOnly) return {false, 0};
      if (calib.life_state_wake_reach == LifeStateWakeReach::BuildingsFurther) reach += kLifeWakeBuildingExtra;
      break;
    case EntityKind::KingTower:
    case EntityKind::PrincessTower:
      return {false, 0};
  }
  // Each coordinate is divided by 18 before subtracting, so the truncation happens on each
  // coordinate separately.
  const std::int64_t dx = ents.pos[j].x / 18 - ents.pos[k].x / 18;
  const std::int64_t dy = ents.pos[j].y / 18 - ents.pos[k].y / 18;
  const std::int64_t edge = isqrt(dx * dx + dy * dy) - ents.radius[j] / 18;
  return {edge <= reach, edge};
}

void BattleState::life_wakers(std::uint32_t k, std::vector<Waker>& out) const {
  out.clear();
  for (std::uint32_t j = 0; j < ents.slot_count(); ++j) {
    const auto [wakes, edge] = life_waker_edge(k, j);
    if (wakes) out.emplace_back(edge, ents.team_seq[j], j);
  }
}

// The aim stays on the stored life target while it is live and still waking; otherwise it moves to
// the best waker. Two candidate points lie r from the spawner, along the line to the aim turned by
// plus and minus offset_angle_deg. Successive waves alternate between them.
std::optional<Emission> BattleState::life_wave(std::uint32_t k, const LifeStateDef& def, bool first) {
  life_wakers(k, wakers);
  if (wakers.empty()) return std::nullopt;
  std::optional<std::uint32_t> aim;
  if (const auto& t = ents.life_target[k]; t && ents.is_live(*t)) {
    const bool waking = std::any_of(wakers.begin(), wakers.end(), [&](const Waker& w) { return std::get<2>(w) == t->index; });
    if (waking) aim = t->index;
  }
  if (!aim) aim = std::get<2>(best_waker(wakers));
  ents.life_target[k] = ents.id_of(*aim);

  Vec2 aim_at = ents.pos[*aim];
  // Under this law, the first wave aims at the target's start-of-tick position from first_looks,
  // matched by slot and generation.
  if (calib.life_state_first_look_aim == LifeStateFirstLookAim::StartOfTickOnFirstWave && first) {
    for (const FirstLook& f : scratch.first_looks)
      if (f.slot == *aim && f.generation == ents.generation[*aim]) aim_at = f.pos;
  }
  const std::int64_t x0 = ents.pos[k].x / 18;
  const std::int64_t y0 = ents.pos[k].y / 18;
  const std::int64_t dx = aim_at.x / 18 - x0;
  const std::int64_t dy = aim_at.y / 18 - y0;
  // The distance is floored at 1 so an aim on top of the spawner does not divide by zero; both
  // points are then the spawner itself.
  const std::int64_t dist = std::max<std::int64_t>(isqrt(checked_add(checked_mul(dx, dx), checked_mul(dy, dy))), 1);
  // c is the cosine taken as sin(angle + 90), and both c and s are scaled by 1024. Point a turns
  // the aim direction by +angle and b by -angle.
  const std::int64_t c = sin1024(checked_add(def.offset_angle_deg, 90));
  const std::int64_t s = sin1024(def.offset_angle_deg);
  const std::int64_t r = def.offset / 18;
  Vec2 a;
  Vec2 b;
  const auto pt = [](std::int64_t x, std::int64_t y) { return Vec2{checked_cast<std::int32_t>(x), checked_cast<std::int32_t>(y)}; };
  // OneDivision divides only once, at the end. The other law scales the direction to length r
  // first and truncates twice. With dx 300, dy 0, r 100 and angle 30 (c 887, s 512), a is (x0+86,
  // y0+50) and b is (x0+86, y0-50).
  if (calib.life_state_wave_point == LifeStateWavePoint::OneDivision) {
    const std::int64_t den = checked_mul(std::int64_t{1024}, dist);
    a = pt(x0 + checked_mul(checked_sub(checked_mul(c, dx), checked_mul(s, dy)), r) / den,
           y0 + checked_mul(checked_add(checked_mul(s, dx), checked_mul(c, dy)), r) / den);
    b = pt(x0 + checked_mul(checked_add(checked_mul(c, dx), checked_mul(s, dy)), r) / den,
           y0 + checked_mul(checked_sub(checked_mul(c, dy), checked_mul(s, dx)), r) / den);
  } else {
    const std::int64_t ux = checked_mul(dx, r) / dist;
    const std::int64_t uy = checked_mul(dy, r) / dist;
    a = pt(x0 + checked_sub(checked_mul(ux, c), checked_mul(uy, s)) / 1024,
           y0 + checked_add(checked_mul(ux, s), checked_mul(uy, c)) / 1024);
    b = pt(x0 + checked_add(checked_mul(ux, c), checked_mul(uy, s)) / 1024,
           y0 + checked_sub(checked_mul(uy, c), checked_mul(ux, s)) / 1024);
  }
  // The first side: the right one on a level line, else the lower one.
  const bool level_line = std::abs(std::int64_t{a.y} - b.y) < 14;
  // The y values count as level when they differ by less than 14 units of 18. In the example above
  // they differ by 100, so the lower point b comes first.
  const bool a_first = level_line ? a.x >= b.x : a.y < b.y;
  const Vec2 p = a_first ? a : b;
  const Vec2 q = a_first ? b : a;
  const std::uint32_t n = ents.life_n[k];
  // Even wave counts use p and odd ones use q. life_n persists on the unit across waves and state
  // changes.
  const Vec2 wave_point = n % 2 == 0 ? p : q;
  ents.life_n[k] = checked_add(n, 1u);

  const CardDef& unit = def_of(def.unit);
  // The wave point is scaled back by 18 to position units and snapped to a single land point for
  // the unit's size and flight.
  const auto land = grid_points_on_land(arena, static_cast<int>(ents.team[k]), 1, unit.collision_radius,
                                        unit.flying_height > 0,
                                        Vec2{checked_mul(wave_point.x, 18), checked_mul(wave_point.y, 18)});
  if (land.empty()) internal_failure("a life-state wave has no land");
  const auto level = unit_level(db(), ents.card[k], def.unit, std::nullopt, ents.level[k]);
  if (!level) internal_failure(fmt("the controller's unit level validated at deploy: {}", level.error()));
  PendingSpawn spawn;
  spawn.team = ents.team[k];
  spawn.card = def.unit;
  spawn.level = *level;
  spawn.pos = land.front();
  spawn.owner = ents.id_of(k);
  spawn.source = ents.source[k] != kNoCard ? ents.source[k] : ents.card[k];
  spawn.acquire_delay = true;
  return Emission{ents.team_seq[k], 0, ents.team[k], std::move(spawn)};
}

// The life_state values run as follows. 0 is new: it becomes 1 with the action delay. 1 counts
// down, then fires the first wave and goes to 3, or goes to 2 if nothing wakes it. 2 fires as soon
// as something wakes it and goes to 3. 3 fires each interval, or falls back to 2 when nothing
// wakes it.
void BattleState::life_state_pass() {
  std::vector<Emission>& batch = emissions;
  batch.clear();
  // Few units have a life state: they are picked out first. A step changes no unit's life or
  // card, nor creates one (the batch is created after the steps).
  auto& units = scratch.spawn_units;
  units_with_life_state(ents, *cards, units);
  for (const std::uint32_t k : units) {
    const CardDef& card = def_of(ents.card[k]);
    if (!card.life_state) continue;
    const LifeStateDef& def = *card.life_state;
    const std::int32_t step = spawn_speed_step(k, calib.action_spawner_spawn_speed == ActionSpawnerSpawnSpeed::Buffed);
    if (ents.life_state[k] == 0) {
      ents.life_state[k] = 1;
      ents.life_ms[k] = def.action_delay_ms;
    }
    // Under OnAimLost, a target that died or left waking range is repicked or cleared on every
    // pass, even on passes without a wave.
    if (calib.life_state_aim_repick == LifeStateAimRepick::OnAimLost && ents.life_target[k]) {
      const EntityId t = *ents.life_target[k];
      if (!ents.is_live(t) || !life_waker_edge(k, t.index).first) {
        life_wakers(k, wakers);
        ents.life_target[k] = wakers.empty() ? std::optional<EntityId>{} : std::optional<EntityId>{ents.id_of(std::get<2>(best_waker(wakers)))};
      }
    }
    switch (ents.life_state[k]) {
      case 1:
        // The countdown and the wave fall on separate passes. With a delay of 1000 and a step of
        // 100, ten passes count down to 0 and the eleventh fires.
        if (ents.life_ms[k] > 0) {
          ents.life_ms[k] = checked_sub(ents.life_ms[k], step);
          break;
        }
        if (auto e = life_wave(k, def, true)) {
          batch.push_back(std::move(*e));
          ents.life_state[k] = 3;
          // The first interval is shortened by one tick of tick_ms, not by the spawn-speed step.
          ents.life_ms[k] = checked_sub(def.interval_ms, calib.tick_ms);
        } else {
          ents.life_state[k] = 2;
        }
        break;
      case 2:
        if (auto e = life_wave(k, def, false)) {
          batch.push_back(std::move(*e));
          ents.life_state[k] = 3;
          ents.life_ms[k] = def.interval_ms;
        }
        break;
      default:
        ents.life_ms[k] = checked_sub(ents.life_ms[k], step);
        if (ents.life_ms[k] >= 1) break;
        if (auto e = life_wave(k, def, false)) {
          batch.push_back(std::move(*e));
          // The overshoot carries over: -50 left after the decrement plus an interval of 1000
          // gives 950.
          ents.life_ms[k] = checked_add(ents.life_ms[k], def.interval_ms);
        } else {
          ents.life_state[k] = 2;
          ents.life_ms[k] = 0;
        }
        break;
    }
  }
  // First looks serve only this tick's first waves and are cleared on every pass.
  scratch.first_looks.clear();
  create_emissions(batch, calib.life_state_first_update == LifeStateFirstUpdate::CreationTick);
}

}  // namespace kobrant
