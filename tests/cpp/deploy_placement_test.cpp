#include <gtest/gtest.h>

#include "deploy_support.hpp"
#include "deploy/deploy_rules.hpp"

namespace kobrant {
namespace deploy_placement_test {

using namespace deploy_test;

TEST(DeployPlacement, FootprintTilesAndClockwiseOrder) {
  EXPECT_EQ(footprint_tiles(9000), 2);
  EXPECT_EQ(footprint_tiles(10800), 3);
  EXPECT_EQ(footprint_tiles(18000), 3);
  EXPECT_EQ(footprint_tiles(25200), 4);
  struct Case {
    Vec2 a, b;
    bool before;
  };
  for (const Case& c : {Case{{0, -1}, {-1, 0}, true}, Case{{-1, 0}, {0, -1}, false}, Case{{1, -1}, {1, -1}, false},
                        Case{{0, 0}, {1, -1}, true}, Case{{-1, 1}, {0, 0}, true}, Case{{1, 1}, {1, 0}, true}})
    EXPECT_EQ(clockwise_before(c.a, c.b), c.before) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
}

TEST(DeployPlacement, BuildingSnap) {
  auto st = battle({"TestBox3", "TestBox2", "Knight"});
  const Fixture& f = fixture();
  const auto three = st->building_placement(Team::Blue, f.row("TestBox3"), {100000, 212000});
  ASSERT_TRUE(three);
  EXPECT_EQ(three->centre, (Vec2{99000, 207000}));
  EXPECT_EQ(three->box, (Rect{{72000, 180000}, {126000, 234000}}));
  const auto two = st->building_placement(Team::Blue, f.row("TestBox2"), {100000, 212000});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->centre, (Vec2{90000, 198000}));
  // A tunnelling building takes the box of what comes up; under the other destination law, its own.
  const auto drill = st->building_placement(Team::Blue, f.row("TestDrill"), {100000, 212000});
  ASSERT_TRUE(drill);
  EXPECT_EQ(drill->box, three->box);
  st->calib.spawn_pathfind_destination = SpawnPathfindDestination::OrdinaryGroundDeployPoint;
  const auto own = st->building_placement(Team::Blue, f.row("TestDrill"), {100000, 212000});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->box, (Rect{{90000, 198000}, {108000, 216000}}));
  st->calib.spawn_pathfind_destination = SpawnPathfindDestination::ClientTileCentreMorphFootprint;
  // Even N stands on the arena's tile corner for Red too.
  const auto red = st->building_placement(Team::Red, f.row("TestBox2"), {224000, 400000});
  ASSERT_TRUE(red);
  EXPECT_EQ(red->centre, (Vec2{216000, 396000}));
  // Not a building, or an illegal tap: nothing.
  EXPECT_FALSE(st->building_placement(Team::Blue, f.row("Knight"), {100000, 50000}));
  EXPECT_FALSE(st->building_placement(Team::Blue, f.row("TestBox2"), {100000, 400000}));
  EXPECT_FALSE(st->building_placement(Team::Blue, f.row("TestBox2"), {162000, 280000}));
}

TEST(DeployPlacement, BuildingRelocatesOffAnotherBox) {
  auto st = battle({"TestBox2"});
  const CardRow box2 = fixture().row("TestBox2");
  auto made = st->spawn_now(Team::Blue, box2, 11, 90000, 144000, EntityKind::Building, false);
  ASSERT_TRUE(made);
  // Flush against the standing box (sharing its top edge) fits.
  const auto flush = st->building_placement(Team::Blue, box2, {90000 + 100, 180000 + 100});
  ASSERT_TRUE(flush);
  EXPECT_EQ(flush->centre, (Vec2{90000, 180000}));
  // On it: moved to the nearest fitting box of the first ring that has one, the same point
  // a play of that card goes down at.
  const Vec2 tap{90000 + 100, 144000 + 100};
  const auto moved = st->building_placement(Team::Blue, box2, tap);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(overlaps_open(moved->box, st->building_box_of(made->index).box));
  EXPECT_EQ(st->resolve_point_with(Team::Blue, box2, tap, true), moved->centre);
  st->calib.placement_illegal_tap = PlacementIllegalTap::Refuse;
  EXPECT_FALSE(st->building_placement(Team::Blue, box2, tap));
  EXPECT_EQ(st->check_deploy(0, 0, tap.x, tap.y), 9);
}

