#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "move/contact.hpp"
#include "move_contact_law.hpp"
#include "move/walk_to.hpp"

namespace kobrant {
namespace move_contact_test {

using namespace move16402;

Body troop(Vec2 pos, std::int32_t radius, std::uint32_t seq, Vec2 facing = {0, 256}, std::int32_t mass = 1) {
  Body b;
  b.pos = b.index_pos = pos;
  b.radius = radius;
  b.mass = mass;
  b.seq = seq;
  b.facing = facing;
  b.mobile = b.alive = b.collidable = b.heading_counts = true;
  return b;
}

Body building(Vec2 pos, std::int32_t radius, std::uint32_t seq) {
  Body b = troop(pos, radius, seq, {0, 0}, 20);
  b.mobile = false;
  b.heading_counts = false;
  return b;
}

std::vector<std::uint32_t> query(const std::vector<Body>& bodies, Vec2 at, std::int32_t r) {
  const Index ix = Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> out{99};
  ix.query(at.x, at.y, r, out);
  return out;
}

TEST(MoveContact, MassFromRadius) {
  struct Case {
    std::optional<std::int32_t> own;
    std::int32_t radius;
    std::int32_t mass;
  };
  const Case cases[] = {{std::nullopt, 500, 8}, {std::nullopt, 100, 1}, {0, 500, 8},  {35, 100, 20},
                        {std::nullopt, 679, 20}, {std::nullopt, 678, 19}, {-3, 500, 1}};
  for (const Case& c : cases) EXPECT_EQ(body_mass(c.own, c.radius), c.mass) << c.radius;
}

TEST(MoveContact, DecayTowardZero) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{15, 5}, {10, 0}, {5, 0}, {0, 0}, {-5, 0}, {-10, 0}, {-15, -5}, {200, 190}};
  for (const auto& [in, out] : cases) EXPECT_EQ(decay_offset(in), out) << in;
}

TEST(MoveContact, IndexOrder) {
  using S = std::vector<std::uint32_t>;
  // Bodies first met in one cell come by seq, whatever their list position.
  const std::vector<Body> same_cell{troop({100, 100}, 50, 5), troop({120, 100}, 50, 2), troop({100, 100}, 0, 1),
                                    troop({300, 100}, 100, 3)};
  EXPECT_EQ(query(same_cell, {100, 100}, 100), (S{1, 0}));  // radius 0 and an exact touch are not met
  EXPECT_EQ(query(same_cell, {100, 100}, 0), (S{1, 0}));
  // An exact touch off the axes (300, 400 for a reach of 500) is not met either; one unit in is.
  EXPECT_EQ(query({troop({400, 500}, 400, 1)}, {100, 100}, 100), S{});
  EXPECT_EQ(query({troop({400, 499}, 400, 1)}, {100, 100}, 100), S{0});
  // The cell decides before seq: a walker is filed 250 wider, a building is not.
  const std::vector<Body> cells{building({1300, 100}, 100, 1), troop({900, 100}, 100, 9)};
  EXPECT_EQ(query(cells, {1100, 100}, 300), (S{1, 0}));
  EXPECT_EQ(query(cells, {-500, 100}, 100), S{});
  EXPECT_EQ(query(cells, {100, -500}, 100), S{});
}

