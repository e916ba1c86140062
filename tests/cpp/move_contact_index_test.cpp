#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "move/contact.hpp"
#include "move_contact_law.hpp"
#include "path/grid16402.hpp"

namespace kobrant {
namespace move_contact_index_test {

using namespace move16402;

// The order of hits written out plainly over every body: each body filed at its start point is
// met in the first cell (by column, then row) it shares with the query, within a cell by seq then
// list place, and only when its current point lies within the query's reach.
std::int64_t floor_1024(std::int64_t v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); }

std::array<std::int64_t, 2> cells_of(std::int64_t v, std::int64_t r, std::int64_t n) {
  return {std::max<std::int64_t>(0, floor_1024(v - r)), std::min<std::int64_t>(n - 1, floor_1024(v + r))};
}

std::vector<std::uint32_t> plain_query(const std::vector<Body>& bodies, std::int32_t grid_cols, std::int32_t grid_rows,
                                       std::int32_t x, std::int32_t y, std::int32_t r) {
  const std::int64_t cols = (std::int64_t{grid_cols} * 500 + 1023) / 1024;
  const std::int64_t rows = (std::int64_t{grid_rows} * 500 + 1023) / 1024;
  const auto qc = cells_of(x, r, cols), qr = cells_of(y, r, rows);
  std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t, std::uint32_t>> met;
  for (std::uint32_t k = 0; k < bodies.size(); ++k) {
    const Body& b = bodies[k];
    if (b.radius <= 0) continue;
    const std::int64_t g = ((b.mobile && !b.avoid_static) || b.group_walker) ? b.radius + 250 : b.radius;
    const auto bc = cells_of(b.index_pos.x, g, cols), br = cells_of(b.index_pos.y, g, rows);
    const std::int64_t col = std::max(bc[0], qc[0]), row = std::max(br[0], qr[0]);
    if (col > std::min(bc[1], qc[1]) || row > std::min(br[1], qr[1])) continue;
    const std::int64_t reach = std::int64_t{r} + b.radius;
    const std::int64_t dx = std::int64_t{b.pos.x} - x, dy = std::int64_t{b.pos.y} - y;
    if (reach >= 1 && reach <= 46340 && (dx <= -reach || dx >= reach || dy <= -reach || dy >= reach)) continue;
    if (path16402::sat_len2(dx, dy) >= reach * reach) continue;
    met.emplace_back(col, row, b.seq, k);
  }
  std::sort(met.begin(), met.end());
  std::vector<std::uint32_t> out;
  for (const auto& m : met) out.push_back(std::get<3>(m));
  return out;
}

struct Rng {
  std::uint64_t seed;
  std::int32_t operator()(std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// A crowd around one point of an arena of 36 x 64 half tiles, some of it off the arena's edges,
// most of it moved off its filed point by up to `drift`.
std::vector<Body> board(Rng& next, std::int32_t count, std::int32_t drift) {
  std::vector<Body> bodies(static_cast<std::size_t>(count));
  const Vec2 centre{next(-1000, 19000), next(-1000, 33000)};
  const std::int32_t spread = next(500, 9000);
  for (Body& b : bodies) {
    b.index_pos = Vec2{centre.x + next(-spread, spread), centre.y + next(-spread, spread)};
    b.pos = Vec2{b.index_pos.x + next(-drift, drift), b.index_pos.y + next(-drift, drift)};
    b.radius = next(0, 9) == 0 ? next(0, 2500) : next(0, 800);
    b.mass = next(1, 20);
    b.seq = static_cast<std::uint32_t>(next(0, count));
    b.facing = Vec2{next(-256, 256), next(-256, 256)};
    b.offset = next(0, 3) == 0 ? next(-200, 200) : 0;
    b.team = static_cast<std::uint8_t>(next(0, 1));
    b.layer = next(0, 5) == 0 ? 1 : 0;
    b.mobile = next(0, 4) != 0;
    b.avoid_static = next(0, 9) == 0;
    b.group_walker = next(0, 9) == 0;
    b.heading_counts = next(0, 3) != 0;
    b.collidable = next(0, 7) != 0;
    b.alive = next(0, 9) != 0;
  }
  return bodies;
}

// The index, rebuilt over and over in the same storage, against the plain order on boards of
// every size, bodies moved off their filed points included; queries of every reach around them.
TEST(MoveContactIndex, QueryMatchesThePlainOrder) {
  Rng next{7};
  Index kept;
  std::vector<std::uint32_t> got;
  std::size_t met = 0;
  for (int round = 0; round < 300; ++round) {
    const std::vector<Body> bodies = board(next, next(0, 90), next(0, 1) == 0 ? 0 : next(1, 1500));
    kept.rebuild(36, 64, bodies);
    for (int q = 0; q < 40; ++q) {
      const Body* near = bodies.empty() ? nullptr : &bodies[static_cast<std::size_t>(next(0, static_cast<std::int32_t>(bodies.size()) - 1))];
      const std::int32_t x = near ? near->pos.x + next(-700, 700) : next(-2000, 20000);
      const std::int32_t y = near ? near->pos.y + next(-700, 700) : next(-2000, 34000);
      const std::int32_t r = next(0, 3) == 0 ? next(0, 4000) : next(0, 700);
      kept.query(x, y, r, got);
      const std::vector<std::uint32_t> want = plain_query(bodies, 36, 64, x, y, r);
      ASSERT_EQ(got, want) << "round " << round << " query " << q;
      met += want.size();
    }
  }
  EXPECT_GT(met, 20000u);
}

// An index kept over several passes, pointed at each pass's bodies as they stepped off their
// filed points, meets the same bodies as the plain order on every query, whether the query's block
// was met before or not; rebuilds on arenas of other sizes in the same storage drop what the
// blocks kept. Queries sit on the bodies, as the scans' do, so blocks repeat.
TEST(MoveContactIndex, KeptBlocksMatchThePlainOrder) {
  Rng next{23};
  Index kept;
  std::vector<std::uint32_t> got;
  std::size_t small = 0, blocks = 0, met = 0;
  for (int round = 0; round < 150; ++round) {
    const std::int32_t grid_cols = round % 3 == 0 ? 18 : 36, grid_rows = round % 3 == 0 ? 40 : 64;
    std::vector<Body> bodies = board(next, next(1, 60), next(0, 1) == 0 ? 0 : next(1, 400));
    kept.rebuild(grid_cols, grid_rows, bodies);
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<Body> stepped = bodies;
      for (Body& b : stepped) b.pos = Vec2{b.pos.x + next(-300, 300), b.pos.y + next(-300, 300)};
      kept.bodies = stepped;
      for (const Body& m : stepped) {
        const std::int32_t r = next(0, 5) == 0 ? next(0, 3000) : std::min(m.radius, 500) + next(0, 1) * 20;
        const Vec2 at = next(0, 1) == 0 ? m.pos : Vec2{m.pos.x + m.facing.x, m.pos.y + m.facing.y};
        kept.query(at.x, at.y, r, got);
        const std::vector<std::uint32_t> want = plain_query(stepped, grid_cols, grid_rows, at.x, at.y, r);
        ASSERT_EQ(got, want) << "round " << round << " pass " << pass;
        met += want.size();
        const std::int32_t cols = Index::cells_along(grid_cols), rows = Index::cells_along(grid_rows);
        const auto cells = [](std::int64_t v, std::int64_t reach, std::int64_t n) {
          return std::min<std::int64_t>(n - 1, (v + reach) >> 10) - std::max<std::int64_t>(0, (v - reach) >> 10);
        };
        const std::int64_t w = cells(at.x, r, cols), h = cells(at.y, r, rows);
        small += w >= 0 && h >= 0 && w <= 1 && h <= 1;
      }
    }
    blocks += kept.block_keys.size();
  }
  // Most small queries found their block already walked.
  EXPECT_LT(blocks * 2, small);
  EXPECT_GT(met, 20000u);
}

// Every body's scans over the same boards against the scans written out over the plain order:
// the avoidance vote and block (which depend on the order of hits) and the separation sums.
TEST(MoveContactIndex, ScansMatchThePlainOrder) {
  Rng next{11};
  Index kept;
  std::vector<std::uint32_t> hits;
  std::int32_t pushed = 0, turned = 0;
  for (int round = 0; round < 200; ++round) {
    const std::vector<Body> bodies = board(next, next(1, 70), next(0, 1) == 0 ? 0 : next(1, 600));
    kept.rebuild(36, 64, bodies);
    for (std::uint32_t me = 0; me < bodies.size(); ++me) {
      const Body& m = bodies[me];
      const bool skip_own = next(0, 3) == 0, skip_other = next(0, 3) == 0, lighter = next(0, 1) == 0;
      const std::optional<Vec2> waypoint =
          next(0, 1) == 0 ? std::optional<Vec2>(Vec2{m.pos.x + next(-900, 900), m.pos.y + next(-900, 900)}) : std::nullopt;
      const std::int32_t offset = next(0, 2) == 0 ? next(-200, 200) : 0;

      // Avoidance: the votes of the hits in their order.
      Contact want_turn{0, 0, 0, offset};
      bool want_blocked = false;
      {
        const Vec2 look = Vec2::checked_add(m.pos, m.facing);
        int moving = 0, statics = 0;
        bool moving_vote = false, static_vote = false;
        for (const std::uint32_t k : plain_query(bodies, 36, 64, look.x, look.y, std::min(m.radius, 500))) {
          const Body& o = bodies[k];
          if (k == me || o.layer != m.layer || !o.collidable) continue;
          const std::int64_t side = std::int64_t{o.pos.x - m.pos.x} * m.facing.y - std::int64_t{o.pos.y - m.pos.y} * m.facing.x;
          if (o.mobile && !o.avoid_static) {
            const std::int32_t heading = o.heading_counts ? o.facing.x * m.facing.x + o.facing.y * m.facing.y : 0;
            if ((lighter && o.mass < m.mass) || heading > 0) continue;
            ++moving;
            moving_vote = o.offset != 0 ? o.offset > 0 : side < 0;
          } else {
            ++statics;
            static_vote = side < 0;
            if (waypoint && path16402::sat_len2(std::int64_t{waypoint->x} - o.pos.x, std::int64_t{waypoint->y} - o.pos.y) <
                                std::int64_t{o.radius} * o.radius)
              want_blocked = true;
          }
        }
        if (moving + statics > 0) {
          if (want_turn.offset == 0) {
            want_turn.offset = (statics > 0 ? static_vote : moving_vote) ? 200 : -200;
          } else if (statics > 0) {
            want_turn.offset = std::clamp(want_turn.offset + (static_vote ? 20 : -20), -200, 200);
          }
        }
      }
      Contact got_turn{0, 0, 0, offset};
      EXPECT_EQ(avoidance_scan(kept, me, got_turn, waypoint, lighter, hits), want_blocked) << round << " " << me;
      EXPECT_EQ(got_turn.offset, want_turn.offset) << round << " " << me;
      turned += got_turn.offset != offset;

      // Separation: each push of the met bodies within both radii.
      const Contact want = move_contact_law::separation_law(
          bodies, me, plain_query(bodies, 36, 64, m.pos.x, m.pos.y, m.radius + 20), skip_own, skip_other);
      Contact got;
      separation_scan(kept, me, got, hits, skip_own, skip_other);
      EXPECT_EQ(got.sum_x, want.sum_x) << round << " " << me;
      EXPECT_EQ(got.sum_y, want.sum_y) << round << " " << me;
      EXPECT_EQ(got.count, want.count) << round << " " << me;
      pushed += want.count;
    }
  }
  EXPECT_GT(pushed, 1000);
  EXPECT_GT(turned, 300);
}

}  // namespace move_contact_index_test
}  // namespace kobrant
