#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "calib/calib_shipped.hpp"
#include "combat_support.hpp"
#include "path/grid16402.hpp"

namespace kobrant {
namespace path_grid_test {

using namespace path16402;

constexpr PathCosts kShipped{8, 5, 50, 7, 50, 5};

// An open field of default cells, 36 by 64, with optional water cells.
TerrainField field(std::initializer_list<Cell> water = {}) {
  TerrainField t;
  t.cols = 36;
  t.rows = 64;
  t.cost.assign(36 * 64, 8);
  t.water.assign(36 * 64, 0);
  t.water_cost = 7;
  for (const Cell c : water) {
    t.cost[c.row * 36 + c.col] = 50;
    t.water[c.row * 36 + c.col] = 1;
  }
  return t;
}

std::set<std::int32_t> stamped(const std::vector<std::int32_t>& occ) {
  std::set<std::int32_t> out;
  for (std::size_t i = 0; i < occ.size(); ++i)
    if (occ[i] != 0) out.insert(static_cast<std::int32_t>(i));
  return out;
}

TEST(PathGrid, TerrainFromArenaBits) {
  const Arena& a = shipped_arena();
  const TerrainField t = terrain(a, kShipped);
  ASSERT_EQ(t.cost.size(), 36u * 64u);
  for (std::size_t i = 0; i < t.cost.size(); ++i) {
    const std::uint8_t b = a.cells[i];
    const std::int32_t want = (b & a.bit_water) ? 50 : (b & (a.bit_lane_left | a.bit_lane_right)) ? 5 : 8;
    ASSERT_EQ(t.cost[i], want) << i;
    ASSERT_EQ(t.water[i], (b & a.bit_water) ? 1 : 0) << i;
  }
  EXPECT_EQ(t.water_cost, 7);
}

TEST(PathGrid, OcclusionStamps) {
  struct Case {
    const char* what;
    Occluder o;
    std::set<std::int32_t> cells;
  };
  const Case cases[] = {
      {"far edge on the grid's edge", {17500, 5000, 500}, {}},
      {"250 snaps to 500: columns 0 and 1", {250, 5000, 500}, {9 * 36 + 0, 9 * 36 + 1, 10 * 36 + 0, 10 * 36 + 1}},
      {"500 stays", {500, 5000, 500}, {9 * 36 + 0, 9 * 36 + 1, 10 * 36 + 0, 10 * 36 + 1}},
      {"501 snaps to 1000", {501, 5000, 500}, {9 * 36 + 1, 9 * 36 + 2, 10 * 36 + 1, 10 * 36 + 2}},
      {"not wholly inside: never clipped", {250, 5000, 501}, {}},
      {"radius 0", {5000, 5000, 0}, {}},
      {"a half cell", {5000, 5000, 250}, {9 * 36 + 9, 9 * 36 + 10, 10 * 36 + 9, 10 * 36 + 10}},
  };
  for (const Case& c : cases) {
    const std::vector<Occluder> list{c.o};
    EXPECT_EQ(stamped(occlusion_grid(36, 64, list, 50)), c.cells) << c.what;
  }
  // Overlapping boxes keep the cost; a later stamp never lowers a cell.
  std::vector<std::int32_t> occ = occlusion_grid(36, 64, std::vector<Occluder>{{500, 5000, 500}, {1000, 5000, 500}}, 50);
  EXPECT_EQ(occ[9 * 36 + 1], 50);
  EXPECT_EQ(stamped(occ).size(), 6u);
}

TEST(PathGrid, CellCosts) {
  const TerrainField t = field({{3, 3}});
  std::vector<Occluder> box{{2000, 2000, 1000}};  // columns and rows 2 to 5
  const std::vector<std::int32_t> occ = occlusion_grid(36, 64, box, 50);
  struct Case {
    std::int32_t col, row;
    bool jumper;
    std::int32_t cost;
  };
  const Case cases[] = {
      {0, 0, false, 8},  {2, 2, false, 50}, {3, 3, false, 50}, {3, 3, true, 7},  // water ignores the box
      {-1, 0, false, -1}, {36, 0, true, -1}, {0, 64, false, -1}, {5, 5, true, 50}, {6, 6, true, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_cost_for(t, occ, c.col, c.row, c.jumper), c.cost) << c.col << "," << c.row;
  EXPECT_EQ(cell_cost_spawn_pathfind(t, 3, 3, 8), 50);
  EXPECT_EQ(cell_cost_spawn_pathfind(t, 2, 2, 8), 8);
  EXPECT_EQ(cell_cost_spawn_pathfind(t, -1, 2, 8), -1);
}

TEST(PathGrid, HeapTies) {
  OpenHeap h = OpenHeap::make(4, 1, 5);
  // An equal f does not move the last entry down; between equal children the right one rises.
  h.heap = {{1, 0}, {5, 1}, {5, 2}, {9, 3}};
  h.open_len = 4;
  std::vector<std::int32_t> order;
  while (h.open_len > 0) order.push_back(h.pop());
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 2, 1, 3}));

