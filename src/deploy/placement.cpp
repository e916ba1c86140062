// Where a play goes down: a building's snapped or relocated box, a troop's tile centre and its
// push off own towers, buildings and live bottles, a spell or troop clamped back to legal ground.
// Pure: the battle is read, never changed.
#include <cstdlib>

#include "card/card_db.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "deploy/deploy_rules.hpp"

namespace kobrant {

namespace {

// Half a tile in subtiles; tile centres sit at a multiple of kTile plus this.
constexpr std::int32_t kHalfTile = kTile / 2;
// Relocation searches look at most this many rings of tiles out from their start; a tap with no
// fitting tile that close gets no relocation.
constexpr std::int32_t kRings = 30;

// div_euclid floors toward negative infinity, so v = -1 lands in tile -1 and gets centre -kTile +
// kHalfTile, not the centre of tile 0.
std::int32_t tile_centre(std::int32_t v) { return checked_add(checked_mul(div_euclid(v, kTile), kTile), kHalfTile); }

// Quadrant and ratio of an offset, clockwise from -y.
struct Clock {
  int q;
  std::int64_t e;
  std::int64_t g;
};
// Splits the offsets into quadrants 0 to 3, going -y, -x, +y, +x. Within a quadrant, e/g rises
// from 0 at the quadrant's first axis toward 1 at the next. Example: (0,-1) gives q 0 with e 0,
// and (-1,-1) gives q 0 with e 1 and g 2. The zero vector falls to quadrant 3, where the max keeps
// g at 1 so g stays positive.
Clock clock_of(Vec2 v) {
  const std::int64_t dx = v.x;
  const std::int64_t dy = v.y;
  if (dx <= 0 && dy < 0) return {0, -dx, -dx - dy};
  if (dx < 0 && dy >= 0) return {1, dy, -dx + dy};
  if (dx >= 0 && dy > 0) return {2, dx, dx + dy};
  return {3, -dy, std::max<std::int64_t>(1, dx - dy)};
}

// The best candidate of a ring search so far.
struct Best {
  // at stays empty until a candidate fits; d is that candidate's squared distance.
  std::optional<Vec2> at;
  std::int64_t d = 0;
};

}  // namespace

// ceil(2r / kTile) + 1 done with integer division after adding kTile - 1. Radius 0 gives 1 tile,
// and a radius of exactly half a tile gives 2.
std::int32_t footprint_tiles(std::int32_t radius) {
  return checked_add(checked_add(checked_mul(radius, 2), kTile - 1) / kTile, 1);
}

// A square tiles * kTile wide centred on c; each side lies tiles * kHalfTile from the centre.
Rect box_around(Vec2 c, std::int32_t tiles) {
  const std::int32_t h = checked_mul(tiles, kHalfTile);
  return Rect{{checked_sub(c.x, h), checked_sub(c.y, h)}, {checked_add(c.x, h), checked_add(c.y, h)}};
}

bool clockwise_before(Vec2 a, Vec2 b) {
  const Clock ca = clock_of(a);
  const Clock cb = clock_of(b);
  if (ca.q != cb.q) return ca.q < cb.q;
  // In the same quadrant, a is earlier when ea/ga < eb/gb, compared as ea*gb < eb*ga since both g
  // are positive. Equal directions are not earlier, so a tie keeps the current best.
  return checked_mul(ca.e, cb.g) < checked_mul(cb.e, ca.g);
}

// Every live entity whose kind is not Troop counts with its footprint box; boxes that only touch
// do not block.
bool BattleState::overlaps_building_box(const Rect& box) const {
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.kind[s] == EntityKind::Troop) continue;
    if (overlaps_open(building_box_of(s).box, box)) return true;
  }
  return false;
}

// The box fits when the arena reports no zone refusal for the team's side under the rule and no
// building box overlaps it.
bool BattleState::fits_box(const Rect& box, Team team, Territory rule) const {
  return !arena.box_zone(box, team == Team::Red, rule) && !overlaps_building_box(box);
}

BuildingPlacement BattleState::building_box_of(std::uint32_t slot) const {
  const Vec2 at = ents.pos[slot];
  return {at, box_around(at, footprint_tiles(ents.radius[slot]))};
}

