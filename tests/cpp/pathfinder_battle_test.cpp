// Whole battles under each frame-planned path model: waves of troops walk their lanes, meet,
// and take the crown towers until the battle is decided; the battle is the same run twice, and a
// copy saved and loaded at a random tick runs on with the same hashes.
#include <gtest/gtest.h>

#include <random>

#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace pathfinder_battle_test {

using combat_test::Board;

constexpr PathModel kModels[] = {PathModel::LaneFlow, PathModel::GridAStar, PathModel::Post2025Diagonal};

Board fight(PathModel model) { return combat_test::board({}, [&](Calib& c) { c.path_model = model; }); }

// Blue sends a wave down a lane every 40 ticks, Red a smaller one every 90, both at random
// points near the lane's middle; the waves meet before the river and Blue's press on.
auto feed(const Board& b) {
  return [&b](BattleState& st, std::mt19937& r) {
    const auto jitter = [&] { return static_cast<std::int32_t>(r() % 9000); };
    if (st.tick % 40 == 0) {
      const std::int32_t x = r() % 2 ? 63000 : 261000;
      for (const char* name : {"Giant", "Knight"}) {
        const auto made = st.spawn_now(Team::Blue, b.row(name), 11, x + jitter(), 180000 + jitter(), EntityKind::Troop, true);
        if (made) st.ents.deploy_ms[made->index] = 0;
      }
    }
    if (st.tick % 90 == 0) {
      const std::int32_t x = r() % 2 ? 63000 : 261000;
      const auto made = st.spawn_now(Team::Red, b.row("Knight"), 11, x + jitter(), 380000 + jitter(), EntityKind::Troop, true);
      if (made) st.ents.deploy_ms[made->index] = 0;
    }
  };
}

TEST(PathfinderBattle, EachModelFightsToTheEndAndRunsAlike) {
  for (const PathModel model : kModels) {
    SCOPED_TRACE(static_cast<int>(model));
    Board one = fight(model), two = fight(model);
    std::mt19937 r1(7), r2(7);
    const auto a = combat_test::hashes_until(*one.st, 8000, r1, feed(one));
    const auto b = combat_test::hashes_until(*two.st, 8000, r2, feed(two));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(decided(one.st->outcome)) << "undecided at tick " << one.st->tick;
  }
}

TEST(PathfinderBattle, LoadedAtRandomTicksRunsOnAlike) {
  for (const PathModel model : kModels) {
    for (const unsigned seed : {3u, 29u}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(model) << " seed " << seed);
      Board b = fight(model);
      std::mt19937 rnd(seed);
      const auto save_at = static_cast<std::uint32_t>(50 + rnd() % 400);
      // Routes are planned, kept and walked across the save.
      bool walking = false;
      const auto watch = [&](const BattleState& st) {
        for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
          walking |= st.ents.alive[s] && st.ents.route[s].size() >= 1 && st.ents.route_goal[s].has_value();
      };
      EXPECT_TRUE(combat_test::reloads_alike(b, *b.st, save_at, save_at + 300, rnd, feed(b), watch));
      EXPECT_TRUE(walking);
    }
  }
}

}  // namespace pathfinder_battle_test
}  // namespace kobrant