  h.open_len = 0;
  for (std::int32_t c = 0; c < 4; ++c) {
    h.heap[h.open_len] = OpenEntry{3, c};
    h.sift_up(h.open_len++);
  }
  std::vector<std::int32_t> cells;
  for (const OpenEntry& e : h.heap) cells.push_back(e.cell);
  EXPECT_EQ(cells, (std::vector<std::int32_t>{0, 1, 2, 3}));  // an equal f stops the sift
}

std::vector<std::int32_t> route(OpenHeap& h, const TerrainField& t, const std::vector<std::int32_t>& occ, Cell s,
                                Cell g, bool jumper = false) {
  const auto r = search(h, s.col, s.row, g.col, g.row, WalkerCost{&t, &occ, jumper});
  return {r.begin(), r.end()};
}

TEST(PathGrid, SearchEdges) {
  const TerrainField t = field();
  const std::vector<std::int32_t> occ(36 * 64, 0);
  OpenHeap h = OpenHeap::make(36, 64, 5);
  using R = std::vector<std::int32_t>;
  EXPECT_EQ(route(h, t, occ, {5, 5}, {5, 5}), R{});
  EXPECT_EQ(route(h, t, occ, {5, 5}, {6, 5}), R{5 * 36 + 6});
  EXPECT_EQ(route(h, t, occ, {5, 5}, {8, 8}), (R{8 * 36 + 8, 7 * 36 + 7, 6 * 36 + 6}));
  EXPECT_EQ(h.g[8 * 36 + 8], 3 * 14 * 8);
  // A goal off the grid moves to the nearest cell of its window.
  const R moved = route(h, t, occ, {5, 10}, {5, -1});
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.front(), 5);
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_EQ(moved.back(), 9 * 36 + 5);  // ends next to the start
  EXPECT_EQ(route(h, t, occ, {5, 0}, {5, -1}), R{});  // empty window
  EXPECT_EQ(route(h, t, occ, {-1, 0}, {5, 5}), R{});  // start off the grid
}

TEST(PathGrid, WalkersTakeABridgeJumpersCross) {
  const Arena& a = shipped_arena();
  const TerrainField t = terrain(a, kShipped);
  const std::vector<std::int32_t> occ(t.cost.size(), 0);
  OpenHeap h = OpenHeap::make(t.cols, t.rows, 5);
  // From the middle of one half to the middle of the other, straight across the river.
  const Cell from{17, 20}, to{17, 44};
  const std::int32_t goal = to.row * t.cols + to.col;
  const auto walked = route(h, t, occ, from, to);
  const std::int32_t walk_cost = h.g[goal];
  ASSERT_FALSE(walked.empty());
  for (const std::int32_t c : walked) EXPECT_EQ(t.water[c], 0) << "walker on water at " << c;
  EXPECT_TRUE(std::any_of(walked.begin(), walked.end(), [&](std::int32_t c) { return c % t.cols != from.col; }));
  const auto jumped = route(h, t, occ, from, to, true);
  ASSERT_FALSE(jumped.empty());
  EXPECT_TRUE(std::any_of(jumped.begin(), jumped.end(), [&](std::int32_t c) { return t.water[c] != 0; }));
  EXPECT_LT(h.g[goal], walk_cost);
}

