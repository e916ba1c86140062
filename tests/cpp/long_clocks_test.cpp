// Clocks that count on with a battle's ticks, for as long as it may run: past the most a save holds
// they are folded back by whole cycles and read as before. The swing and the king's wake clock are
// played from Python (tests/py/test_long_battles.py); here the fold itself and the stomp pause's
// clock, which only a card table with a stomp pause reaches.
#include <gtest/gtest.h>

#include <random>

#include "combat_support.hpp"
#include "fixed/ticks.hpp"
#include "path/path2026.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace long_clocks_test {

constexpr std::int64_t kLimit = kClockLimit;

TEST(LongClocks, AClockIsFoldedByWholeCyclesOnlyPastTheLimit) {
  struct Case {
    const char* what;
    std::int64_t ms, period, floor, folded;
  } const cases[] = {
      {"below the limit", kLimit - 7, 2500, 2500, kLimit - 7},
      {"at the limit", kLimit, 2500, 2500, kLimit},
      {"just past", kLimit + 1, 2500, 2500, kLimit + 1 - 2500},
      {"a cycle of a tick", kLimit + 1000, 1000, 1000, kLimit},
      {"several cycles in one tick", kLimit + 5000, 400, 4000, kLimit - 200},
      {"a cycle as long as half the limit", kLimit + 10, kLimit / 2 + 1, kLimit / 2 + 1, kLimit / 2 + 9},
      {"a floor past the limit", kLimit + 100, 1000, kLimit, kLimit + 100},
      {"a floor within the last cycle", kLimit + 2100, 1000, kLimit - 500, kLimit + 100},
      {"no cycle", kLimit + 100, 0, 0, kLimit + 100},
  };
  for (const Case& c : cases) {
    const std::int32_t got = folded_clock(static_cast<std::int32_t>(c.ms), c.period, c.floor);
    EXPECT_EQ(got, c.folded) << c.what;
    if (c.period >= 1) {
      EXPECT_EQ((c.ms - got) % c.period, 0) << c.what;
    }
  }
}

// The stomp pause walks `stop` ms, then stands until `stop + wait`; a tick longer than the cycle
// leaves the clock further on at every wrap.
TEST(LongClocks, AStompClockPastTheLimitPausesAsAClockKeptWholeWould) {
  struct Case {
    std::int32_t stop, wait, advance;
  } const cases[] = {{20, 10, 50}, {100, 0, 1000}, {600, 200, 1000}, {30, -10, 50}};
  for (const Case& c : cases) {
    const std::int64_t period = std::int64_t{c.stop} + c.wait;
    std::int64_t whole = kLimit - 3 * c.advance - 7;
    std::int32_t kept = static_cast<std::int32_t>(whole);
    for (int t = 0; t < 60; ++t) {
      const std::int64_t e = whole + c.advance;
      const bool paused = e > c.stop && e < period;
      whole = e <= c.stop || paused ? e : e - period;
      const auto s = path2026::stomp_clock_step(kept, c.advance, c.stop, c.wait);
      ASSERT_EQ(s.paused, paused) << c.stop << "/" << c.wait << " tick " << t;
      ASSERT_LE(s.clock, kLimit) << c.stop << "/" << c.wait << " tick " << t;
      ASSERT_EQ((whole - s.clock) % period, 0) << c.stop << "/" << c.wait << " tick " << t;
      kept = s.clock;
    }
    EXPECT_GT(whole, kLimit) << c.stop << "/" << c.wait;
  }
}

// A Knight that stomps for 20 ms and stands for 10, at 50 ms a tick: under the ms clock it never
// stands, its clock 20 further on each tick; under the tick-index schedule the 16.402 pass counts
// its clock on by the whole tick. The same walk with the clock whole cycles further on, near the
// limit, takes the same steps; its saves load and run on alike.
TEST(LongClocks, AStompingWalkerPastTheLimitWalksAsBefore) {
  struct Case {
    const char* what;
    PathSearch search;
    StompSchedule schedule;
  } const cases[] = {
      {"16.402 pass, ms clock", PathSearch::Client16402, StompSchedule::MsClock},
      {"16.402 pass, tick index", PathSearch::Client16402, StompSchedule::TickIndexMod},
      {"2026 step, ms clock", PathSearch::TraceFittedAstar, StompSchedule::MsClock},
      {"2026 step, tick index", PathSearch::TraceFittedAstar, StompSchedule::TickIndexMod},
  };
  constexpr std::int32_t kCycle = 30;
  for (const Case& k : cases) {
    combat_test::Board b = combat_test::board(
        [](CardDb& db) {
          combat_test::card(db, "Knight").stop_movement_after_ms = 20;
          combat_test::card(db, "Knight").wait_ms = kCycle - 20;
        },
        [&](Calib& c) {
          c.path_search = k.search;
          c.stomp_schedule = k.schedule;
        });
    BattleState& near = *b.st;
    const std::uint32_t u = b.put(Team::Blue, "Knight", {63000, 150000}).index;
    for (int t = 0; t < 3; ++t) near.tick_once();
    BattleState far = near;
    const std::int32_t clock = near.ents.stomp_clock[u];
    far.ents.stomp_clock[u] = clock + (kClockLimit - 100 - clock) / kCycle * kCycle;
    bool folded = false;
    const Vec2 from = near.ents.pos[u];
    for (int t = 0; t < 40; ++t) {
      const std::int32_t before = far.ents.stomp_clock[u];
      const std::int32_t near_before = near.ents.stomp_clock[u];
      near.tick_once();
      far.tick_once();
      ASSERT_EQ(far.ents.pos[u], near.ents.pos[u]) << k.what << " tick " << t;
      ASSERT_LE(far.ents.stomp_clock[u], kLimit) << k.what << " tick " << t;
      ASSERT_EQ((far.ents.stomp_clock[u] - near.ents.stomp_clock[u]) % kCycle, 0) << k.what << " tick " << t;
      folded = folded || far.ents.stomp_clock[u] - before != near.ents.stomp_clock[u] - near_before;
    }
    EXPECT_TRUE(folded) << k.what;
    EXPECT_NE(near.ents.pos[u], from) << k.what;
    std::mt19937 rnd(1);
    EXPECT_TRUE(combat_test::reloads_alike(b, far, far.tick + 5, far.tick + 40, rnd, [](BattleState&, std::mt19937&) {}))
        << k.what;
  }
}

}  // namespace long_clocks_test
}  // namespace kobrant
