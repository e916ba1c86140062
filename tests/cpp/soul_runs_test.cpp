// Soul runs: the shuffle on the tick after the fire, one soul per due tick around the hero, the
// client stream's draws, the refused points and their one retry.
#include <gtest/gtest.h>

#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace soul_runs_test {

using combat_test::Board;
using combat_test::board;
using combat_test::card;

constexpr Vec2 kAt{150000, 200000};
constexpr std::uint32_t kMade = 40;

effect::SoulSummon soul_def(std::uint16_t skeleton) {
  effect::SoulSummon s;
  s.unit = skeleton;
  s.first_ms = 500;
  s.every_ms = 250;
  s.deploy_ms = 300;
  s.min_radius = 18000;
  s.area_radius = 54000;
  s.life_ms = 10000;
  return s;
}

// The Giant carries the soul ability; the run is put on the board as its fire would make it.
struct Souls {
  Board b;
  EntityId hero;
};
Souls souls(std::int32_t count, const std::function<void(effect::SoulSummon&)>& edit = {},
            const combat_test::CalibEdit& calib = {}) {
  Souls s{board(
              [&](CardDb& db) {
                effect::SoulSummon def = soul_def(*db.find("Skeleton"));
                if (edit) edit(def);
                card(db, "Giant").ability = AbilityDef{0, 0, 0, false, def};
              },
              calib),
          {}};
  s.b.clear_towers();
  s.b.st->cards = combat_test::let_through(*s.b.st, s.b.row("Giant"));
  s.hero = s.b.put(Team::Blue, "Giant", kAt);
  SoulRun run;
  run.id = s.hero;
  run.team = Team::Blue;
  run.card = s.b.row("Giant");
  run.level = 7;
  run.made = kMade;
  run.at = kAt;
  run.count = count;
  s.b.st->warps.soul_runs.push_back(run);
  return s;
}

// Steps the soul pass alone over ticks from..to, noting the ticks that released a soul.
std::vector<std::uint32_t> run_ticks(BattleState& st, std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> laid;
  for (std::uint32_t t = from; t <= to; ++t) {
    st.tick = t;
    const std::size_t before = st.released.size() + st.spawn_queue.size();
    st.soul_pass();
    if (st.released.size() + st.spawn_queue.size() != before) laid.push_back(t);
  }
  return laid;
}

// The client stream after n draws from the battle's present state.
std::optional<std::uint32_t> after_draws(const BattleState& st, int n) {
  std::optional<std::uint32_t> client = st.client_rng;
  Rng rng = st.rng;
  for (int i = 0; i < n; ++i) client_draw(client, rng);
  return client;
}

TEST(SoulRun, OneOrTwoSoulsShuffleNothingButStillDraw) {
  for (const std::int32_t count : {1, 2, 3, 7}) {
    Souls s = souls(count, [](effect::SoulSummon& d) { d.first_ms = 5000; });
    BattleState& st = *s.b.st;
    const std::int32_t v = std::max(count - 1, 1);
    const auto want = after_draws(st, 100 * v);
    // The shuffle swaps the entries at each pair of draws, taken as magnitudes modulo v.
    std::vector<std::uint8_t> shuffled;
    for (std::int32_t i = 0; i < v; ++i) shuffled.push_back(static_cast<std::uint8_t>(i));
    {
      std::optional<std::uint32_t> client = st.client_rng;
      Rng rng = st.rng;
      const auto next = [&] {
        const auto x = static_cast<std::int32_t>(client_draw(client, rng));
        return static_cast<std::uint32_t>(x < 0 ? -std::int64_t{x} : x) % static_cast<std::uint32_t>(v);
      };
      for (std::int32_t k = 0; k < 50 * v; ++k) {
        const std::uint32_t i = next(), j = next();
        std::swap(shuffled[i], shuffled[j]);
      }
    }
    run_ticks(st, kMade, kMade + 1);
    ASSERT_EQ(st.warps.soul_runs.size(), 1u) << count;
    const auto& order = st.warps.soul_runs[0].order;
    EXPECT_EQ(st.client_rng, want) << "50 pairs of draws per slot of the order, count " << count;
    ASSERT_EQ(order.size(), static_cast<std::size_t>(v));
    std::vector<std::uint8_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t i = 0; i < v; ++i) EXPECT_EQ(sorted[i], i) << "a permutation, count " << count;
    if (count <= 2) {
      EXPECT_EQ(order, std::vector<std::uint8_t>{0});
    }
    EXPECT_EQ(order, shuffled) << count;
    // The order is made once.
    run_ticks(st, kMade + 2, kMade + 3);
    EXPECT_EQ(st.client_rng, want);
  }
}