TEST(PathGrid, GoalCell) {
  const TerrainField t = field({{2, 1}});
  std::vector<std::int32_t> occ(36 * 64, 0);
  // A corner: no centre within 353, four within 354; the mover's side picks.
  EXPECT_EQ(choose_goal_cell(t, occ, {0, 0}, {1000, 1000}, 353, true, 50, true), std::nullopt);
  EXPECT_EQ(choose_goal_cell(t, occ, {0, 0}, {1000, 1000}, 354, true, 50, true), (Cell{1, 1}));
  EXPECT_EQ(choose_goal_cell(t, occ, {3000, 3000}, {1000, 1000}, 354, true, 50, true), (Cell{2, 2}));
  // Equal distances: the scan direction by the mover's half, the lower row first.
  EXPECT_EQ(choose_goal_cell(t, occ, {1000, 5000}, {1000, 3250}, 250, true, 50, true), (Cell{1, 6}));
  EXPECT_EQ(choose_goal_cell(t, occ, {10000, 5000}, {10000, 3250}, 250, true, 50, true), (Cell{20, 6}));
  EXPECT_EQ(choose_goal_cell(t, occ, {750, 3500}, {750, 3500}, 250, true, 50, true), (Cell{1, 6}));
  // Water nearer the mover: passed over when demoted, chosen when not.
  EXPECT_EQ(choose_goal_cell(t, occ, {1250, 750}, {1000, 750}, 250, true, 50, true), (Cell{1, 1}));
  EXPECT_EQ(choose_goal_cell(t, occ, {1250, 750}, {1000, 750}, 250, true, 50, false), (Cell{2, 1}));
  // A boxed cell only when nothing else is in reach, or when buildings are not avoided.
  occ[3 * 36 + 5] = 50;
  EXPECT_EQ(choose_goal_cell(t, occ, {2750, 1750}, {2500, 1750}, 250, true, 50, true), (Cell{4, 3}));
  EXPECT_EQ(choose_goal_cell(t, occ, {2750, 1750}, {2500, 1750}, 250, false, 50, true), (Cell{5, 3}));
  EXPECT_EQ(choose_goal_cell(t, occ, {2750, 1750}, {2750, 1750}, 0, true, 50, true), (Cell{5, 3}));
  // reach 0 off a centre finds nothing; the window is clamped to the grid.
  EXPECT_EQ(choose_goal_cell(t, occ, {0, 0}, {260, 250}, 0, true, 50, true), std::nullopt);
  EXPECT_EQ(choose_goal_cell(t, occ, {0, 0}, {-600, -600}, 1300, true, 50, true), (Cell{0, 0}));
  // Two centres exactly at the reach count, also for a mover so far off that its distances
  // saturate: the one first in its scan.
  EXPECT_EQ(choose_goal_cell(t, occ, {100000, 250}, {500, 250}, 250, true, 50, true), (Cell{1, 0}));
  EXPECT_EQ(choose_goal_cell(t, occ, {-100000, 250}, {500, 250}, 250, true, 50, true), (Cell{0, 0}));
}

