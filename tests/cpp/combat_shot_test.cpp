// Shots: the step laws, the launch point, a plain shot's flight and landing, the doomed set,
// and the strike forms of an attack.
#include <gtest/gtest.h>

#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat/path_step.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace combat_shot_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;
using combat_test::CardEdit;

// Each case starts at the origin. advance returns the point reached and the unspent budget, and
// writes the sub-unit leftover into carry. Reaching the destination spends only the distance,
// returns the rest and empties carry. In the fourth case a budget of 2 along (3, 4), a 3-4-5 line,
// comes to (1.2, 1.6): the whole part (1, 1) is the point, and the leftovers 0.2 and 0.6 show in
// carry as 13107 and 39321, roughly 0.2 and 0.6 of 65536.
TEST(CombatPath, AdvanceCarriesTheFraction) {
  struct Case {
    Vec2 to;
    std::int32_t budget;
    Vec2 point;
    std::int32_t rest;
    Vec2 carry;
  };
  const Case cases[] = {
      {{0, 0}, 50, {0, 0}, 50, {0, 0}},     {{100, 0}, 100, {100, 0}, 0, {0, 0}},
      {{100, 0}, 150, {100, 0}, 50, {0, 0}}, {{3, 4}, 2, {1, 1}, 0, {13107, 39321}},
  };
  for (const Case& c : cases) {
    // Cases that expect an empty carry start from {5, 5}, so a stale carry has to be cleared. The
    // one partial step starts from zero so its exact leftover can be compared.
    Vec2 carry = c.rest == 0 && c.point != c.to ? Vec2{} : Vec2{5, 5};
    const auto [p, rest] = path::advance({0, 0}, c.to, c.budget, carry);
    EXPECT_EQ(p, c.point);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(carry, c.carry);
  }
  Vec2 carry{};
  Vec2 p{};
  // One unit of budget toward (3000, 4000) is 0.6 and 0.8 a call. Without the carry, each call
  // would truncate to no movement at all. With it, x and y tick up one at a time and reach (3, 4)
  // on the sixth call.
  const Vec2 walk[] = {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 3}, {3, 4}};
  for (const Vec2 want : walk) {
    // The returned point feeds the next call, and the same carry object builds up across all six
    // calls.
    p = path::advance(p, {3000, 4000}, 1, carry).first;
    EXPECT_EQ(p, want);
  }
}

// A target within reach comes back as it is, off the grid: 17 and 35 are not multiples of 18. A
// clamped step is put on multiples of 18 on each axis, and the flag picks rounding down (false) or
// up (true).
TEST(CombatPath, ClampReachOnTheMillitileGrid) {
  EXPECT_EQ(path::clamp_reach({0, 0}, {17, 35}, 5, false), (Vec2{17, 35}));  // shorter than the reach
  // With reach 0 only the start survives, snapped: 20 lies between 18 and 36, so false gives 18
  // and true gives 36.
  EXPECT_EQ(path::clamp_reach({20, 0}, {1800, 0}, 0, false), (Vec2{18, 0}));
  EXPECT_EQ(path::clamp_reach({20, 0}, {1800, 0}, 0, true), (Vec2{36, 0}));
  // Rounding down goes toward negative infinity, so -1 falls to -18 on both axes rather than to 0.
  // Rounding up gives 0.
  EXPECT_EQ(path::clamp_reach({-1, -1}, {1800, 0}, 0, false), (Vec2{-18, -18}));
  EXPECT_EQ(path::clamp_reach({-1, -1}, {1800, 0}, 0, true), (Vec2{0, 0}));
  // (5400, 7200) is 18 × (300, 400), a 3-4-5 direction of length 18 × 500. A reach of 100 keeps
  // 100/500 of it, which is 18 × (60, 80) and already on the grid.
  EXPECT_EQ(path::clamp_reach({0, 0}, {18 * 300, 18 * 400}, 100, false), (Vec2{18 * 60, 18 * 80}));
}

// normalize_to returns the vector's integer length and rescales the vector in place to length 256
// by dividing each axis by that length, truncating.
TEST(CombatPath, NormalizeTo) {
  struct Case {
    Vec2 v, scaled;
    std::int32_t len;
  };
  // (3, 4) has length 5, giving 768/5 = 153 and 1024/5 = 204. (1, 1) reports 1, the floor of √2,
  // so it scales to (256, 256). (50000, 0) reports 46340, not 50000, and scales to 12800000/46340
  // = 276. The zero vector stays zero with length 0.
  const Case cases[] = {{{3, 4}, {153, 204}, 5},       {{-7, 0}, {-256, 0}, 7}, {{1, 1}, {256, 256}, 1},
                        {{50000, 0}, {276, 0}, 46340}, {{0, 0}, {0, 0}, 0}};
  for (const Case& c : cases) {
    Vec2 v = c.v;
    EXPECT_EQ(move16402::normalize_to(v, 256), c.len);
    EXPECT_EQ(v, c.scaled);
  }
}

