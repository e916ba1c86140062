// A refreshed grid against one rebuilt from scratch, over random boards whose units walk, jump
// across the board, die, are born into freed and new slots and change size, a few at a time and
// many at once: the runs, their order, the widest radius and what a query finds must all match.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "entity/bucket_grid.hpp"
#include "entity/entities.hpp"

namespace kobrant {
namespace bucket_grid_refresh_test {

constexpr std::int32_t kWidth = 324000;
constexpr std::int32_t kHeight = 576000;
constexpr std::int32_t kCell = 18000;

struct Mix {
  const char* name;
  int units;       // at the start
  int changes;     // slots touched per round, at most
  int step;        // the largest walk in subtiles a round
  int jump_pct;    // of the touched slots, the share sent anywhere (past the edges too)
  int death_pct;   // ... the share that dies
  int birth_pct;   // chance per round of a birth
  int radius_pct;  // ... of a radius change
};

Vec2 anywhere(std::mt19937& rng) {
  std::uniform_int_distribution<std::int32_t> x(-40000, kWidth + 40000);
  std::uniform_int_distribution<std::int32_t> y(-40000, kHeight + 40000);
  return {x(rng), y(rng)};
}

TEST(BucketGridRefresh, MatchesARebuildOnRandomBoards) {
  const Mix mixes[] = {
      {"a few walkers", 12, 3, 900, 0, 0, 0, 0},
      {"a crowd walking", 45, 45, 1500, 0, 0, 0, 0},
      {"walkers on cell edges", 30, 30, kCell, 0, 0, 0, 0},
      {"jumps", 20, 4, 900, 60, 0, 0, 0},
      {"births and deaths", 25, 3, 900, 10, 30, 50, 0},
      {"many at once", 40, 40, 900, 40, 20, 90, 40},
      {"radii", 15, 2, 300, 0, 0, 0, 80},
  };
  for (const Mix& mix : mixes) {
    std::mt19937 rng(20261214);
    Entities e;
    const auto born = [&] {
      NewEntity n;
      n.pos = anywhere(rng);
      n.radius = std::uniform_int_distribution<std::int32_t>(0, 2000)(rng);
      e.insert(n);
    };
    for (int i = 0; i < mix.units; ++i) born();
    BucketGrid g(kWidth, kHeight, kCell);
    g.refresh(e);
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> fresh_found;
    for (int round = 0; round < 300; ++round) {
      std::uniform_int_distribution<int> pct(0, 99);
      const auto n = static_cast<std::uint32_t>(e.slot_count());
      std::uniform_int_distribution<std::uint32_t> any_slot(0, n - 1);
      std::uniform_int_distribution<std::int32_t> walk(-mix.step, mix.step);
      const int changes = std::uniform_int_distribution<int>(0, mix.changes)(rng);
      for (int k = 0; k < changes; ++k) {
        const std::uint32_t s = any_slot(rng);
        if (!e.alive[s]) continue;
        const int roll = pct(rng);
        if (roll < mix.death_pct) {
          e.remove(e.id_of(s));
        } else if (roll < mix.death_pct + mix.jump_pct) {
          e.pos[s] = anywhere(rng);
        } else {
          e.pos[s] = {e.pos[s].x + walk(rng), e.pos[s].y + walk(rng)};
        }
      }
      if (pct(rng) < mix.birth_pct) born();
      if (pct(rng) < mix.radius_pct) {
        const std::uint32_t s = any_slot(rng);
        e.radius[s] = std::uniform_int_distribution<std::int32_t>(0, 9000)(rng);
      }
      g.refresh(e);
      BucketGrid fresh(kWidth, kHeight, kCell);
      fresh.rebuild(e);
      ASSERT_EQ(g.starts(), fresh.starts()) << mix.name << " round " << round;
      ASSERT_EQ(g.slots(), fresh.slots()) << mix.name << " round " << round;
      ASSERT_EQ(g.max_radius(), fresh.max_radius()) << mix.name << " round " << round;
      const Vec2 at = anywhere(rng);
      const std::int32_t r = std::uniform_int_distribution<std::int32_t>(0, 60000)(rng);
      g.query(e.pos, at, r, found);
      fresh.query(e.pos, at, r, fresh_found);
      ASSERT_EQ(found, fresh_found) << mix.name << " round " << round;
    }
  }
}

}  // namespace bucket_grid_refresh_test
}  // namespace kobrant