// The goal cell as the law states it, cell by cell over the whole window: what the faster
// choice must match.
std::optional<Cell> goal_cell_by_every_cell(const TerrainField& t, std::span<const std::int32_t> occ, Vec2 mover,
                                            Vec2 target, std::int32_t reach, bool avoid, std::int32_t threshold,
                                            bool water_demoted) {
  const std::int32_t k = reach / kCell + 1;
  const std::int32_t tc = target.x / kCell, tr = target.y / kCell;
  const std::int32_t c0 = std::max(0, tc - k), c1 = std::min(t.cols - 1, tc + k);
  const std::int32_t r0 = std::max(0, tr - k), r1 = std::min(t.rows - 1, tr + k);
  const std::int64_t reach2 = std::int64_t{reach} * reach;
  int best_cat = 0;
  std::int32_t best_d = 2147483647;
  std::optional<Cell> best;
  const bool ascending = mover.x < t.cols * (kCell / 2);
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t j = 0; j <= c1 - c0; ++j) {
      const std::int32_t col = ascending ? c0 + j : c1 - j;
      const std::int64_t cx = std::int64_t{col} * kCell + kCell / 2, cy = std::int64_t{row} * kCell + kCell / 2;
      if (sat_len2(cx - target.x, cy - target.y) > reach2) continue;
      const std::int32_t d = sat_len2(cx - mover.x, cy - mover.y);
      const std::size_t i = static_cast<std::size_t>(row * t.cols + col);
      const int cat = (water_demoted && t.water[i] != 0) || (avoid && occ[i] >= threshold) ? 1 : 2;
      if (cat > best_cat || (cat == best_cat && d < best_d)) {
        best_cat = cat;
        best_d = d;
        best = Cell{col, row};
      }
    }
  }
  return best;
}

TEST(PathGrid, GoalCellMatchesTheWholeWindowScan) {
  std::mt19937 rng(16402);
  const auto pick = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
  };
  for (int trial = 0; trial < 4000; ++trial) {
    TerrainField t = field();
    std::vector<std::int32_t> occ(36 * 64, 0);
    // Targets on cell centres and corners tie often.
    const Vec2 target = pick(0, 1) != 0
                            ? Vec2{pick(0, 35) * 500 + 250 * pick(0, 2), pick(0, 63) * 500 + 250 * pick(0, 2)}
                            : Vec2{pick(-1000, 19000), pick(-1000, 33000)};
    // Water and boxed cells scattered around the target, so every category and tie turns up.
    const auto near_target = [&] {
      const std::int32_t col = std::clamp(target.x / 500 + pick(-8, 8), 0, 35);
      const std::int32_t row = std::clamp(target.y / 500 + pick(-8, 8), 0, 63);
      return static_cast<std::size_t>(row * 36 + col);
    };
    for (int n = pick(0, 2) * pick(0, 40); n > 0; --n) t.water[near_target()] = 1;
    for (int n = pick(0, 2) * pick(0, 40); n > 0; --n) occ[near_target()] = pick(0, 1) * 50;
    // Movers on cell borders stand as near to two cells of a row; movers far off saturate.
    const int where = pick(0, 9);
    const Vec2 mover = where < 5   ? Vec2{pick(-2, 38) * 500 + 250 * pick(0, 1), pick(-2, 66) * 500}
                       : where < 9 ? Vec2{pick(-2000, 20000), pick(-2000, 34000)}
                                   : Vec2{pick(-90000, 110000), pick(-90000, 120000)};
    // Reaches past 46340 pass every cell of the window.
    const std::int32_t reach = pick(0, 9) == 0 ? pick(46000, 60000) : pick(-10, 4000);
    const bool avoid = pick(0, 1) != 0, water = pick(0, 1) != 0;
    EXPECT_EQ(choose_goal_cell(t, occ, mover, target, reach, avoid, 50, water),
              goal_cell_by_every_cell(t, occ, mover, target, reach, avoid, 50, water))
        << "trial " << trial;
  }
}

