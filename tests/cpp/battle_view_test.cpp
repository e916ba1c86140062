// The per-entity view: which speed it reports, and the charge per mille worked from it.
#include <gtest/gtest.h>

#include "battle/state_json.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace battle_view_test {

using status_test::battle;
using status_test::buff_hit;
using status_test::put;
using status_test::TestBuff;

TEST(BattleView, ASlowedChargerShowsItsSpeedColumnAndChargesByIt) {
  auto st = battle();
  st->calib.charge_accumulator = ChargeAccumulator::TimeMoving;
  st->calib.charge_range_unit = ChargeRangeUnit::Centitiles;
  st->calib.charge_multiplier_meaning = ChargeMultiplierMeaning::MovementWhenCharged;
  const std::uint32_t u = put(*st, "TestCharger");
  st->apply_buff(u, buff_hit(*st, u, TestBuff::Slow, 2000));
  st->ents.charge_progress[u] = 400;
  const std::int32_t column = st->ents.speed[u];
  ASSERT_GT(column, 0);
  ASSERT_NE(st->effective_speed(u), column);

  const EntityState v = EntityState::of(*st, u);
  EXPECT_EQ(v.speed, column);
  EXPECT_EQ(v.effective_speed, st->effective_speed(u));
  // The run-up a charge needs: range 100 in centitiles, over the time the column speed takes.
  const std::int64_t need = std::int64_t{100} * 180 * st->calib.tick_ms / column;
  EXPECT_EQ(v.charge, 400 * 1000 / need);
}

}  // namespace battle_view_test
}  // namespace kobrant