// A building whose box does not fit: the nearest fitting box of the first ring that has one, ties
// going by the calibration's order.
TEST(DeployPlacement, BuildingRingNearestAndTies) {
  const CardRow box2 = fixture().row("TestBox2");
  // A standing two-tile box on Blue's open ground, [144000, 180000] x [198000, 234000], tapped on
  // its centre: ring 1 still overlaps it; ring 2's four straight candidates touch it and tie.
  const Vec2 tap{162000, 216000};
  struct Case {
    const char* name;
    RelocationTieOrder order;
    bool below_taken;  // a second box stands where (0, -2) would go
    Vec2 want;
  };
  for (const Case& c : {
           // The square order meets the bottom row first; clockwise from -y meets it first too.
           Case{"first found", RelocationTieOrder::PlacerFrameFirstFound, false, {162000, 180000}},
           Case{"clockwise", RelocationTieOrder::Client15535ArenaClockwise, false, {162000, 180000}},
           // Without it: the top row's (0, +2) comes before the side columns, but clockwise -x does.
           Case{"first found, below taken", RelocationTieOrder::PlacerFrameFirstFound, true, {162000, 252000}},
           Case{"clockwise, below taken", RelocationTieOrder::Client15535ArenaClockwise, true, {126000, 216000}},
       }) {
    auto st = battle({"TestBox2"});
    ASSERT_TRUE(st->spawn_now(Team::Blue, box2, 11, tap.x, tap.y, EntityKind::Building, false));
    if (c.below_taken) { ASSERT_TRUE(st->spawn_now(Team::Blue, box2, 11, 162000, 180000, EntityKind::Building, false)); }
    st->calib.relocation_tie_order = c.order;
    const auto placed = st->building_placement(Team::Blue, box2, tap);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(placed->centre, c.want) << c.name;
  }
}

// A tunnelling building's ring ties go to the candidate further forward; another building's to the
// first found. Tapped on the corner of its three-tile box, whose top right corner a box takes: three
// boxes of ring 1 lie equally near.
TEST(DeployPlacement, ATunnellingBuildingsTieGoesForward) {
  for (const auto& [card, want] : {std::pair{"TestDrill", Vec2{153000, 225000}}, std::pair{"TestBox3", Vec2{153000, 207000}}}) {
    auto st = battle({"TestBox2"});
    ASSERT_TRUE(st->spawn_now(Team::Blue, fixture().row("TestBox2"), 11, 198000, 252000, EntityKind::Building, false));
    const auto placed = st->building_placement(Team::Blue, fixture().row(card), {162000, 216000});
    ASSERT_TRUE(placed) << card;
    EXPECT_EQ(placed->centre, want) << card;
  }
}

// Red's building under placer_frame stands where Blue's would, mirrored through the centre.
TEST(DeployPlacement, PlacerFrameSnapIsMirroredForRed) {
  auto st = battle({"TestBox2"}, {"TestBox2"});
  st->calib.placement_snap_even = PlacementSnapEven::PlacerFrame;
  const CardRow box2 = fixture().row("TestBox2");
  const std::int32_t w = st->arena.width, h = st->arena.height;
  const auto blue = st->building_placement(Team::Blue, box2, {100000, 212000});
  const auto red = st->building_placement(Team::Red, box2, {w - 100000, h - 212000});
  ASSERT_TRUE(blue && red);
  EXPECT_EQ(red->centre, (Vec2{w - blue->centre.x, h - blue->centre.y}));
}

// A building tap must lie on deployable ground, and its box ends up off water.
TEST(DeployPlacement, BuildingTapOnNoDeployAndBoxOffWater) {
  auto st = battle({"TestBox3"});
  const CardRow box3 = fixture().row("TestBox3");
  const Arena& a = st->arena;
  std::optional<Vec2> no_deploy;
  for (std::int32_t y = 9000; y < a.height / 2 && !no_deploy; y += 18000)
    for (std::int32_t x = 9000; x < a.width && !no_deploy; x += 18000)
      if ((a.bits_at({x, y}) & (a.bit_no_deploy | a.bit_water)) == a.bit_no_deploy) no_deploy = Vec2{x, y};
  ASSERT_TRUE(no_deploy);
  EXPECT_FALSE(st->building_placement(Team::Blue, box3, *no_deploy)) << no_deploy->x << "," << no_deploy->y;
  // Taps up to the river: every box placed holds no water tile.
  for (std::int32_t y = a.height / 2 - 54000; y < a.height / 2; y += 1000) {
    const auto placed = st->building_placement(Team::Blue, box3, {99000, y});
    if (!placed) continue;
    for (std::int32_t ty = placed->box.min.y + 9000; ty < placed->box.max.y; ty += 18000)
      for (std::int32_t tx = placed->box.min.x + 9000; tx < placed->box.max.x; tx += 18000)
        EXPECT_EQ(a.bits_at({tx, ty}) & a.bit_water, 0) << "tap y " << y;
  }
}

