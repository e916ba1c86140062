// Formation layouts: the square grid, member waits, per-column y ranges and member points.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "arena_test_support.hpp"
#include "formation/formation_grid.hpp"
#include "formation/formation_layout.hpp"

namespace kobrant {
namespace formation_layout_test {

using namespace arena_laws;
const Arena& A() { return test::table_arena(); }

// The enemy crown towers' no-deploy rects as each side sees them, every tower standing.
const std::array<Rect, 3> kRedTowers = {Rect{{0, 378000}, {324000, 666000}}, Rect{{-36000, 270000}, {162000, 648000}},
                                        Rect{{162000, 270000}, {360000, 648000}}};
const std::array<Rect, 3> kBlueTowers = {Rect{{0, -90000}, {324000, 198000}}, Rect{{-36000, -72000}, {162000, 306000}},
                                         Rect{{162000, -72000}, {360000, 306000}}};
std::span<const Rect> enemies_of(int team) { return team == 0 ? kRedTowers : kBlueTowers; }

TEST(FormationLayout, Grid) {
  // Five members: rows of 3 and 2, row 0 forward.
  EXPECT_EQ(formation_grid(A(), 0, 5, 500, false, {100000, 100000}),
            (std::vector<Vec2>{{99000, 100500}, {100000, 100500}, {101000, 100500}, {99500, 99500}, {100500, 99500}}));
  EXPECT_EQ(formation_grid(A(), 1, 5, 500, false, {100000, 100000}),
            (std::vector<Vec2>{{101000, 99500}, {100000, 99500}, {99000, 99500}, {100500, 100500}, {99500, 100500}}));
  EXPECT_EQ(formation_grid(A(), 0, 1, 500, false, {-5, -5}), (std::vector<Vec2>{{-5, -5}}));
  // Clamped into the arena.
  EXPECT_EQ(formation_grid(A(), 0, 2, 500, true, {0, 0}), (std::vector<Vec2>{{0, 0}, {500, 0}}));
  // A ground member on water stands on the centre; a flying one does not.
  EXPECT_EQ(formation_grid(A(), 0, 4, 2000, false, {100000, 268000})[0], (Vec2{100000, 268000}));
  EXPECT_EQ(formation_grid(A(), 0, 4, 2000, true, {100000, 268000})[0], (Vec2{98000, 270000}));
}

TEST(FormationLayout, GridPointsOnLand) {
  // A ground centre in the river: every point that stays wet is moved to the bank.
  const auto pts = grid_points_on_land(A(), 0, 1, 500, false, {100000, 280000});
  EXPECT_EQ(pts, (std::vector<Vec2>{{100000, 269999}}));
  EXPECT_EQ(grid_points_on_land(A(), 0, 1, 500, true, {100000, 280000}), (std::vector<Vec2>{{100000, 280000}}));
}

TEST(FormationLayout, Waits) {
  struct Case {
    FormationDeployStagger law;
    int d, d2, count;
    bool building;
    std::vector<int> waits;
  };
  const Case cases[] = {
      {FormationDeployStagger::Client16402, 100, 0, 5, false, {0, 100, 200, 300, 400}},
      {FormationDeployStagger::Client16402, 0, 100, 1, false, {0, 100, 200}},  // one primary, two seconds
      {FormationDeployStagger::Client16402, 100, 0, 3, true, {100, 100, 100}},
      {FormationDeployStagger::Client16402, 0, 0, 3, false, {0, 0, 0}},
      {FormationDeployStagger::Client16402, 0, 50, 2, false, {0, 0, 50, 100}},
      {FormationDeployStagger::None, 100, 100, 5, false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int k = 0; k < static_cast<int>(c.waits.size()); ++k)
      got.push_back(member_wait(c.law, c.d, c.d2, c.count, c.building, k));
    EXPECT_EQ(got, c.waits) << c.d << " " << c.d2 << " " << c.count;
  }
  EXPECT_EQ(member_deploy_ms(100, 1000), 1100);
  EXPECT_EQ(member_deploy_ms(0, 1000), std::nullopt);
  EXPECT_EQ(member_deploy_ms(100, 0), std::nullopt);
}

TEST(FormationLayout, GroundYRange) {
  using R = std::optional<std::pair<std::int32_t, std::int32_t>>;
  const auto range = [](FormationGroundYClamp law, int team, Territory t) {
    return ground_y_range(A(), law, team, t, enemies_of(team), 5500);
  };
  EXPECT_EQ(range(FormationGroundYClamp::Client16402DeployColumnRange, 0, Territory::EnemyTowerRects), R({0, 14500}));
  EXPECT_EQ(range(FormationGroundYClamp::Client16402DeployColumnRange, 1, Territory::EnemyTowerRects), R({1000, 14501}));
  EXPECT_EQ(range(FormationGroundYClamp::DeployColumnRangeOwnFrame, 1, Territory::EnemyTowerRects), R({0, 14500}));
  EXPECT_EQ(range(FormationGroundYClamp::None, 0, Territory::EnemyTowerRects), std::nullopt);
  // Every row deployable spans more than 16000: no range.
  EXPECT_EQ(range(FormationGroundYClamp::Client16402DeployColumnRange, 0, Territory::Anywhere), std::nullopt);
}

FormationShape troop(int count) {
  FormationShape s;
  s.count = count;
  s.territory = Territory::EnemyTowerRects;
  return s;
}

TEST(FormationLayout, SingleGroundTroop) {
  const FormationLaws laws;  // the shipped laws
  FormationShape s = troop(1);
  const bool ground[] = {false};
  s.enemy_tower_rects = enemies_of(0);
  EXPECT_EQ(formation_points(A(), laws, s, ground, 0, {99000, 45000}), (std::vector<Vec2>{{98982, 45000}}));
  s.enemy_tower_rects = enemies_of(1);
  EXPECT_EQ(formation_points(A(), laws, s, ground, 1, {225000, 531000}), (std::vector<Vec2>{{225000, 530982}}));
  // Below its column's range (Red's first deployable row ends at own-frame 1000): lifted onto it.
  EXPECT_EQ(formation_points(A(), laws, s, ground, 1, {225000, 575000}), (std::vector<Vec2>{{225000, 558000}}));
  // Flying: on the tap exactly.
  const bool flying[] = {true};
  EXPECT_EQ(formation_points(A(), laws, s, flying, 1, {225001, 531001}), (std::vector<Vec2>{{225001, 531001}}));
  // Neither one-unit offsets nor relocation: on the tap.
  FormationLaws plain = laws;
  plain.placement_tap_snap = PlacementTapSnap::None;
  plain.placement_troop_tower_taps = PlacementTroopTowerTaps::ClosedBlock;
  EXPECT_EQ(formation_points(A(), plain, s, ground, 1, {225001, 531001}), (std::vector<Vec2>{{225001, 531001}}));
  // Relocation alone lifts a tap below the column's range onto its low end.
  plain.placement_troop_tower_taps = PlacementTroopTowerTaps::HalfOpenRelocate;
  EXPECT_EQ(formation_points(A(), plain, s, ground, 1, {225000, 575000}), (std::vector<Vec2>{{225000, 558000}}));
  EXPECT_EQ(formation_points(A(), plain, s, ground, 1, {225001, 531001}), (std::vector<Vec2>{{225001, 531001}}));
}

TEST(FormationLayout, RingOfThree) {
  const FormationLaws laws;
  FormationShape s = troop(3);
  s.summon_radius = 700 * 18;
  s.card_flying = true;
  const bool flying[] = {true, true, true};
  const auto blue = formation_points(A(), laws, s, flying, 0, {162000, 200000});
  EXPECT_EQ(blue, (std::vector<Vec2>{{162000, 214524}, {174582, 192744}, {149418, 192744}}));
  // Red's mirrored tap lands on the half-turn of Blue's points.
  const auto red = formation_points(A(), laws, s, flying, 1, {162000, 376000});
  ASSERT_EQ(red.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(red[k], (Vec2{324000 - blue[k].x, 576000 - blue[k].y})) << k;
  // On the ground at Red's back edge, every member is held inside its column's range.
  s.card_flying = false;
  s.enemy_tower_rects = enemies_of(1);
  const bool ground[] = {false, false, false};
  for (const Vec2& p : formation_points(A(), laws, s, ground, 1, {225000, 575000})) EXPECT_LE(p.y, 558000) << p.x;
  // Without a column range a member on the river is moved to land, here down to y 269999.
  FormationLaws open = laws;
  open.ground_y_clamp = FormationGroundYClamp::None;
  s.enemy_tower_rects = enemies_of(0);
  EXPECT_EQ(formation_points(A(), open, s, ground, 0, {162000, 262000}).at(0), (Vec2{162000, 269999}));
  // A flier by the side wall stays a quarter tile inside the arena.
  s.card_flying = true;
  EXPECT_EQ(formation_points(A(), laws, s, flying, 0, {1000, 200000}).at(2).x, 4500);
}

TEST(FormationLayout, RadiusFallsBackAndSecondsFollow) {
  const FormationLaws laws;
  FormationShape s = troop(1);
  s.seconds = 1;
  s.collision_radius = 700 * 18;  // no summon or spawn radius
  const bool flying[] = {true, true};
  // One primary forward, the second behind.
  EXPECT_EQ(formation_points(A(), laws, s, flying, 0, {162000, 200000}),
            (std::vector<Vec2>{{162000, 212598}, {162000, 187398}}));
}

TEST(FormationLayout, ExplicitMembers) {
  FormationLaws laws;
  const SummonOffset table[] = {{100, 200}, {-300, 0}};
  FormationShape s = troop(2);
  s.has_summon_members = true;
  s.summon_members = table;
  s.summon_offsets_x_mirrored = true;
  const bool flying[] = {true, true};
  // Offsets are negated in the placer's frame.
  EXPECT_EQ(formation_points(A(), laws, s, flying, 0, {90000, 180000}),
            (std::vector<Vec2>{{88200, 176400}, {95400, 180000}}));
  // Red on the left lane under the x-mirror frame keeps x as given.
  laws.explicit_offsets_frame = ExplicitOffsetsFrame::OwnerFrameNegatedSide1LeftLaneXMirror;
  EXPECT_EQ(formation_points(A(), laws, s, flying, 1, {234000, 396000}),
            (std::vector<Vec2>{{232200, 399600}, {239400, 396000}}));
  // The right lane does not mirror.
  EXPECT_EQ(formation_points(A(), laws, s, flying, 1, {90000, 396000}),
            (std::vector<Vec2>{{91800, 399600}, {84600, 396000}}));
}

TEST(FormationLayout, EngineGridLayout) {
  FormationLaws laws;
  laws.layout = FormationLayout::EngineGrid;
  FormationShape s = troop(5);
  s.collision_radius = 500;
  const bool ground[5] = {};
  EXPECT_EQ(formation_points(A(), laws, s, ground, 0, {100000, 100000}),
            formation_grid(A(), 0, 5, 500, false, {100000, 100000}));
}

TEST(FormationLayout, LineAroundTheKing) {
  const FormationLaws laws;
  FormationShape s = troop(6);
  s.summon_radius = 700 * 18;
  s.summon_width = 3500 * 18;
  s.enemy_tower_rects = enemies_of(0);
  const bool ground[6] = {};
  // Tapped on the king's tile: the line is laid two tiles forward, at (9500, 5500) native. On
  // the centre line there is no side offset.
  const auto pts = formation_points(A(), laws, s, ground, 0, {162000, 54000});
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_EQ(pts[0], (Vec2{(9500 + 1750) * 18, (5500 + 350) * 18}));
  EXPECT_EQ(pts[5], (Vec2{(9500 - 1750) * 18, (5500 - 350) * 18}));
}

TEST(FormationLayout, RedLines) {
  FormationLaws laws;
  FormationShape s = troop(6);
  s.summon_radius = 700 * 18;
  s.summon_width = 3500 * 18;
  s.enemy_tower_rects = enemies_of(1);
  const bool ground[6] = {};
  // Rotation: the line search runs in Red's frame; Red's seat is one native unit further back.
  auto pts = formation_points(A(), laws, s, ground, 1, {162000, 522000});
  EXPECT_EQ(pts[0], (Vec2{324000 - (9500 + 1750) * 18, 576000 - (5500 + 1 + 350) * 18}));
  // The y reflection with the interleaved search: the first ring with a place wins, own (6500, 4500).
  laws.line_frame = LineFrame::Client15535YReflection;
  laws.line_centre_search = LineCentreSearch::Client15535InterleavedFirstRing;
  pts = formation_points(A(), laws, s, ground, 1, {162000, 522000});
  EXPECT_EQ(pts[0], (Vec2{324000 - (6500 + 1750) * 18, 576000 - (4500 + 1 + 350) * 18}));
}

TEST(FormationLayout, MemberFlagsMustMatch) {
  const FormationLaws laws;
  FormationShape s = troop(3);
  const bool two[] = {true, true};
  EXPECT_THROW((void)formation_points(A(), laws, s, two, 0, {162000, 200000}), InternalError);
}

}  // namespace
}  // namespace kobrant
