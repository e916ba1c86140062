// The Move phase's evolution passes on made-up evolved forms: snipers aiming down their lane,
// spears counting down at their buffed pace, rams striking once per charge, stage counts that
// decay, and winds that pulse over the box ahead of them.
#include <gtest/gtest.h>

#include "card/level.hpp"
#include "card_table_support.hpp"

namespace kobrant {
namespace move_evo_passes_test {

using card_table_support::copy_named;
using card_table_support::push;

// Each value's offset from Fixture::first_buff gives its BuffRow; the winds below hand out Ally
// and Enemy, and the spear and stage cases carry Rage, Slow, Freeze or Halt.
enum class PaceBuff : std::uint16_t { Rage, Slow, Freeze, Ally, Enemy, Halt, Count };

// The percentages are what the spear cases turn into per-tick paces: at 50 ms a tick, Rage 135
// gives 50 × 1.35 = 67.5, kept as 67, and Slow -35 gives 50 × 0.65 = 32.5, kept as 32.
BuffDef pace_buff(PaceBuff b) {
  BuffDef d;
  switch (b) {
    case PaceBuff::Rage: d.speed_pct = 135; break;
    case PaceBuff::Slow: d.speed_pct = -35; break;
    // Freeze zeroes both the walk and the attack pace, so it differs from Halt in the stage cases
    // under the speed-and-hit-speed arm.
    case PaceBuff::Freeze:
      d.speed_pct = -100;
      d.hit_speed_pct = -100;
      break;
    case PaceBuff::Halt: d.speed_pct = -100; break;  // stops the feet, not the swing
    // Ally, Enemy and Count fall here; only their rows matter to the winds, not this pace.
    default: d.speed_pct = 10; break;
  }
  return d;
}

// Adds the first buff row that table_with_buffs hands back, so a PaceBuff can be turned into a row
// after the table is built.
struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  // Plain offset: with first_buff 40, Slow gives row 41 and Halt row 45.
  BuffRow buff(PaceBuff b) const { return static_cast<BuffRow>(first_buff + static_cast<std::uint16_t>(b)); }
};

// Lane of the sniper: 5 to 12 tiles ahead, 1500 wide for a pick and 3000 for a held aim.
SnipeDef snipe_block(bool skip_pending) {
  SnipeDef s;
  // Two shots is also what SnipeBoard seeds by default, so the ammo test sets the count on the
  // board instead.
  s.ammo = 2;
  s.min = 90000;
  s.max = 216000;
  s.clip = 1500;
  s.locked_clip = 3000;
  // Decides whether units already marked by shots in flight are passed over; TestSniperPending
  // sets it, TestSniper does not.
  s.skip_pending = skip_pending;
  // Keeps crown towers out of the pick, which the tower case of the lane test checks.
  s.skip_towers = true;
  return s;
}

// Builds one card table for every test: the buff rows first, then evolved copies of Musketeer and
// Knight, then a Knight that shrugs off pushes.
Fixture build() {
  Fixture out;
  // Writes out.first_buff as a side effect, so the buff lambda below must read it only after this
  // call.
  CardDb db = card_table_support::table_with_buffs<PaceBuff>("PaceBuff", pace_buff, out.first_buff);
  // The same offset as Fixture::buff, needed because out is not yet finished while the wind block
  // is made.
  const auto buff = [&](PaceBuff b) { return static_cast<BuffRow>(out.first_buff + static_cast<std::uint16_t>(b)); };
  std::vector<CardRow> made;
  const auto evolved = [&](const std::string& from, const std::string& name, EvoDef e) {
    card_table_support::push_evolved(db, made, from, name, std::move(e));
  };
  EvoDef sniper;
  sniper.snipe = snipe_block(false);
  evolved("Musketeer", "TestSniper", sniper);
  // The same EvoDef is reused, so the pending variant differs only in its snipe block.
  sniper.snipe = snipe_block(true);
  evolved("Musketeer", "TestSniperPending", sniper);

  EvoDef spear;
  spear.spear = SpearDef{};
  // 36000 and 108000 are 2 and 6 tiles of 18000, the ring the throw tests check.
  spear.spear->min = 36000;
  spear.spear->max = 108000;
  evolved("Musketeer", "TestSpear", spear);

  EvoDef ram;
  // The ram tests rely on a strike circle of radius 1800 centred 1800 ahead, a push of strength
  // 500 and damage of 200 per cent of the level multiplier.
  ram.ram = RamDef{RamPushDef{100, 1800, 1800, 500, 200}};
  evolved("Knight", "TestRam", ram);

  EvoDef stages;
  stages.stages = StagesDef{};
  stages.stages->decay_ms = 2000;
  evolved("Knight", "TestStages", stages);

  EvoDef wind;
  // The wind tests rely on a box centred 3600 ahead with half-sizes 1800 by 3600, a pulse every
  // 500 ms, a stay of at most 1000 ms after the owner dies, 900 ms of the Enemy buff on foes and
  // 700 ms of the Ally buff on friends.
  wind.wind = WindDef{3600, 1800, 3600, 5000, 500, 1000, BuffApply{buff(PaceBuff::Enemy), 900},
                      BuffApply{buff(PaceBuff::Ally), 700}};
  evolved("Knight", "TestWind", wind);
  wind.wind->hit_speed_ms = 20;  // shorter than a tick
  // Copies the whole wind block again, so TestWindFast differs from TestWind only in its period.
  evolved("Knight", "TestWindFast", wind);

  CardDef heavy = copy_named(db, "Knight", "TestHeavy");
  // The ram still hits this unit but queues no push for it.
  heavy.ignore_pushback = true;
  made.push_back(push(db, std::move(heavy)));

  // The table is frozen behind a shared const pointer before it is summarised, so nothing later
  // can change a card the tests read.
  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

const Fixture& fixture() {
  // Built once on first use and shared by every test, so no test may rely on changing the table.
  static const Fixture f = build();
  return f;
}

std::unique_ptr<BattleState> battle() {
  // The tick arithmetic throughout (50 per tick off a spear countdown, 40 ticks of stage decay, 10
  // ticks per wind pulse) assumes the 50 ms tick this helper sets up.
  return card_table_support::battle_at_50ms(fixture(), "the evolution pass tests");
}

// A deployed unit that may be picked at once.
std::uint32_t put(BattleState& st, const std::string& card, Team team, Vec2 at) {
  const std::uint32_t s = card_table_support::put_deployed(st, fixture(), card, team, at);
  // Zero clears the wait before the unit can be targeted, so a pass run straight after placing can
  // pick it.
  st.ents.acquirable_from[s] = 0;
  return s;
}

// Sets only the first buff slot, storing the row plus one; each test calls it at most once per
// unit.
void carry(BattleState& st, std::uint32_t s, BuffRow row) { st.ents.buff(s, 0).id = static_cast<std::uint16_t>(row + 1); }

// --- snipers ---------------------------------------------------------------------------------

constexpr Vec2 kSniper{160000, 100000};

// A Red sniper stands far up the arena and looks down it.
constexpr Vec2 kRedSniper{160000, 400000};

// One sniper on a fresh battle, with its ammo record (unit id, shots left, current aim) as the
// only entry in evo.snipers.
struct SnipeBoard {
  std::unique_ptr<BattleState> st = battle();
  std::uint32_t sniper = 0;
  Team team;
  explicit SnipeBoard(const char* card = "TestSniper", std::uint8_t shots = 2, Team side = Team::Blue) : team(side) {
    sniper = put(*st, card, team, team == Team::Blue ? kSniper : kRedSniper);
    // The aim starts empty, so the first snipe_pass always makes a fresh pick.
    st->evo.snipers = {SniperAmmo{st->ents.id_of(sniper), shots, std::nullopt}};
  }
  // A troop of radius 400: its lane is 105 native units wide for a pick, 188 for a held aim.
  std::uint32_t enemy(std::int32_t dx, std::int32_t ahead) {
    const Vec2 o = st->ents.pos[sniper];
    // ahead counts along the sniper's forward: up the arena for Blue, down it for Red, so one set
    // of cases works for both sides.
    const std::int32_t y = team == Team::Blue ? o.y + ahead : o.y - ahead;
    const std::uint32_t v = put(*st, "Knight", team == Team::Blue ? Team::Red : Team::Blue, Vec2{o.x + dx, y});
    // Overrides the card's radius so the lane arithmetic uses exactly 400.
    st->ents.radius[v] = 400;
    return v;
  }
  // A shot in flight that kills the unit on its next step.
  void doom(std::uint32_t v, std::optional<std::uint16_t> firer = std::nullopt) {
    Projectile p;
    // Always Blue, matching the default sniper side in every test that dooms.
    p.team = Team::Blue;
    p.pos = st->ents.pos[v];
    p.target = st->ents.id_of(v);
    p.speed = 1000;
    p.damage = st->ents.hp[v];
    p.firer_card = firer;
    st->projectiles.push_back(p);
  }
  // The third field of the first record is the current aim.
  std::optional<EntityId> aim() const { return std::get<2>(st->evo.snipers[0]); }
  std::optional<EntityId> id(std::uint32_t s) const { return st->ents.id_of(s); }
};

TEST(MoveEvoPasses, ASniperPicksTheNearestUnitAheadInItsLane) {
  // The lane's side test is in native units: (1500 + 400) / 18 = 105 against the offset / 18.
  struct Case {
    const char* what;
    std::int32_t dx;
    std::int32_t ahead;
    bool picked;
    Team side = Team::Blue;
    EntityKind kind = EntityKind::Troop;
  };
  // The window edges are checked one native unit apart: 90000 / 18 = 5000 is in, 89982 / 18 = 4999
  // is out, and 216018 / 18 = 12001 is past 12000.
  const Case cases[] = {
      {"straight ahead in the window", 0, 150000, true},
      {"at the window's near edge", 0, 90000, true},
      {"short of the window", 0, 89982, false},
      {"at the window's far edge", 0, 216000, true},
      {"beyond the window", 0, 216018, false},
      {"to the side within clip and radius", 105 * 18, 150000, true},
      {"2000 to the side", 2000, 150000, false},
      {"behind", 0, -150000, false},
      {"ahead of a Red sniper", 0, 150000, true, Team::Red},
      {"behind a Red sniper", 0, -150000, false, Team::Red},
      {"a crown tower ahead", 0, 150000, false, Team::Blue, EntityKind::PrincessTower},
  };
  for (const Case& c : cases) {
    SnipeBoard b("TestSniper", 2, c.side);
    // The cases still expect the window edges at exactly 90000 and 216000 with this radius, so the
    // window is read from centre to centre.
    b.st->ents.radius[b.sniper] = 1000;
    const std::uint32_t v = b.enemy(c.dx, c.ahead);
    // Switching the kind after placing lets one Knight stand in for a crown tower, which
    // skip_towers leaves out.
    b.st->ents.kind[v] = c.kind;
    // A new aim restarts the attack: the last shot's mark goes.
    b.st->ents.fired_at[b.sniper] = b.id(b.sniper);
    b.st->snipe_pass();
    // A pick clears the mark, sets the target to the picked unit and moves attack_seq from 0 to 1;
    // no pick leaves all three as they were.
    EXPECT_EQ(b.st->ents.fired_at[b.sniper].has_value(), !c.picked) << c.what;
    EXPECT_EQ(b.aim().has_value(), c.picked) << c.what;
    EXPECT_EQ(b.st->ents.target[b.sniper] == b.id(v), c.picked) << c.what;
    EXPECT_EQ(b.st->ents.attack_seq[b.sniper], c.picked ? 1 : 0) << c.what;
  }
}

TEST(MoveEvoPasses, ASniperPicksByDistanceThenByTeamOrder) {
  SnipeBoard b;
  // At 200000 it is in the window but farther than the pair at 120000, so it never wins.
  const std::uint32_t far = b.enemy(0, 200000);
  // The pair stand the same distance ahead, 900 to either side, so only the tie-break separates
  // them; the first placed wins here.
  const std::uint32_t first = b.enemy(900, 120000);
  const std::uint32_t second = b.enemy(-900, 120000);
  b.st->snipe_pass();
  EXPECT_EQ(b.aim(), b.id(first));
  (void)far;
  // The tie goes by team order, not by slot.
  {
    SnipeBoard swapped;
    const std::uint32_t one = swapped.enemy(900, 120000);
    const std::uint32_t two = swapped.enemy(-900, 120000);
    // Swapping the team sequence without moving the slots makes the second placed unit win.
    std::swap(swapped.st->ents.team_seq[one], swapped.st->ents.team_seq[two]);
    swapped.st->snipe_pass();
    EXPECT_EQ(swapped.aim(), swapped.id(two));
  }
  (void)second;
  // Its held aim stays while it stands in the wider lane, though a nearer unit comes.
  b.st->ents.pos[first].x = kSniper.x + 2500;
  // At 100000 this unit would win any fresh pick, so the aim staying shows the hold is kept.
  b.enemy(0, 100000);
  b.st->snipe_pass();
  EXPECT_EQ(b.aim(), b.id(first));
  // Out of the wider lane it is given up for the best new pick.
  b.st->ents.pos[first].x = kSniper.x + 4000;
  b.st->snipe_pass();
  EXPECT_NE(b.aim(), b.id(first));
  EXPECT_TRUE(b.aim().has_value());
}

TEST(MoveEvoPasses, ASniperWithAnOrdinaryTargetInRangeDoesNotSnipe) {
  SnipeBoard b;
  // 3000 ahead is short of the 90000 window, so only the ordinary target can reach it.
  const std::uint32_t near = b.enemy(0, 3000);
  const std::uint32_t far = b.enemy(0, 150000);
  b.st->ents.target[b.sniper] = b.id(near);
  b.st->snipe_pass();
  EXPECT_FALSE(b.aim().has_value());
  EXPECT_EQ(b.st->ents.target[b.sniper], b.id(near));
  // With the ordinary target gone out of range the far unit is sniped; when the ordinary target
  // comes back in range the aim is dropped and the target cleared.
  b.st->ents.pos[near].y = kSniper.y + 400000;
  b.st->snipe_pass();
  ASSERT_EQ(b.aim(), b.id(far));
  // A windup under way shows that dropping the aim also resets attack_seq, even mid-attack.
  b.st->ents.attack_phase[b.sniper] = AttackPhase::Windup;
  b.st->ents.target[b.sniper] = b.id(near);
  b.st->ents.pos[near].y = kSniper.y + 3000;
  b.st->snipe_pass();
  EXPECT_FALSE(b.aim().has_value());
  EXPECT_EQ(b.st->ents.target[b.sniper], b.id(near));
  EXPECT_EQ(b.st->ents.attack_seq[b.sniper], 0);
}

TEST(MoveEvoPasses, ASniperStopsWithoutShotsOrWhileDeploying) {
  struct Case {
    const char* what;
    std::uint8_t shots;
    std::int32_t deploy_ms;
  };
  // Both cases meet an aim, target and windup already set, so they check that the pass tears all
  // of it down rather than merely not picking.
  for (const Case& c : {Case{"no shots left", 0, 0}, Case{"still deploying", 2, 500}}) {
    SnipeBoard b("TestSniper", c.shots);
    const std::uint32_t v = b.enemy(0, 150000);
    std::get<2>(b.st->evo.snipers[0]) = b.id(v);
    b.st->ents.target[b.sniper] = b.id(v);
    b.st->ents.attack_seq[b.sniper] = 1;
    b.st->ents.attack_phase[b.sniper] = AttackPhase::Windup;
    b.st->ents.attack_ms[b.sniper] = 300;
    b.st->ents.deploy_ms[b.sniper] = c.deploy_ms;
    b.st->snipe_pass();
    EXPECT_FALSE(b.aim().has_value()) << c.what;
    EXPECT_FALSE(b.st->ents.target[b.sniper].has_value()) << c.what;
    EXPECT_EQ(b.st->ents.attack_phase[b.sniper], AttackPhase::Idle) << c.what;
    EXPECT_EQ(b.st->ents.attack_ms[b.sniper], 0) << c.what;
    EXPECT_EQ(b.st->ents.attack_seq[b.sniper], 0) << c.what;
  }
}

TEST(MoveEvoPasses, ASnipeEndsAfterItsShotUnderEachRepickArm) {
  // Shipped: the snipe ends on the tick after the shot, and the next pick is by the lane alone.
  // Under last-target-first the ended aim is remembered and tried first.
  for (const SnipeRepick arm : {SnipeRepick::NearestAhead, SnipeRepick::Client15535LastTargetFirst}) {
    SnipeBoard b;
    b.st->calib.snipe_repick = arm;
    const std::uint32_t far = b.enemy(2000, 180000);  // in the held lane only
    const std::uint32_t near = b.enemy(0, 120000);
    // The aim is set by hand because far could not be picked fresh: 2000 / 18 = 111 native units
    // off the line against the 105 pick lane.
    std::get<2>(b.st->evo.snipers[0]) = b.id(far);
    b.st->ents.target[b.sniper] = b.id(far);
    b.st->ents.attack_seq[b.sniper] = 1;
    const bool remembers = arm == SnipeRepick::Client15535LastTargetFirst;
    // An older memory is overwritten by the snipe that ends.
    if (remembers) b.st->evo.snipe_last = {SnipeLast{b.st->ents.id_of(b.sniper), *b.id(near)}};
    const std::int32_t h = fixture().db->card(fixture().row("TestSniper")).hit_speed_ms;
    ASSERT_GE(h, 1);
    // Putting attack_ms at the card's full hit speed in Cooldown stands for the tick right after
    // the shot left.
    b.st->ents.attack_ms[b.sniper] = h;
    b.st->ents.attack_phase[b.sniper] = AttackPhase::Cooldown;
    b.st->snipe_pass();
    EXPECT_EQ(b.aim(), b.id(far)) << "the cooldown runs";
    b.st->ents.attack_phase[b.sniper] = AttackPhase::Idle;
    // Idle after the cooldown marks the shot as done, so this pass ends the snipe.
    b.st->snipe_pass();
    EXPECT_FALSE(b.aim().has_value());
    EXPECT_FALSE(b.st->ents.target[b.sniper].has_value());
    EXPECT_EQ(b.st->ents.attack_seq[b.sniper], 0);
    ASSERT_EQ(b.st->evo.snipe_last.size(), remembers ? 1u : 0u);
    b.st->snipe_pass();
    // The third pass picks afresh: the remembered far unit is tried first even outside the pick
    // lane, while nearest-ahead takes near.
    EXPECT_EQ(b.aim(), remembers ? b.id(far) : b.id(near));
  }
}

TEST(MoveEvoPasses, ASniperSkipsWhatTheShotsInFlightDoomButKeepsItsAim) {
  for (const bool skip : {false, true}) {
    SnipeBoard b(skip ? "TestSniperPending" : "TestSniper");
    const std::uint32_t near = b.enemy(0, 120000);
    const std::uint32_t far = b.enemy(0, 180000);
    // No firer card is given, so the shot counts for the doomed set without any homing check.
    b.doom(near);
    b.st->snipe_pass();
    EXPECT_EQ(b.aim(), skip ? b.id(far) : b.id(near)) << skip;
    // A held aim stays, doomed or not.
    b.st->projectiles.clear();
    b.doom(far);
    b.st->snipe_pass();
    EXPECT_EQ(b.aim(), skip ? b.id(far) : b.id(near)) << skip;
  }
}

TEST(MoveEvoPasses, TheDoomedSetOfASniperCountsTheShotsItsArmCounts) {
  // A shot of a card that does not home counts under every_shot only.
  const CardRow plain = fixture().row("Knight");
  ASSERT_FALSE(fixture().db->card(plain).projectile_homing);
  for (const DoomedSetShots arm : {DoomedSetShots::ClientHomingOnly, DoomedSetShots::EveryShot}) {
    SnipeBoard b("TestSniperPending");
    b.st->calib.doomed_set_shots = arm;
    const std::uint32_t near = b.enemy(0, 120000);
    const std::uint32_t far = b.enemy(0, 180000);
    // The firer is a Knight, whose shot does not home, so the homing-only arm ignores it and near
    // stays pickable.
    b.doom(near, plain);
    b.st->snipe_pass();
    EXPECT_EQ(b.aim(), arm == DoomedSetShots::EveryShot ? b.id(far) : b.id(near));
  }
}

// --- spears ----------------------------------------------------------------------------------

TEST(MoveEvoPasses, ASpearCooldownRunsAtTheUnitsBuffedPace) {
  struct Case {
    const char* what;
    std::optional<PaceBuff> buff;
    std::int32_t per_tick;
    int ready_on;  // 0: never
  };
  const Case cases[] = {
      {"no buff", std::nullopt, 50, 10},
      {"rage 135", PaceBuff::Rage, 67, 8},
      {"slow -35", PaceBuff::Slow, 32, 16},
      {"frozen", PaceBuff::Freeze, 0, 0},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t u = put(*st, "TestSpear", Team::Blue, Vec2{160000, 100000});
    const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 160000});
    if (c.buff) carry(*st, u, fixture().buff(*c.buff));
    st->ents.target[u] = st->ents.id_of(v);
    // The countdown record is the unit's id and 500 ms left.
    st->evo.spears = {IdI32{st->ents.id_of(u), 500}};
    int ready = 0;
    // Stops at the first pass that starts a throw, so ready holds the tick count when attack_seq
    // first reaches 1.
    for (int k = 1; k <= 20 && ready == 0; ++k) {
      st->spear_pass();
      if (k == 1) { EXPECT_EQ(st->evo.spears[0].second, 500 - c.per_tick) << c.what; }
      if (st->ents.attack_seq[u] == 1) ready = k;
    }
    EXPECT_EQ(ready, c.ready_on) << c.what;
  }
}

