// Hooks: the thrower's band, load and throw, the victim's drag to the thrower, the thrower's
// pull to a hooked building, and the release with its idle tick, route and first hit.
#include <gtest/gtest.h>

#include <random>

#include "combat_support.hpp"

namespace kobrant {
namespace combat_hook_test {

using combat_test::Board;
using combat_test::board;
using combat_test::card;

// The Knight's special below takes these as reach, minimum reach, load in ms, shot speed and drag
// margin; every thrower stands at kAt.
constexpr std::int32_t kRange = 90000;
constexpr std::int32_t kMinRange = 30000;
constexpr std::int32_t kMargin = 1000;
constexpr std::int32_t kLoad = 100;
constexpr std::int32_t kSpeed = 300;
constexpr Vec2 kAt{100000, 300000};

// The Knight throws a hook; the Giant is a victim that never strikes back at it.
Board hook_board(const combat_test::CalibEdit& calib = {}, std::int32_t margin = kMargin,
                 std::int32_t hit_speed = 0) {
  auto b = board(
      [=](CardDb& db) {
        card(db, "Knight").special = SpecialDef{kRange, kMinRange, kLoad, kSpeed, margin};
        card(db, "Knight").hitpoints = 100000;
        // A hit_speed of 0 keeps the Knight's own hit speed; only a positive value overrides it.
        if (hit_speed > 0) card(db, "Knight").hit_speed_ms = hit_speed;
        card(db, "Giant").hitpoints = 100000;
      },
      calib);
  b.clear_towers();
  return b;
}

// A Knight aimed at a victim dx to its right.
struct Pair {
  Board b;
  EntityId thrower;
  EntityId victim;
};
// Places the victim dx to the thrower's right on the same row and sets the thrower's target by
// hand, so the victim is already picked before any phase runs.
Pair aimed(std::int32_t dx, const char* victim = "Giant", const combat_test::CalibEdit& calib = {}) {
  Pair p{hook_board(calib), {}, {}};
  p.thrower = p.b.put(Team::Blue, "Knight", kAt);
  p.victim = p.b.put(Team::Red, victim, {kAt.x + dx, kAt.y});
  p.b.st->ents.target[p.thrower.index] = p.victim;
  return p;
}

// In centre distance the start band is (kMinRange + r, kRange + r], r being the victim's radius:
// with r = 1000, for example, 31001 to 91000 may start but 31000 and 91001 may not.
TEST(HookLaunch, StartsOnlyWithinItsBand) {
  // The Giant's radius is read from a throwaway board, since both band edges add it to the range.
  const std::int32_t giant = [] {
    Pair p = aimed(kRange);
    return p.b.st->ents.radius[p.victim.index];
  }();
  ASSERT_GT(giant, 0);
  struct Case {
    const char* what;
    std::int32_t dx;
    bool may_start;
    bool starts;
  };
  const Case cases[] = {
      {"at range + the victim's radius", kRange + giant, true, true},
      {"one beyond", kRange + giant + 1, true, false},
      {"at the minimum range + radius", kMinRange + giant, true, false},
      {"one beyond the minimum range", kMinRange + giant + 1, true, true},
      {"in the band but may not start", 60000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p = aimed(c.dx);
    auto& e = p.b.st->ents;
    // A load of 300 shows whether the call ran a tick of the load timer: a start takes off 50, a
    // refusal leaves 300.
    e.attack_load_ms[p.thrower.index] = 300;
    // The second argument is may_start; false refuses even inside the band.
    EXPECT_EQ(p.b.st->launch_hook(p.thrower.index, c.may_start), c.starts);
    if (c.starts) {
      EXPECT_EQ(e.special_on[p.thrower.index], p.victim);
      EXPECT_EQ(e.special_ms[p.thrower.index], kLoad);
      EXPECT_EQ(e.attack_load_ms[p.thrower.index], 250);
      EXPECT_EQ(e.attack_phase[p.thrower.index], AttackPhase::Windup);
    } else {
      EXPECT_FALSE(e.special_on[p.thrower.index].has_value());
      EXPECT_EQ(e.attack_load_ms[p.thrower.index], 300);
    }
  }
}

// Each case changes one thing from a live enemy ground Giant: flight, an existing hold, team,
// being a building under either building arm, or death.
TEST(HookLaunch, TakesOnlyVictimsItMayAffect) {
  struct Case {
    const char* what;
    const char* victim;
    HookBuildings arm;
    std::function<void(Pair&)> edit;
    bool starts;
  };
  const Case cases[] = {
      {"a ground troop", "Giant", HookBuildings::ClientPullSelf, {}, true},
      {"a flying troop", "Minions", HookBuildings::ClientPullSelf, {}, false},
      {"a troop another hook holds", "Giant", HookBuildings::ClientPullSelf,
       [](Pair& p) { p.b.st->ents.hooked_by[p.victim.index] = p.thrower; }, false},
      {"a friend", "Giant", HookBuildings::ClientPullSelf,
       [](Pair& p) { p.b.st->ents.team[p.victim.index] = Team::Blue; }, false},
      {"a building, pulling the thrower", "Cannon", HookBuildings::ClientPullSelf, {}, true},
      {"a building, troops only", "Cannon", HookBuildings::TroopsOnly, {}, false},
      {"a victim that died", "Giant", HookBuildings::ClientPullSelf,
       [](Pair& p) { p.b.st->ents.remove(p.victim); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 60000 is midway between the two range limits, so for bodies whose radius is under 30000 only
    // the victim rules decide.
    Pair p = aimed(60000, c.victim, [&](Calib& k) { k.hook_buildings = c.arm; });
    if (c.edit) c.edit(p);
    EXPECT_EQ(p.b.st->launch_hook(p.thrower.index, true), c.starts);
  }
}

TEST(HookLaunch, ThrowsTwoTicksAfterTheStartForAHundredMsLoad) {
  // Whole ticks: the Target phase picks the victim and the Attack phase starts the hook on the
  // first tick; the third tick's Attack phase throws it.
  Pair p = aimed(60000);
  // Clearing the hand-set target makes the first tick's Target phase pick the victim itself.
  p.b.st->ents.target[p.thrower.index].reset();
  auto& st = *p.b.st;
  const std::uint32_t a = p.thrower.index;
  st.tick_once();
  ASSERT_EQ(st.ents.special_on[a], p.victim);
  // The start tick does not count down the hook load; each later tick takes 50.
  EXPECT_EQ(st.ents.special_ms[a], 100);
  st.tick_once();
  EXPECT_EQ(st.ents.special_ms[a], 50);
  EXPECT_TRUE(st.projectiles.empty());
  // Only the third tick's Attack phase is run, so the thrown shot is seen before any other phase
  // of that tick acts on it.
  st.phase_attack_for(std::nullopt);
  EXPECT_EQ(st.ents.special_ms[a], 0);
  ASSERT_EQ(st.projectiles.size(), 1u);
  const Projectile& shot = st.projectiles[0];
  // land_thrown_hooks finds a hook still in flight by this field.
  EXPECT_EQ(shot.hook, p.thrower);
  EXPECT_EQ(shot.firer, p.thrower);
  EXPECT_EQ(shot.firer_card, st.ents.card[a]);
  EXPECT_EQ(shot.team, Team::Blue);
  EXPECT_EQ(shot.target, p.victim);
  EXPECT_EQ(shot.aim, st.ents.pos[p.victim.index]);
  // The card's speed of 300 is scaled by the calibration's subtiles-per-tick factor.
  EXPECT_EQ(shot.speed, kSpeed * st.calib.projectile_speed_to_subtiles_per_tick);
  EXPECT_EQ(shot.damage, 0);
  EXPECT_EQ(shot.crown_pct, 100);
  EXPECT_FALSE(shot.hits_air);
  EXPECT_TRUE(shot.hits_ground);
  EXPECT_EQ(shot.src_level, st.ents.level[a]);
  EXPECT_FALSE(shot.deflected);
  EXPECT_FALSE(shot.straight || shot.carrier || shot.enchant || shot.buff);
  // Thrown: still busy, and nothing more is thrown.
  st.phase_attack_for(std::nullopt);
  EXPECT_EQ(st.projectiles.size(), 1u);
  EXPECT_EQ(st.ents.special_on[a], p.victim);
  EXPECT_EQ(st.ents.attack_phase[a], AttackPhase::Windup);
}

// A false may_start after the start holds the hook load at kLoad without failing, while the attack
// load still drops 50 per call: 200, 150, then 100 through the stunned phase.
TEST(HookLaunch, AHeldThrowerKeepsItsLoadButItsLoadTimerRuns) {
  Pair p = aimed(60000);
  auto& e = p.b.st->ents;
  const std::uint32_t a = p.thrower.index;
  ASSERT_TRUE(p.b.st->launch_hook(a, true));
  e.attack_load_ms[a] = 200;
  EXPECT_TRUE(p.b.st->launch_hook(a, false));
  EXPECT_EQ(e.special_ms[a], kLoad);
  EXPECT_EQ(e.attack_load_ms[a], 150);
  EXPECT_TRUE(p.b.st->projectiles.empty());
  // Stunned in the Attack phase: the same through the phase.
  e.stun_ms[a] = 500;
  p.b.st->phase_attack_for(std::nullopt);
  EXPECT_EQ(e.special_ms[a], kLoad);
  EXPECT_EQ(e.attack_load_ms[a], 100);
}

// Once the victim is gone, the next launch_hook returns false and resets the thrower to Idle with
// no special, load or attack time, throwing nothing.
TEST(HookLaunch, AVictimDyingWhileLoadingFreesTheThrowerTheSameTick) {
  Pair p = aimed(60000);
  auto& e = p.b.st->ents;
  const std::uint32_t a = p.thrower.index;
  ASSERT_TRUE(p.b.st->launch_hook(a, true));
  e.remove(p.victim);
  EXPECT_FALSE(p.b.st->launch_hook(a, true));
  EXPECT_FALSE(e.special_on[a].has_value());
  EXPECT_EQ(e.special_ms[a], 0);
  EXPECT_EQ(e.attack_phase[a], AttackPhase::Idle);
  EXPECT_EQ(e.attack_ms[a], 0);
  EXPECT_TRUE(p.b.st->projectiles.empty());
}

// Under SpecialHook::NotRead the Attack phase starts no hook, even with the victim in the band.
TEST(HookLaunch, TheAttackPhaseRunsItOnlyUnderTheHookArm) {
  struct Case {
    SpecialHook arm;
    bool hooks;
  };
  for (const Case c : {Case{SpecialHook::ClientHookDrag, true}, Case{SpecialHook::NotRead, false}}) {
    SCOPED_TRACE(static_cast<int>(c.arm));
    Pair p = aimed(60000, "Giant", [&](Calib& k) { k.special_hook = c.arm; });
    p.b.st->phase_attack_for(std::nullopt);
    EXPECT_EQ(p.b.st->ents.special_on[p.thrower.index].has_value(), c.hooks);
  }
}

// --- drags ---

struct Drag {
  Board b;
  EntityId thrower;
  EntityId victim;
};
// A Knight at kAt that has hooked a unit dx to its right (the building holds the thrower when
// the victim is one). Both bodies have a radius of 500, so the edge-to-edge margin is `margin`.
Drag hooked(std::int32_t dx, std::int32_t margin, const char* victim = "Giant",
            const combat_test::CalibEdit& calib = {}, std::int32_t hit_speed = 0) {
  // The card's drag margin is margin less 1000 so that, with the two radii of 500 set below, the
  // centre distance where the drag stops is margin: 1000 + 500 + 500 = 2000.
  Drag d{hook_board(calib, margin - 1000, hit_speed), {}, {}};
  d.thrower = d.b.put(Team::Blue, "Knight", kAt);
  d.victim = d.b.put(Team::Red, victim, {kAt.x + dx, kAt.y});
  auto& e = d.b.st->ents;
  e.radius[d.thrower.index] = 500;
  e.radius[d.victim.index] = 500;
  // These two lines give the thrower the state a landed hook leaves: aiming at its victim, in
  // Windup.
  e.special_on[d.thrower.index] = d.victim;
  e.attack_phase[d.thrower.index] = AttackPhase::Windup;
  // A hooked building holds the thrower, which is pulled; any other victim is held by the thrower
  // and dragged.
  if (d.b.db->card(d.b.row(victim)).kind == CardKind::Building)
    e.hooked_by[d.thrower.index] = d.victim;
  else
    e.hooked_by[d.victim.index] = d.thrower;
  return d;
}

TEST(HookDrag, AVictimIsDraggedInFixedStepsAndStopsShortOfTheMargin) {
  // 12000 apart with a margin of 2000: one step of 9180, then 2820 - 9180 < 2000 stops it.
  Drag d = hooked(12000, 2000);
  auto& st = *d.b.st;
  const std::uint32_t v = d.victim.index, a = d.thrower.index;
  st.step_hook_drags();
  EXPECT_EQ(st.ents.pos[v], (Vec2{kAt.x + 2820, kAt.y}));
  // The victim is still beyond the margin after the step, so the link stays.
  EXPECT_EQ(st.ents.hooked_by[v], d.thrower);
  st.step_hook_drags();
  EXPECT_EQ(st.ents.pos[v], (Vec2{kAt.x + 2820, kAt.y}));
  // Released; under the shipped idle tick still held for the rest of this tick.
  EXPECT_FALSE(st.ents.special_on[a].has_value());
  EXPECT_EQ(st.ents.hooked_by[v], d.thrower);
  EXPECT_TRUE(st.ents.drag_idle[v]);
  // The step after the release clears the idle tick's hold and flag and moves nothing.
  st.step_hook_drags();
  EXPECT_FALSE(st.ents.hooked_by[v].has_value());
  EXPECT_FALSE(st.ents.drag_idle[v]);
  EXPECT_EQ(st.ents.pos[v], (Vec2{kAt.x + 2820, kAt.y}));
}

TEST(HookDrag, TheMarginCountsBothRadiiAndAStepEndingOnItIsTaken) {
  // Margin 2000 edge to edge (a drag margin of 1000 and two radii of 500).
  struct Case {
    std::int32_t dx;
    std::int32_t after;
  };
  // 11180 less a step of 9180 lands exactly on 2000 and is taken; 10680 would end at 1500, and the
  // drag has no partial step, so the victim stays.
  for (const Case c : {Case{11180, 2000}, Case{10680, 10680}}) {
    Drag d = hooked(c.dx, 2000);
    d.b.st->step_hook_drags();
    EXPECT_EQ(d.b.st->ents.pos[d.victim.index], (Vec2{kAt.x + c.after, kAt.y})) << c.dx;
  }
  // A thrower whose special is on another unit is released without being primed.
  Drag d = hooked(9000, 2000, "Giant", {}, 1200);
  const EntityId other = d.b.put(Team::Red, "Giant", {kAt.x - 20000, kAt.y});
  d.b.st->ents.special_on[d.thrower.index] = other;
  d.b.st->step_hook_drags();
  // A primed thrower with a hit speed of 1200 would show 1150; 0 shows the release left its attack
  // alone.
  EXPECT_EQ(d.b.st->ents.attack_ms[d.thrower.index], 0);
  EXPECT_EQ(d.b.st->ents.special_on[d.thrower.index], other);
}

// Each axis is scaled by 9180 over the integer distance: 10000 * 9180 / 14142 is 6491.3, so the
// victim moves 6491 on each axis to (+3509, -3509), the negative axis by -6491 rather than -6492.
TEST(HookDrag, ADiagonalStepTruncatesTowardZero) {
  Drag d = hooked(0, 2000);
  auto& st = *d.b.st;
  st.ents.pos[d.victim.index] = Vec2{kAt.x + 10000, kAt.y - 10000};
  st.step_hook_drags();
  // 9180 / sqrt(2) of each axis, truncated: D = 14142.
  const std::int64_t step = std::int64_t{10000} * 9180 / 14142;
  EXPECT_EQ(st.ents.pos[d.victim.index], (Vec2{kAt.x + 10000 - static_cast<std::int32_t>(step),
                                                kAt.y - 10000 + static_cast<std::int32_t>(step)}));
}

// ClientIdleTick keeps the victim held with drag_idle set until the next step, FreeNextTick frees
// it at once; the dropped-route arm clears route, route_goal and seg_dir, Kept leaves them.
TEST(HookDrag, TheReleaseArms) {
  struct Case {
    const char* what;
    HookRelease release;
    HookDragRoute route;
    bool held;
    bool route_kept;
  };
  const Case cases[] = {
      {"idle tick, route dropped (shipped)", HookRelease::ClientIdleTick, HookDragRoute::Client16402Dropped, true, false},
      {"free next tick", HookRelease::FreeNextTick, HookDragRoute::Client16402Dropped, false, false},
      {"route kept", HookRelease::ClientIdleTick, HookDragRoute::Kept, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drag d = hooked(9000, 2000, "Giant", [&](Calib& k) {
      k.hook_release = c.release;
      k.hook_drag_route = c.route;
    });
    auto& e = d.b.st->ents;
    const std::uint32_t v = d.victim.index;
    // Arbitrary path values, seeded so the route's fate shows afterwards.
    e.route[v] = {Vec2{1, 2}, Vec2{3, 4}};
    e.route_goal[v] = Vec2{3, 4};
    e.seg_dir[v] = Vec2{5, 6};
    d.b.st->step_hook_drags();
    // 9000 less a step of 9180 would fall below 2000, so the first step only releases.
    EXPECT_EQ(e.pos[v], (Vec2{kAt.x + 9000, kAt.y}));
    EXPECT_FALSE(e.special_on[d.thrower.index].has_value());
    EXPECT_EQ(e.hooked_by[v].has_value(), c.held);
    EXPECT_EQ(e.drag_idle[v], c.held);
    EXPECT_EQ(e.route[v].size(), c.route_kept ? 2u : 0u);
    EXPECT_EQ(e.route_goal[v].has_value(), c.route_kept);
    EXPECT_EQ(e.seg_dir[v], c.route_kept ? (Vec2{5, 6}) : Vec2{});
    // Free from the next step either way.
    d.b.st->step_hook_drags();
    EXPECT_FALSE(e.hooked_by[v].has_value());
    EXPECT_FALSE(e.drag_idle[v]);
  }
}

// Under the credit law a released thrower starts in Windup with one 50 ms tick credited, 1200 - 50
// = 1150; a 50 ms hit speed leaves it Idle at 0, as the windup-load-time law does.
TEST(HookDrag, TheReleasedThrowerIsPrimedForItsFirstHit) {
  struct Case {
    const char* what;
    AttackCycle cycle;
    std::int32_t hit_speed;
    AttackPhase phase;
    std::int32_t ms;
  };
  const Case cases[] = {
      {"progress credit (shipped)", AttackCycle::ProgressCredit, 1200, AttackPhase::Windup, 1150},
      {"a hit speed of one tick", AttackCycle::ProgressCredit, 50, AttackPhase::Idle, 0},
      {"windup load time", AttackCycle::WindupLoadTime, 1200, AttackPhase::Idle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drag d = hooked(
        9000, 2000, "Giant",
        [&](Calib& k) {
          k.attack_cycle = c.cycle;
          // These laws run only under the credit law.
          if (c.cycle == AttackCycle::WindupLoadTime) {
            k.variable_damage = VariableDamage::NotModelled;
            k.load_first_hit = LoadFirstHit::None;
            k.attack_pushback = AttackPushback::None;
          }
        },
        c.hit_speed);
    d.b.st->step_hook_drags();
    EXPECT_EQ(d.b.st->ents.attack_phase[d.thrower.index], c.phase);
    EXPECT_EQ(d.b.st->ents.attack_ms[d.thrower.index], c.ms);
  }
}

TEST(HookDrag, AThrowerIsPulledToAHookedBuilding) {
  // 20000 apart with a margin of 3000: 8100, 8100, 800, then released on the next step.
  Drag d = hooked(20000, 3000, "Cannon");
  auto& st = *d.b.st;
  const std::uint32_t a = d.thrower.index;
  // Unlike the victim's drag, the pull's last step is partial: the third covers only 800 to end
  // exactly at 3000.
  for (const std::int32_t x : {108100, 116200, 117000}) {
    st.step_hook_drags();
    EXPECT_EQ(st.ents.pos[a], (Vec2{x, kAt.y}));
    EXPECT_EQ(st.ents.hooked_by[a], d.victim);
  }
  // At exactly 3000 the step moves nothing and releases, priming the thrower as a released drag
  // does.
  st.step_hook_drags();
  EXPECT_EQ(st.ents.pos[a], (Vec2{117000, kAt.y}));
  EXPECT_FALSE(st.ents.hooked_by[a].has_value());
  EXPECT_FALSE(st.ents.special_on[a].has_value());
  EXPECT_EQ(st.ents.attack_phase[a], AttackPhase::Windup);
  // The same 1150 as the credit case with a 1200 ms hit speed.
  EXPECT_EQ(st.ents.attack_ms[a], 1150);
}

// A pull that comes to rest a subtile outside the margin on a slant steps one subtile, which
// truncates to nothing on both axes: it ends there, or the thrower would hang on it for good.
TEST(HookDrag, APullWhoseStepTruncatesToNothingEnds) {
  struct Case {
    const char* what;
    std::int32_t dx, dy;  // the building from the thrower, 10001 apart
  };
  // A margin of 10000 with the bodies: the step is min(10001 - 10000, 8100) = 1.
  for (const Case c : {Case{"a slant", 3000, 9541}, Case{"the diagonal back", -7072, -7072}}) {
    // dx 20000 only sets up the link; the building is moved to the case's offset below.
    Drag d = hooked(20000, 10000, "Cannon");
    auto& st = *d.b.st;
    const std::uint32_t a = d.thrower.index;
    st.ents.pos[d.victim.index] = Vec2{kAt.x + c.dx, kAt.y + c.dy};
    // isqrt truncates: 3000² + 9541² = 100030681 and 2 × 7072² = 100026368 both root to 10001.
    ASSERT_EQ(isqrt(len2(Vec2{c.dx, c.dy})), 10001) << c.what;
    st.step_hook_drags();
    // 1 * 3000 / 10001 and 1 * 9541 / 10001 are both 0, so the thrower stays and the pull ends at
    // once.
    EXPECT_EQ(st.ents.pos[a], kAt) << c.what;
    EXPECT_FALSE(st.ents.hooked_by[a].has_value()) << c.what;
    EXPECT_FALSE(st.ents.special_on[a].has_value()) << c.what;
    EXPECT_EQ(st.ents.attack_phase[a], AttackPhase::Windup) << c.what;
  }
}

TEST(HookDrag, AThrowerOnTheBuildingsCentreIsReleasedWhateverItsMargin) {
  // Bodies of negative radius come only from a saved state; the pull has no direction left.
  Drag d = hooked(0, 1000, "Cannon");  // a drag margin of 0
  auto& e = d.b.st->ents;
  // With a drag margin of 0 and radii of -5000 each, the stop distance is -10000, so distance 0
  // alone would not end the pull; the missing direction does.
  e.radius[d.thrower.index] = -5000;
  e.radius[d.victim.index] = -5000;
  d.b.st->step_hook_drags();
  EXPECT_EQ(e.pos[d.thrower.index], kAt);
  EXPECT_FALSE(e.hooked_by[d.thrower.index].has_value());
  EXPECT_FALSE(e.special_on[d.thrower.index].has_value());
}

// A mover paused by a ladder push or a knock slide stays put and keeps its link; a dead thrower or
// a gone building ends the link, and losing the building also clears the thrower's special.
TEST(HookDrag, KnockbacksPauseTheDragAndDeathsEndIt) {
  struct Case {
    const char* what;
    const char* victim;
    std::function<void(Drag&)> edit;
    bool moved;
    bool still_hooked;
  };
  const Case cases[] = {
      {"victim under a ladder", "Giant", [](Drag& d) { d.b.st->ents.push_active[d.victim.index] = true; }, false, true},
      {"victim sliding", "Giant", [](Drag& d) { d.b.st->ents.knock_ms[d.victim.index] = 1; }, false, true},
      {"thrower dead", "Giant", [](Drag& d) { d.b.st->ents.remove(d.thrower); }, false, false},
      {"thrower under a ladder", "Cannon", [](Drag& d) { d.b.st->ents.push_active[d.thrower.index] = true; }, false, true},
      {"building gone", "Cannon", [](Drag& d) { d.b.st->ents.remove(d.victim); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drag d = hooked(20000, 2000, c.victim);
    c.edit(d);
    const bool building = std::string_view(c.victim) == "Cannon";
    // The thrower moves when the victim is a building, otherwise the victim does.
    const std::uint32_t mover = building ? d.thrower.index : d.victim.index;
    const Vec2 before = d.b.st->ents.pos[mover];
    d.b.st->step_hook_drags();
    EXPECT_EQ(d.b.st->ents.pos[mover] != before, c.moved);
    EXPECT_EQ(d.b.st->ents.hooked_by[mover].has_value(), c.still_hooked);
    if (building && !c.still_hooked) {
      EXPECT_FALSE(d.b.st->ents.special_on[d.thrower.index].has_value());
    }
  }
}

TEST(HookDrag, NothingMovesWithoutTheHookArm) {
  Drag d = hooked(12000, 2000, "Giant", [](Calib& k) { k.special_hook = SpecialHook::NotRead; });
  const Vec2 before = d.b.st->ents.pos[d.victim.index];
  d.b.st->step_hook_drags();
  EXPECT_EQ(d.b.st->ents.pos[d.victim.index], before);
  EXPECT_EQ(d.b.st->ents.hooked_by[d.victim.index], d.thrower);
}

// One Move phase includes the drag step: the victim goes from 12000 to 2820, as with a direct
// step_hook_drags call.
TEST(HookDrag, TheMovePhaseDragsAfterTheKnockSlides) {
  Drag d = hooked(12000, 2000);
  d.b.st->phase_move();
  EXPECT_EQ(d.b.st->ents.pos[d.victim.index], (Vec2{kAt.x + 2820, kAt.y}));
}

// --- landings in the effect drain ---

TEST(HookLanding, TheDrainLinksTheVictimOrReleasesTheThrower) {
  // Dragged: the victim held by the thrower; Pulls: the thrower held by the building; Released:
  // the thrower freed to Idle; Untouched: nothing changed.
  enum class Then { Dragged, Pulls, Released, Untouched };
  struct Case {
    const char* what;
    const char* victim;
    HookBuildings buildings;
    HookLanding landing;
    Vec2 point;
    std::function<void(Pair&)> edit;
    Then then;
  };
  const Vec2 start{kAt.x + 60000, kAt.y};
  // The hook point is off the victim's spot, so placing the victim at the point and leaving it
  // where it stands give different positions.
  const Vec2 mid{kAt.x + 30000, kAt.y + 7};
  const auto pull = HookBuildings::ClientPullSelf;
  const auto at_point = HookLanding::ClientHookPoint;
  const Case cases[] = {
      {"a troop, placed at the hook (shipped)", "Giant", pull, at_point, mid, {}, Then::Dragged},
      {"a troop, left where it stands", "Giant", pull, HookLanding::OnVictim, mid, {}, Then::Dragged},
      {"a hook point off the arena is clamped", "Giant", pull, at_point, Vec2{-900, 9'000'000}, {}, Then::Dragged},
      {"a flying troop", "Minions", pull, at_point, mid, {}, Then::Released},
      {"a troop another hook holds", "Giant", pull, at_point, mid,
       [](Pair& p) { p.b.st->ents.hooked_by[p.victim.index] = EntityId{9999, 1}; }, Then::Released},
      {"a building pulls its thrower", "Cannon", pull, at_point, mid, {}, Then::Pulls},
      {"a building under troops only", "Cannon", HookBuildings::TroopsOnly, at_point, mid, {}, Then::Released},
      {"a thrower aimed elsewhere", "Giant", pull, at_point, mid,
       [](Pair& p) { p.b.st->ents.special_on[p.thrower.index] = p.thrower; }, Then::Untouched},
      {"a dead thrower", "Giant", pull, at_point, mid, [](Pair& p) { p.b.st->ents.remove(p.thrower); },
       Then::Untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p = aimed(60000, c.victim, [&](Calib& k) {
      k.hook_buildings = c.buildings;
      k.hook_landing = c.landing;
    });
    auto& st = *p.b.st;
    auto& e = st.ents;
    const std::uint32_t a = p.thrower.index, v = p.victim.index;
    // The thrower aims at the victim as after a throw; a case's edit may then change this.
    e.special_on[a] = p.victim;
    if (c.edit) c.edit(p);
    // Under ClientHookPoint a dragged victim ends at the hook point clamped into the arena, so
    // (-900, 9'000'000) becomes (0, arena height); otherwise it keeps its own spot.
    const Vec2 landed = c.landing == at_point ? Vec2{std::clamp(c.point.x, 0, st.arena.width),
                                                     std::clamp(c.point.y, 0, st.arena.height)}
                                              : start;
    // Kept to show that a release leaves any other hold on the victim as it was.
    const std::optional<EntityId> hooked_before = e.hooked_by[v];
    // Each queued landing names victim, thrower and hook point; apply_effects drains the whole
    // queue.
    st.effects.hooks.emplace_back(p.victim, p.thrower, c.point);
    st.apply_effects();
    EXPECT_TRUE(st.effects.hooks.empty());
    switch (c.then) {
      case Then::Dragged:
        EXPECT_EQ(e.hooked_by[v], p.thrower);
        EXPECT_EQ(e.pos[v], landed);
        EXPECT_EQ(e.special_on[a], p.victim);
        break;
      case Then::Pulls:
        EXPECT_EQ(e.hooked_by[a], p.victim);
        EXPECT_FALSE(e.hooked_by[v].has_value());
        EXPECT_EQ(e.pos[v], start);
        break;
      case Then::Released:
        EXPECT_FALSE(e.special_on[a].has_value());
        EXPECT_EQ(e.attack_phase[a], AttackPhase::Idle);
        EXPECT_EQ(e.hooked_by[v], hooked_before);
        break;
      case Then::Untouched:
        EXPECT_EQ(e.hooked_by[v], hooked_before);
        EXPECT_EQ(e.pos[v], start);
        break;
    }
  }
}

// --- whole battles ---

// Until the shot's landing is run by the projectile code, a thrown hook whose shot is gone lands
// here, on the victim where it stands; decided from the state alone so both copies agree.
void land_thrown_hooks(BattleState& st) {
  const CardDb& db = *st.combat_db();
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    // Only live units whose card has a special can be throwers.
    if (!st.ents.alive[s] || !db.card(st.ents.card[s]).special) continue;
    const auto& on = st.ents.special_on[s];
    // Skips a thrower still loading, aiming at nothing or at a dead unit, or itself held by a
    // building.
    if (!on || st.ents.special_ms[s] != 0 || !st.ents.is_live(*on) || st.ents.hooked_by[s]) continue;
    const EntityId me = st.ents.id_of(s);
    // A victim this thrower already holds has landed before.
    if (st.ents.hooked_by[on->index] == me) continue;
    // A hook still in flight is left to its shot.
    if (std::any_of(st.projectiles.begin(), st.projectiles.end(), [&](const Projectile& p) { return p.hook == me; }))
      continue;
    st.effects.hooks.emplace_back(*on, me, st.ents.pos[on->index]);
  }
}

// Each side gets two Knights, a Giant and a Cannon; battle a runs to a random tick and is saved
// and loaded into c, then both run on to tick 300 with the same landing helper before each tick.
void hooks_saved_and_loaded(unsigned seed) {
  Board b = hook_board();
  BattleState& a = *b.st;
  for (const Team side : {Team::Blue, Team::Red}) {
    const std::int32_t y = side == Team::Blue ? 200000 : 380000;
    b.put(side, "Knight", {90000, y});
    b.put(side, "Knight", {230000, y});
    b.put(side, "Giant", {160000, y});
    b.put(side, "Cannon", {side == Team::Blue ? 60000 : 260000, side == Team::Blue ? 250000 : 330000});
  }
  std::mt19937 rnd(seed);
  const std::uint32_t end = 300;
  // 20 + rnd() % 200 gives a save tick from 20 to 219, so at least 81 ticks run after the load.
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 200);
  const auto hooked_now = [](const BattleState& st) {
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s] && st.ents.hooked_by[s]) return true;
    return false;
  };
  bool dragged = false;
  for (std::uint32_t t = 0; t < save_at; ++t) {
    land_thrown_hooks(a);
    a.tick_once();
    dragged = dragged || hooked_now(a);
  }
  // Load takes the saved bytes, the shared card table and a copy of the arena; a failure carries
  // an error message.
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  for (std::uint32_t t = save_at; t < end; ++t) {
    land_thrown_hooks(a);
    a.tick_once();
    land_thrown_hooks(c);
    c.tick_once();
    // The ASSERT stops at the first tick whose hashes differ, naming the seed and the tick.
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
    dragged = dragged || hooked_now(a);
  }
  // A run in which no live unit of battle a was ever held would not test hooks at all.
  EXPECT_TRUE(dragged) << "seed " << seed << ": nothing was hooked";
}

TEST(HookBattle, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u, 41u}) hooks_saved_and_loaded(seed);
}

}  // namespace combat_hook_test
}  // namespace kobrant
