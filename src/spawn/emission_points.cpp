/*
 * Computes where spawners place units. measured_ring_points lays a ring of points at a given
 * radius around a unit, starting from the facing angle when the card has a spawn angle shift.
 * spawn_point gives the single emission point chosen by calibration: straight ahead, the centre,
 * or ahead by both collision radii, turned sideways when water lies within the unit's radius of
 * that point. Both read positions, facing and card data from BattleState, and neither checks the
 * result against the arena bounds.
 */
#include "spawn/emission_points.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "formation/point_layout.hpp"
#include "formation/sine.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// The whole degree a facing points at most, compared on the 1024 sine table; ties keep the
// smaller angle.
std::int32_t facing_degree_1024(Vec2 f) {
  std::int32_t best = 0;
  std::int64_t best_v = 0;
  for (std::int32_t a = 0; a < 360; ++a) {
    // The dot product of the facing with the unit vector at angle a, with the cosine taken as the
    // sine of a+90. The largest wins, and a == 0 seeds the best.
    const std::int64_t v = checked_add(checked_mul<std::int64_t>(f.x, sin1024(a + 90)),
                                       checked_mul<std::int64_t>(f.y, sin1024(a)));
    if (a == 0 || v > best_v) {
      best_v = v;
      best = a;
    }
  }
  return best;
}

}  // namespace

std::optional<std::vector<Vec2>> measured_ring_points(const BattleState& st, std::uint32_t slot,
                                                      std::optional<std::int32_t> radius, std::int32_t number) {
  // No radius means no ring.
  if (!radius) return std::nullopt;
  const bool rounded = st.calib.spawner_spawn_point == SpawnPoint::ClientRoundedFacingDegree;
  const std::int32_t shift = st.def_of(st.ents.card[slot]).formation.spawn_angle_shift_deg;
  std::int32_t base = 0;
  if (shift != 0) {
    const Vec2 f = st.ents.facing[slot];
    // The base angle is the shift plus the facing angle, taken from facing_angle under the rounded
    // rule and from the sine-table search otherwise; without a shift the ring starts at 0.
    base = checked_add(shift, rounded ? facing_angle(f) : facing_degree_1024(f));
  }
  const std::int32_t count = std::max(number, 1);
  // A number of 0 or less still lays one point, with step 0. Example: number 3 gives step 120 and
  // angles base, base+120, base+240. Number 7 gives step 51, so the last point sits at 306 and the
  // gap back to the first is wider.
  const std::int32_t step = number > 0 ? 360 / number : 0;
  const Vec2 at = st.ents.pos[slot];
  const std::int32_t r = *radius;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t t = checked_add(base, checked_mul(k, step));
    const Vec2 off = rounded ? polar_offset(r, t) : Vec2{scaled_sin(r, checked_add(t, 90)), scaled_sin(r, t)};
    out.push_back(Vec2::checked_add(at, off));
  }
  return out;
}

Vec2 BattleState::spawn_point(std::uint32_t slot, const SpawnerDef& spawner) const {
  const Vec2 at = ents.pos[slot];
  const std::int32_t s = ents.team[slot] == Team::Blue ? 1 : -1;
  const std::int32_t r = ents.radius[slot];
  switch (calib.spawner_spawn_point) {
    case SpawnPoint::InFrontAtOwnRadius:
      // Ahead on the y axis by the spawner radius, or the unit's own radius without one: +y for
      // Blue, -y for Red.
      return Vec2{at.x, checked_add(at.y, checked_mul(s, spawner.radius.value_or(r)))};
    case SpawnPoint::AtCentre:
      return at;
    case SpawnPoint::ClientRoundedFacingDegree:
    case SpawnPoint::Client16402Measured:
      break;
  }
  // The measured rules place the point ahead by the spawned unit's radius plus the spawner's.
  const std::int32_t unit_radius = def_of(spawner.unit).collision_radius;
  const std::int32_t d = checked_add(unit_radius, r);
  const Vec2 tangent{at.x, checked_add(at.y, checked_mul(s, d))};
  if (calib.emission_water_turn == EmissionWaterTurn::None) return tangent;
  const std::int32_t u = std::max(unit_radius, 0);
  const std::int32_t c = arena.cell;
  if (c <= 0) internal_failure("arena cell size of zero");
  // Cell ranges of the square around the tangent point with half-side the unit radius, clamped to
  // the grid.
  const std::int32_t i0 = std::max(div_euclid(checked_sub(tangent.y, u), c), 0);
  const std::int32_t i1 = std::min(div_euclid(checked_add(tangent.y, u), c), arena.rows - 1);
  const std::int32_t j0 = std::max(div_euclid(checked_sub(tangent.x, u), c), 0);
  const std::int32_t j1 = std::min(div_euclid(checked_add(tangent.x, u), c), arena.cols - 1);
  const std::int64_t reach = checked_mul(std::int64_t{u}, std::int64_t{u});
  for (std::int32_t i = i0; i <= i1; ++i) {
    for (std::int32_t j = j0; j <= j1; ++j) {
      if ((arena.cell_at(j, i) & arena.bit_water) == 0) continue;
      // The nearest point of the water cell to the tangent point; only a distance strictly inside
      // the unit radius counts as touching water.
      const std::int64_t nx = std::clamp<std::int64_t>(tangent.x, std::int64_t{j} * c, std::int64_t{j + 1} * c);
      const std::int64_t ny = std::clamp<std::int64_t>(tangent.y, std::int64_t{i} * c, std::int64_t{i + 1} * c);
      const std::int64_t dx = nx - tangent.x;
      const std::int64_t dy = ny - tangent.y;
      if (dx * dx + dy * dy >= reach) continue;
      // Turned sideways at the same distance, away from the centre line.
      const bool left = checked_mul(std::int64_t{at.x}, std::int64_t{2}) < arena.width;
      return Vec2{left ? checked_sub(at.x, d) : checked_add(at.x, d), at.y};
    }
  }
  return tangent;
}

}  // namespace kobrant