TEST(MoveEvoPasses, ASpearThrowsOnlyAtATargetInItsRing) {
  // The ring is 36000 to 108000 with both radii added.
  struct Case {
    const char* what;
    std::int32_t ahead;
    std::uint8_t seq_before;
    AttackPhase phase;
    std::uint8_t seq_after;
    AttackPhase phase_after;
  };
  const Case cases[] = {
      {"in the ring", 60000, 0, AttackPhase::Idle, 1, AttackPhase::Idle},
      {"inside min", 20000, 0, AttackPhase::Idle, 0, AttackPhase::Idle},
      {"beyond max", 150000, 0, AttackPhase::Idle, 0, AttackPhase::Idle},
      {"walked inside min, idle", 20000, 1, AttackPhase::Idle, 0, AttackPhase::Idle},
      {"walked inside min, throw under way", 20000, 1, AttackPhase::Windup, 1, AttackPhase::Windup},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t u = put(*st, "TestSpear", Team::Blue, Vec2{160000, 100000});
    const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 100000 + c.ahead});
    st->ents.target[u] = st->ents.id_of(v);
    st->ents.attack_seq[u] = c.seq_before;
    st->ents.attack_phase[u] = c.phase;
    st->ents.attack_ms[u] = c.phase == AttackPhase::Idle ? 0 : 200;
    // The countdown is already at zero, so only the ring and the attack state decide the outcome.
    st->evo.spears = {IdI32{st->ents.id_of(u), 0}};
    st->spear_pass();
    EXPECT_EQ(st->ents.attack_seq[u], c.seq_after) << c.what;
    EXPECT_EQ(st->ents.attack_phase[u], c.phase_after) << c.what;
  }
  // A throw under way whose target died stops at once.
  auto st = battle();
  const std::uint32_t u = put(*st, "TestSpear", Team::Blue, Vec2{160000, 100000});
  const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 160000});
  st->ents.target[u] = st->ents.id_of(v);
  st->ents.attack_seq[u] = 1;
  st->ents.attack_phase[u] = AttackPhase::Windup;
  st->ents.attack_ms[u] = 200;
  // The target is gone before the pass, so the windup has nothing to hit and must return to idle
  // with its timers cleared.
  st->ents.remove(st->ents.id_of(v));
  st->evo.spears = {IdI32{st->ents.id_of(u), 0}};
  st->spear_pass();
  EXPECT_EQ(st->ents.attack_seq[u], 0);
  EXPECT_EQ(st->ents.attack_phase[u], AttackPhase::Idle);
  EXPECT_EQ(st->ents.attack_ms[u], 0);
}