// bearing_point goes the given distance from the first point along the bearing toward the second
// point, turned by the angle in degrees. It then snaps onto the 18-subtile grid, and the team
// chooses which way to round.
TEST(CombatLaunch, BearingPointTurnsAndMirrors) {
  // Along +x, turned +90 degrees points to +y and -90 to -y; below one millitile stays put.
  EXPECT_EQ(bearing_point({0, 0}, {18000, 0}, 1800, 90, Team::Blue), (Vec2{0, 1800}));
  EXPECT_EQ(bearing_point({0, 0}, {18000, 0}, 1800, -90, Team::Blue), (Vec2{0, -1800}));
  // 17 subtiles is under one millitile, so only the snap applies. Blue takes (-5, 5) down to (-18,
  // 0), and Red takes it up to (0, 18).
  EXPECT_EQ(bearing_point({-5, 5}, {18000, 0}, 17, 45, Team::Blue), (Vec2{-18, 0}));
  EXPECT_EQ(bearing_point({-5, 5}, {18000, 0}, 17, 45, Team::Red), (Vec2{0, 18}));
  // Coinciding points fly straight forward for the side.
  EXPECT_EQ(bearing_point({0, 0}, {0, 0}, 1800, 0, Team::Blue), (Vec2{0, 1800}));
  EXPECT_EQ(bearing_point({0, 0}, {0, 0}, 1800, 0, Team::Red), (Vec2{0, -1800}));
  // With every coordinate negated, Red's result must be exactly Blue's negated, so the two sides'
  // rounding mirror each other about the origin.
  const Vec2 blue = bearing_point({1001, 2003}, {50017, 90001}, 9000, 7, Team::Blue);
  const Vec2 red = bearing_point({-1001, -2003}, {-50017, -90001}, 9000, 7, Team::Red);
  EXPECT_EQ(blue, (Vec2{-red.x, -red.y}));
}

// launch_point places a shot's start from a start radius, a second distance, the homing flag and
// the calibration. It also reports whether the shot is fresh, which, as AFreshShotWaitsATick
// shows, holds the shot back for its first step.
TEST(CombatLaunch, LaunchPointByArm) {
  struct Case {
    CalibEdit calib;
    bool homing;
    Vec2 pos;
    bool fresh;
  };
  // Attacker at (0, 0) of the board's frame shifted to (90000, 90000); target 5400 above;
  // start radius 9000.
  const Case cases[] = {
      {{}, false, {90000, 95400}, true},  // clamped to the target's distance
      {[](Calib& c) { c.launch_past_target = LaunchPastTarget::Client15535HomingUnclamped; }, true, {90000, 99000}, true},
      {[](Calib& c) { c.projectile_step = ProjectileStep::FractionCarry; }, false, {90000, 95400}, true},
      {[](Calib& c) { c.projectile_launch = ProjectileLaunch::AttackerCentreSameTick; }, false, {90000, 90000}, false},
  };
  // Under the default calibration the 9000 start radius is cut to the 5400 gap, putting the shot
  // on the target's centre. The homing-unclamped arm lets a homing shot go the full 9000, to y
  // 99000. The same-tick arm starts the shot on the attacker's centre, not fresh.
  for (const Case& c : cases) {
    auto b = board({}, c.calib);
    const EntityId a = b.put(Team::Blue, "Musketeer", {90000, 90000});
    const EntityId t = b.put(Team::Red, "Knight", {90000, 95400});
    const LaunchPoint lp = launch_point(b.st->ents, b.st->calib, 9000, 0, false, c.homing, a.index, t.index);
    EXPECT_EQ(lp.pos, c.pos);
    EXPECT_EQ(lp.fresh, c.fresh);
  }
  // Red fires downward, with the two distances adding: 9000 + 900 = 9900 below the attacker gives
  // y 80100, far short of the target 70000 away.
  auto b = board();
  const EntityId a = b.put(Team::Red, "Musketeer", {90000, 90000});
  const EntityId t = b.put(Team::Blue, "Knight", {90000, 20000});
  EXPECT_EQ(launch_point(b.st->ents, b.st->calib, 9000, 900, false, false, a.index, t.index).pos, (Vec2{90000, 80100}));
}

// A shot of speed 18 millitiles at a point `left` subtiles away along +y.
struct Flight {
  combat_test::Board b = board();
  EntityId target;
  Projectile shot;
  std::vector<std::uint32_t> victims;
  std::vector<Projectile> fresh;
  // Tests pass `left` as multiples of the 324-subtile step, so the call on which the shot lands is
  // known in advance.
  explicit Flight(std::int32_t left) {
    // With the towers gone, the Knight is the only thing the shot can hit.
    b.clear_towers();
    target = b.put(Team::Red, "Knight", {90000, 90000 + left});
    shot.team = Team::Blue;
    shot.pos = {90000, 90000};
    shot.target = target;
    // The aim starts on the target's centre; the homing case below shows it following the target
    // once the target moves.
    shot.aim = b.st->ents.pos[target.index];
    // 18 × 18 = 324 subtiles a tick.
    shot.speed = 18 * 18;
    shot.damage = 100;
    shot.crown_pct = 35;
  }
  // The context is rebuilt on every call over the board's current state, with this Flight's own
  // victims and spawn lists. The result is true while the shot is still flying and false once it
  // has landed or ended.
  bool step() {
    CombatCtx ctx{b.st->ents, b.st->grid, *b.db, b.st->calib, b.st->dmg, b.st->effects, victims, b.st->tick, fresh};
    return step_projectile(ctx, shot);
  }
};

// At exactly 324 subtiles the first step lands, with one hit of the full 100.
TEST(CombatShot, LandsWhenTheRemainingDistanceIsOneStep) {
  Flight exact(18 * 18);
  EXPECT_FALSE(exact.step());
  ASSERT_EQ(exact.b.st->dmg.hits.size(), 1u);
  EXPECT_EQ(exact.b.st->dmg.hits[0], (Hit{exact.target, 100, false, false}));
  // At 342 subtiles the first step leaves 18 subtiles to go, and the second step lands.
  Flight more(18 * 19);
  EXPECT_TRUE(more.step());
  EXPECT_FALSE(more.step());
}

