// Net throwers of evolved forms: the held target, the cast window under both arms, the throw
// with its start point and first step under both launch arms, and the cooldown.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "card/card_db.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace net_pass_test {

using combat_test::Board;

constexpr const char* kThrower = "Archer";
// Ticks are written as multiples of 50 ms, so the cooldown of 10*kT is ten ticks and the cast of
// 3*kT is three.
constexpr std::int32_t kT = 50;

NetDef net_def() {
  NetDef d;
  // The range is measured between the two edges, as the out-of-range case below shows by adding
  // both radii.
  d.range = 20000;
  d.cooldown_ms = 10 * kT;
  d.initial_ms = 0;
  d.cast_ms = 3 * kT;
  d.start_extra = 900;
  d.speed = 400;
  // Multiplied by the calibration's projectile speed factor to give the net's step.
  d.snare = BuffApply{0, 1500};
  // The net deals no damage; it carries only this buff, which is checked on the thrown projectile.
  return d;
}

const Vec2 kAt{150000, 150000};

// A single net-throwing Archer at kAt, with a Red Knight 18000 ahead, inside the 20000 range. The
// Archer has one run and is aimed straight at the Knight.
struct Netting {
  Board b;
  EntityId u, t;
  // `calib` changes the launch and window arms, and `edit` changes the thrower's card after the
  // evolution is set.
  explicit Netting(const NetDef& def = net_def(), const combat_test::CalibEdit& calib = {},
                   const std::function<void(CardDef&)>& edit = {})
      : b(combat_test::board(
            [&](CardDb& db) {
              EvoDef e;
              e.net = def;
              CardDef& c = combat_test::card(db, kThrower);
              c.evo = e;
              if (edit) edit(c);
            },
            calib)) {
    b.st->cards = combat_test::let_through(*b.st, b.row(kThrower));
    b.clear_towers();
    u = b.put(Team::Blue, kThrower, kAt);
    t = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 18000});
    // Exactly one idle run, so run() always reads the thrower's run.
    st().evo.nets.assign(1, NetRun{u, 0, std::nullopt, 0, std::nullopt});
    // The target is set by hand, so the passes need no targeting phase.
    st().ents.target[u.index] = t;
  }
  BattleState& st() { return *b.st; }
  const NetRun& run() { return st().evo.nets.at(0); }
  // Runs only the net pass at a chosen tick, so no other phase moves units or retargets between
  // passes.
  void pass_at(std::uint32_t tick) {
    st().tick = tick;
    st().net_pass();
  }
};

// Passes on every tick from `from` to `to`: none casts before `to`, which casts a net due to
// leave on tick `leaves`.
void casts_at(Netting& f, std::uint32_t from, std::uint32_t to, std::uint32_t leaves) {
  // Each pass before `to` must leave the run without a throw tick.
  for (std::uint32_t k = from; k < to; ++k) {
    f.pass_at(k);
    EXPECT_FALSE(f.run().throw_at) << k;
  }
  f.pass_at(to);
  EXPECT_EQ(f.run().throw_at, leaves);
}

// Held since tick 10, the hold opens at 15 (10+5). A cast of three ticks makes the net due at 18,
// and the cooldown then sets ready_at to 18+10+1 = 29.
TEST(Net, ATargetHeldFiveTicksInRangeIsNettedAfterTheCast) {
  Netting f;
  BattleState& st = f.st();
  f.pass_at(10);
  EXPECT_EQ(f.run().target, f.t);
  EXPECT_EQ(f.run().since, 10u);
  casts_at(f, 11, 15, 18);
  // A tick before the due one, no projectile exists yet.
  f.pass_at(17);
  EXPECT_TRUE(st.projectiles.empty());
  f.pass_at(18);
  EXPECT_FALSE(f.run().throw_at);
  EXPECT_EQ(f.run().ready_at, 18u + 10u + 1u);
  ASSERT_EQ(st.projectiles.size(), 1u);
  const Projectile& p = st.projectiles[0];
  EXPECT_EQ(p.target, f.t);
  EXPECT_EQ(p.buff, net_def().snare);
  EXPECT_EQ(p.damage, 0);
  EXPECT_EQ(p.firer, f.u);
  EXPECT_EQ(p.speed, 400 * st.calib.projectile_speed_to_subtiles_per_tick);
  // Cooling down: the target still held casts nothing until the new ready tick.
  casts_at(f, 19, 29, 32);
}