// Picks a building's centre and tile box for a tap. An illegal tap gives nothing. A fitting
// snapped box is taken as is. Otherwise, unless the calibration refuses, rings of tiles are
// searched for the fitting box nearest the tap.
std::optional<BuildingPlacement> BattleState::building_placement(Team team, std::uint16_t card, Vec2 tap) const {
  const CardDef& c = def_of(card);
  if (c.kind != CardKind::Building) return std::nullopt;
  // Under this destination, a card that pathfinds to its spot sizes its footprint by its morph's
  // collision radius and breaks relocation ties by own-frame y.
  const bool tunnelling_rule =
      c.spawn_pathfind && calib.spawn_pathfind_destination == SpawnPathfindDestination::ClientTileCentreMorphFootprint;
  std::int32_t radius = c.collision_radius;
  if (tunnelling_rule && c.spawn_pathfind->morph) radius = def_of(*c.spawn_pathfind->morph).collision_radius;
  const std::int32_t n = footprint_tiles(radius);
  const DeployRule rule = deploy_rule(card);
  const std::vector<Rect> rects = enemy_tower_rects(team);
  const bool red = team == Team::Red;

  // The tap must lie strictly inside the arena; a tap on an edge is refused.
  if (!(tap.x > 0 && tap.x < arena.width && tap.y > 0 && tap.y < arena.height)) return std::nullopt;
  // Anywhere skips every tap check, and AnywhereButWater checks only water.
  if (rule.territory != Territory::Anywhere) {
    const std::uint8_t bits = arena.bits_at(tap);
    if ((bits & arena.bit_water) != 0) return std::nullopt;
    if (rule.territory != Territory::AnywhereButWater) {
      if ((bits & arena.bit_no_deploy) != 0) return std::nullopt;
      if (territory_zone(arena, tap, red, rule.territory, rects)) return std::nullopt;
    }
  }
  Vec2 snapped;
  if (calib.placement_snap_even == PlacementSnapEven::Absolute) {
    // Odd footprints centre on a tile centre and even ones on a tile corner, so box edges fall on
    // tile lines. n = 3 gives tile floor plus half a tile; n = 2 gives the tile floor.
    const std::int32_t half = n % 2 != 0 ? kHalfTile : 0;
    snapped = {checked_add(checked_mul(div_euclid(tap.x, kTile), kTile), half),
               checked_add(checked_mul(div_euclid(tap.y, kTile), kTile), half)};
  } else {
    snapped = snap_placement(arena.width, arena.height, red, tap, n);
  }
  const auto fits = [&](Vec2 at) { return fits_box(box_around(at, n), team, rule.territory); };
  if (fits(snapped)) return BuildingPlacement{snapped, box_around(snapped, n)};
  // Refuse gives up at the first misfit instead of relocating.
  if (calib.placement_illegal_tap == PlacementIllegalTap::Refuse) return std::nullopt;

  const bool interleaved = calib.relocation_tie_order == RelocationTieOrder::Client15535InterleavedRing && !tunnelling_rule;
  // Square steps are taken in the placer's own frame and mapped back, so both sides search in the
  // same order relative to their own view.
  const Vec2 own_snapped = Arena::own_frame(arena.width, arena.height, red, snapped);
  Best best;
  // Keeps the fitting candidate nearest the original tap, not the snapped point. On equal
  // distance, the tunnelling rule takes the larger own-frame y and ArenaClockwise takes the offset
  // earlier clockwise from -y. Otherwise the first candidate found stays.
  const auto consider = [&](Vec2 cand) {
    if (!fits(cand)) return;
    const std::int64_t d = dist2(cand, tap);
    bool take = !best.at || d < best.d;
    if (!take && d == best.d) {
      if (tunnelling_rule) {
        take = Arena::own_frame(arena.width, arena.height, red, cand).y >
               Arena::own_frame(arena.width, arena.height, red, *best.at).y;
      } else if (calib.relocation_tie_order == RelocationTieOrder::Client15535ArenaClockwise) {
        take = clockwise_before(Vec2::checked_sub(cand, tap), Vec2::checked_sub(*best.at, tap));
      }
    }
    if (take) best = {cand, d};
  };
  const auto square = [&](std::int32_t dx, std::int32_t dy) {
    const Vec2 own{checked_add(own_snapped.x, checked_mul(dx, kTile)), checked_add(own_snapped.y, checked_mul(dy, kTile))};
    consider(Arena::own_frame(arena.width, arena.height, red, own));
  };
  const auto plain = [&](std::int32_t dx, std::int32_t dy) {
    consider({checked_add(snapped.x, checked_mul(dx, kTile)), checked_add(snapped.y, checked_mul(dy, kTile))});
  };
  // Ring r holds the 8r tiles at Chebyshev distance r. The interleaved walk visits the four sides
  // in step, each side 2r cells and each corner once. The square walk takes the full top and
  // bottom rows, then the side columns without corners.
  for (std::int32_t r = 1; r <= kRings; ++r) {
    if (interleaved) {
      for (std::int32_t i = 0; i < 2 * r; ++i) {
        plain(i - r, -r);
        plain(-r, r - i);
        plain(r - i, r);
        plain(r, i - r);
      }
    } else {
      for (std::int32_t dx = -r; dx <= r; ++dx) {
        square(dx, -r);
        square(dx, r);
      }
      for (std::int32_t dy = -r + 1; dy <= r - 1; ++dy) {
        square(-r, dy);
        square(r, dy);
      }
    }
    // RelocateFirstFittingRing stops after the first ring with a fit. Otherwise all kRings rings
    // are searched, because distance is measured from the tap, not the snapped centre, so a later
    // ring can hold a nearer tile.
    if (best.at && calib.placement_illegal_tap == PlacementIllegalTap::RelocateFirstFittingRing) break;
  }
  if (!best.at) return std::nullopt;
  return BuildingPlacement{*best.at, box_around(*best.at, n)};
}