// One index rebuilt over and over (as the move pass keeps it) answers every query as a fresh
// index does, and bodies moved within their filed cells are met in the same order.
TEST(MoveContact, ReusedIndexMatchesAFreshOne) {
  std::uint64_t seed = 12345;
  const auto next = [&](std::int32_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(n));
  };
  Index kept;
  for (int round = 0; round < 60; ++round) {
    std::vector<Body> bodies;
    const int count = 1 + next(40);
    for (int i = 0; i < count; ++i) {
      const Vec2 at{next(19000) - 500, next(33000) - 500};
      const auto seq = static_cast<std::uint32_t>(next(8));
      bodies.push_back(next(4) == 0 ? building(at, next(2500), seq) : troop(at, next(600), seq));
    }
    kept.rebuild(36, 64, bodies);
    // Each body nudged where its cells stay the same: the kept index still holds.
    std::vector<Body> moved = bodies;
    for (Body& b : moved) {
      Body t = b;
      t.index_pos = t.pos = Vec2{b.pos.x + next(201) - 100, b.pos.y + next(201) - 100};
      const Index::Cells a = Index::filed_cells(b, kept.cols, kept.rows), c = Index::filed_cells(t, kept.cols, kept.rows);
      if (a == c) b = t;
    }
    kept.bodies = moved;
    const Index fresh = Index::for_grid(36, 64, moved);
    for (int q = 0; q < 30; ++q) {
      const std::int32_t x = next(20000) - 1000, y = next(34000) - 1000, r = next(3000);
      std::vector<std::uint32_t> a, b;
      kept.query(x, y, r, a);
      fresh.query(x, y, r, b);
      ASSERT_EQ(a, b) << "round " << round << " query " << q;
    }
  }
}

TEST(MoveContact, TurnByOffset) {
  const std::pair<std::int32_t, Vec2> cases[] = {{200, {58, 16}}, {-200, {-58, 16}}, {20, {4, 60}}, {0, {0, 60}}};
  for (const auto& [offset, out] : cases) EXPECT_EQ(turn_step({0, 60}, offset, 60), out) << offset;
}

struct Scan {
  std::vector<Body> bodies;
  std::int32_t offset;
  std::int32_t expect;
  const char* what;
};

TEST(MoveContact, AvoidanceVotes) {
  const Body me = troop({1000, 1000}, 100, 0);
  Body left_mover = troop({950, 1300}, 100, 1, {0, -256});
  Body right_mover = troop({1050, 1300}, 100, 1, {0, -256});
  Body same_way = troop({950, 1300}, 100, 1, {0, 256});
  Body same_way_not_counted = same_way;
  same_way_not_counted.heading_counts = false;
  Body right_with_offset = right_mover;
  right_with_offset.offset = 50;
  const Scan cases[] = {
      {{me}, 60, 60, "no blocker keeps a running offset"},
      {{me, building({950, 1300}, 100, 1)}, 0, 200, "static on the left"},
      {{me, building({1050, 1300}, 100, 1)}, 0, -200, "static on the right"},
      {{me, building({950, 1300}, 100, 1)}, 100, 120, "running offset turns by 20"},
      {{me, building({1050, 1300}, 100, 1)}, -195, -200, "and stays within 200"},
      {{me, left_mover}, 100, 100, "only movers keep a running offset"},
      {{me, left_mover}, 0, 200, "a mover's side votes"},
      {{me, left_mover, building({1050, 1300}, 100, 2)}, 0, -200, "the static vote wins"},
      {{me, same_way}, 0, 0, "a mover walking the same way is ignored"},
      {{me, same_way_not_counted}, 0, 200, "unless its heading does not count"},
      {{me, right_with_offset}, 0, 200, "a mover lends its offset's sign"},
  };
  for (const Scan& c : cases) {
    const Index ix = Index::for_grid(36, 64, c.bodies);
    std::vector<std::uint32_t> hits;
    Contact contact{0, 0, 0, c.offset};
    avoidance_scan(ix, 0, contact, std::nullopt, false, hits);
    EXPECT_EQ(contact.offset, c.expect) << c.what;
  }
  // A lighter mover is passed over by a charging unit.
  Body heavy = me;
  heavy.mass = 10;
  const std::vector<Body> bodies{heavy, left_mover};
  const Index ix = Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> hits;
  Contact contact;
  avoidance_scan(ix, 0, contact, std::nullopt, true, hits);
  EXPECT_EQ(contact.offset, 0);
}