TEST(SoulRun, SoulsFallDueFromTheFireNotFromEachOther) {
  struct Case {
    const char* what;
    std::int32_t count, first_ms, every_ms, life_ms;
    std::vector<std::uint32_t> laid;  // ticks after the fire
    bool goes_on;
  } cases[] = {
      {"first_ms 500 lays the first soul 10 ticks after the fire", 3, 500, 250, 10000, {10, 15, 20}, false},
      {"each due tick counts from the fire", 3, 500, 130, 10000, {10, 12, 15}, false},
      {"a soul due at the life's end is not laid", 5, 500, 250, 1000, {10, 15}, false},
      {"a run with souls to come goes on", 9, 500, 250, 10000, {10, 15, 20, 25}, true},
      {"a first soul due on the fire's own tick never comes", 2, 0, 250, 10000, {}, true},
  };
  for (const auto& c : cases) {
    Souls s = souls(c.count, [&](effect::SoulSummon& d) {
      d.first_ms = c.first_ms;
      d.every_ms = c.every_ms;
      d.life_ms = c.life_ms;
    });
    std::vector<std::uint32_t> laid = run_ticks(*s.b.st, kMade, kMade + 25);
    for (auto& t : laid) t -= kMade;
    EXPECT_EQ(laid, c.laid) << c.what;
    EXPECT_EQ(s.b.st->warps.soul_runs.empty(), !c.goes_on) << c.what;
  }
}

// Soul i lies at the angle of order[(i + 38) mod v], its share of the circle, at the minimum
// radius when the ring leaves no room past the soul's own radius.
TEST(SoulRun, EachSoulTakesItsAngleFromTheOrderAndTheRingsInnerEdge) {
  const Board probe = board();
  const std::int32_t skeleton = probe.db->card(*probe.db->find("Skeleton")).collision_radius;
  Souls s = souls(4, [&](effect::SoulSummon& d) { d.area_radius = d.min_radius + skeleton; });
  BattleState& st = *s.b.st;
  run_ticks(st, kMade, kMade + 1);
  const std::vector<std::uint8_t> order = st.warps.soul_runs.at(0).order;
  ASSERT_EQ(order.size(), 3u);
  run_ticks(st, kMade + 2, kMade + 30);
  ASSERT_EQ(st.released.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 off = st.soul_offset(18000 / 18, order[(i + 38) % 3] * 120);
    EXPECT_EQ(st.released[i].pos, (Vec2{kAt.x + off.x, kAt.y + off.y})) << i;
  }
}

TEST(SoulRun, ReleasesTheSoulAsTheCalibrationSays) {
  struct Case {
    ReleaseTiming timing;
    ScheduledUnitFirstUpdate first;
    bool to_release_list;
    bool first_update;
  } cases[] = {
      {ReleaseTiming::EndOfEventPhase, ScheduledUnitFirstUpdate::ClientCreationTick, true, true},
      {ReleaseTiming::NextSpawnPhase, ScheduledUnitFirstUpdate::NextTick, false, false},
  };
  for (const auto& c : cases) {
    Souls s = souls(2, {}, [&](Calib& k) {
      k.release_timing = c.timing;
      k.scheduled_unit_first_update = c.first;
    });
    BattleState& st = *s.b.st;
    run_ticks(st, kMade, kMade + 10);
    const auto& list = c.to_release_list ? st.released : st.spawn_queue;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE((c.to_release_list ? st.spawn_queue : st.released).empty());
    const PendingSpawn& p = list[0];
    EXPECT_EQ(p.card, s.b.row("Skeleton"));
    EXPECT_EQ(p.level, 7);
    EXPECT_EQ(p.team, Team::Blue);
    EXPECT_EQ(p.deploy_ms, 300);
    // A soul has no owner: no spawner counts it, and it is nobody's spawn.
    EXPECT_EQ(p.owner, std::nullopt);
    EXPECT_EQ(p.first_update, c.first_update);
    EXPECT_TRUE(p.cloned);
    EXPECT_TRUE(p.action_made);
    EXPECT_FALSE(p.morph_birth);
    // With one slot of order the angle is 0, along y: the soul lies ahead of the hero, in the ring.
    EXPECT_EQ(p.pos.x, kAt.x);
    EXPECT_GE(p.pos.y, kAt.y + 18000);
    EXPECT_LE(p.pos.y, kAt.y + 54000);
  }
}