namespace {

// The spell chain of an effect down to a depth, through the shapes that hold a next one.
const SpellShape* chain_at(const SpellShape& top, std::uint8_t depth) {
  // Depth 0 returns top. Echo and Fuse step to their then, and PulsingAreaEffect steps only when
  // it has a child. Any other shape met before the depth is reached gives nullptr.
  const SpellShape* s = &top;
  for (std::uint8_t i = 0; i < depth && s != nullptr; ++i) {
    if (const auto* e = s->get<shape::Echo>()) {
      s = &*e->then;
    } else if (const auto* f = s->get<shape::Fuse>()) {
      s = &*f->then;
    } else if (const auto* p = s->get<shape::PulsingAreaEffect>(); p && p->child) {
      s = &**p->child;
    } else {
      s = nullptr;
    }
  }
  return s;
}

}  // namespace

// Turns a tap into the point a play goes down at. Buildings take their placement centre. With line
// set, troops that lay a line take the raw tap. Out-of-territory spells and troops can be clamped
// to the legal edge, and the point can be tile-snapped. Troops, and spells placing as troops, are
// then moved off own towers, buildings and live bottles.
Vec2 BattleState::resolve_point_with(Team team, std::uint16_t card, Vec2 tap, bool line) const {
  const CardDef& c = def_of(card);
  if (c.kind == CardKind::Building) {
    const auto placed = building_placement(team, card, tap);
    // A building with no legal placement keeps the raw tap.
    return placed ? placed->centre : tap;
  }
  if (c.kind == CardKind::Troop && line && lays_a_line(c)) return tap;
  const bool red = team == Team::Red;
  const DeployRule rule = deploy_rule(card);
  Vec2 p = tap;

  // True only for a tap inside the arena, under a rule with territory, off water and no-deploy,
  // and refused solely as out of territory, which is the one case a clamp to the legal edge can
  // fix.
  const auto clampable = [&] {
    if (!(p.x > 0 && p.x < arena.width && p.y > 0 && p.y < arena.height)) return false;
    if (rule.territory == Territory::Anywhere || rule.territory == Territory::AnywhereButWater) return false;
    if ((arena.bits_at(p) & (arena.bit_water | arena.bit_no_deploy)) != 0) return false;
    const std::vector<Rect> rects = enemy_tower_rects(team);
    return territory_zone(arena, p, red, rule.territory, rects) == Zone::OutOfTerritory;
  };
  if (c.kind == CardKind::Spell && calib.illegal_spell_tap == IllegalSpellTap::ClampToLegalEdge && clampable()) {
    if (auto edge = clamp_to_legal_edge(team, card, p)) p = *edge;
  }
  // A troop is not clamped when bridge_into_open_lane accepts the point as it is.
  if (c.kind == CardKind::Troop && calib.illegal_troop_tap == IllegalTroopTap::Client15535ClampToLegalEdge &&
      clampable() && !bridge_into_open_lane(team, card, p)) {
    if (auto edge = clamp_to_legal_edge(team, card, p)) p = *edge;
  }
  if (calib.placement_tap_snap == PlacementTapSnap::TileCentre) {
    // The grid here is two arena cells. Example: with cell c, x in [2c, 4c) snaps to 3c.
    const std::int32_t t = checked_mul(arena.cell, 2);
    p = {checked_add(checked_mul(div_euclid(p.x, t), t), arena.cell),
         checked_add(checked_mul(div_euclid(p.y, t), t), arena.cell)};
  }
  // Only troops, and spells that place as troops, go on to relocation.
  if (c.kind != CardKind::Troop && !places_as_troop(calib, c)) return p;

  // The one-tile box of the tile holding at, snapped the same way as building placement.
  const auto one_tile = [&](Vec2 at) {
    const Vec2 centre = calib.placement_snap_even == PlacementSnapEven::Absolute
                            ? Vec2{tile_centre(at.x), tile_centre(at.y)}
                            : snap_placement(arena.width, arena.height, red, at, 1);
    return box_around(centre, 1);
  };
  const auto fits_tile = [&](const Rect& box) { return fits_box(box, team, rule.territory); };
  // Rings of tiles around a centre in the placer's frame, column-major; the best fitting tile
  // measured from `from`.
  const auto ring_search = [&](Vec2 centre, Vec2 from, auto&& counts) -> std::optional<Vec2> {
    const Vec2 own_centre = Arena::own_frame(arena.width, arena.height, red, centre);
    Best best;
    for (std::int32_t r = 1; r <= kRings; ++r) {
      for (std::int32_t dx = -r; dx <= r; ++dx) {
        for (std::int32_t dy = -r; dy <= r; ++dy) {
          // Keeps only cells on ring r's border, walked column-major with dx outermost.
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          const Vec2 own{checked_add(own_centre.x, checked_mul(dx, kTile)),
                         checked_add(own_centre.y, checked_mul(dy, kTile))};
          const Vec2 cand = Arena::own_frame(arena.width, arena.height, red, own);
          // counts decides which tiles are free; callers pass fits_tile, or fits_tile plus no
          // bottle.
          if (!counts(box_around(cand, 1))) continue;
          const std::int64_t d = dist2(cand, from);
          bool take = !best.at || d < best.d;
          if (!take && d == best.d &&
              calib.troop_relocation_tie_order == TroopRelocationTieOrder::Client15535ArenaClockwise)
            take = clockwise_before(Vec2::checked_sub(cand, from), Vec2::checked_sub(*best.at, from));
          if (take) best = {cand, d};
        }
      }
      if (best.at && calib.placement_illegal_tap == PlacementIllegalTap::RelocateFirstFittingRing) break;
    }
    return best.at;
  };

  const bool off_towers = calib.placement_troop_tower_taps == PlacementTroopTowerTaps::HalfOpenRelocate;
  const bool off_buildings = calib.placement_troop_building_taps == PlacementTroopBuildingTaps::AsTowerTap;
  if (off_towers || off_buildings) {
    std::vector<BuildingPlacement> blocks;
    if (off_towers) {
      for (const auto& handle : towers[side_index(team)])
        if (handle && ents.is_live(*handle)) blocks.push_back(building_box_of(handle->index));
    }
    if (off_buildings) {
      for (std::uint32_t s = 0; s < ents.slot_count(); ++s)
        if (ents.alive[s] && ents.kind[s] == EntityKind::Building && ents.team[s] == team)
          blocks.push_back(building_box_of(s));
    }
    // The first block overlapping the tap's tile is pushed from; own towers come before own
    // buildings in blocks.
    const Rect t = one_tile(p);
    const BuildingPlacement* hit = nullptr;
    for (const BuildingPlacement& b : blocks) {
      if (overlaps_open(b.box, t)) {
        hit = &b;
        break;
      }
    }
    if (hit != nullptr && calib.placement_illegal_tap != PlacementIllegalTap::Refuse) {
      bool pushed = false;
      // Moves along the axis on which the tap lies farther from the block centre, to just outside
      // the block's edge on that side, keeping the tap's tile on the other axis. On a tie, dx < 0
      // with dy > 0 goes along x to the negative side, and any other tie goes along y. Example: a
      // tap 5 tiles right and 2 down of the centre lands half a tile past box.max.x.
      if (calib.placement_tower_tap_push == PlacementTowerTapPush::Client16402AxisPush) {
        const std::int64_t dx = std::int64_t{tap.x} - hit->centre.x;
        const std::int64_t dy = std::int64_t{tap.y} - hit->centre.y;
        bool along_x = false;
        bool positive = false;
        if (std::abs(dx) > std::abs(dy)) {
          along_x = true;
          positive = dx > 0;
        } else if (std::abs(dx) < std::abs(dy)) {
          positive = dy > 0;
        } else if (dx < 0 && dy > 0) {
          along_x = true;
        } else {
          positive = dy > 0;
        }
        Vec2 to;
        if (along_x) {
          // The other axis uses the centre of the tile holding tap minus one subtile, so a tap
          // exactly on a tile line takes the lower tile.
          to = {positive ? checked_add(hit->box.max.x, kHalfTile) : checked_sub(hit->box.min.x, kHalfTile),
                tile_centre(checked_sub(tap.y, 1))};
        } else {
          to = {tile_centre(checked_sub(tap.x, 1)),
                positive ? checked_add(hit->box.max.y, kHalfTile) : checked_sub(hit->box.min.y, kHalfTile)};
        }
        if (fits_tile(one_tile(to))) {
          p = to;
          pushed = true;
        }
      }
      // Falls back to a ring search around the tap's tile centre, measured from the original tap,
      // when the axis push is off or its tile does not fit.
      if (!pushed) {
        const Vec2 centre{(t.min.x + t.max.x) / 2, (t.min.y + t.max.y) / 2};
        if (auto found = ring_search(centre, tap, fits_tile)) p = *found;
      }
    }
  }

  // A live bottle is an own-side spell in fuse motion whose chain at its depth is a Fuse with a
  // positive fuse time; each one blocks the one tile at its position.
  if (calib.placement_live_bottle_taps == PlacementLiveBottleTaps::Client16402Relocate) {
    std::vector<Rect> bottles;
    for (const Spell& s : spells) {
      if (s.team != team) continue;
      const auto* fuse = std::get_if<FuseMotion>(&s.motion);
      if (fuse == nullptr) continue;
      const CardDef& sc = def_of(s.card);
      if (!sc.spell) continue;
      const SpellShape* at = chain_at(sc.spell->shape, s.depth);
      const auto* f = at != nullptr ? at->get<shape::Fuse>() : nullptr;
      if (f != nullptr && f->fuse_ms > 0) bottles.push_back(one_tile(fuse->pos));
    }
    const Rect t = one_tile(p);
    const auto on_bottle = [&](const Rect& box) {
      return std::any_of(bottles.begin(), bottles.end(), [&](const Rect& b) { return overlaps_open(b, box); });
    };
    if (on_bottle(t) && calib.placement_illegal_tap != PlacementIllegalTap::Refuse) {
      const Vec2 centre{(t.min.x + t.max.x) / 2, (t.min.y + t.max.y) / 2};
      const Vec2 from = p;
      // Searches for tiles that fit and overlap no bottle, measured from the point after any tower
      // or building relocation.
      if (auto found = ring_search(centre, from, [&](const Rect& box) { return fits_tile(box) && !on_bottle(box); }))
        p = *found;
    }
  }
  return p;
}

}  // namespace kobrant