TEST(MoveContact, WaypointInsideAStaticBody) {
  const std::vector<Body> bodies{troop({1000, 1000}, 100, 0), building({1000, 1300}, 100, 1)};
  const Index ix = Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> hits;
  Contact c;
  EXPECT_FALSE(avoidance_scan(ix, 0, c, Vec2{1000, 1400}, false, hits));  // on the rim
  EXPECT_TRUE(avoidance_scan(ix, 0, c, Vec2{1000, 1399}, false, hits));
  EXPECT_FALSE(avoidance_scan(ix, 0, c, std::nullopt, false, hits));
}

struct Sep {
  Body me;
  Body other;
  Contact expect;
  const char* what;
};

TEST(MoveContact, Separation) {
  Body red = troop({1000, 1000}, 100, 0);
  red.team = 1;
  const Sep cases[] = {
      {troop({1000, 1000}, 100, 0), troop({1000, 1000}, 100, 1), {0, -200, 1, 0}, "coinciding Blue goes back"},
      {red, troop({1000, 1000}, 100, 1), {0, 200, 1, 0}, "coinciding Red goes forward"},
      {troop({1200, 1000}, 100, 0), troop({1000, 1000}, 100, 1), {1, 0, 1, 0}, "a touch still pushes 1"},
      {troop({1100, 1000}, 100, 0), troop({1000, 1000}, 100, 1, {0, 256}, 20), {300, 0, 1, 0}, "a heavy neighbour, capped"},
      {troop({1100, 1000}, 100, 0, {0, 256}, 20), troop({1000, 1000}, 100, 1, {0, 256}, 20), {101, 0, 1, 0}, "equal masses"},
      {troop({1900, 1000}, 700, 0), building({1000, 1000}, 300, 1), {0, 0, 0, 0}, "a building meets 500 of the radius"},
      {troop({1900, 1000}, 700, 0), troop({1000, 1000}, 300, 1), {101, 0, 1, 0}, "a troop meets all of it"},
  };
  for (const Sep& c : cases) {
    const std::vector<Body> bodies{c.me, c.other};
    const Index ix = Index::for_grid(36, 64, bodies);
    std::vector<std::uint32_t> hits;
    Contact got;
    separation_scan(ix, 0, got, hits, false, false);
    EXPECT_EQ(got.sum_x, c.expect.sum_x) << c.what;
    EXPECT_EQ(got.sum_y, c.expect.sum_y) << c.what;
    EXPECT_EQ(got.count, c.expect.count) << c.what;
  }
  // Push immunity skips a side; a body that is not alive pushes nobody.
  const std::vector<Body> pair{troop({1100, 1000}, 100, 0), troop({1000, 1000}, 100, 1)};
  const Index ix = Index::for_grid(36, 64, pair);
  std::vector<std::uint32_t> hits;
  Contact skipped;
  separation_scan(ix, 0, skipped, hits, true, false);
  EXPECT_EQ(skipped.count, 0);
  separation_scan(ix, 0, skipped, hits, false, true);
  EXPECT_EQ(skipped.count, 1);
}

// The scan over a crowd that has moved off its filed points, against the law written out over the
// index query's hits in their order: same pushes, same count, whatever body it skips first.
TEST(MoveContact, SeparationMatchesTheQueryLaw) {
  std::uint64_t seed = 99;
  auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  std::vector<Body> bodies(120);
  for (Body& b : bodies) {
    b = next(0, 4) == 0 ? building({next(2000, 6000), next(14000, 18000)}, next(0, 1400), 0)
                        : troop({next(2000, 6000), next(14000, 18000)}, next(0, 900), 0);
    b.seq = static_cast<std::uint32_t>(next(0, 50));
    b.pos = Vec2{b.index_pos.x + next(-450, 450), b.index_pos.y + next(-450, 450)};
    b.mass = next(1, 20);
    b.team = static_cast<std::uint8_t>(next(0, 1));
    b.layer = next(0, 5) == 0 ? 1 : 0;
    b.collidable = next(0, 7) != 0;
    b.alive = next(0, 9) != 0;
  }
  const Index ix = Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> hits;
  std::int32_t pushed = 0;
  for (std::uint32_t me = 0; me < bodies.size(); ++me) {
    for (const bool skip_own : {false, true}) {
      const Body& m = bodies[me];
      ix.query(m.pos.x, m.pos.y, m.radius + 20, hits);
      const Contact want = move_contact_law::separation_law(bodies, me, hits, skip_own, false);
      Contact got;
      separation_scan(ix, me, got, hits, skip_own, false);
      EXPECT_EQ(got.sum_x, want.sum_x) << me;
      EXPECT_EQ(got.sum_y, want.sum_y) << me;
      EXPECT_EQ(got.count, want.count) << me;
      pushed += want.count;
    }
  }
  EXPECT_GT(pushed, 300);
}