// A fresh shot does not move on its first step, so a shot one step from its target lands only on
// the second call.
TEST(CombatShot, AFreshShotWaitsATick) {
  Flight f(18 * 18);
  f.shot.fresh = true;
  // The shot is still in flight at its birth point.
  EXPECT_TRUE(f.step());
  EXPECT_EQ(f.shot.pos, (Vec2{90000, 90000}));
  EXPECT_FALSE(f.step());
}

// The target walks 500 further on; after one step the homing shot's aim has followed it. Once the
// target is removed, the shot runs out without a hit.
TEST(CombatShot, ADeadTargetTakesNothingAndAFixedSplashLandsAtItsAim) {
  Flight f(18 * 30);
  f.b.st->ents.pos[f.target.index].y += 500;  // it walked on: a homing shot re-aims
  EXPECT_TRUE(f.step());
  EXPECT_EQ(f.shot.aim, f.b.st->ents.pos[f.target.index]);
  f.b.st->ents.remove(f.target);
  while (f.step()) {
  }
  EXPECT_TRUE(f.b.st->dmg.hits.empty());

  // A fixed splash shot flies to its stored aim even though the target has moved 18001 away. It
  // lands there and, with nobody inside its area, records no hit.
  Flight s(18 * 18);
  s.shot.splash = 9000;
  s.shot.fixed = true;
  const Vec2 aim = s.shot.aim;
  s.b.st->ents.pos[s.target.index].y += 9000 + 9000 + 1;  // just out of the area
  EXPECT_FALSE(s.step());
  EXPECT_EQ(s.shot.pos, aim);
  EXPECT_TRUE(s.b.st->dmg.hits.empty());
}

// On a princess tower the shot deals its crown share: 101 × 35 % = 35.35, rounded up to 36. The
// crown bonus of 3 is added, and the plain bonus of 7 is not.
TEST(CombatShot, CrownShareAndBonusOnLanding) {
  Flight f(18 * 18);
  f.b.st->ents.kind[f.target.index] = EntityKind::PrincessTower;
  f.shot.damage = 101;
  f.shot.bonus = 7;
  f.shot.bonus_crown = 3;
  EXPECT_FALSE(f.step());
  EXPECT_EQ(f.b.st->dmg.hits.at(0).amount, 36 + 3);
}

// doomed_by_shots_in_flight marks a target in `out`, by slot, when its incoming shots together
// reach its hp plus shield and the last of them lands soon enough. Going by the case names, 12
// ticks count as 600 ms.
TEST(CombatDoomed, SumsAndTheLastLanding) {
  struct Shot {
    std::int32_t damage;
    std::int32_t ticks;  // of flight
    bool fresh;
  };
  struct Case {
    const char* what;
    std::vector<Shot> shots;
    std::int32_t hp, shield;
    bool doomed;
  };
  // 60 + 50 = 110 covers 100 + 10, but 109 does not. A 200 shot covers the unit alone, yet a
  // second shot of 13 ticks (650 ms) makes the last landing too late. A fresh shot of 12 ticks
  // counts as 13. A unit at 0 hp is doomed by any damage, but not by a shot of 0.
  const Case cases[] = {
      {"two shots cover hp and shield", {{60, 3, false}, {50, 3, false}}, 100, 10, true},
      {"one point short", {{60, 3, false}, {49, 3, false}}, 100, 10, false},
      {"the later shot needs 650 ms", {{200, 3, false}, {1, 13, false}}, 100, 0, false},
      {"600 ms is in time", {{200, 12, false}}, 100, 0, true},
      {"a fresh shot counts a tick more", {{200, 12, true}}, 100, 0, false},
      {"a unit at 0 hp", {{1, 2, false}}, 0, 0, true},
      {"a shot of no damage", {{0, 2, false}}, 0, 0, false},
  };
  for (const Case& c : cases) {
    auto b = board();
    b.clear_towers();
    const EntityId t = b.put(Team::Red, "Knight", {90000, 200000});
    b.st->ents.hp[t.index] = c.hp;
    b.st->ents.shield[t.index] = c.shield;
    std::vector<Projectile> shots;
    for (const Shot& s : c.shots) {
      Projectile p;
      p.target = t;
      p.speed = 18 * 100;
      // The shot is placed ticks × 1800 below the target and flies 1800 a tick, so `ticks` is its
      // flight time.
      p.pos = {90000, 200000 - 1800 * s.ticks};
      p.damage = s.damage;
      p.fresh = s.fresh;
      shots.push_back(p);
    }
    // sums and etas are scratch space the call fills. out is indexed by slot and read at the
    // target's index.
    std::vector<std::int64_t> sums;
    std::vector<std::int32_t> etas;
    std::vector<std::uint8_t> out;
    // Every shot in the vector is counted here, and no card table is given.
    doomed_by_shots_in_flight(b.st->ents, shots, shots.size(), b.st->calib, nullptr, sums, etas, out);
    EXPECT_EQ(out.at(t.index) != 0, c.doomed) << c.what;
  }
}

