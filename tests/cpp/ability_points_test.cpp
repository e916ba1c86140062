// The placement and pick queries of hero abilities: the slap pick, the warp target and the search
// for a free cell where an ability puts a unit down as a building.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "spawn/ability_points.hpp"

namespace kobrant {
namespace ability_points_test {

using combat_test::Board;
using combat_test::board;

Board open_board(const combat_test::CalibEdit& calib = {}) {
  auto b = board({}, calib);
  b.clear_towers();
  return b;
}

constexpr Vec2 kAt{150000, 300000};

// The unit in slot s rides a carrier out of every reach; the carrier stays, or is removed.
void ride_live_carrier(Board& b, std::uint32_t s) {
  b.st->ents.attached_to[s] = b.put(Team::Red, "Cannon", {kAt.x, kAt.y + 60000});
}
void ride_gone_carrier(Board& b, std::uint32_t s) {
  const EntityId carrier = b.put(Team::Red, "Cannon", {kAt.x, kAt.y + 60000});
  b.st->ents.attached_to[s] = carrier;
  b.st->ents.remove(carrier);
}

TEST(PickNearest, TakesTheStoutestThenTheOlder) {
  struct Case {
    const char* what;
    std::int32_t hp_a, shield_a, hp_b, shield_b;
    int want;  // 0: the first put, 1: the second
  } cases[] = {
      {"1000 hp with 200 shield over 1100", 1000, 200, 1100, 0, 0},
      {"1100 over 1000 with 50 shield", 1000, 50, 1100, 0, 1},
      {"a negative shield counts as none", 1200, -500, 1100, 0, 0},
      {"equal sums go to the older unit", 1000, 100, 1100, 0, 0},
  };
  for (const auto& c : cases) {
    Board b = open_board();
    const EntityId hero = b.put(Team::Blue, "Knight", kAt);
    const EntityId a = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
    const EntityId o = b.put(Team::Red, "Knight", {kAt.x - 9000, kAt.y});
    auto& e = b.st->ents;
    e.hp[a.index] = c.hp_a;
    e.shield[a.index] = c.shield_a;
    e.hp[o.index] = c.hp_b;
    e.shield[o.index] = c.shield_b;
    EXPECT_EQ(b.st->pick_nearest(hero.index, 20000, {}), c.want == 0 ? a : o) << c.what;
  }
}

TEST(PickNearest, SkipsWhatASlapCannotTake) {
  struct Case {
    const char* what;
    void (*edit)(Board&, std::uint32_t);
    bool picked;
  } cases[] = {
      {"a plain enemy troop", [](Board&, std::uint32_t) {}, true},
      {"a jumping troop", [](Board& b, std::uint32_t s) { b.st->ents.jumping[s] = true; }, false},
      {"a dashing troop", [](Board& b, std::uint32_t s) { b.st->ents.dash_state[s] = DashState::Dashing; }, false},
      {"a troop under ground", [](Board& b, std::uint32_t s) { b.st->ents.tunnel_dest[s] = Vec2{1, 1}; }, false},
      {"a troop with no hitpoints", [](Board& b, std::uint32_t s) { b.st->ents.hp[s] = 0; }, false},
      {"a rider on a live carrier", ride_live_carrier, false},
      {"a rider whose carrier is gone", ride_gone_carrier, true},
  };
  for (const auto& c : cases) {
    Board b = open_board();
    const EntityId hero = b.put(Team::Blue, "Knight", kAt);
    const EntityId v = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
    c.edit(b, v.index);
    EXPECT_EQ(b.st->pick_nearest(hero.index, 20000, {}).has_value(), c.picked) << c.what;
  }
  Board b = open_board();
  const EntityId hero = b.put(Team::Blue, "Knight", kAt);
  const EntityId v = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
  b.put(Team::Blue, "Knight", {kAt.x - 9000, kAt.y});
  b.put(Team::Red, "Cannon", {kAt.x, kAt.y + 9000});
  EXPECT_EQ(b.st->pick_nearest(hero.index, 20000, {}), v) << "own troops and buildings are never picked";
  const EntityId tried[] = {v};
  EXPECT_FALSE(b.st->pick_nearest(hero.index, 20000, tried)) << "a unit already tried";
  // Reach: (reach + its radius) / 18 native units against the native distance, inclusive.
  const std::int32_t r = b.st->ents.radius[v.index];
  EXPECT_EQ(b.st->pick_nearest(hero.index, 9000 - r, {}), v);
  EXPECT_FALSE(b.st->pick_nearest(hero.index, 9000 - r - 18, {}));
}

// A buff row that makes its holder invisible.
std::uint16_t invisible_buff(const CardDb& db) {
  for (std::size_t k = 0; k < db.buffs.size(); ++k)
    if (db.buffs[k].invisible) return static_cast<std::uint16_t>(k);
  internal_failure("the card table has no invisibility buff");
}

TEST(WarpTarget, SkipsWhatAWarpCannotTake) {
  struct Case {
    const char* what;
    void (*edit)(Board&, std::uint32_t);
    bool taken;
  } cases[] = {
      {"a plain enemy troop", [](Board&, std::uint32_t) {}, true},
      {"a jumping troop", [](Board& b, std::uint32_t s) { b.st->ents.jumping[s] = true; }, false},
      {"a troop under ground", [](Board& b, std::uint32_t s) { b.st->ents.tunnel_dest[s] = Vec2{1, 1}; }, false},
      {"a troop with no hitpoints", [](Board& b, std::uint32_t s) { b.st->ents.hp[s] = 0; }, false},
      {"a rider on a live carrier", ride_live_carrier, false},
      {"a rider whose carrier is gone", ride_gone_carrier, true},
      {"an invisible troop",
       [](Board& b, std::uint32_t s) {
         BuffSlot& slot = b.st->ents.buff(s, 0);
         slot.id = static_cast<std::uint16_t>(invisible_buff(*b.db) + 1);
         slot.ms = 5000;
       },
       false},
  };
  for (const auto& c : cases) {
    Board b = open_board();
    const EntityId hero = b.put(Team::Blue, "Knight", kAt);
    const EntityId v = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
    c.edit(b, v.index);
    EXPECT_EQ(b.st->warp_target(hero.index), c.taken ? std::optional<EntityId>{v} : std::nullopt) << c.what;
  }
}

TEST(WarpTarget, LeastMaxHpThenFarthestThenOlder) {
  struct Case {
    const char* what;
    std::int32_t max_a, dx_a, max_b, dx_b;
    int want;
  } cases[] = {
      {"of two equal targets the farther wins", 1000, 20000, 1000, -60000, 1},
      {"the lower max hp wins at any distance", 900, 200000, 1000, 9000, 0},
      {"at equal distance the older wins", 1000, 30000, 1000, -30000, 0},
  };
  for (const auto& c : cases) {
    Board b = open_board();
    const EntityId hero = b.put(Team::Blue, "Knight", kAt);
    const EntityId a = b.put(Team::Red, "Knight", {kAt.x + c.dx_a, kAt.y});
    const EntityId o = b.put(Team::Red, "Knight", {kAt.x + c.dx_b, kAt.y});
    b.st->ents.max_hp[a.index] = c.max_a;
    b.st->ents.max_hp[o.index] = c.max_b;
    EXPECT_EQ(b.st->warp_target(hero.index), c.want == 0 ? a : o) << c.what;
  }
  Board b = open_board();
  const EntityId hero = b.put(Team::Blue, "Knight", kAt);
  EXPECT_FALSE(b.st->warp_target(hero.index));
  const EntityId j = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
  const EntityId t = b.put(Team::Red, "Knight", {kAt.x - 9000, kAt.y});
  b.put(Team::Red, "Cannon", {kAt.x, kAt.y + 30000});
  b.st->ents.jumping[j.index] = true;
  b.st->ents.tunnel_dest[t.index] = Vec2{1, 1};
  EXPECT_FALSE(b.st->warp_target(hero.index)) << "jumping, tunnelling troops and buildings are never targets";
}

// A board with one cell of the half-tile grid marked, in millitiles.
struct Grid {
  Board b = open_board();
  Arena& arena() { return b.st->arena; }
  void mark(std::int32_t col, std::int32_t row, std::uint8_t bit) {
    arena().cells[static_cast<std::size_t>(row) * arena().cols + col] |= bit;
  }
};

TEST(FreeCellNear, SearchesTowardTheSidesOwnEnd) {
  Grid g;
  const std::int32_t col = g.arena().cols / 2, row = g.arena().rows / 4;
  // The grid's half-tile cells are 500 millitiles.
  ASSERT_EQ(std::int64_t{g.arena().cols} * 500 * 18, g.arena().width);
  const Vec2 p{col * 500 + 250, row * 500 + 250};
  const Entities& e = g.b.st->ents;
  EXPECT_EQ(free_cell_near(g.arena(), e, Team::Red, p, 0, 1, std::nullopt), p) << "an open cell keeps its point";
  g.mark(col, row, g.arena().bit_no_deploy);
  struct Case {
    const char* what;
    Team team;
    std::int32_t first_row;  // C, the first open row in the search direction
  } cases[] = {{"Red searches upward", Team::Red, row + 1}, {"Blue searches downward", Team::Blue, row - 1}};
  for (const auto& c : cases) {
    const std::int32_t want = c.team == Team::Red ? c.first_row + 1 : c.first_row - 1;
    EXPECT_EQ(free_cell_near(g.arena(), e, c.team, p, 0, 1, std::nullopt), (Vec2{p.x, want * 500})) << c.what;
  }
  // Water on the next row up moves Red's answer one further.
  g.mark(col, row + 1, g.arena().bit_water);
  EXPECT_EQ(free_cell_near(g.arena(), e, Team::Red, p, 0, 1, std::nullopt), (Vec2{p.x, (row + 3) * 500}));
  // The ninth row is the last tried; nine blocked rows give the point back as passed, unclamped.
  for (std::int32_t k = 2; k <= 8; ++k) g.mark(col, row + k, g.arena().bit_no_deploy);
  EXPECT_EQ(free_cell_near(g.arena(), e, Team::Red, p, 0, 1, std::nullopt), (Vec2{p.x, (row + 10) * 500}));
  g.mark(col, row + 9, g.arena().bit_no_deploy);
  const Vec2 off{p.x, p.y};
  EXPECT_EQ(free_cell_near(g.arena(), e, Team::Red, off, 0, 1, std::nullopt), off);
  // Past the grid's far end a Red search has no row to try: the point comes back unclamped.
  g.mark(col, g.arena().rows - 1, g.arena().bit_no_deploy);
  const Vec2 beyond{p.x, g.arena().rows * 500 + 700};
  EXPECT_EQ(free_cell_near(g.arena(), e, Team::Red, beyond, 0, 1, std::nullopt), beyond);
  // A footprint of three cells tests the rows either side of C.
  Grid w;
  w.mark(col, row, w.arena().bit_no_deploy);
  w.mark(col, row - 3, w.arena().bit_no_deploy);
  // k = 1: C = row - 1, lo = row - 2, hi = row: blocked; k = 2: hi = row - 1, lo = row - 3: blocked;
  // k = 3: C = row - 3 itself is not tested, lo = row - 4 and hi = row - 2 are open.
  EXPECT_EQ(free_cell_near(w.arena(), w.b.st->ents, Team::Blue, p, 0, 3, std::nullopt), (Vec2{p.x, (row - 7) * 500}));
}

TEST(FreeCellNear, KeepsAwayFromBuildingsAndTheExtraPoint) {
  Grid g;
  const Vec2 at{150000, 200000};
  const EntityId cannon = g.b.put(Team::Red, "Cannon", at);
  const std::int32_t r = g.b.st->ents.radius[cannon.index] / 18;
  const Entities& e = g.b.st->ents;
  const Vec2 q{at.x / 18, at.y / 18};
  EXPECT_TRUE(building_within_reach(e, q, 0, std::nullopt, false));
  EXPECT_TRUE(building_within_reach(e, {q.x, q.y + r - 1}, 0, std::nullopt, false));
  EXPECT_FALSE(building_within_reach(e, {q.x, q.y + r}, 0, std::nullopt, false)) << "strictly within";
  EXPECT_TRUE(building_within_reach(e, {q.x, q.y + r}, 1, std::nullopt, false));
  const Vec2 far{q.x + 20000, q.y};
  EXPECT_FALSE(building_within_reach(e, far, 100, Vec2{far.x + 99, far.y}, false)) << "the extra point not counting";
  EXPECT_TRUE(building_within_reach(e, far, 100, Vec2{far.x + 99, far.y}, true));
  EXPECT_FALSE(building_within_reach(e, far, 100, Vec2{far.x + 100, far.y}, true));
  // A point on the building moves off it, toward Blue's own end, one row per cell searched.
  const Vec2 moved = free_cell_near(g.arena(), e, Team::Blue, q, 0, 1, std::nullopt);
  EXPECT_EQ(moved.x, q.x);
  EXPECT_LT(moved.y, q.y - r);
  // The rows the building still reaches are passed over: the first row C out of its reach gives C - 1.
  std::int32_t c = q.y / 500 - 1;
  while (std::int64_t{q.y} - std::int64_t{c} * 500 < r) --c;
  EXPECT_EQ(moved.y, (c - 1) * 500);
}

TEST(BuildingPoint, KeepsAFreePointAndClampsToTheMargin) {
  struct Case {
    const char* what;
    RelativeSpawnOffset arm;
    Team team;
    Vec2 at;
    std::int32_t rx, ry;
    Vec2 want;
  } cases[] = {
      {"no offset keeps the point", RelativeSpawnOffset::HalfTileOwnerLeft, Team::Blue, {150030, 200011}, 0, 0,
       {150030, 200011}},
      {"half tiles to the owner's left", RelativeSpawnOffset::HalfTileOwnerLeft, Team::Blue, {150000, 200000}, 2, 3,
       {150000 - 18000, 200000 + 27000}},
      {"Red negates the offset", RelativeSpawnOffset::HalfTileOwnerLeft, Team::Red, {150000, 400000}, 2, 3,
       {150000 + 18000, 400000 - 27000}},
      {"whole tiles in the owner's frame", RelativeSpawnOffset::TilesOwnerFrame, Team::Blue, {150000, 200000}, 1, 2,
       {150000 + 18000, 200000 + 36000}},
      {"the margin clamps", RelativeSpawnOffset::HalfTileOwnerLeft, Team::Blue, {100, 200000}, 0, 0, {4500, 200000}},
  };
  for (const auto& c : cases) {
    Board b = open_board([&](Calib& k) { k.relative_spawn_offset = c.arm; });
    EXPECT_EQ(b.st->building_point(c.team, c.at.x, c.at.y, c.rx, c.ry, b.row("Cannon")), c.want) << c.what;
  }
  // Beside a building the point is moved off it, on whole millitiles.
  Board b = open_board();
  b.put(Team::Red, "Cannon", {150000, 200000});
  const Vec2 p = b.st->building_point(Team::Blue, 150000, 200000, 0, 0, b.row("Cannon"));
  EXPECT_EQ(p.x, 150000);
  EXPECT_LT(p.y, 200000 - 2 * b.db->card(b.row("Cannon")).collision_radius);
  EXPECT_EQ(p.y % 18, 0);
  // Its two searches: one cell from the point, then the unit's footprint of (R + 499) / 500 + 1
  // cells with reach R from there, R its collision radius in millitiles.
  const std::int32_t r = b.db->card(b.row("Cannon")).collision_radius / 18;
  const Vec2 p0{150000 / 18, 200000 / 18};
  const Vec2 p1 = free_cell_near(b.st->arena, b.st->ents, Team::Blue, p0, 0, 1, std::nullopt);
  const Vec2 p2 = free_cell_near(b.st->arena, b.st->ents, Team::Blue, p1, r, (r + 499) / 500 + 1, p1);
  ASSERT_GT((r + 499) / 500 + 1, 1);
  EXPECT_EQ(p, (Vec2{150000, p2.y * 18}));
}

}  // namespace ability_points_test
}  // namespace kobrant