// --- rams ------------------------------------------------------------------------------------

constexpr Vec2 kRam{160000, 200000};

// One charged ram facing up the arena, with its record starting unarmed, with nothing struck and
// without recoil.
struct RamBoard {
  std::unique_ptr<BattleState> st = battle();
  std::uint32_t ram = put(*st, "TestRam", Team::Blue, kRam);
  RamBoard() {
    st->ents.facing[ram] = Vec2{0, 1000};
    st->ents.charged[ram] = true;
    st->evo.rams = {RamState{st->ents.id_of(ram), std::nullopt, {}, false}};
  }
  std::int32_t damage() const {
    // Dereferences the multiplier without a check, so it assumes the ram's card and level have
    // one; the 200 / 100 doubles it, e.g. 150 becomes 300.
    return *level_multiplier(*fixture().db, st->ents.card[ram], st->ents.level[ram]) * 200 / 100;
  }
};

TEST(MoveEvoPasses, ARamStrikesFromItsArmingTickOncePerCharge) {
  RamBoard b;
  // The circle is 1800 ahead of the ram: this troop stands at its centre.
  const std::uint32_t v = put(*b.st, "Knight", Team::Red, Vec2{kRam.x, kRam.y + 1800});
  const std::uint32_t t0 = b.st->tick;
  std::vector<std::uint32_t> struck_on;
  for (std::uint32_t k = 0; k < 6; ++k) {
    // Cleared before each pass so a strike is credited to the tick it happened on.
    b.st->dmg.hits.clear();
    b.st->ram_pass();
    if (k == 0) { EXPECT_EQ(b.st->evo.rams[0].armed_at, t0 + 2); }
    if (!b.st->dmg.hits.empty()) struck_on.push_back(b.st->tick);
    // The tick is advanced by hand between passes.
    ++b.st->tick;
  }
  // Six passes over a troop that stays in the circle give one strike, on the arming tick.
  EXPECT_EQ(struck_on, std::vector<std::uint32_t>{t0 + 2});
  // The charge ends: the record forgets; a new charge arms again and strikes again.
  b.st->ents.charged[b.ram] = false;
  // With the charge over, the pass forgets both the arming tick and the set of struck units.
  b.st->ram_pass();
  EXPECT_FALSE(b.st->evo.rams[0].armed_at.has_value());
  EXPECT_TRUE(b.st->evo.rams[0].struck.empty());
  b.st->ents.charged[b.ram] = true;
  b.st->dmg.hits.clear();
  // Three passes: the first arms two ticks ahead, the third strikes.
  for (int k = 0; k < 3; ++k) {
    b.st->ram_pass();
    ++b.st->tick;
  }
  ASSERT_EQ(b.st->dmg.hits.size(), 1u);
  EXPECT_EQ(b.st->dmg.hits[0], (Hit{b.st->ents.id_of(v), b.damage(), false, false}));
}