// The switch at 14 restarts the hold: it opens at 19 (14+5), and the net is due at 22.
TEST(Net, ATargetChangeRestartsTheHold) {
  Netting f;
  BattleState& st = f.st();
  const EntityId other = f.b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
  f.pass_at(10);
  f.pass_at(13);
  st.ents.target[f.u.index] = other;
  f.pass_at(14);
  EXPECT_EQ(f.run().since, 14u);
  // The first target's hold would have opened on tick 15.
  casts_at(f, 15, 19, 22);
}

TEST(Net, NoCastOutOfRangeWhileDeployingOrWithoutALiveTarget) {
  {
    Netting f;
    // One unit past the range plus both radii, just out of reach.
    f.st().ents.pos[f.t.index].y = kAt.y + 20000 + f.st().ents.radius[f.u.index] + f.st().ents.radius[f.t.index] + 1;
    f.pass_at(0);
    f.pass_at(100);
    EXPECT_FALSE(f.run().throw_at);
  }
  {
    Netting f;
    // A thrower still deploying never casts.
    f.st().ents.deploy_ms[f.u.index] = 1;
    f.pass_at(0);
    f.pass_at(100);
    EXPECT_FALSE(f.run().throw_at);
  }
  {
    Netting f;
    // With no target, no hold starts.
    f.st().ents.target[f.u.index] = std::nullopt;
    f.pass_at(0);
    f.pass_at(100);
    EXPECT_FALSE(f.run().throw_at);
  }
}

// The cast begun at tick 5 is due at 8. The target removed before then gets no projectile, yet
// ready_at is still 8+10+1 = 19.
TEST(Net, ATargetLostDuringTheCastGetsNoNetYetTheCooldownStarts) {
  Netting f;
  BattleState& st = f.st();
  f.pass_at(0);
  f.pass_at(5);
  ASSERT_EQ(f.run().throw_at, 8u);
  st.ents.remove(f.t);
  f.pass_at(8);
  EXPECT_TRUE(st.projectiles.empty());
  EXPECT_FALSE(f.run().throw_at);
  EXPECT_EQ(f.run().ready_at, 19u);
}

// The thrower's run is dropped once the thrower is removed. A Knight's idle run with a held target
// stays exactly as it was, and no net is cast for it.
TEST(Net, RunsOfGoneUnitsEndAndRunsWithoutTheBlockWait) {
  Netting f;
  BattleState& st = f.st();
  const EntityId plain = f.b.put(Team::Blue, "Knight", {kAt.x, kAt.y - 9000});
  st.ents.target[plain.index] = f.t;
  const NetRun idle{plain, 0, std::nullopt, 0, std::nullopt};
  st.evo.nets.push_back(idle);
  st.ents.remove(f.u);
  f.pass_at(40);
  ASSERT_EQ(st.evo.nets.size(), 1u);
  EXPECT_EQ(st.evo.nets[0], idle);
}

struct LaunchArm {
  NetLaunch arm;
  bool own_radius;  // the start distance counts the thrower's radius, else the card's shot start
  // Whether the net skips its first projectile step, checked in the next test.
  bool fresh;
};

// The target sits 5000 off (3000, 4000), so each component of the start point is scaled by
// start/5000 and truncated.
TEST(Net, TheLaunchArmsSetTheStartPointAndTheFirstStep) {
  for (const LaunchArm c : {LaunchArm{NetLaunch::ExtraAndWait, false, true},
                            LaunchArm{NetLaunch::Client15535EdgeNextTick, true, false}}) {
    Netting f(net_def(), [&](Calib& k) { k.net_launch = c.arm; });
    BattleState& st = f.st();
    // The target off the axes: the start point is truncated per component.
    st.ents.pos[f.t.index] = {kAt.x + 3000, kAt.y + 4000};
    const std::int32_t start = 900 + (c.own_radius ? st.ents.radius[f.u.index]
                                                    : f.b.db->card(f.b.row(kThrower)).projectile_start_radius);
    f.pass_at(0);
    f.pass_at(5);
    f.pass_at(8);
    ASSERT_EQ(st.projectiles.size(), 1u) << static_cast<int>(c.arm);
    const Projectile& p = st.projectiles[0];
    EXPECT_EQ(p.pos, (Vec2{kAt.x + 3000 * start / 5000, kAt.y + 4000 * start / 5000})) << static_cast<int>(c.arm);
    EXPECT_EQ(p.aim, st.ents.pos[f.t.index]);
    EXPECT_EQ(p.fresh, c.fresh);
  }
}

