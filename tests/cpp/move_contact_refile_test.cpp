#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "move/contact.hpp"

namespace kobrant {
namespace move_contact_refile_test {

using namespace move16402;

struct Rng {
  std::uint64_t seed;
  std::int32_t operator()(std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// The bodies a kept block must hold, written out plainly: each body whose filed cells meet the
// block, in the first cell of the block it is filed in (by column, then row), then by seq and list
// place.
std::vector<std::uint32_t> plain_block(const std::vector<Body>& bodies, std::int32_t rows, std::int32_t c0,
                                       std::int32_t c1, std::int32_t r0, std::int32_t r1, std::int32_t cols) {
  std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>> met;
  for (std::uint32_t k = 0; k < bodies.size(); ++k) {
    const Index::Cells c = Index::filed_cells(bodies[k], cols, rows);
    const std::int32_t col = std::max(c.c0, c0), row = std::max(c.r0, r0);
    if (c.c1 < c.c0 || col > std::min(c.c1, c1) || row > std::min(c.r1, r1)) continue;
    met.emplace_back(col, row, bodies[k].seq, k);
  }
  std::sort(met.begin(), met.end());
  std::vector<std::uint32_t> out;
  for (const auto& m : met) out.push_back(std::get<3>(m));
  return out;
}

// Every block the index keeps holds what a walk of its cells would meet now.
void expect_blocks_current(const Index& ix, const std::vector<Body>& bodies, int pass) {
  for (std::size_t key = 0; key < ix.block_of.size(); ++key) {
    const std::uint32_t p = ix.block_of[key];
    if (p == 0) continue;
    const auto cell = static_cast<std::int32_t>(key / 4), shape = static_cast<std::int32_t>(key % 4);
    const std::int32_t c0 = cell / ix.rows, r0 = cell % ix.rows;
    const std::vector<std::uint32_t> kept(ix.block_hits.begin() + ix.block_start[p - 1],
                                          ix.block_hits.begin() + ix.block_start[p]);
    ASSERT_EQ(kept, plain_block(bodies, ix.rows, c0, c0 + shape / 2, r0, r0 + shape % 2, ix.cols))
        << "pass " << pass << " block " << key;
  }
}

Body walker(Rng& next, std::uint32_t seq, Vec2 around) {
  Body b;
  b.index_pos = Vec2{around.x + next(-3000, 3000), around.y + next(-3000, 3000)};
  b.pos = b.index_pos;
  b.radius = next(0, 7) == 0 ? next(0, 2200) : next(150, 700);
  b.mass = next(1, 20);
  b.seq = seq;
  b.facing = Vec2{next(-256, 256), next(-256, 256)};
  b.team = static_cast<std::uint8_t>(next(0, 1));
  b.layer = next(0, 5) == 0 ? 1 : 0;
  b.mobile = next(0, 4) != 0;
  b.avoid_static = next(0, 9) == 0;
  b.group_walker = next(0, 9) == 0;
  b.collidable = true;
  b.alive = true;
  return b;
}

// A battle's bodies pass after pass as the move pass lays them out: a slot list, where units walk
// across cell edges, grow or shrink, die (no radius), are made in free slots under new seqs or
// in new slots at the list's end, and slots are let go from its end; then the extra bodies, whose
// count changes too, so that they shift along the list. Each pass the kept index is refiled with
// the places that changed (and a few that did not, some twice) and must meet on every query what
// a fresh rebuild meets, its kept blocks included.
TEST(MoveContactRefile, MatchesAFreshRebuildPassAfterPass) {
  Rng next{91};
  std::size_t refiled = 0, kept_blocks = 0, met = 0;
  std::array<std::size_t, 5> shapes{};  // queries of 1x1, 1x2, 2x1, 2x2 and larger blocks
  std::vector<std::uint32_t> got, want, stirred;
  for (int battle = 0; battle < 24; ++battle) {
    const std::int32_t grid_cols = battle % 4 == 3 ? 18 : 36, grid_rows = battle % 4 == 3 ? 40 : 64;
    const Vec2 centre{next(2000, 16000), next(3000, 29000)};
    std::uint32_t seq = 1;
    std::vector<Body> slots, extras;
    for (int i = next(1, 40); i > 0; --i) slots.push_back(walker(next, seq++, centre));
    for (int i = next(0, 3); i > 0; --i) {
      Body x = walker(next, 0, centre);
      x.mobile = false;
      extras.push_back(x);
    }
    const auto laid = [&] {
      std::vector<Body> list = slots;
      list.insert(list.end(), extras.begin(), extras.end());
      return list;
    };
    std::vector<Body> bodies = laid();
    Index kept;
    kept.rebuild(grid_cols, grid_rows, bodies);
    // Mostly a few changes a pass, now and then many.
    for (int pass = 0; pass < 60; ++pass) {
      const std::vector<Body> before = bodies;
      const bool busy = next(0, 9) == 0;
      for (Body& b : slots) {
        if (b.radius == 0 && next(0, 5) == 0) {
          b = walker(next, seq++, centre);  // made in a free slot
          continue;
        }
        if (next(0, busy ? 1 : 6) != 0) continue;
        switch (next(0, 9)) {
          case 0: b.radius = 0; break;  // died
          case 1: b.radius = std::max(0, b.radius + next(-200, 200)); break;
          case 2: b.seq = next(0, 2) == 0 ? b.seq : seq++; break;  // the slot made again where it stood
          case 3: b.mobile = !b.mobile; break;
          default: {
            const std::int32_t dx = next(-180, 180), dy = next(-180, 180);
            b.index_pos = Vec2{b.index_pos.x + dx, b.index_pos.y + dy};
          }
        }
      }
      // Every body strays a little from where it is filed.
      for (Body& b : slots) b.pos = Vec2{b.index_pos.x + next(-150, 150), b.index_pos.y + next(-150, 150)};
      if (next(0, 7) == 0) slots.push_back(walker(next, seq++, centre));
      if (next(0, 9) == 0 && !slots.empty()) slots.pop_back();
      if (next(0, 11) == 0) {
        Body x = walker(next, 0, centre);
        x.mobile = false;
        extras.push_back(x);
      }
      if (next(0, 11) == 0 && !extras.empty()) extras.erase(extras.begin());
      // Two slots under one seq: list place decides.
      if (next(0, 9) == 0 && slots.size() > 1) slots[1].seq = slots[0].seq;
      bodies = laid();
      stirred.clear();
      for (std::uint32_t k = 0; k < std::min(before.size(), bodies.size()); ++k) {
        const Body &a = before[k], &b = bodies[k];
        const bool same = a.index_pos == b.index_pos && a.radius == b.radius && a.seq == b.seq &&
                          a.mobile == b.mobile && a.avoid_static == b.avoid_static && a.group_walker == b.group_walker;
        if (!same || next(0, 19) == 0) stirred.push_back(k);
        if (!same && next(0, 9) == 0) stirred.push_back(k);
      }
      std::reverse(stirred.begin(), stirred.end());
      kept.refile(grid_cols, grid_rows, bodies, stirred);
      kept_blocks += kept.block_keys.size();
      refiled += !kept.block_keys.empty();
      expect_blocks_current(kept, bodies, pass);
      const Index fresh = Index::for_grid(grid_cols, grid_rows, bodies);
      ASSERT_EQ(kept.cells.size(), bodies.size());
      for (int q = 0; q < 50; ++q) {
        const Body& near = bodies.empty() ? Body{} : bodies[static_cast<std::size_t>(next(0, static_cast<std::int32_t>(bodies.size()) - 1))];
        // On a body, as the scans query, so blocks repeat; or anywhere around.
        const Vec2 at = next(0, 3) != 0 ? near.pos : Vec2{centre.x + next(-5000, 5000), centre.y + next(-5000, 5000)};
        constexpr std::array<std::int32_t, 8> radii{0, 100, 300, 500, 520, 900, 1500, 3500};
        const std::int32_t r = radii[static_cast<std::size_t>(next(0, 7))];
        kept.query(at.x, at.y, r, got);
        fresh.query(at.x, at.y, r, want);
        ASSERT_EQ(got, want) << "battle " << battle << " pass " << pass << " query " << q;
        met += want.size();
        const auto span = [](std::int64_t v, std::int64_t reach, std::int64_t n) {
          return std::min<std::int64_t>(n - 1, (v + reach) >> 10) - std::max<std::int64_t>(0, (v - reach) >> 10);
        };
        const std::int64_t w = span(at.x, r, kept.cols), h = span(at.y, r, kept.rows);
        if (w >= 0 && h >= 0) ++shapes[w > 1 || h > 1 ? 4 : static_cast<std::size_t>(w * 2 + h)];
      }
      expect_blocks_current(kept, bodies, pass);
    }
  }
  // Most passes were refiled in place, keeping blocks; every shape of query was met.
  EXPECT_GT(refiled, 900u);
  EXPECT_GT(kept_blocks, 10000u);
  EXPECT_GT(met, 100000u);
  for (const std::size_t n : shapes) EXPECT_GT(n, 1000u);
}

// A refile of an index never built, or over another arena, or with nothing changed, is the same
// as a rebuild.
TEST(MoveContactRefile, FallsBackWhereNothingIsKept) {
  Rng next{5};
  std::vector<Body> bodies;
  for (std::uint32_t s = 1; s <= 30; ++s) bodies.push_back(walker(next, s, Vec2{9000, 16000}));
  const std::uint32_t all[] = {0, 5, 9};
  std::vector<std::uint32_t> got, want;
  Index kept;
  for (const auto& [cols, rows] : {std::pair{36, 64}, std::pair{36, 64}, std::pair{18, 40}, std::pair{36, 64}}) {
    kept.refile(cols, rows, bodies, all);
    const Index fresh = Index::for_grid(cols, rows, bodies);
    EXPECT_EQ(kept.cols, fresh.cols);
    EXPECT_EQ(kept.rows, fresh.rows);
    for (const Body& b : bodies) {
      kept.query(b.pos.x, b.pos.y, 600, got);
      fresh.query(b.pos.x, b.pos.y, 600, want);
      ASSERT_EQ(got, want) << cols;
    }
  }
}

}  // namespace move_contact_refile_test
}  // namespace kobrant