TEST(CombatDoomed, WhichShotsCountAndTheirEtas) {
  // A shot of 200 at a unit of 100: doomed when it lands within 600 ms (12 ticks of 100 native).
  struct Case {
    const char* what;
    std::function<void(Projectile&)> edit;
    std::int32_t target_y;
    bool doomed;
  };
  // 21600 at 1800 a tick is 12 ticks. A fixed shot's time comes from its aim, 5400 away or 3
  // ticks. A homing shot's time comes from the target's point 100000 away, far too late. Carriers,
  // line shots, hooks and enchant bolts are not counted.
  const Case cases[] = {
      {"plain, 12 ticks", [](Projectile&) {}, 21600, true},
      // A fixed shot flies to its aim, 3 ticks off, whatever its target's point.
      {"fixed, aim near, target far", [](Projectile& p) { p.fixed = true; p.aim = {90000, 5400}; }, 100000, true},
      {"homing, target far", [](Projectile& p) { p.aim = {90000, 5400}; }, 100000, false},
      {"a carrier", [](Projectile& p) { p.carrier = Carrier{}; }, 21600, false},
      {"a line shot", [](Projectile& p) { p.straight.emplace(); }, 21600, false},
      {"a hook", [](Projectile& p) { p.hook = EntityId{}; }, 21600, false},
      {"an enchant bolt", [](Projectile& p) { p.enchant = EnchantPayload{}; }, 21600, false},
      // 21601 subtiles: 1200 native rounded down for Blue, 1201 up for Red, a 13th tick.
      {"Blue, one subtile on", [](Projectile&) {}, 21601, true},
      {"Red, one subtile on", [](Projectile& p) { p.team = Team::Red; }, 21601, false},
  };
  for (const Case& c : cases) {
    auto b = board();
    b.clear_towers();
    const EntityId t = b.put(Team::Red, "Knight", {90000, c.target_y});
    b.st->ents.hp[t.index] = 100;
    Projectile p;
    p.team = Team::Blue;
    p.target = t;
    p.speed = 18 * 100;
    p.pos = {90000, 0};
    // The aim defaults to the target's centre, so the plain and homing cases differ only through
    // the edit.
    p.aim = b.st->ents.pos[t.index];
    p.damage = 200;
    c.edit(p);
    std::vector<std::int64_t> sums;
    std::vector<std::int32_t> etas;
    std::vector<std::uint8_t> out;
    const std::vector<Projectile> shots{p};
    // At 21601 the team picks the rounding of the flight time, so Blue's shot lands within 12
    // ticks and Red's slips into a 13th.
    doomed_by_shots_in_flight(b.st->ents, shots, 1, b.st->calib, nullptr, sums, etas, out);
    EXPECT_EQ(out.at(t.index) != 0, c.doomed) << c.what;
  }
}

// The shot's crown share rounds 101 at 35 % up to 36, and the crown bonus adds 3. That equals the
// 39 hp set below, so the shot dooms the tower exactly.
TEST(CombatDoomed, HomingOnlyAndCrownShare) {
  auto b = board([](CardDb& db) { card(db, "Mortar").projectile_homing = false; });
  // One of the board's towers, taken from the state's tower table.
  const EntityId tower = *b.st->towers[1][1];
  b.st->ents.hp[tower.index] = 36 + 3;
  Projectile p;
  p.target = tower;
  // The shot sits on the tower's centre and so lands at once.
  p.pos = b.st->ents.pos[tower.index];
  p.speed = 1800;
  p.damage = 101;
  p.crown_pct = 35;
  p.bonus = 0;  // the crown bonus, not this, counts on a tower
  p.bonus_crown = 3;
  std::vector<std::int64_t> sums;
  std::vector<std::int32_t> etas;
  std::vector<std::uint8_t> out;
  std::vector<Projectile> shots{p};
  // The card table is passed so the call can look up the firer's card for the homing check.
  doomed_by_shots_in_flight(b.st->ents, shots, 1, b.st->calib, b.db.get(), sums, etas, out);
  EXPECT_TRUE(out.at(tower.index));
  shots[0].firer_card = b.row("Mortar");  // not homing: left out under the homing-only arm
  doomed_by_shots_in_flight(b.st->ents, shots, 1, b.st->calib, b.db.get(), sums, etas, out);
  EXPECT_FALSE(out.at(tower.index));
  // A count of 0 makes the call read none of the vector's shots, even though one is present.
  doomed_by_shots_in_flight(b.st->ents, shots, 0, b.st->calib, nullptr, sums, etas, out);
  EXPECT_FALSE(out.at(tower.index));
}

// Builds a board under the given card and calibration edits, clears the towers, and puts a Blue
// attacker and a Red Knight target.
struct Strike {
  combat_test::Board b;
  EntityId a, t;
  std::vector<std::uint32_t> victims;
  Strike(const char* attacker, Vec2 at, Vec2 target_at, const CardEdit& cards = {}, const CalibEdit& calib = {})
      : b(board(cards, calib)) {
    b.clear_towers();
    a = b.put(Team::Blue, attacker, at);
    t = b.put(Team::Red, "Knight", target_at);
  }
  void fire_now(std::span<const EntityId> extra = {}) {
    // Unlike Flight, the shots this launches go straight into the state's own projectile list,
    // where the tests read them.
    CombatCtx ctx{b.st->ents, b.st->grid, *b.db, b.st->calib, b.st->dmg, b.st->effects, victims, b.st->tick, b.st->projectiles};
    // extra lists further targets for the strike's additional bolts; both random sources of the
    // state are passed.
    fire(ctx, a.index, t, extra, b.st->rng, b.st->client_rng);
  }
};

