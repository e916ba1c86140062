// The count of the ticks a battle still needs: every tick takes at least one off it, and the battle
// ends within it, whatever the tie-break, tick length, towers, units and overtime flag.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "arena/static_queries.hpp"
#include "battle/battle_object.hpp"
#include "battle_support.hpp"

namespace kobrant {
namespace {

using battle_test::plain_args;
using battle_test::reset_or_die;
using Towers = std::vector<std::vector<std::int32_t>>;

std::uint64_t count_of(const BattleState& st) {
  return ticks_to_end({st.calib, st.tick, st.overtime, decided(st.outcome), st.towers, st.ents});
}

// As reset counts the battle at its start.
std::uint64_t start_count_of(const BattleState& st) {
  return ticks_to_end({st.calib, st.tick, st.overtime, decided(st.outcome), st.towers, st.ents, true});
}

// Steps to the end, holding the count to its promises; the ticks taken.
std::uint64_t holds_to_the_end(BattleState& st, const std::string& what) {
  const std::uint64_t first = st.tick;
  std::uint64_t last = first + count_of(st);
  const std::uint64_t bound = last;
  // Reset's count holds the load's: every save of a battle reset takes loads.
  EXPECT_GE(first + start_count_of(st), last) << what;
  while (!decided(st.outcome)) {
    // The stamps a tick writes ahead, and what is added to them, fit inside the count.
    EXPECT_LE(std::max<std::uint64_t>(st.tick, overtime_end_tick(st.calib)) + kTiebreakTicks, st.tick + count_of(st))
        << what << " at tick " << st.tick;
    st.tick_once();
    const std::uint64_t now = st.tick + count_of(st);
    EXPECT_LE(now, last) << what << " at tick " << st.tick;
    if (now > last || st.tick > first + 200'000) break;
    last = now;
  }
  EXPECT_EQ(count_of(st), 0u) << what;
  // Ended with the stamps' room still ahead of it.
  EXPECT_LE(st.tick + kTiebreakTicks, bound) << what;
  return st.tick - first;
}

TEST(EndCount, EachTickTakesOneOffAndTheBattleEndsWithinIt) {
  const Towers level{{3000, 1000, 1000}, {3000, 1000, 1000}};
  const Towers uneven{{4000, 3000, 3000}, {4000, 3000, 2000}};
  const Towers felled{{3000, 1, 2000}, {3000, 1, 5}};
  for (const auto arm : {OvertimeTiebreak::ClientHpDrain, OvertimeTiebreak::NoneDraw,
                         OvertimeTiebreak::LowestTowerHpAbsolute}) {
    for (const std::int32_t tick_ms : {1, 50, 333, 1000}) {
      Calib own = shipped_calib_clone();
      own.overtime_tiebreak = arm;
      own.tick_ms = tick_ms;
      const auto at = [&](std::int64_t ms) { return static_cast<std::uint32_t>(std::max<std::int64_t>(ms / tick_ms, 0)); };
      // Around each end: of regular time, of overtime, the drain's start and the exact draw.
      std::vector<std::uint32_t> starts{at(180'000) - 2, at(300'000) - 2, at(303'350) - 1, at(307'350) - 1,
                                        at(307'350) + 3};
      if (tick_ms >= 50) starts.push_back(0);
      for (const auto& [towers_name, towers] : {std::pair{"level", level}, {"uneven", uneven}, {"felled", felled}}) {
        for (const std::uint32_t start : starts) {
          for (const bool flag_late : {false, true}) {
            ResetArgs a = plain_args();
            a.start_tick = start;
            a.tower_hp = towers;
            auto st = reset_or_die(a, &own);
            // A save may hold the flag unraised past regular time: its first Judge only raises it.
            if (flag_late) st->overtime = false;
            holds_to_the_end(*st, "arm " + std::to_string(static_cast<int>(arm)) + ", tick_ms " +
                                      std::to_string(tick_ms) + ", start " + std::to_string(start) +
                                      ", " + towers_name + (flag_late ? ", flag late" : ""));
          }
        }
      }
    }
  }
}

// Units put down past the tie-break's clear go on fighting through the drain: towers fall by their
// blows, both sides' at once too, and the level the drain waits on breaks between Upkeep and Judge.
TEST(EndCount, UnitsFightingThroughTheDrainKeepToIt) {
  const std::vector<std::string> names{"Knight", "Pekka", "Wizard", "Musketeer", "Valkyrie", "Archer", "Giant",
                                       "MiniPekka"};
  auto built = BattleObject::build(BattleBuildArgs{names, {{{0, 1, 2}, {0, 1, 2}}}});
  ASSERT_TRUE(built.has_value());
  BattleObject& obj = *built;
  const auto towers = tower_positions();
  std::mt19937_64 rng(91);
  for (int battle = 0; battle < 24; ++battle) {
    ResetArgs a;
    a.seed = rng();
    a.decks = {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}};
    a.start_tick = static_cast<std::uint32_t>(6200 + rng() % 20'000);
    const std::int32_t weak = static_cast<std::int32_t>(100 + rng() % 600);
    a.tower_hp = Towers{{4000, weak, 3000}, {4000, battle % 2 ? weak : weak + 1 + static_cast<std::int32_t>(rng() % 50), 3000}};
    // Each side's units at the other side's towers, a few on each.
    for (std::int64_t team = 0; team < 2; ++team)
      for (std::size_t k = 0; k < 3; ++k)
        for (int u = 0; u < 2; ++u) {
          const Vec2 p = towers[static_cast<std::size_t>(1 - team)][k];
          const std::int32_t dy = team == 0 ? -(12'000 + static_cast<std::int32_t>(rng() % 30'000))
                                            : 12'000 + static_cast<std::int32_t>(rng() % 30'000);
          a.spawns.push_back(SetupSpawnArg{team, static_cast<std::int64_t>(rng() % names.size()),
                                           p.x + static_cast<std::int32_t>(rng() % 20'000) - 10'000, p.y + dy, -1});
        }
    if (auto r = obj.reset(a); !r) {
      ADD_FAILURE() << r.error();
      continue;
    }
    holds_to_the_end(*obj.state, "battle " + std::to_string(battle));
  }
}

TEST(EndCount, Figures) {
  const Calib shipped = shipped_calib_clone();
  constexpr std::uint64_t R = kTiebreakTicks;
  // Every start up to the exact draw's time (307,350 ms of 50 ms ticks) counts to the tick it is
  // judged in and the tie-break's whole room, which holds the stamps' room past the drain.
  EXPECT_EQ(exact_draw_tick(shipped), 6147u);
  EXPECT_EQ(earliest_end_tick(shipped), 6147u + 1 + kTiebreakRoom);
  ResetArgs a = plain_args();
  auto st = reset_or_die(a, &shipped);
  EXPECT_EQ(count_of(*st), 6147u + 1 + kTiebreakRoom);
  EXPECT_EQ(start_count_of(*st), count_of(*st));
  Calib none = shipped;
  none.overtime_tiebreak = OvertimeTiebreak::NoneDraw;
  st = reset_or_die(a, &none);
  EXPECT_EQ(count_of(*st), 6000u + R);
  EXPECT_EQ(holds_to_the_end(*st, "no tie-break"), 6000u);
  EXPECT_EQ(earliest_end_tick(none), 6000u + R);
  Calib short_game = shipped;
  short_game.overtime_s = 0;
  EXPECT_EQ(earliest_end_tick(short_game), 3600u + R);
  // No time at all: the first tick's Judge ends it.
  short_game.regular_time_s = 0;
  EXPECT_EQ(earliest_end_tick(short_game), 1u + R);
  st = reset_or_die(a, &short_game);
  EXPECT_EQ(count_of(*st), 1u + R);
  EXPECT_EQ(holds_to_the_end(*st, "no time"), 1u);
  // No regular time: the soonest battle is still the one reset starts at tick 0, and a start a
  // tick later, its flag raised, counts to the same end.
  Calib overtime_only = shipped;
  overtime_only.regular_time_s = 0;
  for (const auto arm : {OvertimeTiebreak::NoneDraw, OvertimeTiebreak::ClientHpDrain}) {
    overtime_only.overtime_tiebreak = arm;
    a.start_tick = 0;
    st = reset_or_die(a, &overtime_only);
    EXPECT_EQ(earliest_end_tick(overtime_only), count_of(*st));
    a.start_tick = 1;
    st = reset_or_die(a, &overtime_only);
    ASSERT_TRUE(st->overtime);
    EXPECT_EQ(earliest_end_tick(overtime_only), 1 + start_count_of(*st));
  }
  // Past the exact draw's time: two ticks a drain step of each standing tower, and one more for a
  // flag still to raise; towers apart drain on the next tick only once the flag is up. A start
  // keeps the tie-break's whole room instead, for heals.
  a.start_tick = 7000;
  a.tower_hp = Towers{{4000, 3000, 3000}, {4000, 3000, 2000}};
  st = reset_or_die(a, &shipped);
  std::uint64_t steps = 0;
  for (const std::int32_t hp : {4000, 3000, 3000, 4000, 3000, 2000}) steps += tiebreak_drain_ticks(hp);
  ASSERT_TRUE(st->overtime);
  EXPECT_EQ(count_of(*st), 2 * steps + R);
  EXPECT_EQ(start_count_of(*st), 1 + kTiebreakRoom);
  st->overtime = false;
  EXPECT_EQ(count_of(*st), 2 + 2 * steps + R);
  // Level towers keep the tick of the Judge that finds them level.
  a.tower_hp = Towers{{4000, 3000, 3000}, {4000, 3000, 3000}};
  st = reset_or_die(a, &shipped);
  steps = 0;
  for (const std::int32_t hp : {4000, 3000, 3000, 4000, 3000, 3000}) steps += tiebreak_drain_ticks(hp);
  EXPECT_EQ(count_of(*st), 1 + 2 * steps + R);
  // Fallen kings apart, the flag up: the tick whose Resolve settles them is still to come.
  a.tower_hp = Towers{{5, 0, 0}, {6, 0, 0}};
  st = reset_or_die(a, &shipped);
  st->ents.hp[st->towers[0][0]->index] = 0;
  st->ents.hp[st->towers[1][0]->index] = -3;
  EXPECT_EQ(count_of(*st), 1 + R);
  EXPECT_EQ(holds_to_the_end(*st, "fallen kings"), 1u);
  // The most a count can be past the later of its tick and the exact draw, whatever heals raised:
  // the step's guard reads it. Towers whose drain leaves no stamps' room in the tie-break's room
  // count it past the drain from the start too.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  a.tower_hp = Towers{{most, most, most}, {most, most, most}};
  const std::uint64_t whole = 12 * tiebreak_drain_ticks(most) + R;
  ASSERT_GT(whole, kTiebreakRoom);
  for (const std::uint32_t start : {0u, 6146u, 7000u}) {
    a.start_tick = start;
    st = reset_or_die(a, &shipped);
    const std::uint64_t later = std::max<std::uint64_t>(start, 6147);
    EXPECT_EQ(start + start_count_of(*st), later + 1 + whole) << start;
    for (const bool flag : {true, false}) {
      st->overtime = flag && start > 3600;
      EXPECT_LE(start + count_of(*st), later + kLargestCount) << start;
      EXPECT_LE(start + start_count_of(*st), later + kLargestCount) << start;
    }
  }
  // The room holds two drain steps of six towers of the most hitpoints an i32 holds.
  EXPECT_GE(kTiebreakRoom, 12 * tiebreak_drain_ticks(std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(tiebreak_drain_ticks(0), 0u);
  EXPECT_EQ(tiebreak_drain_ticks(1000), 1u + 13 + 15 + 18 + 20);
  // Never more as the hitpoints fall, and at least one less for each step of the tower's own.
  for (std::int32_t hp = 1; hp < 3000; ++hp) {
    EXPECT_LE(tiebreak_drain_ticks(hp - 1), tiebreak_drain_ticks(hp)) << hp;
    EXPECT_LE(tiebreak_drain_ticks(hp - BattleState::tiebreak_drain_step(hp)) + 1, tiebreak_drain_ticks(hp)) << hp;
  }
}

// Heals may raise the count past what is left of the clock; the step that would take the battle
// there is refused whole, the battle put back as it was.
TEST(EndCount, AStepPastTheBattlesCountIsRefusedWhole) {
  auto built = BattleObject::build(
      BattleBuildArgs{std::vector<std::string>{"Knight", "Archer"}, {{{0, 1, 2}, {0, 1, 2}}}});
  ASSERT_TRUE(built.has_value());
  BattleObject& obj = *built;
  ResetArgs a = plain_args();
  a.decks = {{0, 1}, {0, 1}};
  a.start_tick = 7000;
  a.tower_hp = Towers{{4000, 3000, 3000}, {4000, 3000, 2000}};
  ASSERT_TRUE(obj.reset(a).has_value());
  EXPECT_FALSE(obj.near_clock_end(1'000'000));
  EXPECT_EQ(obj.keep_near_clock_end(1'000'000), nullptr);
  // A command delay brings the clock's end nearer.
  const std::uint32_t far = static_cast<std::uint32_t>(kLastTick - obj.state->tick - kLargestCount);
  obj.state->command_delay_ticks = {0, far - 1};
  EXPECT_FALSE(obj.near_clock_end(1));
  obj.state->command_delay_ticks = {0, far};
  EXPECT_TRUE(obj.near_clock_end(1));
  // Before the exact draw, from the draw on: heals may raise the count once the drain reads it.
  const std::uint32_t tick = obj.state->tick;
  obj.state->tick = 100;
  const auto from_draw = static_cast<std::uint32_t>(kLastTick - exact_draw_tick(obj.state->calib) - kLargestCount);
  obj.state->command_delay_ticks = {from_draw + 1, 0};
  EXPECT_TRUE(obj.near_clock_end(1));
  obj.state->command_delay_ticks = {from_draw, 0};
  EXPECT_FALSE(obj.near_clock_end(1));
  obj.state->tick = tick;
  obj.state->command_delay_ticks = {0, 0};
  // At the load's own bound, which is where the clock's end is nearest.
  obj.state->tick = static_cast<std::uint32_t>(kLastTick - count_of(*obj.state));
  const std::uint32_t bound = obj.state->tick;
  EXPECT_FALSE(obj.clock_past_end());
  // A tick of command delay is more than is left.
  obj.state->command_delay_ticks = {1, 0};
  EXPECT_TRUE(obj.clock_past_end());
  obj.state->command_delay_ticks = {0, 0};
  ASSERT_TRUE(obj.near_clock_end(1));
  std::unique_ptr<BattleState> kept = obj.keep_near_clock_end(1);
  ASSERT_NE(kept, nullptr);
  const std::string before = obj.state->save();
  // As a heal of the tick would leave it: a crown tower higher than the clock leaves room for.
  obj.state->ents.hp[obj.state->towers[1][2]->index] += 500;
  std::vector<StepCommandRun> log;
  obj.run_ticks(5, log);
  EXPECT_EQ(obj.state->tick, bound) << "a battle past its count steps no further";
  const auto past = obj.clock_past_end();
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->rfind("tick " + std::to_string(bound) + " is beyond ", 0), 0u) << *past;
  const std::string why = obj.clock_refused(kept, *past);
  EXPECT_NE(why.find("the battle is as it was before the step"), std::string::npos) << why;
  EXPECT_EQ(obj.state->save(), before);
  // Without the heal the same battle steps on from its bound to its end.
  obj.run_ticks(100'000, log);
  EXPECT_TRUE(decided(obj.state->outcome));
  EXPECT_FALSE(obj.clock_past_end());
}

}  // namespace
}  // namespace kobrant
