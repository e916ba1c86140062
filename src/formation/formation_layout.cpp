/*
 * Places the members of a deployed formation and times their arrival. Under the engine-grid law it
 * defers to formation_grid; otherwise it works in the side's own frame in native units, picks a
 * centre (the tap, possibly nudged and lifted into ground_y_range, or a searched line centre),
 * adds each member's offset, clamps into the board's border and the y range, and converts back to
 * absolute subtiles, moving ground members onto passable ground. member_wait and member_deploy_ms
 * give each member's stagger.
 */
#include "formation/formation_layout.hpp"

#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "formation/ring_offsets.hpp"

namespace kobrant {

using namespace arena_laws;

namespace {

// y into [lo, hi], lo winning should the range be inverted.
std::int32_t clamp_lo_first(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A native own-frame point back to absolute subtiles.
Vec2 to_absolute(const Arena& arena, bool red, Vec2 native) {
  return Arena::own_frame(arena.width, arena.height, red, from_native(native));
}

// Keeps p when no passable ground is found.
Vec2 onto_ground(const Arena& arena, bool red, Vec2 p) { return nearest_passable_ground(arena, p, red).value_or(p); }

}  // namespace

std::int32_t formation_n(const FormationShape& shape) {
  // count floors at 1 and seconds at 0: count 0 with seconds 2 gives 3.
  return checked_add(std::max(shape.count, 1), std::max(shape.seconds, 0));
}

std::size_t formation_member_count(const FormationLaws& laws, const FormationShape& shape) {
  const std::int32_t n = formation_n(shape);
  // The engine grid always lays all n; other layouts lay one for n 1, else the explicit summon
  // list's length when there is one.
  if (laws.layout == FormationLayout::EngineGrid) return static_cast<std::size_t>(n);
  if (n == 1) return 1;
  if (shape.has_summon_members) return shape.summon_members.size();
  return static_cast<std::size_t>(n);
}

std::optional<std::pair<std::int32_t, std::int32_t>> ground_y_range(const Arena& arena, FormationGroundYClamp law,
                                                                    int team, Territory territory,
                                                                    std::span<const Rect> rects, std::int32_t x) {
  if (law == FormationGroundYClamp::None) return std::nullopt;
  const bool red = team == 1;
  const std::int32_t e = arena.cell / 9;  // a tile in native units
  if (e < 1) internal_failure("arena cell too small for tile rows");
  const std::int32_t h = arena.height / 18;
  const std::int32_t tile_rows = h / e;
  const std::int32_t col = x / e;
  std::int32_t lowest = -1;
  std::int32_t highest = -1;
  // Scans the tile rows of column x in the own frame and keeps the first and last row outside the
  // territory zone; none when every row is inside it.
  for (std::int32_t i = 0; i < tile_rows; ++i) {
    const Vec2 own{checked_add(checked_mul(col, e), e / 2), checked_add(checked_mul(i, e), e / 2)};
    const Vec2 abs = to_absolute(arena, red, own);
    if (territory_zone(arena, abs, red, territory, rects)) continue;
    if (lowest < 0) lowest = i;
    highest = i;
  }
  if (lowest < 0) return std::nullopt;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  if (law == FormationGroundYClamp::DeployColumnRangeOwnFrame || !red) {
    // The range runs from the top edge of the lowest row to the centre of the highest: lowest 2,
    // highest 5 give 2e to 5e + e/2.
    lo = checked_mul(e, lowest);
    hi = checked_add(checked_mul(e, highest), e / 2);
  } else {
    // Red's rows are measured from the far edge.
    const std::int32_t r = tile_rows - 1;
    lo = checked_sub(h, checked_mul(e, checked_sub(r, lowest)));
    hi = checked_sub(h, checked_sub(checked_add(checked_mul(e, checked_sub(r, highest)), e / 2), 1));
  }
  // height / 36 equals h / 2, so a range reaching half the native height gives no clamp.
  if (checked_sub(hi, lo) >= arena.height / 36) return std::nullopt;
  return std::pair{lo, hi};
}

std::int32_t member_wait(FormationDeployStagger law, std::int32_t d, std::int32_t d2, std::int32_t count,
                         bool building, std::int32_t k) {
  if (law == FormationDeployStagger::None) return 0;
  const std::int32_t c = std::max(count, 1);
  // d staggers every member: a building waits d, a troop k x d. Without d, d2 delays only members
  // past the first c: c 3, d2 100, k 4 waits 200.
  if (d >= 1) return building ? d : checked_mul(k, d);
  if (d2 >= 1 && k >= c) return checked_mul(d2, checked_add(checked_sub(k, c), 1));
  return 0;
}

std::optional<std::int32_t> member_deploy_ms(std::int32_t wait, std::int32_t unit_deploy_time_ms) {
  if (wait < 1 || unit_deploy_time_ms < 1) return std::nullopt;
  return checked_add(unit_deploy_time_ms, wait);
}

std::vector<Vec2> formation_points(const Arena& arena, const FormationLaws& laws, const FormationShape& shape,
                                   std::span<const bool> member_flying, int team, Vec2 tap) {
  if (team != 0 && team != 1) internal_failure("team out of range");
  const bool red = team == 1;
  const std::int32_t n = formation_n(shape);
  const std::size_t laid = formation_member_count(laws, shape);
  if (member_flying.size() != laid) internal_failure("one flying flag per formation member");
  if (laws.layout == FormationLayout::EngineGrid)
    return formation_grid(arena, team, n, shape.collision_radius, shape.card_flying, tap);

  const std::int32_t big_w = arena.width / 18;
  const std::int32_t big_h = arena.height / 18;
  const Vec2 own_tap = Arena::own_frame(arena.width, arena.height, red, tap);
  const Vec2 own = to_native(own_tap);
  // Troops tapped on the left half sit one native unit toward the centre line.
  const std::int32_t side_dx = tap.x < arena.width / 2 ? ((team - 1) | 1) : 0;

  if (n == 1) {
    const bool one_unit = laws.placement_tap_snap == PlacementTapSnap::TileCentre &&
                          laws.ground_deploy_point == FormationGroundDeployPoint::Client16402OneUnit &&
                          !shape.building;
    const bool relocate = laws.placement_troop_tower_taps == PlacementTroopTowerTaps::HalfOpenRelocate;
    // Flying members, and taps under neither the one-unit nor the relocating law, stand on the tap
    // itself.
    if (member_flying[0] || (!one_unit && !relocate)) return {tap};
    const auto range = relocate ? ground_y_range(arena, laws.ground_y_clamp, team, shape.territory,
                                                 shape.enemy_tower_rects, own.x)
                                : std::nullopt;
    Vec2 p;
    // The one-unit point nudges the tap and then lifts it to the range's low end; relocation alone
    // moves only taps below that end.
    if (one_unit) {
      p = {checked_add(own.x, side_dx), checked_add(own.y, team)};
      if (range && p.y < range->first) p.y = range->first;
    } else if (range && own.y < range->first) {
      p = {own.x, range->first};
    } else {
      return {tap};
    }
    return {onto_ground(arena, red, to_absolute(arena, red, p))};
  }

  std::int32_t px = own.x;
  std::int32_t py = own.y;
  // r takes the first nonzero of the summon, spawn and collision radii and, like w, is divided by
  // 18 as big_w and big_h are.
  std::int32_t r = shape.summon_radius != 0 ? shape.summon_radius
                   : shape.spawn_radius != 0 ? shape.spawn_radius
                                             : shape.collision_radius;
  r /= 18;
  const std::int32_t w = shape.summon_width / 18;
  const std::uint8_t tap_lane = nearest_lane(arena, own_tap);
  std::uint8_t lane = tap_lane;
  const bool one_unit_point = laws.ground_deploy_point == FormationGroundDeployPoint::Client16402OneUnit;
  // side_dx from (team - 1) | 1 is -1 for team 0 and +1 for team 1, and dy lifts red by one; both
  // apply only to ground members under the one-unit deploy point.
  const std::int32_t dx = one_unit_point ? side_dx : 0;
  const std::int32_t dy = one_unit_point ? team : 0;
  const std::int32_t c = std::max(shape.count, 1);
  const std::int32_t s = std::max(shape.seconds, 0);
  RingContext ctx{c, s, r, w, shape.spawn_angle_shift_deg, lane, laws.lane_id_based_deploy_sequence};

  // Only a multi-member ground line with a width, no seconds and no explicit members searches for
  // a line centre.
  if (s == 0 && w != 0 && shape.count > 1 && !shape.has_summon_members && !shape.card_flying) {
    std::vector<Vec2> offsets;
    offsets.reserve(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) offsets.push_back(member_offset(ctx, k));
    // For red under the y-reflection frame the search runs mirrored in x, with negated offsets and
    // dx, and the found centre is mapped back through big_w, and through big_h for the client
    // search.
    const bool reflect = red && laws.line_frame == LineFrame::Client15535YReflection;
    const bool client = laws.line_centre_search == LineCentreSearch::Client15535InterleavedFirstRing &&
                        (!red || laws.line_frame == LineFrame::Client15535YReflection);
    const Vec2 abs_native = to_native(tap);
    if (!reflect) {
      const auto found = client ? line_centre_client(abs_native, offsets, dx, dy, big_w, big_h, false)
                                : line_centre({px, py}, offsets, dx, dy, big_w);
      if (found) {
        px = found->x;
        py = found->y;
      }
    } else {
      for (Vec2& o : offsets) o.x = checked_neg(o.x);
      if (client) {
        if (auto found = line_centre_client(abs_native, offsets, checked_neg(dx), dy, big_w, big_h, true)) {
          px = checked_sub(big_w, found->x);
          py = checked_sub(big_h, found->y);
        }
      } else if (auto found = line_centre({checked_sub(big_w, px), py}, offsets, checked_neg(dx), dy, big_w)) {
        px = checked_sub(big_w, found->x);
        py = found->y;
      }
    }
    // The lane may then follow the line centre instead of the tap.
    if (laws.line_lane == LineLane::Client15535LineCentre) lane = nearest_lane(arena, from_native({px, py}));
  }

  // The y range is taken at the final centre column px, after any line search.
  const auto range = ground_y_range(arena, laws.ground_y_clamp, team, shape.territory, shape.enemy_tower_rects, px);
  const std::int32_t b = arena.cell / 36;
  // Besides sizing, this keeps b <= big_w - b and b <= big_h - b, which std::clamp below needs.
  if (big_w < 2 * b || big_h < 2 * b) internal_failure("arena too small for the formation bounds");

  std::vector<Vec2> out;
  out.reserve(laid);
  ctx.lane = lane;
  // Explicit offsets are negated on both axes; red tapping lane 1 under the mirroring law keeps x
  // unnegated instead.
  const bool mirror_members = red && shape.summon_offsets_x_mirrored &&
                              laws.explicit_offsets_frame == ExplicitOffsetsFrame::OwnerFrameNegatedSide1LeftLaneXMirror &&
                              tap_lane == 1;
  for (std::size_t k = 0; k < laid; ++k) {
    Vec2 off;
    if (shape.has_summon_members) {
      const SummonOffset& m = shape.summon_members[k];
      off = {mirror_members ? m.offset_x : checked_neg(m.offset_x), checked_neg(m.offset_y)};
    } else {
      off = member_offset(ctx, static_cast<std::int32_t>(k));
    }
    const bool ground = !member_flying[k];
    Vec2 p = ground ? Vec2{checked_add(px, dx), checked_add(py, dy)} : Vec2{px, py};
    p = {checked_add(p.x, off.x), checked_add(p.y, off.y)};
    // Ground members are held in the y range first, then every member is held b inside the native
    // board before going back to absolute subtiles.
    if (ground && range) p.y = clamp_lo_first(p.y, range->first, range->second);
    p.x = std::clamp(p.x, b, big_w - b);
    p.y = std::clamp(p.y, b, big_h - b);
    Vec2 abs = to_absolute(arena, red, p);
    if (ground) abs = onto_ground(arena, red, abs);
    out.push_back(abs);
  }
  return out;
}

}  // namespace kobrant