TEST(SoulRun, FollowsTheHeroThenKeepsItsLastPlace) {
  Souls s = souls(3, [](effect::SoulSummon& d) { d.min_radius = 0; d.area_radius = 0; });
  BattleState& st = *s.b.st;
  const Vec2 moved{kAt.x, kAt.y + 36000};
  st.ents.pos[s.hero.index] = moved;
  run_ticks(st, kMade, kMade + 10);
  ASSERT_EQ(st.warps.soul_runs.size(), 1u);
  EXPECT_EQ(st.warps.soul_runs[0].at, moved);
  st.ents.remove(s.hero);
  run_ticks(st, kMade + 11, kMade + 15);
  ASSERT_EQ(st.released.size(), 2u);
  EXPECT_EQ(st.released[1].pos.y, moved.y) << "laid where the hero was last seen";
}

TEST(SoulRun, DropsARunWhoseCardLostItsAbility) {
  Souls s = souls(3);
  s.b.st->warps.soul_runs[0].card = s.b.row("Knight");
  s.b.st->soul_pass();
  EXPECT_TRUE(s.b.st->warps.soul_runs.empty());
}

TEST(SoulRun, OffsetRoundingArms) {
  struct Case {
    SoulOffsetRounding arm;
    std::int32_t r, angle;
    Vec2 want;
  } cases[] = {
      // sin 210 = -0.5 and sin 300 = -0.866: the shift rounds down, the other arm toward zero.
      {SoulOffsetRounding::Floor, 1, 210, {-18, -18}},
      {SoulOffsetRounding::Client15535TowardZero, 1, 210, {0, 0}},
      {SoulOffsetRounding::Floor, 1000, 0, {0, 18000}},
      {SoulOffsetRounding::Client15535TowardZero, 1000, 90, {18000, 0}},
      {SoulOffsetRounding::Floor, 1000, 30, {500 * 18, 866 * 18}},
  };
  for (const auto& c : cases) {
    Board b = board({}, [&](Calib& k) { k.soul_offset_rounding = c.arm; });
    EXPECT_EQ(b.st->soul_offset(c.r, c.angle), c.want) << c.r << " at " << c.angle;
  }
}