// 2700 × 18 + 18000 = 66600 subtiles between centres is the farthest the Knight's swing still
// lands.
TEST(CombatFire, TheCancelReach) {
  // Range 1200 + cancel 1500 millitiles + radii 18000.
  const std::int32_t cancel = 2700 * 18 + 18000;
  // At exactly that reach there is one hit; one subtile more, none.
  for (const auto& [off, hits] : {std::pair{cancel, 1u}, std::pair{cancel + 1, 0u}}) {
    Strike s("Knight", {90000, 90000}, {90000, 90000 + off});
    s.fire_now();
    EXPECT_EQ(s.b.st->dmg.hits.size(), hits) << off;
  }
  // Beyond the reach the extra bolts still land on the others.
  Strike s("Knight", {90000, 90000}, {90000, 90000 + cancel + 1});
  const EntityId other = s.b.put(Team::Red, "Knight", {90000, 100000});
  // The cancelled target is listed among the extras too, yet only the Knight 10000 away is hit.
  const EntityId extra[] = {other, s.t};
  s.fire_now(extra);
  ASSERT_EQ(s.b.st->dmg.hits.size(), 1u);
  EXPECT_EQ(s.b.st->dmg.hits[0].target, other);
  // A projectile attacker beyond its cancel reach launches nothing; a crown tower launches.
  const std::int32_t far = 6000 * 18 + 1500 * 18 + 18000 + 1;
  Strike m("Musketeer", {90000, 90000}, {90000, 90000 + far});
  m.fire_now();
  EXPECT_TRUE(m.b.st->projectiles.empty());
  Strike d("Musketeer", {90000, 90000}, {90000, 90000 + far}, {},
           [](Calib& c) { c.launch_beyond_cancel_range = LaunchBeyondCancelRange::Launched; });
  d.fire_now();
  EXPECT_EQ(d.b.st->projectiles.size(), 1u);
  Strike tower("Musketeer", {90000, 90000}, {90000, 90000 + far});
  // The same shot, fired by an attacker marked as a princess tower, launches despite the distance.
  tower.b.st->ents.kind[tower.a.index] = EntityKind::PrincessTower;
  tower.fire_now();
  EXPECT_EQ(tower.b.st->projectiles.size(), 1u);
}

// With homing off, the launched shot takes its speed, splash and start from the card's projectile
// data and its damage from the attacker's current value.
TEST(CombatFire, APlainShotCarriesTheAttack) {
  Strike s("BombTower", {90000, 90000}, {90000, 180000},
           [](CardDb& db) { card(db, "BombTower").projectile_homing = false; });
  s.fire_now();
  ASSERT_EQ(s.b.st->projectiles.size(), 1u);
  const Projectile& p = s.b.st->projectiles[0];
  const CardDef& bomb = s.b.db->card(s.b.row("BombTower"));
  EXPECT_EQ(p.speed, bomb.projectile->speed * 18);
  EXPECT_EQ(p.splash, bomb.projectile->radius);
  EXPECT_EQ(p.damage, s.b.st->ents.damage[s.a.index]);
  // Fixed means it flies to the aim stored at launch rather than following the target.
  EXPECT_TRUE(p.fixed);  // a non-homing splash shot
  EXPECT_TRUE(p.fresh);
  EXPECT_EQ(p.firer, s.a);
  EXPECT_EQ(p.aim, (Vec2{90000, 180000}));
  // The target is straight along +y, so the start radius shifts only y.
  EXPECT_EQ(p.pos, (Vec2{90000, 90000 + bomb.projectile_start_radius}));
  // The speed is the row's in the calibration's subtiles a tick.
  Strike fast("BombTower", {90000, 90000}, {90000, 180000}, {},
              [](Calib& c) { c.projectile_speed_to_subtiles_per_tick = 20; });
  fast.fire_now();
  EXPECT_EQ(fast.b.st->projectiles.at(0).speed, bomb.projectile->speed * 20);
  // An evolved bounce starts its first leg where the shot is born.
  Strike bounce("BombTower", {90000, 90000}, {90000, 180000}, [](CardDb& db) {
    EvoDef e;
    e.base = *db.find("BombTower");
    e.bounce = BounceDef{2, 30000};
    card(db, "BombTower").evo = e;
    card(db, "BombTower").projectile_start_radius = 9000;
  });
  bounce.b.st->cards = combat_test::let_through(*bounce.b.st, bounce.b.row("BombTower"));
  bounce.fire_now();
  const Projectile& leg = bounce.b.st->projectiles.at(0);
  ASSERT_TRUE(leg.bounce);
  // The first bounce leg starts from the shot's birth point, not from the attacker.
  EXPECT_EQ(leg.bounce->from, leg.pos);
  EXPECT_NE(leg.pos, (Vec2{90000, 90000}));
  EXPECT_EQ(leg.bounce->left, 2);
  EXPECT_EQ(leg.bounce->range, 30000);
}