// On the shipped grid, river and bridges included, the choice is the whole-window scan's, before
// and after a restamp boxes the cells around some targets.
TEST(PathGrid, GoalCellOnTheShippedGridAcrossARestamp) {
  Grid16402 g = new_grid(shipped_arena(), shipped_calib());
  std::mt19937 rng(7);
  const auto pick = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
  };
  std::vector<Vec2> targets;
  for (int k = 0; k < 12; ++k) targets.push_back(Vec2{pick(0, 17999), pick(0, 31999)});
  const auto agree = [&](int round, std::int32_t n, bool mixed) {
    for (int trial = 0; trial < 300; ++trial) {
      const Vec2 target = targets[static_cast<std::size_t>(pick(0, n - 1))];
      const Vec2 mover{pick(0, 17999), pick(0, 31999)};
      const std::int32_t reach = mixed ? pick(0, 3) * 1000 + 300 : 1300;
      const bool avoid = !mixed || pick(0, 1) != 0, water = !mixed || pick(0, 1) != 0;
      EXPECT_EQ(choose_goal_cell(g.terrain, g.occ, mover, target, reach, avoid, g.costs.building, water),
                goal_cell_by_every_cell(g.terrain, g.occ, mover, target, reach, avoid, g.costs.building, water))
          << "round " << round << " trial " << trial;
    }
  };
  agree(0, 6, false);
  // Buildings on the first targets.
  std::vector<Obstacle> list;
  for (int k = 0; k < 3; ++k) {
    Obstacle o;
    const Vec2 t = targets[static_cast<std::size_t>(k)];
    o.footprint = Footprint::circle(Vec2{t.x * 18, t.y * 18}, 18000);
    o.radius = 18000;
    o.friendly = true;
    list.push_back(o);
  }
  ASSERT_TRUE(refresh(g, list, {1, 1}));
  agree(1, 6, false);
  agree(2, 12, true);
}

TEST(PathGrid, SamePathTest) {
  const std::vector<std::int32_t> before{0, 0, 50, 0};
  const std::vector<std::int32_t> after{0, 50, 0, 0};
  using S = std::vector<std::int32_t>;
  EXPECT_TRUE(path_touches_changed_occlusion(before, after, S{}, S{0}));
  EXPECT_TRUE(path_touches_changed_occlusion(before, after, S{1}, S{0}));   // an old cell now occluded
  EXPECT_TRUE(path_touches_changed_occlusion(before, after, S{0}, S{2}));   // a new cell now free
  EXPECT_FALSE(path_touches_changed_occlusion(before, after, S{0, 3}, S{0, 3}));
  EXPECT_FALSE(path_touches_changed_occlusion(before, after, S{9}, S{9}));  // beyond the arrays
}

TEST(PathGrid, ObstaclesAndDigests) {
  auto b = combat_test::board();
  BattleState& st = *b.st;
  st.build_obstacles();
  ASSERT_EQ(st.path_rt.obstacles.size(), 6u);
  ASSERT_EQ(st.path_rt.obstacles_red.size(), 6u);
  const Obstacle& first = st.path_rt.obstacles[0];
  EXPECT_TRUE(first.friendly);  // Blue's king tower
  EXPECT_FALSE(st.path_rt.obstacles_red[0].friendly);
  const Vec2 c = first.centre(), m = st.path_rt.obstacles_red[0].centre();
  EXPECT_EQ(m, (Vec2{st.arena.width - c.x, st.arena.height - c.y}));
  // Each side's list holds its own buildings in its own frame: a mirrored board digests alike.
  const auto before = st.path_rt.obstacle_digests;
  EXPECT_EQ(before[0], before[1]);

  // A Blue tower's death changes Blue's digest only and restamps the grid.
  Grid16402& g = grid_for_pass(st);
  ASSERT_TRUE(g.cur.has_value());
  EXPECT_EQ(g.cur->size(), 6u);
  EXPECT_EQ(g.epochs, before);
  ASSERT_TRUE(st.grid16402.has_value());
  EXPECT_EQ(st.grid16402->epochs, before);
  const std::vector<std::int32_t> stamped_before = g.occ;
  st.ents.remove(*st.towers[0][1]);
  st.build_obstacles();
  EXPECT_NE(st.path_rt.obstacle_digests[0], before[0]);
  EXPECT_EQ(st.path_rt.obstacle_digests[1], before[1]);
  Grid16402& g2 = grid_for_pass(st);
  EXPECT_EQ(g2.cur->size(), 5u);
  EXPECT_EQ(g2.prev->size(), 6u);
  EXPECT_EQ(g2.occ_prev, stamped_before);
  EXPECT_NE(g2.occ, stamped_before);
  EXPECT_EQ(st.grid16402->cur, g2.cur);
  // Unchanged digests restamp nothing: the grid keeps what it replaced last.
  EXPECT_FALSE(refresh(g2, st.path_rt.obstacles, st.path_rt.obstacle_digests));
  EXPECT_EQ(g2.prev->size(), 6u);
  EXPECT_EQ(g2.occ_prev, stamped_before);
}