TEST(MoveEvoPasses, ARamHitsEnemyGroundTroopsAndPushesThemOffItsLine) {
  struct Case {
    const char* what;
    const char* card;
    Team team;
    Vec2 at;
    bool flying;
    bool riding;
    bool hit;
    bool pushed;
    Vec2 src;  // native
  };
  // 160000 / 18 = 8888: the ram's native x, which is where each push starts sideways.
  const std::int32_t ux = kRam.x / 18;
  const Case cases[] = {
      {"off the line, to the right", "Knight", Team::Red, {kRam.x + 2016, kRam.y + 1800}, false, false, true, true,
       {ux, (kRam.y + 1800) / 18}},
      {"on the line", "Knight", Team::Red, {kRam.x, kRam.y + 1800}, false, false, true, true,
       {ux, (kRam.y + 1800) / 18}},
      {"ignores pushback", "TestHeavy", Team::Red, {kRam.x + 2016, kRam.y + 1800}, false, false, true, false, {}},
      {"out of the circle", "Knight", Team::Red, {kRam.x, kRam.y + 9000}, false, false, false, false, {}},
      {"touching the circle's edge", "Knight", Team::Red, {kRam.x + 2800, kRam.y + 1800}, false, false, true, true,
       {ux, (kRam.y + 1800) / 18}},
      {"a friend", "Knight", Team::Blue, {kRam.x, kRam.y + 1800}, false, false, false, false, {}},
      {"a flier", "Knight", Team::Red, {kRam.x, kRam.y + 1800}, true, false, false, false, {}},
      {"a rider on a live mount", "Knight", Team::Red, {kRam.x, kRam.y + 1800}, false, true, false, false, {}},
      {"a building", "Cannon", Team::Red, {kRam.x, kRam.y + 1800}, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    RamBoard b;
    // Arming on the current tick lets one pass decide the hit.
    b.st->evo.rams[0].armed_at = b.st->tick;
    const std::uint32_t v = put(*b.st, c.card, c.team, c.at);
    b.st->ents.radius[v] = 1000;
    b.st->ents.flying[v] = c.flying;
    if (c.riding) {
      const std::uint32_t mount = put(*b.st, "Knight", Team::Red, Vec2{kRam.x, kRam.y + 30000});
      b.st->ents.attached_to[v] = b.st->ents.id_of(mount);
    }
    b.st->ram_pass();
    ASSERT_EQ(b.st->dmg.hits.size(), c.hit ? 1u : 0u) << c.what;
    ASSERT_EQ(b.st->effects.knocks.size(), c.pushed ? 1u : 0u) << c.what;
    if (c.hit) { EXPECT_EQ(b.st->dmg.hits[0].amount, b.damage()) << c.what; }
    if (!c.pushed) continue;
    const auto& push = std::get<KnockPush>(b.st->effects.knocks[0]);
    EXPECT_EQ(push.id, b.st->ents.id_of(v)) << c.what;
    EXPECT_EQ(push.src, c.src) << c.what;
    EXPECT_EQ(push.strength, 500) << c.what;
    EXPECT_EQ(push.caster, Team::Blue) << c.what;
    // now false: the push is queued, not applied in this pass.
    EXPECT_FALSE(push.now) << c.what;
  }
}

TEST(MoveEvoPasses, ARamFacingNowhereHitsNothingAndItsRecoilEndsWithItsLadder) {
  RamBoard b;
  b.st->evo.rams[0].armed_at = b.st->tick;
  b.st->evo.rams[0].recoil = true;
  // The troop stands on the ram itself; with no facing there is no circle ahead, so it is not hit.
  put(*b.st, "Knight", Team::Red, Vec2{kRam.x, kRam.y});
  b.st->ents.facing[b.ram] = Vec2{};
  b.st->ents.push_active[b.ram] = true;
  b.st->ram_pass();
  EXPECT_TRUE(b.st->dmg.hits.empty());
  // Recoil lasts while the ram's push is active and is cleared on the first pass after it stops.
  EXPECT_TRUE(b.st->evo.rams[0].recoil);
  b.st->ents.push_active[b.ram] = false;
  b.st->ram_pass();
  EXPECT_FALSE(b.st->evo.rams[0].recoil);
}

// --- stages ----------------------------------------------------------------------------------

TEST(MoveEvoPasses, AStageCountFallsBackWhenHeldOrLeftIdle) {
  struct Case {
    const char* what;
    std::uint32_t tick;
    std::optional<PaceBuff> held;
    FullStopBuffIsStun arm;
    std::uint8_t combo;
    std::uint32_t mark;
  };
  // decay_ms 2000 at 50 ms a tick: 40 ticks from the mark at tick 100.
  const Case cases[] = {
      {"mid-combo", 139, std::nullopt, FullStopBuffIsStun::SpeedAndHitSpeedZero, 2, 100},
      {"the decay tick", 140, std::nullopt, FullStopBuffIsStun::SpeedAndHitSpeedZero, 0, 140},
      {"frozen mid-combo", 120, PaceBuff::Freeze, FullStopBuffIsStun::SpeedAndHitSpeedZero, 0, 100},
      {"feet stopped, swing free", 120, PaceBuff::Halt, FullStopBuffIsStun::SpeedAndHitSpeedZero, 2, 100},
      {"feet stopped, stun timer arm", 120, PaceBuff::Halt, FullStopBuffIsStun::StunTimer, 0, 100},
      {"feet stopped, buff only arm", 120, PaceBuff::Halt, FullStopBuffIsStun::BuffOnly, 0, 100},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.full_stop_buff_is_stun = c.arm;
    const std::uint32_t u = put(*st, "TestStages", Team::Blue, Vec2{160000, 200000});
    if (c.held) carry(*st, u, fixture().buff(*c.held));
    st->ents.combo_ix[u] = 2;
    st->tick = c.tick;
    st->evo.stages = {IdU32{st->ents.id_of(u), 100}};
    st->stage_pass();
    EXPECT_EQ(st->ents.combo_ix[u], c.combo) << c.what;
    EXPECT_EQ(st->evo.stages[0].second, c.mark) << c.what;
  }
}

// --- winds -----------------------------------------------------------------------------------

constexpr Vec2 kWind{160000, 200000};

WindState wind_of(const BattleState& st, std::uint32_t owner, Team team, std::int32_t life_ms) {
  // The anchor starts at the owner's position, and the last two fields start at zero and empty, so
  // the first pass pulses at once and no stay has begun.
  return WindState{st.ents.id_of(owner), team, fixture().row("TestWind"), st.ents.pos[owner], life_ms, 0, std::nullopt};
}

TEST(MoveEvoPasses, AWindBuffsTheTroopsInTheBoxAheadOfIt) {
  // The box: centre 3600 ahead along the side's forward, half-sizes 1800 by 3600.
  struct Case {
    const char* what;
    Team wind;
    Team troop;
    Vec2 at;
    bool flying;
    std::optional<PaceBuff> buff;
    EntityKind kind = EntityKind::Troop;
  };
  const std::int32_t r = 1000;  // the troops' radius below
  const Case cases[] = {
      {"a friend at the centre", Team::Blue, Team::Blue, {kWind.x, kWind.y + 3600}, false, PaceBuff::Ally},
      {"an enemy at the centre", Team::Blue, Team::Red, {kWind.x, kWind.y + 3600}, false, PaceBuff::Enemy},
      {"straddling the side", Team::Blue, Team::Red, {kWind.x + 1800 + r, kWind.y + 3600}, false, PaceBuff::Enemy},
      {"just past the side", Team::Blue, Team::Red, {kWind.x + 1800 + r + 1, kWind.y + 3600}, false, std::nullopt},
      {"a flier", Team::Blue, Team::Red, {kWind.x, kWind.y + 3600}, true, PaceBuff::Enemy},
      {"behind a Blue wind", Team::Blue, Team::Red, {kWind.x, kWind.y - 3600}, false, std::nullopt},
      {"ahead of a Red wind", Team::Red, Team::Blue, {kWind.x, kWind.y - 3600}, false, PaceBuff::Enemy},
      {"behind a Red wind", Team::Red, Team::Blue, {kWind.x, kWind.y + 8000}, false, std::nullopt},
      {"a building at the centre", Team::Blue, Team::Red, {kWind.x, kWind.y + 3600}, false, std::nullopt,
       EntityKind::Building},
      {"a crown tower at the centre", Team::Blue, Team::Red, {kWind.x, kWind.y + 3600}, false, std::nullopt,
       EntityKind::PrincessTower},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t owner = put(*st, "TestWind", c.wind, kWind);
    const std::uint32_t v = put(*st, "Knight", c.troop, c.at);
    st->ents.radius[v] = r;
    st->ents.flying[v] = c.flying;
    st->ents.kind[v] = c.kind;
    st->evo.winds = {wind_of(*st, owner, c.wind, 5000)};
    st->wind_pass();
    std::optional<PaceBuff> got;
    for (const BuffHit& h : st->effects.buffs) {
      if (h.target != st->ents.id_of(v)) continue;
      // Any buff other than the Ally row is read as Enemy.
      got = h.buff == fixture().buff(PaceBuff::Ally) ? PaceBuff::Ally : PaceBuff::Enemy;
      EXPECT_EQ(h.time_ms, got == PaceBuff::Ally ? 700 : 900) << c.what;
      // Only the target, row and time are set; every other field of the hit is zero or empty.
      EXPECT_EQ(h, (BuffHit{h.target, h.buff, h.time_ms, 0, std::nullopt, std::nullopt, 0, false, 0, false})) << c.what;
    }
    EXPECT_EQ(got, c.buff) << c.what;
  }
}

TEST(MoveEvoPasses, AWindPulsesOnItsPeriodAndOutlivesItsOwnerForItsStay) {
  auto st = battle();
  const std::uint32_t owner = put(*st, "TestWind", Team::Blue, kWind);
  const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{kWind.x, kWind.y + 3600});
  st->evo.winds = {wind_of(*st, owner, Team::Blue, 3000)};
  std::vector<int> pulses;
  const auto tick = [&](int k) {
    st->effects.buffs.clear();
    st->wind_pass();
    for (const BuffHit& h : st->effects.buffs)
      if (h.target == st->ents.id_of(v)) pulses.push_back(k);
  };
  // hit_speed_ms 500: every 10 ticks from the first.
  for (int k = 0; k < 25; ++k) tick(k);
  EXPECT_EQ(pulses, (std::vector<int>{0, 10, 20}));
  // The owner walks: the anchor follows. Then it dies with 3000 - 26 x 50 = 1700 ms of life left:
  // a stay of min(1700, 1000), 20 more ticks at its last point.
  st->ents.pos[owner].y += 900;
  tick(25);
  EXPECT_EQ(st->evo.winds[0].at, st->ents.pos[owner]);
  const Vec2 last = st->ents.pos[owner];
  // Removing the owner starts the stay; 1000 ms is 20 passes, and pulses keep coming at 30 and 40
  // meanwhile.
  st->ents.remove(st->ents.id_of(owner));
  int ticks = 0;
  // The 100 cap keeps the loop finite.
  while (!st->evo.winds.empty() && ticks < 100) {
    // After the owner is gone the anchor never moves again.
    EXPECT_EQ(st->evo.winds[0].at, last);
    tick(26 + ticks);
    ++ticks;
  }
  EXPECT_EQ(ticks, 20);
  EXPECT_EQ(pulses.back(), 40);
}