TEST(CombatFire, AreaStrikesAndBuffedDamage) {
  // A self-centred area strike is never cancelled; one centred on the target is.
  for (const bool self : {true, false}) {
    // The target is 100000 away and beyond reach, while a second Knight is 10000 away. A strike
    // centred on the Valkyrie goes ahead and hits that near Knight; one centred on the target is
    // cancelled and hits no one.
    Strike s("Valkyrie", {90000, 90000}, {90000, 190000}, [&](CardDb& db) { card(db, "Valkyrie").self_as_aoe_center = self; });
    s.b.put(Team::Red, "Knight", {90000, 100000});
    s.fire_now();
    EXPECT_EQ(s.b.st->dmg.hits.size(), self ? 1u : 0u) << self;
  }
  struct Case {
    std::vector<std::int32_t> pcts;
    std::int32_t damage;
  };
  // Against a base of 100: buffs of 135 and 150 give 150, adding -1 gives 0, no buff gives 100, 50
  // gives 50, and a 0 leaves 100.
  for (const Case& c : {Case{{135, 150}, 150}, Case{{135, 150, -1}, 0}, Case{{}, 100}, Case{{50}, 50}, Case{{0}, 100}}) {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      for (const std::int32_t p : c.pcts) {
        BuffDef d;
        d.damage_pct = p;
        db.buffs.push_back(d);
      }
    });
    s.b.st->ents.damage[s.a.index] = 100;
    // Each slot's id is set one past its new buff row's index.
    for (std::size_t k = 0; k < c.pcts.size(); ++k)
      s.b.st->ents.buff(s.a.index, k).id = static_cast<std::uint16_t>(s.b.db->buffs.size() - c.pcts.size() + k + 1);
    s.fire_now();
    ASSERT_EQ(s.b.st->dmg.hits.size(), 1u);
    EXPECT_EQ(s.b.st->dmg.hits[0].amount, c.damage);
  }
}

TEST(CombatFire, VariableDamageByProgress) {
  struct Case {
    std::int32_t progress, damage;
  };
  // With progress below 2000 the unit's own 100 is dealt. From 2000 to 3999 it is 200 scaled to
  // 512, and from 4000 it is 400 scaled to 1024.
  for (const Case& c : {Case{1999, 100}, Case{2000, 200}, Case{3999, 200}, Case{4000, 400}}) {
    Strike s("Knight", {90000, 90000}, {90000, 100000},
             [](CardDb& db) { card(db, "Knight").variable_damage = VariableDamageDef{200, 400, 2000, 2000}; });
    s.b.st->ents.damage[s.a.index] = 100;
    s.b.st->ents.attack_ms[s.a.index] = c.progress;
    s.fire_now();
    // damage2 and damage3 are scaled to level 11 (256 %).
    const std::int32_t want = c.damage == 100 ? 100 : c.damage * 256 / 100;
    EXPECT_EQ(s.b.st->dmg.hits.at(0).amount, want) << c.progress;
  }
}

TEST(CombatFire, EnchantBonusAttacks) {
  struct Case {
    EnchantBonusAttacks arm;
    std::uint32_t count;
    bool bonus;
  };
  // Under EveryThirdFromEnchant the bonus falls on counts 3 and 6 but not on 0 or 4. Under
  // FirstThree it falls on counts 1 to 3 and stops at 4.
  const Case cases[] = {{EnchantBonusAttacks::EveryThirdFromEnchant, 0, false},
                        {EnchantBonusAttacks::EveryThirdFromEnchant, 3, true},
                        {EnchantBonusAttacks::EveryThirdFromEnchant, 4, false},
                        {EnchantBonusAttacks::EveryThirdFromEnchant, 6, true},
                        {EnchantBonusAttacks::FirstThree, 1, true},
                        {EnchantBonusAttacks::FirstThree, 3, true},
                        {EnchantBonusAttacks::FirstThree, 4, false}};
  for (const Case& c : cases) {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [](CardDb& db) {
      EnchantDef e;
      e.period = 3;
      e.added = 40;
      card(db, "Archer").enchant = e;
    }, [&](Calib& cal) {
      cal.enchant_bonus_attacks = c.arm;
      cal.enchant_bonus_level = EnchantBonusLevel::Flat;
    });
    s.b.st->ents.damage[s.a.index] = 100;
    // The enchant comes from the Archer row at level 11, with the case's count in the slot's
    // fourth field.
    s.b.st->ents.enchant[s.a.index] = EnchantSlot{s.t, s.b.row("Archer"), 11, c.count, 0};
    s.fire_now();
    // The Flat level adds the 40 unscaled, so a bonus attack deals 140.
    EXPECT_EQ(s.b.st->dmg.hits.at(0).amount, c.bonus ? 140 : 100) << c.count;
  }
}