TEST(SoulRun, RefusedPointsTakeOneRandomRetry) {
  // A point on a no-deploy cell, beside a building or by a burning death bomb is refused.
  Souls s = souls(2);
  BattleState& st = *s.b.st;
  const std::int32_t r = s.b.db->card(s.b.row("Skeleton")).collision_radius;
  const Vec2 open{kAt.x + 36000, kAt.y};
  EXPECT_FALSE(st.soul_point_refused(open, r));
  const Vec2 cell{open.x / st.arena.cell, open.y / st.arena.cell};
  st.arena.cells[static_cast<std::size_t>(cell.y) * st.arena.cols + cell.x] |= st.arena.bit_no_deploy;
  EXPECT_TRUE(st.soul_point_refused(open, r));
  EXPECT_FALSE(st.soul_point_refused({-1, -1}, r)) << "a point off the grid has no bits";

  Souls t = souls(2, [](effect::SoulSummon& d) { d.min_radius = 0; d.area_radius = 0; });
  const EntityId cannon = t.b.put(Team::Red, "Cannon", {kAt.x + 40000, kAt.y});
  const std::int32_t cr = t.b.st->ents.radius[cannon.index];
  EXPECT_TRUE(t.b.st->soul_point_refused({kAt.x + 40000 - cr - r + 1, kAt.y}, r));
  EXPECT_FALSE(t.b.st->soul_point_refused({kAt.x + 40000 - cr - r, kAt.y}, r)) << "strictly closer";

  // A death bomb still burning in its flight refuses a point within both radii; one that has
  // gone off (no delay left) does not.
  {
    Souls v = souls(2);
    BattleState& sv = *v.b.st;
    std::optional<CardRow> bomb;
    for (CardRow c = 0; c < v.b.db->cards.size() && !bomb; ++c)
      if (v.b.db->card(c).summon_only && v.b.db->card(c).spell) bomb = c;
    ASSERT_TRUE(bomb);
    const std::int32_t br = v.b.db->card(*bomb).collision_radius;
    const Vec2 fuse{open.x + r + br - 1, open.y};
    for (const std::int32_t delay : {50, 0}) {
      sv.spells = {Spell{Team::Red, *bomb, 11, 100, 0, FlightMotion{fuse, fuse, Vec2{}, delay}, 0, 0}};
      EXPECT_EQ(sv.soul_point_refused(open, r), delay > 0) << delay;
    }
  }

  // The retry lies at the angle of its first draw and the distance of its second, each taken as
  // a magnitude, around the hero.
  {
    Souls probe = souls(2);
    run_ticks(*probe.b.st, kMade, kMade + 9);
    std::optional<std::uint32_t> client = probe.b.st->client_rng;
    Rng rng = probe.b.st->rng;
    const auto magnitude = [&] {
      const auto x = static_cast<std::int32_t>(client_draw(client, rng));
      return static_cast<std::uint32_t>(x < 0 ? -std::int64_t{x} : x);
    };
    magnitude();  // the first point's distance
    const auto angle = static_cast<std::int32_t>(magnitude() % 360u);
    const auto dist = static_cast<std::int32_t>(magnitude() % (54000u / 18u));
    run_ticks(*probe.b.st, kMade + 10, kMade + 10);
    ASSERT_EQ(probe.b.st->released.size(), 1u);
    Souls blocked = souls(2);
    blocked.b.put(Team::Red, "Cannon", probe.b.st->released[0].pos);
    run_ticks(*blocked.b.st, kMade, kMade + 10);
    ASSERT_EQ(blocked.b.st->released.size(), 1u);
    const Vec2 off = blocked.b.st->soul_offset(dist, angle);
    EXPECT_EQ(blocked.b.st->released[0].pos, (Vec2{kAt.x + off.x, kAt.y + off.y}));
  }

  // A soul laid on the building draws twice more for its retry.
  Souls u = souls(2, [](effect::SoulSummon& d) { d.min_radius = 0; d.area_radius = 0; });
  u.b.put(Team::Red, "Cannon", kAt);
  BattleState& su = *u.b.st;
  run_ticks(su, kMade, kMade + 9);
  const auto want = after_draws(su, 3);
  run_ticks(su, kMade + 10, kMade + 10);
  EXPECT_EQ(su.client_rng, want);
  EXPECT_EQ(su.released.size(), 1u) << "a point refused again is used all the same";
}

TEST(SoulRun, ThePassRunsInTheStatusPhaseOrAtTheHeadOfTheReapByItsArm) {
  for (const SoulPointBase arm : {SoulPointBase::PreMove, SoulPointBase::Client15535PostMove}) {
    SCOPED_TRACE(static_cast<int>(arm));
    Souls s = souls(3, {}, [&](Calib& c) { c.soul_point_base = arm; });
    BattleState& st = *s.b.st;
    st.tick = kMade + 1;
    // The tick after the fire draws the order; the Reap does it only after the move.
    const auto before = st.client_rng;
    st.phase_reap();
    EXPECT_EQ(st.client_rng != before, arm == SoulPointBase::Client15535PostMove);
    EXPECT_EQ(st.warps.soul_runs[0].order.empty(), arm == SoulPointBase::PreMove);
    // The Status phase draws it under the shipped arm.
    Souls other = souls(3, {}, [&](Calib& c) { c.soul_point_base = arm; });
    other.b.st->tick = kMade + 1;
    other.b.st->phase_status();
    EXPECT_EQ(other.b.st->warps.soul_runs[0].order.empty(), arm == SoulPointBase::Client15535PostMove);
  }
}

}  // namespace soul_runs_test
}  // namespace kobrant
