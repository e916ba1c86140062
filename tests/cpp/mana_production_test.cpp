// Elixir producers: the timer runs once deployed and not stunned, a payout fills to the cap and the
// rest is lost, an owner at the cap holds the payout, and the timer steps faster in the
// double-elixir window when production scales with the elixir rate.
#include <gtest/gtest.h>

#include "card_table_support.hpp"

namespace kobrant {
namespace mana_production_test {

using card_table_support::copy_named;
using card_table_support::push;

// 8 elixir every 13000 ms.
card_table_support::Table build() {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure(loaded.error());
  CardDb db = std::move(*loaded);
  CardDef c = copy_named(db, "Elixir Collector", "TestCollector");
  c.mana = ManaDef{std::pair<std::int32_t, std::int32_t>{8, 13000}, 0, 0};
  const CardRow row = push(db, std::move(c));
  card_table_support::Table t;
  t.db = std::make_shared<const CardDb>(std::move(db));
  t.cards = card_table_support::summary_running(t.db, {row});
  return t;
}

const card_table_support::Table& table() {
  static const card_table_support::Table t = build();
  return t;
}

struct Board {
  std::unique_ptr<BattleState> st = card_table_support::battle_at_50ms(table(), "the elixir production tests");
  std::int64_t cap() const { return 10 * st->mana_unit; }
  std::uint32_t collector(Team team, std::int32_t mana_ms) {
    const std::uint32_t s = card_table_support::put_deployed(*st, table(), "TestCollector", team,
                                                             Vec2{90000, team == Team::Blue ? 100000 : 400000});
    st->ents.mana_ms[s] = mana_ms;
    return s;
  }
  std::int64_t& owner(Team team) { return st->players[side_index(team)].mana; }
};

TEST(ManaProduction, ATimerRunsDownAndPaysBelowOne) {
  struct Case {
    const char* what;
    std::int32_t mana_ms;
    std::int32_t deploy_ms;
    std::int32_t stun_ms;
    bool stun_pauses;
    std::int32_t timer;  // after the pass
    bool paid;
  };
  const Case cases[] = {
      {"runs down a tick", 13000, 0, 0, true, 12950, false},
      {"one left is not due", 51, 0, 0, true, 1, false},
      {"0 left is due", 50, 0, 0, true, 13000, true},
      {"the overshoot carries over", 30, 0, 0, true, 12980, true},
      {"deploying", 13000, 1, 0, true, 13000, false},
      {"stunned", 13000, 0, 1, true, 13000, false},
      {"stunned, production not paused", 13000, 0, 1, false, 12950, false},
  };
  for (const Case& c : cases) {
    Board b;
    const std::uint32_t s = b.collector(Team::Red, c.mana_ms);
    b.st->ents.deploy_ms[s] = c.deploy_ms;
    b.st->ents.stun_ms[s] = c.stun_ms;
    b.st->calib.stun_pauses_production = c.stun_pauses;
    b.owner(Team::Red) = 0;
    b.st->mana_pass();
    EXPECT_EQ(b.st->ents.mana_ms[s], c.timer) << c.what;
    EXPECT_EQ(b.owner(Team::Red), c.paid ? 8 * b.st->mana_unit : 0) << c.what;
  }
}

TEST(ManaProduction, APayoutFillsToTheCapAndAFullOwnerHoldsIt) {
  Board b;
  const std::uint32_t s = b.collector(Team::Blue, 50);
  // 9.9 elixir and a payout of 8: filled to 10, the rest lost.
  b.owner(Team::Blue) = b.cap() - b.st->mana_unit / 10;
  b.st->mana_pass();
  EXPECT_EQ(b.owner(Team::Blue), b.cap());
  EXPECT_EQ(b.st->ents.mana_ms[s], 13000);
  // At the cap the payout waits at 0, tick after tick.
  b.st->ents.mana_ms[s] = 50;
  for (int k = 0; k < 2; ++k) {
    b.st->mana_pass();
    EXPECT_EQ(b.st->ents.mana_ms[s], 0) << k;
    EXPECT_EQ(b.owner(Team::Blue), b.cap()) << k;
  }
  // Below the cap it pays at once, 50 ms overshot: the next payout 259 ticks later.
  b.owner(Team::Blue) = 0;
  b.st->mana_pass();
  EXPECT_EQ(b.owner(Team::Blue), 8 * b.st->mana_unit);
  EXPECT_EQ(b.st->ents.mana_ms[s], 12950);
}

TEST(ManaProduction, ProducersOfASidePayInTeamOrder) {
  // The later slot comes first in team order: it pays, and the cap holds the other's payout.
  Board b;
  const std::uint32_t second = b.collector(Team::Blue, 50);
  const std::uint32_t first = b.collector(Team::Blue, 50);
  std::swap(b.st->ents.team_seq[first], b.st->ents.team_seq[second]);
  ASSERT_LT(b.st->ents.team_seq[first], b.st->ents.team_seq[second]);
  b.owner(Team::Blue) = b.cap() - 1;
  b.st->mana_pass();
  EXPECT_EQ(b.owner(Team::Blue), b.cap());
  EXPECT_EQ(b.st->ents.mana_ms[first], 13000);
  EXPECT_EQ(b.st->ents.mana_ms[second], 0);
}

TEST(ManaProduction, AScaledTimerStepsWithTheDoubleRate) {
  struct Case {
    const char* what;
    ProductionRate arm;
    std::int32_t before_window;  // ticks before the window opens
    bool overtime;
    std::int32_t timer;
  };
  const Case cases[] = {
      {"a tick before the window", ProductionRate::ScaledWithElixirRate, 1, false, 12950},
      {"the window's first tick", ProductionRate::ScaledWithElixirRate, 0, false, 12900},
      {"overtime", ProductionRate::ScaledWithElixirRate, 1, true, 12900},
      {"fixed, in the window", ProductionRate::FixedInterval, 0, false, 12950},
  };
  for (const Case& c : cases) {
    Board b;
    const std::uint32_t s = b.collector(Team::Blue, 13000);
    b.st->calib.production_rate = c.arm;
    b.st->mana_rate = PerTeamI64{700, 1400};
    const std::int32_t regular_ms = b.st->calib.regular_time_s * 1000;
    const std::int32_t window_ms = b.st->calib.mana_speed_up_remaining_s * 1000;
    b.st->tick = static_cast<std::uint32_t>((regular_ms - window_ms) / 50 - c.before_window);
    b.st->overtime = c.overtime;
    b.st->mana_pass();
    EXPECT_EQ(b.st->ents.mana_ms[s], c.timer) << c.what;
  }
}

}  // namespace mana_production_test
}  // namespace kobrant