TEST(PathGrid, KingBlocksAndDeathBombsInTheObstacleLists) {
  // Under the bitmap model a king tower's footprint is its own side's king block.
  {
    auto b = combat_test::board({}, [](Calib& c) { c.footprint_model = FootprintModel::StaticBitmap; });
    BattleState& st = *b.st;
    st.build_obstacles();
    for (const Team team : {Team::Blue, Team::Red}) {
      const std::uint32_t king = st.towers[side_index(team)][0]->index;
      const auto it = std::find_if(st.path_rt.obstacles.begin(), st.path_rt.obstacles.end(),
                                   [&](const Obstacle& o) { return o.slot == static_cast<std::int32_t>(king); });
      ASSERT_NE(it, st.path_rt.obstacles.end());
      EXPECT_EQ(it->footprint, Footprint::box(st.arena.king_blocks.at(side_index(team))));
    }
  }
  // A death bomb on its fuse joins both lists after the digests, under the fused-building arm.
  for (const DeathBombObstacle arm : {DeathBombObstacle::None, DeathBombObstacle::Client15535FusedBuilding}) {
    auto b = combat_test::board({}, [&](Calib& c) { c.death_bomb_obstacle = arm; });
    BattleState& st = *b.st;
    const std::uint16_t bomb = b.row("BalloonBomb");
    const CardDef& def = b.db->card(bomb);
    ASSERT_TRUE(def.summon_only && def.spell && def.collision_radius >= 1);
    st.build_obstacles();
    const auto digests = st.path_rt.obstacle_digests;
    const std::size_t towers = st.path_rt.obstacles.size();
    const Vec2 at{150000, 300000};
    st.spells.push_back(Spell{Team::Red, b.row("Knight"), 11, 0, 0, FlightMotion{at, at, Vec2{}, 500}, 0, 0});
    st.spells.push_back(Spell{Team::Red, bomb, 11, 0, 0, FlightMotion{at, at, Vec2{}, 500}, 0, 0});
    st.spells.push_back(Spell{Team::Red, bomb, 11, 0, 0, FlightMotion{at, at, Vec2{}, 0}, 0, 0});  // fuse out
    st.build_obstacles();
    EXPECT_EQ(st.path_rt.obstacle_digests, digests);
    if (arm == DeathBombObstacle::None) {
      EXPECT_EQ(st.path_rt.obstacles.size(), towers);
      continue;
    }
    ASSERT_EQ(st.path_rt.obstacles.size(), towers + 1);
    const Obstacle& o = st.path_rt.obstacles.back();
    EXPECT_EQ(o.slot, -1 - 1);
    EXPECT_EQ(o.generation, 0u);
    EXPECT_EQ(o.radius, def.collision_radius);
    EXPECT_EQ(o.spawn_tick, -1);
    EXPECT_EQ(o.hp, 0);
    EXPECT_EQ(o.team_seq, 1u);
    EXPECT_FALSE(o.friendly);
    EXPECT_TRUE(st.path_rt.obstacles_red.back().friendly);
    EXPECT_EQ(o.centre(), at);
  }
}