TEST(MoveContact, WalkStep) {
  const Arena& a = shipped_arena();
  struct Case {
    Contact contact;
    std::int32_t speed;
    Vec2 aim;
    Vec2 pos;
    const char* what;
  };
  const Case cases[] = {
      {{}, 400, {5000, 9000}, {5000, 5250}, "the step is at most 250"},
      {{}, 100, {5000, 5040}, {5000, 5040}, "never beyond the aim"},
      {{}, -25, {5000, 6000}, {5000, 4975}, "a negative speed steps back"},
      {{150, 0, 1, 0}, 0, {5000, 5000}, {5150, 5000}, "a mean of 150 is kept"},
      {{400, 0, 2, 0}, 0, {5000, 5000}, {5150, 5000}, "above 150 it is scaled"},
      {{106, 106, 1, 0}, 0, {5000, 5000}, {5106, 5106}, "squared 22472 is kept"},
  };
  for (const Case& c : cases) {
    Contact contact = c.contact;
    const Walk w = walk_to({5000, 5000}, c.aim, c.speed, true, contact, {0, 256}, false, a, 36, 64, {});
    EXPECT_EQ(w.pos, c.pos) << c.what;
    EXPECT_EQ(contact.count, 0) << c.what;
  }
  Contact none;
  const Walk behind = walk_to({5000, 5000}, {5000, 3000}, 100, true, none, {0, 256}, false, a, 36, 64, {});
  EXPECT_TRUE(behind.reached);
  EXPECT_EQ(behind.heading, (Vec2{0, -256}));
  // The aim exactly 1000 ahead of the new point along the segment is reached; 1001 is not.
  EXPECT_TRUE(walk_to({5000, 5000}, {5000, 6000}, 0, false, none, {0, 256}, false, a, 36, 64, {}).reached);
  EXPECT_FALSE(walk_to({5000, 5000}, {5000, 6001}, 0, false, none, {0, 256}, false, a, 36, 64, {}).reached);
  const Walk far = walk_to({5000, 5000}, {5000, 9000}, 100, false, none, {0, 256}, false, a, 36, 64, {});
  EXPECT_FALSE(far.reached);
  EXPECT_EQ(far.heading, std::nullopt);
}

TEST(MoveContact, GridClamp) {
  const Arena& a = shipped_arena();
  EXPECT_EQ(grid_move({17900, 1000}, {200, 0}, false, a, 36, 64), (Vec2{17999, 1000}));
  EXPECT_EQ(grid_move({100, 1000}, {-200, 0}, false, a, 36, 64), (Vec2{0, 1000}));
  EXPECT_EQ(grid_move({100, 31900}, {0, 200}, false, a, 36, 64), (Vec2{100, 31999}));
  // The first water row of column 0: a step into it stops on that axis only when asked.
  std::int32_t r = 0;
  while ((a.cell_at(0, r) & a.bit_water) == 0) ++r;
  const std::int32_t y = (r - 1) * 500 + 400;
  EXPECT_EQ(grid_move({250, y}, {100, 200}, true, a, 36, 64), (Vec2{350, (r - 1) * 500 + 499}));
  EXPECT_EQ(grid_move({250, y}, {100, 200}, false, a, 36, 64), (Vec2{350, y + 200}));
}