TEST(MoveEvoPasses, AWindEndsWithItsLifeOrItsCardsBlock) {
  auto st = battle();
  const std::uint32_t owner = put(*st, "TestWind", Team::Blue, kWind);
  // Life 120 ms: 120, 70, 20, then gone after the third tick; life 100 ends at 0, after the second.
  st->evo.winds = {wind_of(*st, owner, Team::Blue, 120), wind_of(*st, owner, Team::Blue, 5000),
                   wind_of(*st, owner, Team::Blue, 100)};
  // The first pass drops this wind, while the 120 and 100 lives fall to 70 and 50.
  st->evo.winds[1].card = fixture().row("Knight");  // a card with no wind block
  st->wind_pass();
  ASSERT_EQ(st->evo.winds.size(), 2u);
  EXPECT_EQ(st->evo.winds[0].life_ms, 70);
  st->wind_pass();
  EXPECT_EQ(st->evo.winds.size(), 1u);
  st->wind_pass();
  EXPECT_TRUE(st->evo.winds.empty());
}

TEST(MoveEvoPasses, AWindsStayIsCutToItsLifeAndItsPulsesToATick) {
  auto st = battle();
  const std::uint32_t owner = put(*st, "TestWind", Team::Blue, kWind);
  st->evo.winds = {wind_of(*st, owner, Team::Blue, 700), wind_of(*st, owner, Team::Blue, 5000)};
  st->evo.winds[1].card = fixture().row("TestWindFast");
  // The owner is already gone on the first pass, so both winds begin their stay in it.
  st->ents.remove(st->ents.id_of(owner));
  st->wind_pass();
  ASSERT_EQ(st->evo.winds.size(), 2u);
  // A stay of min(700, 1000), a tick of it spent.
  EXPECT_EQ(st->evo.winds[0].stay_ms, 650);
  // A 20 ms period pulses every tick: a tick added, a tick spent.
  EXPECT_EQ(st->evo.winds[1].next_ms, 0);
}