TEST(Net, AThrownNetFirstMovesOnTheTickItsArmSays) {
  for (const LaunchArm c : {LaunchArm{NetLaunch::ExtraAndWait, false, true},
                            LaunchArm{NetLaunch::Client15535EdgeNextTick, true, false}}) {
    Netting f(net_def(), [&](Calib& k) { k.net_launch = c.arm; });
    BattleState& st = f.st();
    // Through the phase: the net leaves in the pass after the shots stepped; far enough off to
    // be in flight for a while.
    st.ents.pos[f.t.index].y = kAt.y + 90000;
    st.tick = 8;
    // A run holding the target and due to throw on tick 8, so the projectile phase itself launches
    // the net.
    f.st().evo.nets[0] = NetRun{f.u, 0, f.t, 0, 8u};
    st.phase_projectile();
    ASSERT_EQ(st.projectiles.size(), 1u);
    const Vec2 thrown = st.projectiles[0].pos;
    st.tick = 9;
    st.phase_projectile();
    ASSERT_EQ(st.projectiles.size(), 1u);
    // A fresh net stays put on tick 9 under the first arm; under the other it has already stepped.
    // By tick 10 both have moved.
    EXPECT_EQ(st.projectiles[0].pos != thrown, !c.fresh) << static_cast<int>(c.arm);
    st.tick = 10;
    st.phase_projectile();
    ASSERT_FALSE(st.projectiles.empty());
    EXPECT_NE(st.projectiles[0].pos, thrown);
  }
}

struct Window {
  const char* what;
  std::int32_t load_time_ms, attack_load_ms, hit_speed_ms;
  AttackPhase phase;
  std::int32_t attack_ms;
  bool open;
};

// At 50 ms a tick the window closes when a load or the next shot is four ticks (200 ms) or nearer.
// With a load time of 1000, an attack load of 800 leaves 200 ms and closes it, while 799 leaves it
// open. With a hit speed of 1000, an attack clock of 750 leaves 250 ms and stays open. A shot
// leaving now is open, and a negative clock is closed.
TEST(Net, TheShotWindowArmWaitsOutAShotAboutToLeave) {
  const std::vector<Window> cases = {
      {"idle, no load", 0, 0, 1000, AttackPhase::Idle, 0, true},
      {"loaded more than four ticks ago", 1000, 799, 0, AttackPhase::Idle, 0, true},
      {"loaded four ticks ago", 1000, 800, 0, AttackPhase::Idle, 0, false},
      {"load timer full", 1000, 1000, 0, AttackPhase::Idle, 0, false},
      {"next shot one tick away", 0, 0, 1000, AttackPhase::Windup, 950, false},
      {"next shot four ticks away", 0, 0, 1000, AttackPhase::Windup, 800, false},
      {"next shot five ticks away", 0, 0, 1000, AttackPhase::Windup, 750, true},
      {"a shot leaving now", 0, 0, 1000, AttackPhase::Cooldown, 0, true},
      {"a negative clock", 0, 0, 1000, AttackPhase::Cooldown, -50, false},
  };
  for (const Window& c : cases) {
    Netting f(net_def(), [](Calib& k) { k.net_cast_window = NetCastWindow::Client15535ShotWindow; },
              [&](CardDef& card) {
                card.load_time_ms = c.load_time_ms;
                card.hit_speed_ms = c.hit_speed_ms;
              });
    BattleState& st = f.st();
    // Set after the Netting is built, so the state it sets up does not overwrite them.
    st.ents.attack_load_ms[f.u.index] = c.attack_load_ms;
    st.ents.attack_phase[f.u.index] = c.phase;
    st.ents.attack_ms[f.u.index] = c.attack_ms;
    // No hold under this arm: the first pass may cast.
    f.pass_at(0);
    // The table's `open` gives whether the very first pass sets a throw tick.
    EXPECT_EQ(f.run().throw_at.has_value(), c.open) << c.what;
  }
}

}  // namespace net_pass_test
}  // namespace kobrant