TEST(CombatFire, StrikeFormsAndWhatTheirHitsCarry) {
  // The Knight deals 100 (level 11: 256 % on the scaled values).
  const auto hit_of = [](Strike& s) {
    // The unit's damage is forced to 100 before each strike, so every expected value is measured
    // from that base.
    s.b.st->ents.damage[s.a.index] = 100;
    s.fire_now();
    return s.b.st->dmg.hits.at(0).amount;
  };
  // A combo's stage 0 deals the unit's own damage; stage 1 its stage damage scaled.
  for (const auto& [ix, want] : {std::pair{0, 100}, std::pair{1, 50 * 256 / 100}}) {
    // Stage 0 deals the forced 100, not 70 scaled. Stage 1 deals 50 × 256 / 100 = 128.
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [](CardDb& db) {
      ComboDef c;
      c.order = {0, 1};
      c.len = 2;
      c.stages[0].damage = 70;
      c.stages[1].damage = 50;
      card(db, "Knight").combo = c;
    });
    s.b.st->ents.combo_ix[s.a.index] = static_cast<std::uint8_t>(ix);
    EXPECT_EQ(hit_of(s), want) << ix;
  }
  // The alternate melee strike of a ground-only selector passes over a target in the air: the
  // attack goes on as if there were no selector.
  for (const bool flying : {false, true}) {
    // attack_seq 1 picks the alternate strike. Its 30 scales to 76 on a ground target, and a
    // flying target gets the plain 100.
    Strike s("Knight", {90000, 90000}, {90000, 100000},
             [](CardDb& db) { card(db, "Knight").attack_select = AttackSelectDef{0, true, 30}; });
    s.b.st->ents.attack_seq[s.a.index] = 1;
    s.b.st->ents.flying[s.t.index] = flying;
    EXPECT_EQ(hit_of(s), flying ? 100 : 30 * 256 / 100) << flying;
  }
  // On a crown tower: the crown share of the damage plus the enchant's crown bonus.
  {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [](CardDb& db) {
      EnchantDef e;
      e.period = 1;
      e.added = 40;
      e.added_crown = 10;
      card(db, "Archer").enchant = e;
    }, [](Calib& cal) { cal.enchant_bonus_level = EnchantBonusLevel::Flat; });
    s.b.st->ents.kind[s.t.index] = EntityKind::PrincessTower;
    s.b.st->ents.enchant[s.a.index] = EnchantSlot{s.t, s.b.row("Archer"), 11, 1, 0};
    const std::int32_t pct = s.b.db->card(s.b.row("Knight")).crown_tower_damage_percent;
    // The enchant has period 1 and so adds its crown bonus of 10 on this first count. That is
    // added on top of the Knight's crown share of 100, rounded up.
    EXPECT_EQ(hit_of(s), crown_share(CrownRounding::CeilKeptShare, 100, pct) + 10);
  }
  // The strike's buff lands before its damage when the card says so.
  for (const bool first : {false, true}) {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      db.buffs.push_back(BuffDef{});
      card(db, "Knight").attack_buff = BuffApply{static_cast<BuffRow>(db.buffs.size() - 1), 500};
      card(db, "Knight").attack_buff_first = first;
    });
    hit_of(s);
    ASSERT_EQ(s.b.st->effects.buffs.size(), 1u);
    // The queued buff's before_damage flag follows the card's attack_buff_first.
    EXPECT_EQ(s.b.st->effects.buffs[0].before_damage, first);
  }
  // A custom first shot deals its own damage, scaled by level.
  {
    // The custom first shot sets speed 40 (× 18 = 720), damage 30 scaled by the Musketeer's level
    // 11 multiplier, splash 2000 and crown share 50, instead of the attacker's own values.
    Strike s("Musketeer", {90000, 90000}, {90000, 150000},
             [](CardDb& db) { card(db, "Musketeer").custom_first_projectile = CustomShotDef{40, 30, 2000, true, true, 50}; });
    s.fire_now();
    ASSERT_EQ(s.b.st->projectiles.size(), 1u);
    EXPECT_EQ(s.b.st->projectiles[0].splash, 2000);
    EXPECT_EQ(s.b.st->projectiles[0].damage, 30 * *level_multiplier(*s.b.db, s.b.row("Musketeer"), 11) / 100);
    EXPECT_EQ(s.b.st->projectiles[0].crown_pct, 50);
    EXPECT_EQ(s.b.st->projectiles[0].speed, 40 * 18);
  }
}

TEST(CombatFire, AttackBuffTimeAndPulse) {
  // The Knight (level 11, 256 %) strikes with a buff of the given time and pulse columns.
  struct Case {
    const char* what;
    DirectHitBuffCountdown countdown;
    BuffPulseAmount law;
    std::int32_t time_ms, dps, hps, every_ms;
    std::int32_t time_after, pulse;
  };
  // The countdown arm decides the buff's time after landing. LandingTick takes one 50 ms tick off
  // at once, so 1000 becomes 950 and 50 becomes 0; ResolveLanding keeps the full time. The pulse
  // is 0 when there is no period or a period below 1.
  const Case cases[] = {
      {"landing tick", DirectHitBuffCountdown::Client15535LandingTick, BuffPulseAmount::ScaledPerSecondTimesFrequency,
       1000, 0, 0, 0, 950, 0},
      {"landing tick, one tick long", DirectHitBuffCountdown::Client15535LandingTick,
       BuffPulseAmount::ScaledPerSecondTimesFrequency, 50, 0, 0, 0, 0, 0},
      {"resolve landing", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::ScaledPerSecondTimesFrequency, 50,
       0, 0, 0, 50, 0},
      // 3 x 256 / 100 = 7, x 500 / 1000 = 3; the other law: 500 x 3 / 1000 = 1, x 256 / 100 = 2.
      {"scaled per second", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::ScaledPerSecondTimesFrequency,
       1000, 3, 0, 500, 1000, 3},
      {"per pulse first", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::PerSecondTimesFrequency, 1000, 3,
       0, 500, 1000, 2},
      {"a heal", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::ScaledPerSecondTimesFrequency, 1000, 0, 40,
       1000, 1000, -102},
      {"no period", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::ScaledPerSecondTimesFrequency, 1000, 100,
       0, 0, 1000, 0},
      {"a period below 1", DirectHitBuffCountdown::ResolveLanding, BuffPulseAmount::ScaledPerSecondTimesFrequency,
       1000, 100, 0, -100, 1000, 0},
  };
  // A heal of 40 a second every 1000 ms scales to 40 × 256 / 100 = 102 and comes out as a pulse of
  // -102.
  for (const Case& c : cases) {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      BuffDef d;
      d.damage_per_second = c.dps;
      d.heal_per_second = c.hps;
      d.hit_frequency_ms = c.every_ms;
      db.buffs.push_back(d);
      card(db, "Knight").attack_buff = BuffApply{static_cast<BuffRow>(db.buffs.size() - 1), c.time_ms};
    }, [&](Calib& cal) {
      cal.direct_hit_buff_countdown = c.countdown;
      cal.buff_pulse_amount = c.law;
    });
    s.fire_now();
    ASSERT_EQ(s.b.st->effects.buffs.size(), 1u) << c.what;
    // Time and pulse are read from the single effect the strike queued, before any tick runs.
    EXPECT_EQ(s.b.st->effects.buffs[0].time_ms, c.time_after) << c.what;
    EXPECT_EQ(s.b.st->effects.buffs[0].pulse_amount, c.pulse) << c.what;
  }
}