TEST(DeployPlacement, TapSnapIsNotMirrored) {
  auto st = battle({"TestSpell"});
  const CardRow spell = fixture().row("TestSpell");
  EXPECT_EQ(st->resolve_point_with(Team::Blue, spell, {21000, 40000}, true), (Vec2{27000, 45000}));
  EXPECT_EQ(st->resolve_point_with(Team::Red, spell, {21000, 40000}, true), (Vec2{27000, 45000}));
  st->calib.placement_tap_snap = PlacementTapSnap::None;
  EXPECT_EQ(st->resolve_point_with(Team::Blue, spell, {21000, 40000}, true), (Vec2{21000, 40000}));
}

TEST(DeployPlacement, TroopPushedOffItsOwnKingTower) {
  auto st = battle({"Knight"});
  const CardRow knight = fixture().row("Knight");
  const BuildingPlacement king = st->building_box_of(st->towers[0][0]->index);
  // Straight above the centre: toward +y, on the tap's tile column.
  const Vec2 above{king.centre.x, king.centre.y + 9000};
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, above, true), (Vec2{153000, king.box.max.y + 9000}));
  // To the right of the centre: along +x, on the tap's tile row.
  const Vec2 right{king.centre.x + 20000, king.centre.y + 1000};
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, right, true), (Vec2{king.box.max.x + 9000, 63000}));
  // A line card keeps its raw tap on the play path.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, fixture().row("TestLine"), above, true), above);
  // One member lays no line: it is pushed as a troop is.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, fixture().row("TestLineOne"), above, true),
            (Vec2{153000, king.box.max.y + 9000}));
  // A tile clear of every own box only snaps; a tile on the own princess tower's box is pushed.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true), (Vec2{117000, 207000}));
  const BuildingPlacement princess = st->building_box_of(st->towers[0][1]->index);
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {100000, 150000}, true),
            (Vec2{princess.box.max.x + 9000, 153000}));
}

// The axis push off an own building, and when it gives way to the ring search.
TEST(DeployPlacement, TroopPushOffOwnBoxesByAxisAndFallback) {
  auto st = battle({"Knight"});
  const CardRow knight = fixture().row("Knight");
  const CardRow box2 = fixture().row("TestBox2");
  // A Red two-tile box on Blue's open ground, [144000, 180000] x [198000, 234000]: no block to Blue.
  auto made = st->spawn_now(Team::Red, box2, 11, 162000, 216000, EntityKind::Building, false);
  ASSERT_TRUE(made);
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {155000, 210000}, true), (Vec2{153000, 207000}));
  st->ents.team[made->index] = Team::Blue;
  struct Case {
    const char* name;
    Vec2 tap;
    Vec2 want;
  };
  for (const Case& k : {
           Case{"along x toward -x", {155000, 210000}, {135000, 207000}},
           // |dx| = |dy| up and to the right: along y toward +y, on the tap's column.
           Case{"diagonal up-right", {171000, 225000}, {171000, 243000}},
           // |dx| = |dy| up and to the left: along x toward -x, on the tap's row.
           Case{"diagonal up-left", {153000, 225000}, {135000, 225000}},
           // A tap on a tile edge keeps the row below it.
           Case{"row edge", {174000, 216000}, {189000, 207000}},
       })
    EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, k.tap, true), k.want) << k.name;
  // A troop-like spell is pushed off as a troop is.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, fixture().row("TestTroopSpell"), {171000, 225000}, true),
            (Vec2{171000, 243000}));

  // The push above the king lands on another own box: the ring search finds a free tile instead.
  auto second = st->spawn_now(Team::Blue, box2, 11, 162000, 126000, EntityKind::Building, false);
  ASSERT_TRUE(second);
  const BuildingPlacement king = st->building_box_of(st->towers[0][0]->index);
  const Vec2 moved = st->resolve_point_with(Team::Blue, knight, {155000, 80000}, true);
  const Rect tile{{moved.x - 9000, moved.y - 9000}, {moved.x + 9000, moved.y + 9000}};
  EXPECT_FALSE(overlaps_open(tile, king.box)) << moved.x << "," << moved.y;
  EXPECT_FALSE(overlaps_open(tile, st->building_box_of(second->index).box)) << moved.x << "," << moved.y;
}