TEST(MoveContact, GridClampLetsAUnitOnTheFarEdgesStepInward) {
  // The arena is closed at x 18000 and y 32000: a unit standing there steps into the last cells,
  // along the edge and off the far corner, as it does off the near ones.
  const Arena& a = shipped_arena();
  const struct {
    Vec2 pos, step, to;
  } cases[] = {
      {{18000, 32000}, {-42, -42}, {17958, 31958}},  // the far corner
      {{0, 0}, {42, 42}, {42, 42}},                  // the near corner, as ever
      {{18000, 1000}, {-42, -200}, {17958, 800}},    // the right edge, down across a row
      {{9000, 32000}, {-200, -42}, {8800, 31958}},   // the top edge, left across a column
      {{18000, 32000}, {0, 42}, {18000, 32042}},     // outward the step is the arena clamp's to hold
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid_move(c.pos, c.step, false, a, 36, 64), c.to) << c.pos.x << " " << c.pos.y;
}

TEST(MoveContact, ContactStepOfALoneBody) {
  const std::vector<Body> bodies{troop({5000, 5000}, 300, 0, {0, 0})};
  const ContactStep s = contact_step(bodies, 0, {5000, 9000}, 60, true, {0, 256}, 15, false, false, std::nullopt,
                                     shipped_arena());
  EXPECT_EQ(s.pos, (Vec2{5001, 5060}));  // the decayed offset of 5 still turns the step
  EXPECT_EQ(s.facing, (Vec2{0, 256}));
  EXPECT_EQ(s.offset, 5);
  EXPECT_FALSE(s.reached);
  EXPECT_FALSE(s.blocked);
}

TEST(MoveContact, ContactStepOfAnAttackerAndAFacingKept) {
  // A building dead ahead with the waypoint inside it: a walker turns and is blocked; an
  // attacking unit scans nothing and keeps its offset (decayed).
  for (const bool attacking : {false, true}) {
    const std::vector<Body> bodies{troop({5000, 5000}, 300, 0, {0, 256}), building({5000, 5400}, 300, 1)};
    const ContactStep s = contact_step(bodies, 0, {5000, 9000}, 60, true, {0, 256}, 0, false, attacking,
                                       Vec2{5000, 5400}, shipped_arena());
    EXPECT_EQ(s.blocked, !attacking) << attacking;
    EXPECT_EQ(s.offset == 0, attacking) << attacking;
  }
  // Asked for no heading, the step reports the body's own facing.
  const std::vector<Body> bodies{troop({5000, 5000}, 300, 0, {181, 181})};
  const ContactStep s = contact_step(bodies, 0, {5000, 9000}, 60, false, {0, 256}, 0, false, false, std::nullopt,
                                     shipped_arena());
  EXPECT_EQ(s.facing, (Vec2{181, 181}));
}

// The kept order is the whole sort's, whatever the last call left: slots made anew, slots added
// or dropped, and permutations far out of order that take the whole sort.
TEST(MoveContact, KeptSeqOrderIsTheSortedOrder) {
  std::mt19937 rng(34);
  std::vector<std::uint32_t> seq;
  std::vector<std::uint32_t> perm;
  std::uint32_t next = 0;
  for (int round = 0; round < 2000; ++round) {
    const int change = static_cast<int>(rng() % 4);
    if (change == 0 || seq.empty()) {
      seq.push_back(next++);  // a new slot
    } else if (change == 1) {
      seq[rng() % seq.size()] = next++;  // a slot made anew
    } else if (change == 2 && round % 50 == 0) {
      for (auto& v : seq) v = static_cast<std::uint32_t>(rng() % 64);  // far out of order, with ties
    } else if (seq.size() > 1 && rng() % 8 == 0) {
      seq.pop_back();
    }
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return seq[a] != seq[b] ? seq[a] < seq[b] : a < b; };
    keep_sorted(perm, seq.size(), less);
    std::vector<std::uint32_t> want(seq.size());
    std::iota(want.begin(), want.end(), 0u);
    std::sort(want.begin(), want.end(), less);
    ASSERT_EQ(perm, want) << "round " << round;
  }
}

}  // namespace move_contact_test
}  // namespace kobrant