TEST(CombatFire, EnchantBonusLevelAndMultiplier) {
  // An added 3 at 500 per mille for the Knight (level 11): the bonus is scaled at the enchant's
  // level, the attacker's or not at all, with the per mille taken before or after the level.
  struct Case {
    EnchantBonusLevel level;
    EnchantMultiplier multiplier;
    std::int32_t slot_level;
  };
  // The per-attacker entry for the Knight gives 500 per mille on the added 3. The slot level of 1
  // against 11 shows which level each arm reads.
  const Case cases[] = {{EnchantBonusLevel::Instigator, EnchantMultiplier::Level1ThenScaled, 11},
                        {EnchantBonusLevel::Instigator, EnchantMultiplier::OfScaled, 11},
                        {EnchantBonusLevel::Instigator, EnchantMultiplier::Level1ThenScaled, 1},
                        {EnchantBonusLevel::Carrier, EnchantMultiplier::Level1ThenScaled, 1},
                        {EnchantBonusLevel::Flat, EnchantMultiplier::Level1ThenScaled, 11}};
  for (const Case& c : cases) {
    Strike s("Knight", {90000, 90000}, {90000, 100000}, [](CardDb& db) {
      EnchantDef e;
      e.period = 1;
      e.added = 3;
      e.per_attacker = {{*db.find("Knight"), 500, 1000}};
      card(db, "Archer").enchant = e;
    }, [&](Calib& cal) {
      cal.enchant_bonus_level = c.level;
      cal.enchant_multiplier = c.multiplier;
    });
    s.b.st->ents.damage[s.a.index] = 100;
    const std::uint16_t archer = s.b.row("Archer");
    s.b.st->ents.enchant[s.a.index] = EnchantSlot{s.t, archer, c.slot_level, 1, 0};
    s.fire_now();
    // The Carrier arm reads the multiplier at 11, the attacker's level, even when the slot says 1.
    // The others read the slot's level.
    const std::int32_t pct = *level_multiplier(*s.b.db, archer, c.level == EnchantBonusLevel::Carrier ? 11 : c.slot_level);
    // At a multiplier of 256 the bonus is 2 under Level1ThenScaled (3 × 500 / 1000 = 1, then × 256
    // / 100) and 3 under OfScaled (3 × 256 / 100 = 7, then × 500 / 1000). Flat gives 1.
    std::int32_t bonus = 3 * 500 / 1000;
    if (c.level != EnchantBonusLevel::Flat)
      bonus = c.multiplier == EnchantMultiplier::OfScaled ? 3 * pct / 100 * 500 / 1000 : 3 * 500 / 1000 * pct / 100;
    EXPECT_EQ(s.b.st->dmg.hits.at(0).amount, 100 + bonus)
        << static_cast<int>(c.level) << " " << static_cast<int>(c.multiplier) << " " << c.slot_level;
  }
}

// The exact root on both sides of the width switch and at the ends of the range: the floor
// root, where the double root may land one off.
TEST(CombatPath, ExactRootIsTheFloorAtEveryWidth) {
  // INT64_MAX's floor root is 3037000499, since 3037000500² already exceeds it.
  constexpr std::int64_t kMax = INT64_MAX;
  struct Case {
    std::int64_t n;
    std::int64_t root;
  };
  // Negative input gives 0. 2^62 - 1 and 2^62 sit on either side of the root 2^31, and the last
  // two cases pin the largest square that fits in 64 bits and the number one below it.
  const Case cases[] = {
      {-5, 0},
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {99, 9},
      {(std::int64_t{1} << 62) - 1, 2147483647},
      {std::int64_t{1} << 62, 2147483648},
      {kMax, 3037000499},
      {3037000499LL * 3037000499LL, 3037000499},
      {3037000499LL * 3037000499LL - 1, 3037000498},
  };
  for (const Case& c : cases) EXPECT_EQ(isqrt_exact(c.n), c.root) << c.n;
  // Squares and their neighbours where a double cannot hold every integer.
  for (std::int64_t r = (std::int64_t{1} << 26) - 3; r < (std::int64_t{1} << 26) + 3; ++r) {
    EXPECT_EQ(isqrt_exact(r * r), r);
    EXPECT_EQ(isqrt_exact(r * r - 1), r - 1);
  }
  // Roots up to 2^31 have squares up to 2^62, the top of the range the first cases probe.
  for (std::int64_t r = 2147483640; r <= 2147483648; ++r) {
    EXPECT_EQ(isqrt_exact(r * r), r);
    EXPECT_EQ(isqrt_exact(r * r - 1), r - 1);
  }
}

}  // namespace combat_shot_test
}  // namespace kobrant
