/*
 * Tests the pushback ladder and the unit data it moves on. `start_pushback` turns a push source
 * and strength into a `LadderStart` of target point and starting speed. `pushback_step` then
 * advances one body a tick at a time: the caller feeds back `pos` and `remaining` until `active`
 * turns false. `blocked_or_water` and `nearest_land` settle bodies onto dry cells. `arm_ladder`
 * starts a ladder on an entity, `Body::of_entity` builds the body view from entity fields, and
 * `effective_speed` with `buffed_tick_ms` compose buff speeds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "move/ladder.hpp"

namespace kobrant {
namespace move_ladder_test {

using namespace move16402;

// Ground layer 0 by default; flags set so the body takes part in every collision check.
Body lone(Vec2 pos, std::uint8_t layer = 0) {
  Body b;
  b.pos = b.index_pos = pos;
  b.radius = 300;
  b.mass = 4;
  b.layer = layer;
  b.mobile = b.alive = b.collidable = b.heading_counts = true;
  return b;
}

TEST(MoveLadder, Start) {
  struct Case {
    Vec2 pos, src;
    std::int32_t strength, max_len;
    std::optional<Vec2> zero;
    std::optional<LadderStart> out;
  };
  // The push points from src through pos. At {-3, -4} a strength of 100 lands at {60, 80}, 100
  // along that line. A strength above max_len is cut to max_len. A zero or negative strength, or a
  // zero max_len, starts nothing. When pos equals src, the optional zero direction alone decides.
  const Case cases[] = {
      {{0, 0}, {0, -1}, 1800, 40000, std::nullopt, LadderStart{{0, 1800}, 300}},
      {{0, 0}, {0, -1}, 50000, 40000, std::nullopt, LadderStart{{0, 40000}, 1425}},
      {{0, 0}, {0, -1}, 1000, 40000, std::nullopt, LadderStart{{0, 1000}, 225}},
      {{0, 0}, {0, -1}, 25, 40000, std::nullopt, LadderStart{{0, 25}, 25}},
      {{0, 0}, {0, -1}, 26, 40000, std::nullopt, LadderStart{{0, 26}, 50}},
      {{0, 0}, {0, -1}, 76, 40000, std::nullopt, LadderStart{{0, 76}, 75}},
      {{0, 0}, {-3, -4}, 100, 40000, std::nullopt, LadderStart{{60, 80}, 75}},
      {{0, 0}, {0, -1}, 0, 40000, std::nullopt, std::nullopt},
      {{0, 0}, {0, -1}, -5, 40000, std::nullopt, std::nullopt},
      {{0, 0}, {0, -1}, 100, 0, std::nullopt, std::nullopt},
      {{7, 7}, {7, 7}, 1000, 40000, std::nullopt, std::nullopt},
      {{7, 7}, {7, 7}, 1000, 40000, Vec2{-1, 0}, LadderStart{{-993, 7}, 225}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(start_pushback(c.pos, c.src, c.strength, c.max_len, c.zero), c.out) << c.strength << " " << c.src.x;
}

// Replays the ladder the way the Move phase does, writing each tick's position back into the body
// list before the next step.
TEST(MoveLadder, RunOfALoneBody) {
  const Arena& a = shipped_arena();
  const std::vector<Body> bodies{lone({5000, 5000})};
  Vec2 pos = bodies[0].pos;
  std::int32_t remaining = 300;
  std::vector<std::int32_t> steps;
  bool active = true;
  while (active) {
    std::vector<Body> now{bodies};
    now[0].pos = pos;
    const LadderTick t = pushback_step(now, 0, {5000, 6800}, remaining, 0, false, a);
    steps.push_back(t.pos.y - pos.y);
    pos = t.pos;
    remaining = t.remaining;
    active = t.active;
  }
  // Each step is the speed after its 25 drop, capped at 250. So 300 gives 250, 275 gives 250, 250
  // gives 225, down to 0 gives -25, which ends the ladder. The steps sum to 1600.
  EXPECT_EQ(steps, (std::vector<std::int32_t>{250, 250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 0, -25}));
  EXPECT_EQ(pos.y - 5000, 1600);
  EXPECT_EQ(remaining, -25);

  // A target 100 away with speed 400 is reached exactly, never overshot, and the speed still drops
  // by 25.
  const LadderTick near = pushback_step(bodies, 0, {5000, 5100}, 400, 0, false, a);
  EXPECT_EQ(near.pos, (Vec2{5000, 5100}));
  EXPECT_EQ(near.remaining, 375);
}

TEST(MoveLadder, LastTicksRunNoScan) {
  const Arena& a = shipped_arena();
  // A neighbour overlapping the unit pushes it only while the speed is above 0.
  std::vector<Body> pair{lone({5000, 5000}), lone({5000, 5200})};
  // Speed 25 drops to 0 and stays active, and the overlapping neighbour at +y still shoves the
  // unit toward -y.
  const LadderTick pushed = pushback_step(pair, 0, {5000, 3000}, 25, 0, false, a);
  EXPECT_EQ(pushed.remaining, 0);
  EXPECT_TRUE(pushed.active);
  EXPECT_LT(pushed.pos.y, 5000);
  // At speed 0 the step is the back step of -25, away from the target, and the neighbour is
  // ignored.
  const LadderTick zero = pushback_step(pair, 0, {5000, 3000}, 0, 0, false, a);
  EXPECT_EQ(zero.pos, (Vec2{5000, 5025}));
  EXPECT_EQ(zero.remaining, -25);
  EXPECT_FALSE(zero.active);
  // Speed 10 drops to -15, so the unit moves 15 back and the ladder ends.
  const LadderTick short_one = pushback_step(std::vector<Body>{lone({5000, 5000})}, 0, {5000, 3000}, 10, 0, false, a);
  EXPECT_EQ(short_one.pos, (Vec2{5000, 5015}));
  EXPECT_EQ(short_one.remaining, -15);
  EXPECT_FALSE(short_one.active);
}

TEST(MoveLadder, WaterAndEdges) {
  const Arena& a = shipped_arena();
  // Finds the first water row in column 0; cells are 500 wide, so the cell centre is 250 in.
  std::int32_t r = 0;
  while ((a.cell_at(0, r) & a.bit_water) == 0) ++r;
  const Vec2 wet{250, r * 500 + 250};
  ASSERT_TRUE(blocked_or_water(wet, a));
  const Vec2 land = nearest_land(wet, a);
  EXPECT_FALSE(blocked_or_water(land, a));
  // Points outside the arena count as blocked: x of -1 and x of 18000 are out, while 17999 is the
  // last point inside.
  EXPECT_TRUE(blocked_or_water({-1, 5000}, a));
  EXPECT_TRUE(blocked_or_water({18000, 5000}, a));
  EXPECT_FALSE(blocked_or_water({17999, 5000}, a));
  // Off-arena points come back to the nearest cell centre, the corner centre for a point past both
  // far edges.
  EXPECT_EQ(nearest_land({-100, 5000}, a), (Vec2{250, 5000}));
  EXPECT_EQ(nearest_land({20000, 40000}, a), (Vec2{17750, 31750}));

  // The cost of a candidate is its larger offset plus 53 / 128 of the smaller: with every cell
  // water but two, (1250, 1250) off costs 1767 and wins over (1750, 250) at 1853, though the
  // latter comes first in the scan.
  Arena wet_all = a;
  // Copies the shipped arena and floods every cell, so only the two cells dried below can win.
  for (auto& c : wet_all.cells) c |= wet_all.bit_water;
  const auto dry = [&](std::int32_t col, std::int32_t row) {
    wet_all.cells[static_cast<std::size_t>(row) * wet_all.cols + col] &= static_cast<std::uint8_t>(~wet_all.bit_water);
  };
  dry(12, 12);  // (6250, 6250)
  dry(13, 10);  // (6750, 5250)
  EXPECT_EQ(nearest_land({5000, 5000}, wet_all), (Vec2{6250, 6250}));
  // A ground body on water is ejected before its step; a flier is not.
  const LadderTick ground = pushback_step(std::vector<Body>{lone(wet)}, 0, land, 100, 0, false, a);
  EXPECT_FALSE(blocked_or_water(ground.pos, a));
  // A layer-1 body stays over the water and simply steps 75 forward, from speed 100 less 25.
  const LadderTick flier = pushback_step(std::vector<Body>{lone(wet, 1)}, 0, {wet.x, wet.y + 1000}, 100, 0, false, a);
  EXPECT_EQ(flier.pos, (Vec2{wet.x, wet.y + 75}));
}

TEST(MoveLadder, ArmingFirstWins) {
  auto b = combat_test::board();
  b.clear_towers();
  const EntityId k = b.put(Team::Blue, "Knight", {90000, 90000});
  BattleState& st = *b.st;
  // The unit at world {90000, 90000} is native {5000, 5000}, so this source is 1000 below it and
  // pushes toward +y. A strength of 1000 gives speed 225, as in the Start cases.
  EXPECT_FALSE(st.arm_ladder(k.index, {5000, 4000}, 1000, Team::Red, true));  // refused by a displacement
  EXPECT_TRUE(st.arm_ladder(k.index, {5000, 4000}, 1000, Team::Red, false));
  EXPECT_EQ(st.ents.push_target[k.index], (Vec2{5000, 6000}));
  EXPECT_EQ(st.ents.push_speed[k.index], 225);
  // While push_active is set, a second arm is refused even with a larger strength, and the first
  // speed stays.
  EXPECT_FALSE(st.arm_ladder(k.index, {5000, 6000}, 5000, Team::Red, false));  // a running ladder wins
  EXPECT_EQ(st.ents.push_speed[k.index], 225);

  // From the unit's own point: along x by the parity of its team number.
  st.ents.push_active[k.index] = false;
  // The source equals the unit's point, so there is no line to push along and the team number's
  // parity picks +x or -x.
  EXPECT_TRUE(st.arm_ladder(k.index, {5000, 5000}, 1000, Team::Red, false));
  const std::int32_t sign = st.ents.team_seq[k.index] % 2 == 0 ? 1 : -1;
  EXPECT_EQ(st.ents.push_target[k.index], (Vec2{5000 + sign * 1000, 5000}));
}

TEST(MoveBody, OfEntity) {
  auto b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Red, "Knight", {90000, 90018});
  const EntityId other = b.put(Team::Blue, "Knight", {0, 0});
  const std::uint32_t s = k.index;
  Body body = Body::of_entity(st, s);
  // World coordinates are divided by 18: 90018 becomes 5001. Red maps to team 1.
  EXPECT_EQ(body.pos, (Vec2{5000, 5001}));
  EXPECT_EQ(body.index_pos, body.pos);
  EXPECT_EQ(body.team, 1);
  EXPECT_EQ(body.seq, st.ents.creation_seq[s]);
  // The radius is passed in native units, also divided by 18.
  EXPECT_EQ(body.mass, body_mass(st.ents.mass[s], st.ents.radius[s] / 18));
  EXPECT_TRUE(body.mobile && body.alive && body.collidable && body.heading_counts);
  EXPECT_FALSE(body.avoid_static || body.group_walker);

  struct Case {
    const char* what;
    std::function<void(Entities&)> set;
    bool collidable;
  };
  const Case cases[] = {
      {"stunned", [&](Entities& e) { e.stun_ms[s] = 500; }, true},
      {"hooked", [&](Entities& e) { e.hooked_by[s] = other; }, false},
      {"jumping", [&](Entities& e) { e.jumping[s] = true; }, false},
      {"dashing", [&](Entities& e) { e.dash_state[s] = DashState::Dashing; }, false},
      {"riding a live mount", [&](Entities& e) { e.attached_to[s] = other; }, false},
      {"on a dead mount", [&](Entities& e) { e.attached_to[s] = EntityId{other.index, other.generation + 1}; }, true},
      {"under ground", [&](Entities& e) { e.tunnel_dest[s] = Vec2{1, 1}; }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the same entities, so one case's flag does not leak into the next.
    Entities saved = st.ents;
    c.set(st.ents);
    EXPECT_EQ(Body::of_entity(st, s).collidable, c.collidable) << c.what;
    st.ents = saved;
  }
  // A positive stagger marks the body as a static obstacle to others; setting it back to 0
  // isolates the attack-phase check.
  st.ents.stagger_ms[s] = 100;
  EXPECT_TRUE(Body::of_entity(st, s).avoid_static);  // a waiting member is a static obstacle
  st.ents.stagger_ms[s] = 0;
  st.ents.attack_phase[s] = AttackPhase::Windup;
  EXPECT_FALSE(Body::of_entity(st, s).heading_counts);
}

TEST(MoveSpeed, Composition) {
  std::uint16_t rage = 0, slow = 0, slower = 0, zero = 0, stop = 0, rage2 = 0, up3 = 0, down2 = 0;
  auto b = combat_test::board([&](CardDb& db) {
    const auto add = [&](std::int32_t pct) {
      BuffDef d;
      d.speed_pct = pct;
      db.buffs.push_back(d);
      // Ids are 1-based, so id 0 in a slot means an empty slot.
      return static_cast<std::uint16_t>(db.buffs.size());  // the slot's id: row + 1
    };
    rage = add(135);
    slow = add(-35);
    slower = add(-50);
    zero = add(0);
    stop = add(-150);
    rage2 = add(150);
    up3 = add(103);
    down2 = add(-2);
  });
  b.clear_towers();
  const EntityId k = b.put(Team::Blue, "Knight", {90000, 90000});
  BattleState& st = *b.st;
  const std::uint32_t s = k.index;
  struct Case {
    std::int32_t speed;
    std::vector<std::uint16_t> ids;
    std::int32_t walk;
    std::int32_t tick_ms;
  };
  // With any buff present, the results shown are whole multiples of 18: 1081 with the zero-percent
  // buff gives 1080. A slow past -100 gives 0 speed and 0 tick time.
  const Case cases[] = {
      {1080, {}, 1080, 50},           {1081, {}, 1081, 50},          {1081, {zero}, 1080, 50},
      {1080, {rage}, 1458, 67},       {1080, {slow}, 702, 32},       {1080, {rage, slow}, 936, 43},
      {1080, {slow, slower}, 540, 25}, {1080, {stop}, 0, 0},
      {3600, {stop}, 0, 0},             {1080, {rage, rage2}, 1620, 75},  // only the strongest speed-up
      {1080, {up3, down2}, 1062, 50},   // the doubled tick keeps its half millisecond: not 49
  };
  for (const Case& c : cases) {
    st.ents.speed[s] = c.speed;
    // Clears all four slots first, so a shorter id list leaves no buff from the previous case.
    for (std::size_t i = 0; i < 4; ++i) st.ents.buff(s, i) = BuffSlot{};
    for (std::size_t i = 0; i < c.ids.size(); ++i) st.ents.buff(s, i).id = c.ids[i];
    EXPECT_EQ(st.effective_speed(s), c.walk) << c.speed << " with " << c.ids.size();
    EXPECT_EQ(st.buffed_tick_ms(s), c.tick_ms) << c.speed << " with " << c.ids.size();
  }
  // One multiplier: the first slot that has one decides alone.
  st.calib.buff_speed_composition = BuffSpeedComposition::SingleMultiplierFloor;
  // The zero-percent buff in slot 0 carries no multiplier, so the slow in slot 1 decides: 1080 ×
  // 0.65 = 702. The rage in slot 2 is ignored.
  st.ents.speed[s] = 1080;
  st.ents.buff(s, 0).id = zero;
  st.ents.buff(s, 1).id = slow;
  st.ents.buff(s, 2).id = rage;
  EXPECT_EQ(st.effective_speed(s), 702);
  // A slow past -100 stops the unit; it never walks backward.
  st.ents.buff(s, 1).id = stop;
  EXPECT_EQ(st.effective_speed(s), 0);
}

TEST(MoveSpeed, AChargedUnitsMultiplierOnItsNativeSpeed) {
  auto b = combat_test::board([](CardDb& db) { combat_test::card(db, "Knight").charge = ChargeDef{250, 0, 200}; });
  b.clear_towers();
  BattleState& st = *b.st;
  const std::uint32_t s = b.put(Team::Blue, "Knight", {90000, 90000}).index;
  // 1081 is 60 × 18 plus 1. Charging turns the native 60 into 120 and drops the remainder.
  st.ents.speed[s] = 1081;  // 60 native and a remainder
  EXPECT_EQ(st.effective_speed(s), 1081);
  st.ents.charged[s] = true;
  EXPECT_EQ(st.effective_speed(s), 18 * 120);
  // Under this meaning the charge multiplier leaves the walk speed untouched, remainder included.
  st.calib.charge_multiplier_meaning = ChargeMultiplierMeaning::AccumulationRate;
  EXPECT_EQ(st.effective_speed(s), 1081);
}

}  // namespace move_ladder_test
}  // namespace kobrant