// The ring search stops at the first ring that holds a fit, even when a later ring holds a nearer
// one: the boxes below leave only the far corner of ring 1 free, and ring 2 free near the tap.
TEST(DeployPlacement, RingSearchStopsAtTheFirstFittingRing) {
  const CardRow box2 = fixture().row("TestBox2");
  const CardRow knight = fixture().row("Knight");
  struct Case {
    const char* name;
    PlacementIllegalTap arm;
    Vec2 building, troop;
  };
  for (const Case& c : {
           Case{"first fitting ring", PlacementIllegalTap::RelocateFirstFittingRing, {126000, 198000}, {99000, 207000}},
           Case{"nearest overall", PlacementIllegalTap::RelocateNearestOverall, {180000, 234000}, {117000, 261000}},
       }) {
    // A two-tile building tapped near the top right of its corner (144000, 216000).
    auto st = battle({"TestBox2", "Knight"});
    st->calib.placement_illegal_tap = c.arm;
    for (const Vec2 at : {Vec2{162000, 198000}, Vec2{144000, 234000}})
      ASSERT_TRUE(st->spawn_now(Team::Blue, box2, 11, at.x, at.y, EntityKind::Building, false));
    const auto placed = st->building_placement(Team::Blue, box2, {161999, 233999});
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(placed->centre, c.building) << c.name;

    // A troop tapped near the top right of the tile (117000, 225000), on an own building.
    auto tr = battle({"TestBox2", "Knight"});
    tr->calib.placement_illegal_tap = c.arm;
    for (const Vec2 at : {Vec2{126000, 198000}, Vec2{90000, 234000}, Vec2{126000, 234000}})
      ASSERT_TRUE(tr->spawn_now(Team::Blue, box2, 11, at.x, at.y, EntityKind::Building, false));
    EXPECT_EQ(tr->resolve_point_with(Team::Blue, knight, {125999, 233999}, true), c.troop) << c.name;
  }
}

TEST(DeployPlacement, TroopRelocatesOffItsOwnLiveBottle) {
  auto st = battle({"Knight"});
  const CardRow knight = fixture().row("Knight");
  // A fuse spell of Blue at (117000, 207000): the tile a tap there snaps to.
  Spell bottle;
  bottle.team = Team::Blue;
  bottle.card = fixture().row("TestSpell");
  bottle.motion = FuseMotion{{117000, 207000}, 500};
  st->spells.push_back(bottle);
  // The test spell is no fuse: nothing moves.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true), (Vec2{117000, 207000}));
  // A live bottle of Blue's own: the nearest fitting tile of ring 1, measured from the snapped point.
  st->spells[0].card = fixture().row("TestBottle");
  const Vec2 moved = st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true);
  EXPECT_EQ(std::max(std::abs(moved.x - 117000), std::abs(moved.y - 207000)), 18000);
  EXPECT_EQ((moved.x - 117000) % 18000 + (moved.y - 207000) % 18000, 0);
  // A second bottle on that tile: the search skips it too.
  Spell second = st->spells[0];
  second.motion = FuseMotion{moved, 500};
  st->spells.push_back(second);
  const Vec2 again = st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true);
  EXPECT_NE(again, moved);
  EXPECT_NE(again, (Vec2{117000, 207000}));
  st->spells.pop_back();
  // Red's bottle does not move Blue's troop, nor a bottle past its fuse depth.
  st->spells[0].team = Team::Red;
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true), (Vec2{117000, 207000}));
  st->spells[0].team = Team::Blue;
  st->spells[0].depth = 1;
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {120000, 200000}, true), (Vec2{117000, 207000}));
}

}  // namespace
}  // namespace kobrant