// Entries alike but for their hitpoints are kept from the last build: whatever changed in
// between, the lists and digests must be the ones a first build makes.
TEST(PathGrid, KeptObstaclesMatchAFirstBuild) {
  struct Case {
    const char* name;
    void (*change)(BattleState&);
  };
  const Case cases[] = {
      {"nothing", [](BattleState&) {}},
      {"hitpoints", [](BattleState& st) { st.ents.hp[st.towers[0][1]->index] -= 100; }},
      {"moved", [](BattleState& st) { st.ents.pos[st.towers[1][2]->index].x += 1000; }},
      {"king moved", [](BattleState& st) { st.ents.pos[st.towers[0][0]->index].y += 600; }},
      {"radius", [](BattleState& st) { st.ents.radius[st.towers[1][1]->index] += 500; }},
      {"circle model", [](BattleState& st) { st.calib.footprint_model = FootprintModel::CollisionRadiusCircle; }},
      {"box model", [](BattleState& st) { st.calib.footprint_model = FootprintModel::TileSizeOverrideBox; }},
      {"bitmap model", [](BattleState& st) { st.calib.footprint_model = FootprintModel::StaticBitmap; }},
      {"tower gone", [](BattleState& st) { st.ents.remove(*st.towers[0][2]); }},
  };
  for (const Case& c : cases) {
    auto b = combat_test::board();
    BattleState& st = *b.st;
    st.build_obstacles();
    c.change(st);
    st.build_obstacles();
    const PathRuntime kept = st.path_rt;
    st.path_rt = PathRuntime{};
    st.build_obstacles();
    const PathRuntime& first = st.path_rt;
    EXPECT_EQ(kept.obstacle_digests, first.obstacle_digests) << c.name;
    ASSERT_EQ(kept.obstacles.size(), first.obstacles.size()) << c.name;
    ASSERT_EQ(kept.obstacles_red.size(), first.obstacles_red.size()) << c.name;
    for (std::size_t k = 0; k < first.obstacles.size(); ++k) {
      EXPECT_EQ(kept.obstacles[k].footprint, first.obstacles[k].footprint) << c.name << " entry " << k;
      EXPECT_EQ(kept.obstacles_red[k].footprint, first.obstacles_red[k].footprint) << c.name << " entry " << k;
      EXPECT_EQ(kept.obstacles[k].hp, first.obstacles[k].hp) << c.name << " entry " << k;
      EXPECT_EQ(kept.obstacles_red[k].hp, first.obstacles_red[k].hp) << c.name << " entry " << k;
      EXPECT_EQ(kept.obstacles[k].radius, first.obstacles[k].radius) << c.name << " entry " << k;
    }
  }
}

TEST(PathGrid, SavedForm) {
  const Arena& a = shipped_arena();
  const Calib& c = shipped_calib();
  GridSaved saved;
  saved.epochs = {1, 2};
  const Grid16402 empty = from_saved(saved, a, c);
  EXPECT_TRUE(stamped(empty.occ).empty());
  saved.cur = std::vector<Occluder>{{5000, 5000, 250}};
  const Grid16402 g = from_saved(saved, a, c);
  EXPECT_EQ(stamped(g.occ).size(), 4u);
  EXPECT_TRUE(stamped(g.occ_prev).empty());
  EXPECT_EQ(saved_of(g), saved);
  saved.prev = std::vector<Occluder>{{9000, 9000, 250}};
  const Grid16402 h = from_saved(saved, a, c);
  EXPECT_EQ(stamped(h.occ_prev).size(), 4u);
  EXPECT_NE(stamped(h.occ_prev), stamped(h.occ));
  EXPECT_EQ(saved_of(h), saved);
  EXPECT_EQ(new_grid(a, c).epochs, (std::array<std::uint32_t, 2>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

}  // namespace path_grid_test
}  // namespace kobrant