// One phase_move call must run all five passes; each expectation matches what its own pass did
// alone in the tests above.
TEST(MoveEvoPasses, TheMovePhaseStepsEveryEvolutionBoard) {
  SnipeBoard b;
  BattleState& st = *b.st;
  const std::uint32_t v = b.enemy(0, 150000);
  // The spear and ram stand 100000 to either side of the sniper's line, well outside its lane, so
  // the sniper still picks v.
  const std::uint32_t spear = put(st, "TestSpear", Team::Blue, Vec2{260000, 100000});
  st.ents.target[spear] = st.ents.id_of(put(st, "Knight", Team::Red, Vec2{260000, 160000}));
  st.evo.spears = {IdI32{st.ents.id_of(spear), 500}};
  const std::uint32_t ram = put(st, "TestRam", Team::Blue, Vec2{60000, 100000});
  st.ents.facing[ram] = Vec2{0, 1000};
  st.ents.charged[ram] = true;
  st.evo.rams = {RamState{st.ents.id_of(ram), std::nullopt, {}, false}};
  const std::uint32_t u = put(st, "TestStages", Team::Blue, Vec2{60000, 200000});
  st.ents.combo_ix[u] = 2;
  st.tick = 140;  // the stage's decay tick
  st.evo.stages = {IdU32{st.ents.id_of(u), 100}};
  const std::uint32_t owner = put(st, "TestWind", Team::Blue, kWind);
  st.evo.winds = {wind_of(st, owner, Team::Blue, 5000)};
  st.phase_move();
  EXPECT_EQ(b.aim(), b.id(v));
  // 500 - 50: the spear countdown ran at its unbuffed pace for one tick.
  EXPECT_EQ(st.evo.spears[0].second, 450);
  // Arming lands two ticks after the current tick, as in the ram test.
  EXPECT_EQ(st.evo.rams[0].armed_at, st.tick + 2);
  EXPECT_EQ(st.ents.combo_ix[u], 0);
  ASSERT_EQ(st.evo.winds.size(), 1u);
  // 5000 - 50: one tick of the wind's life spent and the wind kept.
  EXPECT_EQ(st.evo.winds[0].life_ms, 4950);
}

}  // namespace move_evo_passes_test
}  // namespace kobrant
