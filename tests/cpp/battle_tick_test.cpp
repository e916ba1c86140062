/*
 * Drives the per-tick battle loop on states built by reset_or_die from the shared small card set.
 * It checks the phase lists of each tick order, elixir income and its cap, the ends of regular
 * time and overtime with every tiebreak arm and the hit-point drain, tower falls and crowns,
 * queued commands, hand refill, the spawn queue and unit creation. Later blocks cover deploy-time
 * timers on a derived card set, spawn lanes, replay of a rebuilt copy, and soul counting at reap.
 * Most tests start a state at a chosen tick, write fields directly, step with tick_once or run_to,
 * and read fields back. The six crown towers take the first six entity slots, so the first unit a
 * test adds lands in slot 6.
 */
#include <gtest/gtest.h>

#include "battle_support.hpp"

namespace kobrant {
namespace battle_tick_test {
using namespace battle_test;

// Runs whole ticks until the counter reaches t or the battle ends.
void run_to(BattleState& st, std::uint32_t t) {
  while (st.tick < t && !decided(st.outcome)) st.tick_once();
}

// Both players start with 0 elixir, so after one tick their mana is exactly one tick's income.
// tower_hp, when given, sets the towers' hitpoints per team, with king first.
std::unique_ptr<BattleState> at_tick(std::uint32_t start, const Calib* own = nullptr,
                                     std::optional<std::vector<std::vector<std::int32_t>>> tower_hp = std::nullopt) {
  ResetArgs a = plain_args();
  a.start_tick = start;
  a.elixir_milli = std::vector<std::int64_t>{0, 0};
  a.tower_hp = std::move(tower_hp);
  return reset_or_die(a, own);
}

// Copies the shipped calib and changes only the tiebreak arm. Callers pass the result's address,
// so it must outlive the state built from it.
Calib with_tiebreak(OvertimeTiebreak arm) {
  Calib c = shipped_calib_clone();
  c.overtime_tiebreak = arm;
  return c;
}

// The shipped order has 11 phases with Attack before Path. The legacy order puts Move before
// Attack, and sequential strike drops Attack, leaving 10. Every order starts with Upkeep and ends
// with Resolve, Reap and Judge.
TEST(BattleTick, PhaseLists) {
  const std::vector<Phase> shipped(TICK_PHASES.begin(), TICK_PHASES.end());
  ASSERT_EQ(shipped.size(), 11u);
  EXPECT_EQ(shipped[4], Phase::Attack);
  EXPECT_EQ(shipped[5], Phase::Path);
  const auto legacy = tick_phases(TickOrder::LegacyMoveBeforeAttack);
  EXPECT_EQ(legacy[6], Phase::Attack);
  EXPECT_EQ(legacy[5], Phase::Move);
  const auto seq = tick_phases(TickOrder::ClientSequentialStrike);
  ASSERT_EQ(seq.size(), 10u);
  for (const Phase p : seq) EXPECT_NE(p, Phase::Attack);
  for (const auto list : {tick_phases(TickOrder::Client16402), legacy, seq}) {
    EXPECT_EQ(list.front(), Phase::Upkeep);
    EXPECT_EQ(list[list.size() - 3], Phase::Resolve);
    EXPECT_EQ(list[list.size() - 2], Phase::Reap);
    EXPECT_EQ(list.back(), Phase::Judge);
  }
}

// Each case runs two ticks, reading Blue after the first and Red after the second, since both earn
// alike. For start 2399, tick 2399 still pays 500 and tick 2400 pays 1000, so Red holds 1500. From
// 4799 the second tick is the first at triple rate and pays 1505. With mana_regen_ms_3x set to 0,
// a tick in triple time pays the double-rate 1000.
TEST(BattleTick, ElixirRates) {
  struct Case {
    std::uint32_t start;
    std::int64_t first;
    std::int64_t second;
  };
  // The tick before and the first tick of double rate, then of triple rate in a level overtime.
  for (const Case c : {Case{2398, 500, 500}, Case{2399, 500, 1000}, Case{4799, 1000, 1505}}) {
    auto st = at_tick(c.start);
    st->tick_once();
    EXPECT_EQ(st->players[0].mana, c.first) << c.start;
    st->tick_once();
    EXPECT_EQ(st->players[1].mana, c.first + c.second) << c.start;
  }
  Calib off = shipped_calib_clone();
  off.mana_regen_ms_3x = 0;
  auto st = at_tick(4800, &off);
  st->tick_once();
  EXPECT_EQ(st->players[0].mana, 1000);
}

// Elixir is counted in 28000 units per elixir with a cap of 10 elixir, 280000. Blue sits 100 under
// the cap and the tick's 500 income is cut to reach it.
TEST(BattleTick, ElixirCapsAtMaximum) {
  auto st = at_tick(0);
  st->players[0].mana = 10 * 28000 - 100;
  st->players[1].mana = 12 * 28000;  // above the cap: brought down
  st->tick_once();
  EXPECT_EQ(st->players[0].mana, 280000);
  EXPECT_EQ(st->players[1].mana, 280000);
}

// The tick numbered 3599 is the last of regular time. It turns overtime on and leaves the counter
// at 3600. Level crowns keep the battle going.
TEST(BattleTick, RegularTimeEndsInTick3599) {
  auto st = at_tick(3598);
  st->tick_once();
  EXPECT_FALSE(st->overtime);
  st->tick_once();
  EXPECT_TRUE(st->overtime);
  EXPECT_EQ(st->outcome, Outcome::Undecided);
  EXPECT_EQ(st->tick, 3600u);

  // Red's left princess starts at 0, so Blue holds a crown lead. The tower is reaped on tick 3598,
  // yet the battle is decided only at the end of regular time.
  auto lead = at_tick(3598, nullptr, std::vector<std::vector<std::int32_t>>{{2400, 1400, 1400}, {2400, 0, 1400}});
  lead->tick_once();
  EXPECT_EQ(lead->outcome, Outcome::Undecided);
  lead->tick_once();
  EXPECT_EQ(lead->outcome, Outcome::BlueWins);

  // With no overtime, regular time's end with level crowns is a draw.
  Calib no_ot = shipped_calib_clone();
  no_ot.overtime_s = 0;
  auto draw = at_tick(3599, &no_ot);
  draw->tick_once();
  EXPECT_EQ(draw->outcome, Outcome::Draw);
}

// Tick 5999 is the last of overtime. Under NoneDraw it ends in a draw and leaves the counter at
// 6000.
TEST(BattleTick, OvertimeEndsInTick5999) {
  const Calib none = with_tiebreak(OvertimeTiebreak::NoneDraw);
  auto st = at_tick(5998, &none);
  st->tick_once();
  EXPECT_EQ(st->outcome, Outcome::Undecided);
  st->tick_once();
  EXPECT_EQ(st->outcome, Outcome::Draw);
  EXPECT_EQ(st->tick, 6000u);
  // Once decided, a tick changes nothing, not even the counter.
  const std::int64_t mana = st->players[0].mana;
  st->tick_once();
  EXPECT_EQ(st->tick, 6000u);
  EXPECT_EQ(st->players[0].mana, mana);
}

// Each case starts at 5999, so its single tick ends overtime and the chosen arm decides.
TEST(BattleTick, TiebreakArms) {
  using H = std::vector<std::vector<std::int32_t>>;
  struct Case {
    const char* name;
    OvertimeTiebreak arm;
    H hp;
    Outcome want;
  };
  // In split, the absolute arm compares 700 with 1000, so Blue is lower and Red wins. The fraction
  // arm compares 700/1400 = 0.5 with 1000/2400 ≈ 0.42, so Red is lower and Blue wins. In the
  // fraction-level case both weakest towers are at half: 1200/2400 and 700/1400.
  const H split{{2400, 700, 1400}, {1000, 1400, 1400}};  // weakest: Blue 700 of 1400, Red 1000 of 2400
  const Case cases[] = {
      {"absolute", OvertimeTiebreak::LowestTowerHpAbsolute, split, Outcome::RedWins},
      {"fraction", OvertimeTiebreak::LowestTowerHpFraction, split, Outcome::BlueWins},
      {"absolute level", OvertimeTiebreak::LowestTowerHpAbsolute, H{{2400, 900, 1400}, {900, 1400, 1400}}, Outcome::Draw},
      {"fraction level", OvertimeTiebreak::LowestTowerHpFraction, H{{1200, 1400, 1400}, {2400, 700, 1400}}, Outcome::Draw},
      {"none", OvertimeTiebreak::NoneDraw, split, Outcome::Draw},
  };
  for (const Case& c : cases) {
    const Calib cal = with_tiebreak(c.arm);
    auto st = at_tick(5999, &cal, c.hp);
    st->tick_once();
    EXPECT_EQ(st->outcome, c.want) << c.name;
  }
  // A side with no live crown tower loses to one with any; clamped values.
  const Calib abs = with_tiebreak(OvertimeTiebreak::LowestTowerHpAbsolute);
  // overtime_tiebreak and weakest_crown_tower are called directly at tick 0, with no tick run,
  // after towers are removed from the entity table.
  auto st = at_tick(0, &abs);
  auto red_only = at_tick(0, &abs);
  for (const auto& t : red_only->towers[0]) red_only->ents.remove(*t);
  EXPECT_EQ(red_only->overtime_tiebreak(OvertimeTiebreak::LowestTowerHpAbsolute), Outcome::RedWins);
  // With Red's towers gone Blue wins. Removing Blue's towers too leaves neither side a live crown
  // tower, which the fraction arm calls a draw.
  for (const auto& t : st->towers[1]) st->ents.remove(*t);
  EXPECT_EQ(st->overtime_tiebreak(OvertimeTiebreak::LowestTowerHpAbsolute), Outcome::BlueWins);
  for (const auto& t : st->towers[0]) st->ents.remove(*t);
  EXPECT_EQ(st->overtime_tiebreak(OvertimeTiebreak::LowestTowerHpFraction), Outcome::Draw);
  // A tower with negative hitpoints and a zero maximum reads as 0 over 1, so the fraction never
  // divides by zero.
  auto neg = at_tick(0, &abs);
  neg->ents.hp[1] = -50;
  neg->ents.max_hp[1] = 0;
  EXPECT_EQ(neg->weakest_crown_tower(Team::Blue, OvertimeTiebreak::LowestTowerHpFraction),
            (std::pair<std::int64_t, std::int64_t>{0, 1}));
}

// The step bands are: 1000 and up drains 50, 500 to 999 drains 40, 200 to 499 drains 20, 21 to 199
// drains 10, and 20 or less, negatives included, drains 1.
TEST(BattleTick, DrainSteps) {
  const std::pair<std::int32_t, std::int32_t> table[] = {{5000, 50}, {1000, 50}, {999, 40}, {500, 40}, {499, 20},
                                                         {200, 20},  {199, 10},  {21, 10},  {20, 1},   {-3, 1}};
  for (const auto& [h, step] : table) EXPECT_EQ(BattleState::tiebreak_drain_step(h), step) << h;
  // A tower at 0, not yet reaped, sets the step and stays at 0.
  auto st = at_tick(6000);
  st->ents.hp[1] = 0;
  st->tiebreak_drain();
  EXPECT_EQ(st->ents.hp[1], 0);
  EXPECT_EQ(st->ents.hp[0], 2399);
}

// Under the default ClientHpDrain arm, starting at 6000, Blue has a Knight in slot 6 and Red has a
// deploy due at 9000.
TEST(BattleTick, HpDrainClearDrainAndExactDraw) {
  ResetArgs a = plain_args();
  a.start_tick = 6000;
  a.spawns = {{0, 2, 90000, 100000, -1}};
  auto st = reset_or_die(a);
  ASSERT_EQ(st->calib.overtime_tiebreak, OvertimeTiebreak::ClientHpDrain);
  // The Red command is still waiting when the board is cleared. It is dropped and logged as not
  // run, with reason 10.
  st->commands.push_back(PendingCommand{Team::Red, 6000, 9000, 3, DeployCommand{2, Vec2{1, 2}}});
  run_to(*st, 6002);
  EXPECT_TRUE(st->ents.alive[6]);
  st->tick_once();  // tick 6002: the board is cleared
  EXPECT_FALSE(st->ents.alive[6]);
  EXPECT_TRUE(st->commands.empty());
  ASSERT_EQ(st->run_log.size(), 1u);
  EXPECT_EQ(st->run_log[0].reason, 10);
  EXPECT_FALSE(st->run_log[0].ok);
  for (std::uint32_t s = 0; s < 6; ++s) EXPECT_TRUE(st->ents.alive[s]);
  run_to(*st, 6067);
  EXPECT_EQ(st->ents.hp[0], 2400);
  // Every tower is at least 1000, so the first drain takes the step of 50: kings fall to 2350 and
  // princesses to 1350.
  st->tick_once();  // tick 6067: the first drain takes a step even from level towers
  EXPECT_EQ(st->ents.hp[0], 2350);
  EXPECT_EQ(st->ents.hp[1], 1350);
  run_to(*st, 6147);
  EXPECT_EQ(st->ents.hp[1], 1350);  // level: no more drain
  EXPECT_EQ(st->outcome, Outcome::Undecided);
  // Tick 6147 is the exact draw tick for 50 ms ticks, and it leaves the counter at 6148.
  st->tick_once();
  EXPECT_EQ(st->outcome, Outcome::Draw);
  EXPECT_EQ(st->tick, 6148u);
}

// Overtime ends at 300000 ms; the board is cleared on the first tick at or past 300100 ms, once,
// whether or not a tick lands on it.
TEST(BattleTick, TiebreakClearsTheBoardOnceAtEveryTickLength) {
  // clear_tick is 300100 ms divided by the tick length, rounded up. For 7 ms, 300100/7 ≈ 42871.4
  // gives 42872. For 333 ms, 901.2 gives 902.
  struct Case {
    std::int32_t tick_ms;
    std::uint32_t clear_tick;
  };
  for (const Case c : {Case{7, 42872}, Case{50, 6002}, Case{333, 902}, Case{1000, 301}}) {
    Calib own = shipped_calib_clone();
    own.tick_ms = c.tick_ms;
    ResetArgs a = plain_args();
    // Starting two ticks early means the clear tick is reached by running ticks, not by starting
    // on it.
    a.start_tick = c.clear_tick - 2;
    a.spawns = {{0, 2, 90000, 100000, -1}};
    auto st = reset_or_die(a, &own);
    ASSERT_EQ(st->calib.overtime_tiebreak, OvertimeTiebreak::ClientHpDrain);
    run_to(*st, c.clear_tick);
    const EntityId unit = st->ents.id_of(6);
    EXPECT_TRUE(st->ents.is_live(unit)) << c.tick_ms;
    st->tick_once();
    EXPECT_FALSE(st->ents.is_live(unit)) << c.tick_ms;
    for (std::uint32_t s = 0; s < 6; ++s) EXPECT_TRUE(st->ents.alive[s]) << c.tick_ms;
    // A unit put down after the clear stays.
    const auto later = st->spawn_now(Team::Blue, st->ents.card[6], 11, 90000, 100000, EntityKind::Troop, true);
    ASSERT_TRUE(later) << later.error();
    run_to(*st, c.clear_tick + 3);
    EXPECT_TRUE(st->ents.is_live(*later)) << c.tick_ms;
  }
}

// Overtime ends at 300000 ms; the drain's first tick is the first at or past 303350 ms and always
// drains, and the exact draw falls on the first tick at or past 307350 ms, whether or not a tick
// lands on either.
TEST(BattleTick, TiebreakDrainAndExactDrawAtEveryTickLength) {
  struct Case {
    std::int32_t tick_ms;
    std::uint32_t first_drain;
    std::uint32_t exact_draw;
  };
  // first_drain is 303350 ms divided by the tick length and exact_draw is 307350 ms divided the
  // same way, both rounded up. For 7 ms that is 43335.7 → 43336 and 43907.1 → 43908. For 33 ms it
  // is 9192.4 → 9193 and 9313.6 → 9314.
  for (const Case c : {Case{1, 303350, 307350}, Case{7, 43336, 43908}, Case{33, 9193, 9314}, Case{50, 6067, 6147},
                       Case{100, 3034, 3074}, Case{333, 911, 923}, Case{1000, 304, 308}}) {
    Calib own = shipped_calib_clone();
    own.tick_ms = c.tick_ms;
    // Level weakest towers at 1: the first drain fells a princess tower on each side, and Red's
    // weaker one left goes four ticks later.
    auto st = at_tick(c.first_drain - 2, &own, std::vector<std::vector<std::int32_t>>{{3000, 1, 2000}, {3000, 1, 5}});
    ASSERT_EQ(st->calib.overtime_tiebreak, OvertimeTiebreak::ClientHpDrain);
    // Red's right princess starts at 5. With both 1-hp princesses gone, it becomes the lowest
    // tower and is drained 1 a tick.
    const std::uint32_t red_last = st->towers[1][2]->index;
    run_to(*st, c.first_drain);
    EXPECT_EQ(st->ents.hp[red_last], 5) << c.tick_ms;
    st->tick_once();
    EXPECT_TRUE(st->towers_down[0][1] && st->towers_down[1][1]) << c.tick_ms;
    EXPECT_EQ(st->ents.hp[red_last], 4) << c.tick_ms;
    run_to(*st, c.first_drain + 10);
    // Red's 5 reads 4 after the first drain tick, then hits 0 on the fourth tick after it. Blue
    // wins in that tick, leaving the counter at first_drain + 5.
    EXPECT_EQ(st->outcome, Outcome::BlueWins) << c.tick_ms;
    EXPECT_EQ(st->tick, c.first_drain + 5) << c.tick_ms;

    // Level towers lose one step on the first drain tick, then hold until the exact draw.
    auto level = at_tick(c.first_drain - 2, &own, std::vector<std::vector<std::int32_t>>{{3000, 1000, 1000}, {3000, 1000, 1000}});
    // The first drain takes 50 from every tower of 1000 or more, so kings read 2950 and princesses
    // 950, unchanged through the exact draw tick.
    run_to(*level, c.exact_draw);
    EXPECT_EQ(level->outcome, Outcome::Undecided) << c.tick_ms;
    for (const auto& side : level->towers)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(level->ents.hp[side[k]->index], k == 0 ? 2950 : 950) << c.tick_ms;
    level->tick_once();
    EXPECT_EQ(level->outcome, Outcome::Draw) << c.tick_ms;
    EXPECT_EQ(level->tick, c.exact_draw + 1) << c.tick_ms;
  }
}

TEST(BattleTick, HpDrainFellsTheWeakerSide) {
  // Blue's left princess at 30 is the lowest tower, so its step of 10 drives the drain.
  auto st = at_tick(6066, nullptr, std::vector<std::vector<std::int32_t>>{{2400, 30, 1400}, {2400, 1400, 1400}});
  st->tick_once();  // 6066: nothing yet
  EXPECT_EQ(st->ents.hp[1], 30);
  st->tick_once();  // 6067: lowest 30 drains 10 a tick
  EXPECT_EQ(st->ents.hp[1], 20);
  // The step is applied beyond the weakest side: Red's king drops by the same 10.
  EXPECT_EQ(st->ents.hp[3], 2390);
  st->tick_once();  // lowest 20: 1
  EXPECT_EQ(st->ents.hp[1], 19);
  run_to(*st, 7000);
  EXPECT_EQ(st->outcome, Outcome::RedWins);
  EXPECT_TRUE(st->towers_down[0][1]);
  EXPECT_EQ(st->crowns[1], 1);
  // The counter counts tick 6067 (30 to 20) and tick 6068 (20 to 19), then 19 ticks of 1 each down
  // to 0. Red wins on the last of these, leaving the counter at 6067 + 2 + 19 = 6088.
  EXPECT_EQ(st->tick, 6067u + 2 + 19);
}

// The exact draw needs level weakest towers; unequal ones are drained on.
TEST(BattleTick, NoExactDrawWhileTheWeakestTowersDiffer) {
  // Red's weakest tower is 1390 against Blue's 1400, so tick 6147 drains instead of drawing. The
  // step for 1390 is 50, which leaves 1340.
  auto st = at_tick(6147, nullptr, std::vector<std::vector<std::int32_t>>{{2400, 1400, 1400}, {2400, 1400, 1390}});
  st->tick_once();
  EXPECT_EQ(st->outcome, Outcome::Undecided);
  EXPECT_EQ(st->ents.hp[4], 1340);
}

TEST(BattleTick, TiebreakStepsOnlyUnderHpDrain) {
  // The drain and the board clear run only under the ClientHpDrain arm. A state under the absolute
  // arm must show neither on the ticks where that arm would act.
  const Calib none = with_tiebreak(OvertimeTiebreak::LowestTowerHpAbsolute);
  ResetArgs a = plain_args();
  a.start_tick = 6000;
  a.spawns = {{0, 2, 90000, 100000, -1}};
  // The absolute arm decides at once; nothing is cleared or drained before.
  auto st = reset_or_die(a, &none);
  st->tiebreak_drain();  // direct call still drains: the phase is what gates it
  EXPECT_EQ(st->ents.hp[0], 2350);
  st->ents.hp[0] = 2400;
  st->tick_once();
  EXPECT_TRUE(st->ents.alive[6]);
  EXPECT_EQ(st->ents.hp[0], 2400);
  // Nor on the tick the drain arm clears the board, nor on one it drains.
  for (const std::uint32_t tick : {6002u, 6067u}) {
    a.start_tick = tick;
    auto late = reset_or_die(a, &none);
    late->tick_once();
    EXPECT_TRUE(late->ents.alive[6]) << tick;
    EXPECT_EQ(late->ents.hp[0], 2400) << tick;
  }
}

// Both towers fall at tick 0, one at 0 and one below 0. Each side gets one crown, and regular time
// keeps the battle undecided.
TEST(BattleTick, TowerDeathsAndCrowns) {
  auto st = at_tick(0);
  const EntityId red_left = *st->towers[1][1];
  st->king_wake_ms[1] = 1200;  // a wake-up under way keeps its value
  st->ents.hp[red_left.index] = 0;
  const EntityId blue_right = *st->towers[0][2];
  st->ents.hp[blue_right.index] = -7;
  st->tick_once();
  EXPECT_FALSE(st->ents.is_live(red_left));
  EXPECT_TRUE(st->towers_down[1][1]);
  EXPECT_EQ(st->king_wake_ms[1], 1250);  // runs on in the Status phase; the fall leaves it be
  EXPECT_TRUE(st->towers_down[0][2]);
  // Blue's princess fall starts Blue's king wake-up at 0, while Red's wake-up already under way
  // only advances by one 50 ms tick.
  EXPECT_EQ(st->king_wake_ms[0], 0);
  EXPECT_EQ(st->crowns[0], 1);
  EXPECT_EQ(st->crowns[1], 1);
  EXPECT_EQ(st->towers[1][1], red_left);  // the entry keeps the id
  EXPECT_TRUE(st->death_queue.empty());
  EXPECT_EQ(st->outcome, Outcome::Undecided);

  // A princess falling in overtime ends the battle in that tick.
  auto ot = at_tick(4000);
  ot->ents.hp[ot->towers[0][1]->index] = 0;
  ot->tick_once();
  EXPECT_EQ(ot->outcome, Outcome::RedWins);
}

TEST(BattleTick, KingsAndTheInstantWin) {
  // A king's fall gives the taker three crowns at once and an instant win.
  auto one = at_tick(0);
  one->ents.hp[one->towers[1][0]->index] = 0;
  one->tick_once();
  EXPECT_EQ(one->crowns[0], 3);
  EXPECT_EQ(one->outcome, Outcome::BlueWins);
  EXPECT_FALSE(one->king_wake_ms[1].has_value());  // a king's fall starts no wake-up

  auto both = at_tick(0);
  both->ents.hp[both->towers[0][0]->index] = 0;
  both->ents.hp[both->towers[1][0]->index] = 0;
  both->tick_once();
  EXPECT_EQ(both->outcome, Outcome::Draw);

  // With the instant win off, Red holds three crowns from tick 3597 on but wins only when regular
  // time ends, with the counter at 3600.
  Calib slow = shipped_calib_clone();
  slow.three_crown_instant_win = false;
  auto later = at_tick(3597, &slow);
  later->ents.hp[later->towers[0][0]->index] = 0;
  later->tick_once();
  EXPECT_EQ(later->crowns[1], 3);
  EXPECT_EQ(later->outcome, Outcome::Undecided);
  run_to(*later, 3600);
  EXPECT_EQ(later->outcome, Outcome::RedWins);
  EXPECT_EQ(later->tick, 3600u);
}

TEST(BattleTick, ElixirOnDeathCappedPerWave) {
  // Blue starts at 9 elixir. It has an ElixirBlob (row 11, 2 elixir on death) and an ElixirBlob3
  // (row 12, 3 elixir on death, 1000 for the opponent).
  ResetArgs a = plain_args();
  a.elixir_milli = std::vector<std::int64_t>{9000, 0};
  a.spawns = {{0, 11, 90000, 100000, -1}, {0, 12, 100000, 100000, -1}};
  auto st = reset_or_die(a);
  st->ents.hp[6] = 0;
  st->ents.hp[7] = 0;
  st->tick_once();
  EXPECT_FALSE(st->ents.alive[6]);
  EXPECT_FALSE(st->ents.alive[7]);
  EXPECT_EQ(st->players[0].mana, 280000);             // 9 + 2 + 3, capped at 10
  // The opponent's 1000 is read as milli-elixir: 1000 × 28 = 28000, on top of Red's 500 income.
  EXPECT_EQ(st->players[1].mana, 500 + 28000);        // 1000 milli-elixir for the opponent
  // Under the Elixir setting the same 1000 counts as whole elixir, which takes Red to the cap.
  Calib whole = shipped_calib_clone();
  whole.mana_for_opponent_unit = ManaForOpponentUnit::Elixir;
  auto w = reset_or_die(a, &whole);
  w->ents.hp[7] = 0;
  w->tick_once();
  EXPECT_EQ(w->players[1].mana, 280000);
}

// The opponent's share may be negative: a sum below 0 takes nothing away.
TEST(BattleTick, ANegativeElixirOnDeathTakesNothing) {
  // The state reads its card table through st->cards, so the edited copy is swapped in after the
  // reset.
  auto db = std::make_shared<CoreCards>(*cards());
  db->cards[12].mana->on_death_for_opponent = -5000;
  ResetArgs a = plain_args();
  a.elixir_milli = std::vector<std::int64_t>{0, 4000};
  a.spawns = {{0, 12, 90000, 100000, -1}};
  auto st = reset_or_die(a);
  st->cards = db;
  const std::int64_t red = st->players[1].mana;
  st->ents.hp[6] = 0;
  st->tick_once();
  EXPECT_FALSE(st->ents.alive[6]);
  EXPECT_EQ(st->players[1].mana, red + 500);  // its own income only
}

// At tick 100, two commands are due: Blue's at 100 and Red's at 99. Red's ability at 150 waits.
// Blue's card is the summon-only Bat, which no hand holds.
TEST(BattleTick, DelayedCommandsRunInQueueOrder) {
  auto st = at_tick(100);
  st->commands.push_back(PendingCommand{Team::Blue, 90, 100, 3, DeployCommand{15, Vec2{}}});
  st->commands.push_back(PendingCommand{Team::Red, 95, 150, 1, AbilityCommand{0}});
  st->commands.push_back(PendingCommand{Team::Red, 99, 99, 3, DeployCommand{15, Vec2{}}});
  st->tick_once();
  // The log follows queue order, not due order: Blue's refusal comes before Red's earlier-accepted
  // command.
  ASSERT_EQ(st->run_log.size(), 2u);
  EXPECT_EQ(st->run_log[0].command.team, Team::Blue);
  EXPECT_EQ(st->run_log[0].reason, static_cast<std::uint8_t>(RunRefusal::NotInHand));
  EXPECT_EQ(st->run_log[1].command.accepted, 99u);
  ASSERT_EQ(st->commands.size(), 1u);
  EXPECT_EQ(st->commands[0].due, 150u);
  EXPECT_FALSE(st->running_delayed);
  // run_log holds only the current tick's runs, so a tick with nothing due leaves it empty.
  st->tick_once();
  EXPECT_TRUE(st->run_log.empty());
}

// The head of the tick notes every live unit's start-of-tick point when a life-state spawner
// makes its first look this tick, and only under start_of_tick_on_first_wave.
TEST(BattleTick, FirstLooksAreNotedForALifeStateSpawnersFirstWave) {
  // A Knight copy named Looker gets a life-state action delay. Each case sets its life state and
  // remaining life time before note_first_looks is called directly.
  struct Case {
    const char* name;
    LifeStateFirstLookAim arm;
    std::int32_t delay_ms;
    std::uint8_t life_state;
    std::int32_t life_ms;
    bool noted;
  };
  const Case cases[] = {
      {"no delay", LifeStateFirstLookAim::StartOfTickOnFirstWave, 0, 0, 500, true},
      {"a delay to wait", LifeStateFirstLookAim::StartOfTickOnFirstWave, 100, 0, 0, false},
      {"waited", LifeStateFirstLookAim::StartOfTickOnFirstWave, 100, 1, 0, true},
      {"still waiting", LifeStateFirstLookAim::StartOfTickOnFirstWave, 100, 1, 1, false},
      {"post move", LifeStateFirstLookAim::PostMove, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    Calib calib = shipped_calib_clone();
    calib.life_state_first_look_aim = c.arm;
    auto st = at_tick(0, &calib);
    auto cards = std::make_shared<CoreCards>(*st->cards);
    CoreCard life = cards->cards[2];
    life.name = "Looker";
    life.life_state_action_delay_ms = c.delay_ms;
    const std::uint16_t row = cards->push(life);
    st->cards = cards;
    const std::uint32_t s = st->spawn_now(Team::Blue, row, 1, 90000, 100000, EntityKind::Troop, true)->index;
    st->ents.life_state[s] = c.life_state;
    st->ents.life_ms[s] = c.life_ms;
    st->note_first_looks();
    // When noted, every live unit gets an entry: the six towers and the Looker make 7. The Looker
    // is last, at its spawn point.
    EXPECT_EQ(st->scratch.first_looks.size(), c.noted ? 7u : 0u) << c.name;
    if (c.noted) { EXPECT_EQ(st->scratch.first_looks.back().pos, (Vec2{90000, 100000})) << c.name; }
  }
}

// A deploy counts down once a tick: in the Move phase, or in Upkeep under the legacy order.
TEST(BattleTick, DeployCountsDownOnceATickUnderEveryOrder) {
  // The Knight's 1000 ms deploy must read 950 after one 50 ms tick under every order, so no order
  // counts it down twice.
  for (const auto order : {TickOrder::Client16402, TickOrder::LegacyMoveBeforeAttack, TickOrder::ClientSequentialStrike}) {
    Calib calib = shipped_calib_clone();
    calib.tick_order = order;
    auto st = at_tick(0, &calib);
    const std::uint32_t s = st->spawn_now(Team::Blue, 2, 1, 90000, 100000, EntityKind::Troop, true)->index;
    ASSERT_EQ(st->ents.deploy_ms[s], 1000);
    st->tick_once();
    EXPECT_EQ(st->ents.deploy_ms[s], 950) << static_cast<int>(order);
  }
}

// Blue's refill timer at 120 counts down 50 a tick: 70 after tick 0 and 20 after tick 1. Tick 2
// fills the empty slot from the front of the queue and restarts the timer at 1000.
TEST(BattleTick, HandRefill) {
  auto st = at_tick(0);
  PlayerState& blue = st->players[0];
  const std::uint16_t front = blue.queue.front();
  blue.hand[1] = kEmptyHandSlot;
  blue.refill_ms = 120;
  st->tick_once();
  EXPECT_EQ(blue.hand[1], kEmptyHandSlot);
  EXPECT_EQ(blue.refill_ms, 70);
  run_to(*st, 3);
  EXPECT_EQ(blue.hand[1], front);
  EXPECT_EQ(blue.refill_ms, 1000);
  EXPECT_EQ(blue.queue.size(), 3u);
  // Double rate halves the period; an empty queue leaves the slot empty and the timer at 0.
  auto late = at_tick(2400);
  late->players[1].hand[0] = kEmptyHandSlot;
  late->tick_once();
  EXPECT_EQ(late->players[1].refill_ms, 500);
  late->players[1].hand[2] = kEmptyHandSlot;
  late->players[1].queue.clear();
  late->players[1].refill_ms = 0;
  late->tick_once();
  EXPECT_EQ(late->players[1].hand[2], kEmptyHandSlot);
  EXPECT_EQ(late->players[1].refill_ms, 0);
  // Two emptied slots: one refill fills the first of them alone.
  auto two = at_tick(0);
  PlayerState& red = two->players[1];
  const std::uint16_t next = red.queue.front();
  red.hand[1] = kEmptyHandSlot;
  red.hand[3] = kEmptyHandSlot;
  red.refill_ms = 0;
  two->tick_once();
  EXPECT_EQ(red.hand[1], next);
  EXPECT_EQ(red.hand[3], kEmptyHandSlot);
  EXPECT_EQ(red.refill_ms, 1000);
}

TEST(BattleTick, SpawnPhaseCreatesInQueueOrder) {
  // The four queued spawns become slots 6 to 9 in queue order during the tick numbered 10.
  auto st = at_tick(10);
  PendingSpawn first;
  first.team = Team::Red;
  first.card = 3;
  first.level = 1;
  first.pos = Vec2{100000, 400000};
  first.source = 9;
  first.slide_ticks = 4;
  first.deploy_ms = 0;
  // The second spawn has no source, so it is credited to its own card 3. With no deploy time given
  // it takes the card's 1000 ms. It is owned by Blue's king and gets the acquisition delay.
  PendingSpawn second = first;
  second.team = Team::Blue;
  second.pos = Vec2{100000, 100000};
  second.source = kNoCard;
  second.slide_ticks = 0;
  second.deploy_ms = std::nullopt;
  second.owner = *st->towers[0][0];
  second.acquire_delay = true;
  // A deployed clone with a stagger wait and a slide end; an action-made building.
  PendingSpawn third = second;
  third.owner.reset();
  third.acquire_delay = false;
  third.deploy_ms = 0;
  third.stagger_ms = 300;
  third.slide_end = Vec2{5000, 6000};
  third.cloned = true;
  auto cards = std::make_shared<CoreCards>(*st->cards);
  CoreCard cannon = cards->cards[2];
  cannon.name = "Cannon";
  cannon.kind = CoreCardKind::Building;
  PendingSpawn fourth = second;
  fourth.owner.reset();
  fourth.card = cards->push(cannon);
  fourth.action_made = true;
  st->cards = cards;
  // Under this rule an action-made building also waits 7 ticks, so slot 9 becomes acquirable at 10
  // + 7 = 17.
  st->calib.spawned_unit_acquire_delay = SpawnedUnitAcquireDelay::Client8thFrameActionBuildings;
  st->spawn_queue = {first, second, third, fourth};
  st->tick_once();
  EXPECT_TRUE(st->spawn_queue.empty());
  const Entities& e = st->ents;
  ASSERT_EQ(e.slot_count(), 10u);
  EXPECT_EQ(e.stagger_ms[8], 300);
  EXPECT_EQ(e.death_slide_end[8], (Vec2{5000, 6000}));
  EXPECT_TRUE(e.cloned[8]);
  EXPECT_EQ(e.hp[8], 1);
  EXPECT_EQ(e.lane_window_end[8], 20u);  // deployed at once, at tick 10
  EXPECT_EQ(e.acquirable_from[8], 0u);
  EXPECT_EQ(e.kind[9], EntityKind::Building);
  EXPECT_EQ(e.acquirable_from[9], 17u);
  EXPECT_EQ(e.creation_seq[6], 6u);
  EXPECT_EQ(e.team[6], Team::Red);
  EXPECT_EQ(e.source[6], 9);
  // death_slide_until is the spawn tick plus slide_ticks: 10 + 4 = 14.
  EXPECT_EQ(e.death_slide_until[6], 14u);
  EXPECT_EQ(e.deploy_ms[6], 0);
  EXPECT_EQ(e.source[7], 3);  // credited to its own card
  EXPECT_EQ(e.spawned_by[7], *st->towers[0][0]);
  EXPECT_EQ(e.death_slide_until[7], 0u);
  EXPECT_EQ(e.deploy_ms[7], 950);  // its own 1000, counted down once by the same tick's Move phase
  EXPECT_EQ(e.acquirable_from[7], 17u);
  EXPECT_EQ(e.spawn_tick[7], 10u);
  EXPECT_EQ(st->grid.slots().size(), 10u);
}

TEST(BattleTick, UnitCreation) {
  // Knight at level 3 has 600 × 121 / 100 = 726 hitpoints. Speed is the card's 60 times the
  // shipped per-tick factor of 18. A unit still deploying has a lane window end of the largest
  // uint32.
  auto st = at_tick(0);
  auto made = st->spawn_now(Team::Blue, 2, 3, 90000, 100000, EntityKind::Troop, true);
  ASSERT_TRUE(made);
  const std::uint32_t s = made->index;
  EXPECT_EQ(st->ents.hp[s], 600 * 121 / 100);
  EXPECT_EQ(st->ents.speed[s], 60 * 18);
  EXPECT_EQ(st->ents.uid(s), 6u);
  EXPECT_NE(st->ents.spawn_lane[s], 0);
  EXPECT_EQ(st->ents.lane_window_end[s], 4294967295u);
  // A level outside the card's range and an unbuilt card each return an error text instead of an
  // entity.
  EXPECT_EQ(st->spawn_now(Team::Blue, 2, 17, 0, 0, EntityKind::Troop, true).error(),
            "Knight (Common) has no level 17 (local 17, valid 1..=16)");
  EXPECT_EQ(st->spawn_now(Team::Blue, 18, 1, 0, 0, EntityKind::Building, true).error(),
            "Hut: a unit spawner is not simulated");
  // spawn_source credits only the next spawn. spawn_now resets it to kNoCard afterwards.
  st->spawn_source = 4;
  auto credited = st->spawn_now(Team::Red, 20, 1, 90000, 400000, EntityKind::Troop, true);
  EXPECT_EQ(st->spawn_source, kNoCard);
  EXPECT_EQ(st->ents.source[credited->index], 4);
  EXPECT_EQ(st->lifetime_drain_per_tick(credited->index), 16);
  // Slot 0 is a crown tower, which has no lifetime and so no drain.
  EXPECT_EQ(st->lifetime_drain_per_tick(0), std::nullopt);
  // A lifetime of 0 is no lifetime: nothing drains, nothing divides by it.
  const auto life = st->lifetime_ms[credited->index];
  st->lifetime_ms[credited->index] = 0;
  EXPECT_EQ(st->lifetime_drain_per_tick(credited->index), std::nullopt);
  st->lifetime_ms[credited->index] = life;
  // make_copy turns the Sprite into a 1-hitpoint clone.
  st->make_copy(credited->index);
  EXPECT_EQ(st->ents.hp[credited->index], 1);
  EXPECT_TRUE(st->ents.cloned[credited->index]);
  // A unit with no deploy time is deployed at once: its lane window is set.
  auto spawned = st->spawn_now(Team::Blue, 15, 1, 90000, 100000, EntityKind::Troop, true);
  EXPECT_EQ(st->ents.lane_window_end[spawned->index], 10u);
}

// What creation writes from the card: level-scaled shield and death damage, the lifetime a
// crown tower never has, the reveal tick of a unit that starts visible, and the spawn lane.
TEST(BattleTick, UnitCreationFromTheCard) {
  // Both first_tower_pick settings run the same checks. Only the spawn lane differs, and it is set
  // only when the pick is not CurrentX.
  for (const bool current_x : {false, true}) {
    Calib calib = shipped_calib_clone();
    if (current_x) calib.first_tower_pick = FirstTowerPick::CurrentX;
    auto st = at_tick(0, &calib);
    auto cards = std::make_shared<CoreCards>(*st->cards);
    cards->cards[2].shield_hitpoints = 200;
    cards->cards[2].death_damage = 100;
    cards->cards[2].starts_visible = true;
    cards->cards[0].lifetime_ms = 30000;
    st->cards = cards;
    st->tick = 50;
    const std::uint32_t s = st->spawn_now(Team::Blue, 2, 3, 90000, 100000, EntityKind::Troop, true)->index;
    // Shield and death damage scale with level as hitpoints do: at level 3, 200 becomes 242 and
    // 100 becomes 121.
    EXPECT_EQ(st->ents.shield[s], 200 * 121 / 100);
    EXPECT_EQ(st->ents.death_damage[s], 100 * 121 / 100);
    EXPECT_EQ(st->ents.reveal_from[s], 50u);
    EXPECT_EQ(st->ents.spawn_lane[s] != 0, !current_x);
    // Row 0 is given a 30000 ms lifetime. Spawned as a KingTower it gets none; spawned as a plain
    // Building it keeps it.
    const std::uint32_t king = st->spawn_now(Team::Blue, 0, 1, 162000, 30000, EntityKind::KingTower, true)->index;
    EXPECT_EQ(st->lifetime_ms[king], std::nullopt);
    const std::uint32_t hut = st->spawn_now(Team::Blue, 0, 1, 162000, 60000, EntityKind::Building, true)->index;
    EXPECT_EQ(st->lifetime_ms[hut], 30000);
  }
}

// Speed in subtiles per tick from the card's speed; under Oracle2026 a stomping unit's speed
// first takes its pauses in.
TEST(BattleTick, SpeedFromTheCard) {
  struct Case {
    PathModel model;
    std::int32_t per_tick;
    std::int32_t speed;
  };
  // Under Oracle2026 the Knight's 60 is first scaled by (500 + 250) / 500, giving 90, then
  // multiplied by the per-tick factor. LaneFlow leaves it at 60.
  for (const Case c : {Case{PathModel::Oracle2026, 18, 90 * 18}, Case{PathModel::LaneFlow, 18, 60 * 18},
                       Case{PathModel::Oracle2026, 20, 90 * 20}}) {
    Calib calib = shipped_calib_clone();
    calib.path_model = c.model;
    calib.speed_to_subtiles_per_tick = c.per_tick;
    auto st = at_tick(0, &calib);
    auto cards = std::make_shared<CoreCards>(*st->cards);
    cards->cards[2].stop_movement_after_ms = 500;
    cards->cards[2].wait_ms = 250;
    st->cards = cards;
    const std::uint32_t s = st->spawn_now(Team::Blue, 2, 1, 90000, 100000, EntityKind::Troop, true)->index;
    EXPECT_EQ(st->ents.speed[s], c.speed) << static_cast<int>(c.model) << " " << c.per_tick;
  }
}

TEST(BattleTick, RidersDieWithTheirMounts) {
  // The Giant in slot 7 rides the Knight in slot 6. The Knight's death pulls the rider into the
  // same resolve, queued right after its mount.
  ResetArgs a = plain_args();
  a.spawns = {{0, 2, 90000, 100000, -1}, {0, 3, 90000, 100000, -1}};
  auto st = reset_or_die(a);
  st->ents.attached_to[7] = st->ents.id_of(6);
  st->ents.hp[6] = 0;
  st->phase_resolve();
  ASSERT_EQ(st->death_queue.size(), 2u);
  EXPECT_EQ(st->death_queue[0].index, 6u);
  EXPECT_EQ(st->death_queue[1].index, 7u);
  st->phase_reap();
  EXPECT_FALSE(st->ents.alive[7]);
  EXPECT_TRUE(st->death_queue.empty());
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_tick_test {
using namespace battle_test;

// Rows of the test cards that deploy_cards pushes, named for the timer or behaviour each one
// tests.
struct DeployCards {
  std::shared_ptr<CoreCards> db;
  std::uint16_t hider, plain_spawner, timed_spawner, interval_spawner, mount, rider, shielded, hiding_troop, loader,
      collector;
};

// Each card starts as a copy of the Knight at row 2 with deploy time 0, then has only the fields
// its tests need changed. The copied table sits behind a non-const pointer, so tests can edit it
// further.
DeployCards deploy_cards() {
  DeployCards d;
  d.db = std::make_shared<CoreCards>(*cards());
  auto unit = [&](const char* name, CoreCardKind kind) {
    CoreCard k = d.db->cards[2];
    k.name = name;
    k.kind = kind;
    k.deploy_time_ms = 0;
    return k;
  };
  CoreCard hider = unit("Hider", CoreCardKind::Building);
  hider.hide_up_time_ms = 700;
  // Hider has both a rise time and an idle time, so the tests can tell which one a started-up
  // building counts down.
  hider.hide_time_ms = 1500;  // a building that starts up counts down its idle time, not its rise
  d.hider = d.db->push(hider);
  CoreCard s1 = unit("PlainSpawner", CoreCardKind::Building);
  s1.spawner = CoreSpawner{std::nullopt, 4900, false};
  d.plain_spawner = d.db->push(s1);
  CoreCard s2 = unit("TimedSpawner", CoreCardKind::Building);
  s2.deploy_time_ms = 1000;
  s2.spawner = CoreSpawner{800, 4900, false};
  d.timed_spawner = d.db->push(s2);
  CoreCard s3 = unit("IntervalSpawner", CoreCardKind::Troop);
  s3.spawner = CoreSpawner{3000, 0, true};
  s3.deploy_time_ms = 700;
  d.interval_spawner = d.db->push(s3);
  CoreCard mount = unit("Mount", CoreCardKind::Troop);
  mount.attach = true;
  mount.deploy_time_ms = 700;
  d.mount = d.db->push(mount);
  CoreCard rider = unit("Rider", CoreCardKind::Troop);
  rider.deploy_time_ms = 300;
  d.rider = d.db->push(rider);
  CoreCard shielded = unit("Shielded", CoreCardKind::Troop);
  shielded.shield_hitpoints = 200;
  d.shielded = d.db->push(shielded);
  CoreCard hiding_troop = unit("HidingTroop", CoreCardKind::Troop);
  hiding_troop.hide_up_time_ms = 700;
  d.hiding_troop = d.db->push(hiding_troop);
  CoreCard loader = unit("Loader", CoreCardKind::Troop);
  loader.load_first_hit = true;
  loader.load_time_ms = 900;
  d.loader = d.db->push(loader);
  CoreCard collector = unit("Collector", CoreCardKind::Building);
  // The third value is the collector's elixir period. LoadAndElixirTimers reads it back as mana_ms
  // 8500.
  collector.mana = CoreMana{0, 0, 8500};
  d.collector = d.db->push(collector);
  return d;
}

TEST(BattleDeploy, HideAndSpawnerTimers) {
  const DeployCards d = deploy_cards();
  // Each case edits a shipped calib, spawns one card, sets the tick to 4, then calls on_deployed
  // directly and reads the spawner and hide timers.
  struct Case {
    const char* name;
    void (*edit)(Calib&);
    std::uint16_t DeployCards::*card;
    std::int32_t spawn_ms;
    HideState hide;
    std::int32_t hide_ms;
  };
  const Case cases[] = {
      {"hidden", [](Calib&) {}, &DeployCards::hider, 0, HideState::Hidden, 0},
      {"up", [](Calib& c) { c.hide_starts_hidden = false; }, &DeployCards::hider, 0, HideState::Up, 1500},
      {"immediately", [](Calib&) {}, &DeployCards::plain_spawner, 0, HideState::Up, 0},
      {"one pause", [](Calib& c) { c.spawner_first_wave = SpawnerFirstWave::AfterOnePause; },
       &DeployCards::plain_spawner, 4900, HideState::Up, 0},
      {"from activation", [](Calib&) {}, &DeployCards::timed_spawner, 800, HideState::Up, 0},
      {"from placement", [](Calib& c) { c.spawner_start_time_origin = SpawnerStartTimeOrigin::FromPlacement; },
       &DeployCards::timed_spawner, 0, HideState::Up, 0},
      {"interval counter", [](Calib&) {}, &DeployCards::interval_spawner, 3000 - 4 * 50, HideState::Up, 0},
      {"interval own deploy", [](Calib& c) { c.interval_start_origin = IntervalStartOrigin::ActivationDeployTime; },
       &DeployCards::interval_spawner, 700, HideState::Up, 0},
      {"a troop does not hide", [](Calib&) {}, &DeployCards::hiding_troop, 0, HideState::Up, 0},
  };
  for (const Case& c : cases) {
    Calib cal = shipped_calib_clone();
    c.edit(cal);
    // The card table is swapped in after the reset, because the deploy rows exist only in d.db.
    auto st = reset_or_die(plain_args(), &cal);
    st->cards = d.db;
    const std::uint16_t row = d.*c.card;
    const EntityKind kind = d.db->card(row).kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    const std::uint32_t s = st->spawn_now(Team::Blue, row, 1, 90000, 100000, kind, true)->index;
    // The unit was placed at tick 0, so deploying at tick 4 leaves 200 ms already run. The
    // interval-counter case shows this as 3000 - 4 × 50 = 2800.
    st->tick = 4;
    st->on_deployed(s);
    EXPECT_EQ(st->ents.spawn_ms[s], c.spawn_ms) << c.name;
    EXPECT_EQ(st->ents.hide[s], c.hide) << c.name;
    EXPECT_EQ(st->ents.hide_ms[s], c.hide_ms) << c.name;
  }
}

// The load timer of a first hit loaded from the deploy's end, and a collector's elixir timer.
TEST(BattleDeploy, LoadAndElixirTimers) {
  const DeployCards d = deploy_cards();
  // The loader's first-hit load is its full 900 ms only under LoadTimeFromDeployEnd. The
  // collector's 8500 does not depend on this setting.
  for (const auto law : {LoadFirstHit::LoadTimeFromDeployEnd, LoadFirstHit::None}) {
    Calib cal = shipped_calib_clone();
    cal.load_first_hit = law;
    auto st = reset_or_die(plain_args(), &cal);
    st->cards = d.db;
    const std::uint32_t loader = st->spawn_now(Team::Blue, d.loader, 1, 90000, 100000, EntityKind::Troop, true)->index;
    const std::uint32_t collector =
        st->spawn_now(Team::Blue, d.collector, 1, 90000, 120000, EntityKind::Building, true)->index;
    st->on_deployed(loader);
    st->on_deployed(collector);
    EXPECT_EQ(st->ents.attack_load_ms[loader], law == LoadFirstHit::None ? 0 : 900);
    EXPECT_EQ(st->ents.mana_ms[collector], 8500);
  }
}

// Who waits seven ticks before a first target, by SPAWNED_UNIT_ACQUIRE_DELAY.
TEST(BattleDeploy, AcquisitionDelay) {
  // Acquisition is delayed by 7 ticks, so from tick 10 a delayed unit becomes acquirable at 17 and
  // an undelayed one reads 0.
  struct Case {
    SpawnedUnitAcquireDelay rule;
    EntityKind kind;
    bool action_made;
    std::uint32_t from;
  };
  // Client8thFrame delays the troop but not the action-made building.
  // Client8thFrameActionBuildings delays only the action-made building.
  const Case cases[] = {
      {SpawnedUnitAcquireDelay::None, EntityKind::Troop, true, 0},
      {SpawnedUnitAcquireDelay::Client8thFrame, EntityKind::Troop, false, 17},
      {SpawnedUnitAcquireDelay::Client8thFrame, EntityKind::Building, true, 0},
      {SpawnedUnitAcquireDelay::Client8thFrameActionBuildings, EntityKind::Building, true, 17},
      {SpawnedUnitAcquireDelay::Client8thFrameActionBuildings, EntityKind::Building, false, 0},
  };
  for (const Case& c : cases) {
    Calib cal = shipped_calib_clone();
    cal.spawned_unit_acquire_delay = c.rule;
    auto st = reset_or_die(plain_args(), &cal);
    st->tick = 10;
    const std::uint32_t s = st->spawn_now(Team::Blue, 2, 1, 90000, 100000, c.kind, true)->index;
    st->delay_acquisition(s, c.action_made);
    EXPECT_EQ(st->ents.acquirable_from[s], c.from) << static_cast<int>(c.rule) << c.action_made;
  }
}

TEST(BattleDeploy, RidersDeployWithTheirMount) {
  const DeployCards d = deploy_cards();
  auto st = reset_or_die(plain_args());
  st->cards = d.db;
  const EntityId mount = *st->spawn_now(Team::Blue, d.mount, 1, 90000, 100000, EntityKind::Troop, true);
  const EntityId rider = *st->spawn_now(Team::Blue, d.rider, 1, 90000, 100000, EntityKind::Troop, true);
  st->ents.attached_to[rider.index] = mount;
  // In lockstep the rider takes its mount's 700 ms remaining in place of its own 300.
  st->rider_deploy_lockstep();
  EXPECT_EQ(st->ents.deploy_ms[rider.index], 700);
  st->ents.deploy_ms[mount.index] = 0;
  // Deploying the mount deploys the rider with it: the rider's deploy time clears and its lane
  // window ends at tick 0 + 10.
  st->on_deployed(mount.index);
  EXPECT_EQ(st->ents.deploy_ms[rider.index], 0);
  EXPECT_EQ(st->ents.lane_window_end[rider.index], 10u);  // deployed with it
}

TEST(BattleDeploy, CloneCopies) {
  const DeployCards d = deploy_cards();
  auto st = reset_or_die(plain_args());
  // st->cards shares db, so setting clone_preserve_shield on db later changes what the next
  // make_copy sees.
  auto db = std::make_shared<CoreCards>(*d.db);
  st->cards = db;
  const std::uint32_t plain = st->spawn_now(Team::Blue, 2, 1, 90000, 100000, EntityKind::Troop, true)->index;
  const std::uint32_t shielded = st->spawn_now(Team::Blue, d.shielded, 1, 90000, 100000, EntityKind::Troop, true)->index;
  EXPECT_EQ(st->ents.shield[shielded], 200);
  st->make_copy(shielded);
  EXPECT_EQ(st->ents.shield[shielded], 0);  // the flag is off
  db->clone_preserve_shield = true;
  const std::uint32_t again = st->spawn_now(Team::Blue, d.shielded, 1, 90000, 100000, EntityKind::Troop, true)->index;
  st->make_copy(again);
  st->make_copy(plain);
  // With the flag on, a copy of a shielded unit gets the calib's clone shield and its hitpoints
  // become the calib's clone hitpoints. A copy of an unshielded unit gets no shield.
  EXPECT_EQ(st->ents.shield[again], st->calib.clone_hitpoints.second);
  EXPECT_EQ(st->ents.shield[plain], 0);
  EXPECT_EQ(st->ents.max_hp[again], st->calib.clone_hitpoints.first);
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_tick_test {
using namespace battle_test;

TEST(BattleSpawn, LaneCorrectionAcrossTheCentre) {
  // The Blue cases use an arena centre of x = 162000. The Red cases mirror positions as 324000 - x
  // and 576000 - y.
  struct Case {
    std::int32_t x;
    std::optional<std::int32_t> summon_x;
    std::uint8_t lane;
  };
  // Just left of the centre a unit holds the left lane; summoned from the left it counts as a
  // right-hand unit whose summon column lies in its own lane, so it takes the other one.
  for (const Case c : {Case{161950, std::nullopt, 1}, Case{161950, 50000, 2}, Case{158000, 50000, 1},
                       Case{162500, 50000, 2}, Case{161950, 250000, 1}}) {
    auto st = reset_or_die(plain_args());
    PendingSpawn e;
    e.card = 2;
    e.level = 1;
    e.pos = Vec2{c.x, 200000};
    e.summon_x = c.summon_x;
    st->spawn_queue.push_back(e);
    st->tick_once();
    EXPECT_EQ(st->ents.spawn_lane[6], c.lane) << c.x << " " << c.summon_x.value_or(-1);
  }
  // Under client_spawn_lane_own_frame a Red unit is judged in its own frame: the mirrored cases
  // give the mirrored lanes.
  Calib own = shipped_calib_clone();
  own.first_tower_pick = FirstTowerPick::ClientSpawnLaneOwnFrame;
  for (const Case c : {Case{161950, std::nullopt, 1}, Case{161950, 50000, 2}, Case{158000, 50000, 1},
                       Case{162500, 50000, 2}, Case{161950, 250000, 1}}) {
    auto st = reset_or_die(plain_args(), &own);
    PendingSpawn e;
    e.team = Team::Red;
    e.card = 2;
    e.level = 1;
    e.pos = Vec2{324000 - c.x, 576000 - 200000};
    if (c.summon_x) e.summon_x = 324000 - *c.summon_x;
    st->spawn_queue.push_back(e);
    st->tick_once();
    EXPECT_EQ(st->ents.spawn_lane[6], 3 - c.lane) << "Red " << c.x << " " << c.summon_x.value_or(-1);
  }
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_tick_test {
using namespace battle_test;

// The default comparison for a saved field is its ==.
template <class T>
bool same_field(const T& a, const T& b) {
  return a == b;
}
// Rng values are compared by their state and inc fields.
bool same_field(const Rng& a, const Rng& b) { return a.state == b.state && a.inc == b.inc; }

// The X-macro list of saved fields expands to one check per field, tagged with the field's name.
void expect_same_saved(const BattleState& a, const BattleState& b) {
#define KOBRANT_CMP(name, type, init) EXPECT_TRUE(same_field(a.name, b.name)) << #name;
  KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_CMP)
#undef KOBRANT_CMP
}

// Starting at 5990 carries both runs through the board clear and into the drain, so the comparison
// covers the tiebreak path. The shuffle, the uneven tower hitpoints and the spawned units make the
// state non-trivial.
TEST(BattleDeterminism, ACopyWithFreshRuntimeFieldsRunsOnIdentically) {
  ResetArgs a = plain_args();
  a.shuffle = 1;
  a.start_tick = 5990;
  a.tower_hp = std::vector<std::vector<std::int32_t>>{{2400, 900, 1400}, {2400, 1400, 1000}};
  a.spawns = {{0, 11, 90000, 100000, -1}, {1, 2, 90000, 400000, -1}};
  auto first = reset_or_die(a);
  auto second = reset_or_die(a);
  expect_same_saved(*first, *second);
  run_to(*first, 6070);
  // What a load would build: the saved fields, every runtime field empty, the grid rebuilt.
  BattleState copy;
  // visit_saved_fields must name the saved fields in the order of kBattleSavedFields and cover all
  // of them.
  std::size_t fields = 0;
  copy.visit_saved_fields([&](std::string_view name, auto&) { EXPECT_EQ(name, kBattleSavedFields[fields++]); });
  EXPECT_EQ(fields, std::size(kBattleSavedFields));
#define KOBRANT_COPY(name, type, init) copy.name = first->name;
  KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_COPY)
#undef KOBRANT_COPY
  copy.arena = first->arena;
  copy.cards = first->cards;
  copy.grid = BucketGrid(copy.arena.width, copy.arena.height, 18000);
  copy.rebuild_grid();
  // The second run must match the first at 6070 before the copy is checked, so any gap at 6200 can
  // be blamed on the copy.
  run_to(*second, 6070);
  expect_same_saved(*first, *second);
  run_to(*first, 6200);
  run_to(copy, 6200);
  expect_same_saved(*first, copy);
  // By 6200 the drain must have decided the battle, so the copy also went through the end of the
  // battle.
  EXPECT_TRUE(decided(copy.outcome));
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_tick_test {
using namespace battle_test;

// A Knight that collects souls up to its cap; its row.
std::uint16_t soul_hero(CoreCards& db, std::int32_t cap) {
  CoreCard hero = db.cards[2];
  hero.name = "SoulHero";
  hero.soul_cap = cap;
  return db.push(hero);
}

// The Ghost is a Knight copy with ignore_resurrect set. Both teams get a collector, and four units
// die in the first tick.
TEST(BattleReap, SoulsForEveryCollector) {
  auto db = std::make_shared<CoreCards>(*cards());
  const std::uint16_t hero_row = soul_hero(*db, 3);
  CoreCard ghost = db->cards[2];
  ghost.name = "Ghost";
  ghost.ignore_resurrect = true;
  const std::uint16_t ghost_row = db->push(ghost);
  auto st = reset_or_die(plain_args());
  st->cards = db;
  auto make = [&](Team t, std::uint16_t row, EntityKind k) {
    return *st->spawn_now(t, row, 1, 90000, t == Team::Blue ? 100000 : 400000, k, true);
  };
  const EntityId blue_hero = make(Team::Blue, hero_row, EntityKind::Troop);
  const EntityId red_hero = make(Team::Red, hero_row, EntityKind::Troop);
  const EntityId troop = make(Team::Blue, 2, EntityKind::Troop);
  const EntityId other = make(Team::Red, 3, EntityKind::Troop);
  const EntityId building = make(Team::Red, 2, EntityKind::Building);
  const EntityId ghosted = make(Team::Red, ghost_row, EntityKind::Troop);
  for (const EntityId id : {troop, other, building, ghosted}) st->ents.hp[id.index] = 0;
  st->tick_once();
  // Each collector, whatever its team, ends at 2 souls from these four deaths.
  ASSERT_EQ(st->warps.souls.size(), 2u);
  EXPECT_EQ(st->warps.souls[0], (SoulKing{blue_hero, 2}));
  EXPECT_EQ(st->warps.souls[1], (SoulKing{red_hero, 2}));
  // The cap holds; a collector dying in the wave gains nothing and keeps its entry until a later
  // souls step finds it gone.
  const EntityId more = make(Team::Blue, 2, EntityKind::Troop);
  st->ents.hp[more.index] = 0;
  st->ents.hp[red_hero.index] = 0;
  st->tick_once();
  ASSERT_EQ(st->warps.souls.size(), 2u);
  EXPECT_EQ(st->warps.souls[0].souls, 3);
  EXPECT_EQ(st->warps.souls[1].souls, 2);
  // The next wave's souls step finds Red's collector gone and drops its entry.
  const EntityId last = make(Team::Red, 2, EntityKind::Troop);
  st->ents.hp[last.index] = 0;
  st->tick_once();
  ASSERT_EQ(st->warps.souls.size(), 1u);
  EXPECT_EQ(st->warps.souls[0].id, blue_hero);
}

// A collector's first count is capped as a running one is.
TEST(BattleReap, ANewCollectorsSoulsStopAtItsCap) {
  // With a cap of 1 and two deaths in its first wave, the new collector's entry starts at 1, not
  // 2.
  auto db = std::make_shared<CoreCards>(*cards());
  const std::uint16_t hero_row = soul_hero(*db, 1);
  auto st = reset_or_die(plain_args());
  st->cards = db;
  const EntityId collector = *st->spawn_now(Team::Blue, hero_row, 1, 90000, 100000, EntityKind::Troop, true);
  for (const std::int32_t x : {60000, 120000})
    st->ents.hp[st->spawn_now(Team::Red, 2, 1, x, 400000, EntityKind::Troop, true)->index] = 0;
  st->tick_once();
  ASSERT_EQ(st->warps.souls.size(), 1u);
  EXPECT_EQ(st->warps.souls[0], (SoulKing{collector, 1}));
}

}  // namespace
}  // namespace kobrant
