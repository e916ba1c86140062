// The targeting rules: the candidate filter, the sight scan and its key, the default tower and
// the keep tests, each by its calibration arms.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/range_queries.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace target_rules_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;

TargetCtx ctx_of(const combat_test::Board& b) { return TargetCtx::of(*b.st, *b.db); }

// Each case changes only the Red candidate, never the Blue scanner. It then asks can_target
// whether the Blue knight may take it as a fresh pick. An empty calibration leaves the board's
// defaults, which refuse most of these states; the arm named in a case's calibration admits some
// of them again.
TEST(TargetFilter, CandidateTests) {
  struct Case {
    const char* what;
    // Receives the battle state and the candidate's slot index, after both knights are placed.
    std::function<void(BattleState&, std::uint32_t)> edit;
    CalibEdit calib;
    bool takes;
  };
  // The cases come in pairs: a state the default refuses, then the arm that lets it through. For
  // example, a Rising candidate is refused until hide_rise_law is EngineRisingPhase, and is
  // refused again once hide_targetable_while_rising is false.
  const Case cases[] = {
      {"plain", [](BattleState&, std::uint32_t) {}, {}, true},
      {"hp 0 but alive", [](BattleState& s, std::uint32_t c) { s.ents.hp[c] = 0; }, {}, false},
      {"hidden", [](BattleState& s, std::uint32_t c) { s.ents.hide[c] = HideState::Hidden; }, {}, false},
      {"rising, surfacing law", [](BattleState& s, std::uint32_t c) { s.ents.hide[c] = HideState::Rising; }, {}, false},
      {"rising, rising phase", [](BattleState& s, std::uint32_t c) { s.ents.hide[c] = HideState::Rising; },
       [](Calib& c) { c.hide_rise_law = HideRiseLaw::EngineRisingPhase; }, true},
      {"rising, rising phase, untargetable", [](BattleState& s, std::uint32_t c) { s.ents.hide[c] = HideState::Rising; },
       [](Calib& c) {
         // Both fields are needed here: the rising-phase law alone admits the candidate, as the
         // case before shows, and only the flag turns it back to a refusal.
         c.hide_rise_law = HideRiseLaw::EngineRisingPhase;
         c.hide_targetable_while_rising = false;
       },
       false},
      {"under ground", [](BattleState& s, std::uint32_t c) { s.ents.tunnel_dest[c] = Vec2{}; }, {}, false},
      {"under ground, ordinary body", [](BattleState& s, std::uint32_t c) { s.ents.tunnel_dest[c] = Vec2{}; },
       [](Calib& c) { c.spawn_pathfind_body = SpawnPathfindBody::OrdinaryTroop; }, true},
      {"stagger wait", [](BattleState& s, std::uint32_t c) { s.ents.stagger_ms[c] = 50; }, {}, false},
      {"stagger wait of 1 ms", [](BattleState& s, std::uint32_t c) { s.ents.stagger_ms[c] = 1; }, {}, false},
      {"stagger wait, deploying arm", [](BattleState& s, std::uint32_t c) { s.ents.stagger_ms[c] = 50; },
       [](Calib& c) { c.formation_stagger_wait = FormationStaggerWait::Deploying; }, true},
      {"acquirable now", [](BattleState& s, std::uint32_t c) { s.ents.acquirable_from[c] = s.tick; }, {}, true},
      {"acquirable next tick", [](BattleState& s, std::uint32_t c) { s.ents.acquirable_from[c] = s.tick + 1; }, {},
       false},
      {"leaping", [](BattleState& s, std::uint32_t c) { s.ents.jumping[c] = true; }, {}, false},
      {"leaping, ground law", [](BattleState& s, std::uint32_t c) { s.ents.jumping[c] = true; },
       [](Calib& c) { c.leaping_unit_targetability = LeapingUnitTargetability::Ground; }, true},
      {"flying", [](BattleState& s, std::uint32_t c) { s.ents.flying[c] = true; }, {}, false},
      {"flying but grounded",
       [](BattleState& s, std::uint32_t c) {
         // A positive grounded_ms makes a flying candidate targetable by this Knight, although
         // flying alone is refused in the case above.
         s.ents.flying[c] = true;
         s.ents.grounded_ms[c] = 50;
       },
       {}, true},
  };
  // Each case builds its own board, so no edit or calibration carries over into the next case.
  for (const Case& c : cases) {
    auto b = board({}, c.calib);
    // Towers are cleared so the scanner's choice involves only the two knights.
    b.clear_towers();
    // The two knights stand 20000 apart on one y, close enough that no candidate is lost to
    // distance.
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId t = b.put(Team::Red, "Knight", {170000, 300000});
    // The edit is applied before ctx_of builds the context, so the context is made from the edited
    // state.
    c.edit(*b.st, t.index);
    // keep_reach is false: the candidate is judged as a new pick, not as a target already held.
    EXPECT_EQ(can_target(ctx_of(b), a.index, t.index, false), c.takes) << c.what;
  }
}

TEST(TargetFilter, RidersBuildingOnlyAndTroopOnly) {
  // Marks Valkyrie as troops-only on this board; RoyalGiant needs no edit for its building-only
  // behaviour seen below.
  auto b = board([](CardDb& db) { card(db, "Valkyrie").target_only_troops = true; });
  const EntityId giant = b.put(Team::Blue, "Valkyrie", {150000, 300000});  // troops only
  const EntityId hog = b.put(Team::Blue, "RoyalGiant", {150000, 300000});  // buildings only
  const EntityId mount = b.put(Team::Red, "Knight", {170000, 300000});
  const EntityId rider = b.put(Team::Red, "Knight", {170000, 300000});
  // Row 1 of towers is the enemy row for a Blue unit, and entry 1 of it is a princess tower, as
  // the later default-tower tests show.
  const std::uint32_t tower = b.st->towers[1][1]->index;
  const TargetCtx ctx = ctx_of(b);
  // The troops-only attacker refuses the tower, while the building-only one takes the tower and
  // refuses the enemy Knight.
  EXPECT_FALSE(can_target(ctx, giant.index, tower, false));
  EXPECT_TRUE(can_target(ctx, hog.index, tower, false));
  EXPECT_FALSE(can_target(ctx, hog.index, mount.index, false));
  // Attaching the rider to its mount makes the rider refused even by the troops-only attacker.
  // Each check after an edit builds a new context.
  b.st->ents.attached_to[rider.index] = mount;
  EXPECT_FALSE(can_target(ctx_of(b), giant.index, rider.index, false));
  // With the mount gone, the same rider becomes a valid candidate again.
  b.st->ents.remove(mount);
  EXPECT_TRUE(can_target(ctx_of(b), giant.index, rider.index, false));
}

TEST(TargetFilter, InvisibilityWindow) {
  // Gives the Knight an idle invisibility of 1000 and appends a buff whose definition is
  // invisible. That buff is used at the end of the test.
  auto b = board([](CardDb& db) {
    card(db, "Knight").invisible_when_idle = 1000;
    BuffDef cloak;
    cloak.invisible = true;
    db.buffs.push_back(cloak);
  });
  const EntityId u = b.put(Team::Red, "Knight", {170000, 300000});
  auto& e = b.st->ents;
  // at(now, arm) asks invisible_at whether u is invisible at tick now, using the calibration's
  // tick length and the given arm.
  const auto at = [&](std::uint32_t now, Invisibility arm) {
    return invisible_at(b.st->calib.tick_ms, arm, *b.db, e, now, u.index);
  };
  EXPECT_TRUE(at(100, Invisibility::ClientUntilHit));  // never revealed
  // From reveal_from onwards the unit is visible for a window. Here that window covers ticks 100
  // to 124, which is 25 ticks. The unit is invisible again at 125, and still hidden the tick
  // before the reveal.
  e.reveal_from[u.index] = 100;
  EXPECT_TRUE(at(99, Invisibility::ClientUntilHit));
  EXPECT_FALSE(at(100, Invisibility::ClientUntilHit));
  EXPECT_FALSE(at(124, Invisibility::ClientUntilHit));
  EXPECT_TRUE(at(125, Invisibility::ClientUntilHit));
  // Under the NotRead arm the idle invisibility is not applied, so the unit is visible at the tick
  // where ClientUntilHit hides it.
  EXPECT_FALSE(at(125, Invisibility::NotRead));
  // Puts the cloak in buff slot 2. The id is the buff count, one more than the cloak's row, the
  // same form the deprioritize test uses.
  e.buff(u.index, 2).id = static_cast<std::uint16_t>(b.db->buffs.size());
  // While it carries the invisible buff the unit is hidden even under NotRead, and at a tick
  // inside the reveal window.
  EXPECT_TRUE(at(110, Invisibility::NotRead));
}

// In every case the target is doomed and nothing else refuses it. So can_target is expected to be
// exactly the negation of drops_when_doomed.
TEST(TargetFilter, DoomedCandidates) {
  struct Case {
    DoomedTargetDrop arm;
    // projectile picks a Musketeer attacker over a Knight; fired records a shot at the target;
    // keep_reach is passed unchanged to both calls.
    bool projectile, fired, keep_reach, dropped;
  };
  // Reading the rows: Keep never drops. ProjectileAttackersWalkDrop never drops for a melee
  // attacker; for a projectile one it drops unless the attacker has fired and keep_reach is set.
  // Rescan drops a fired attacker's target outside keep reach, and ProjectileAttackers keeps it.
  const Case cases[] = {
      {DoomedTargetDrop::Keep, true, false, false, false},
      {DoomedTargetDrop::ProjectileAttackersWalkDrop, false, false, false, false},
      {DoomedTargetDrop::ProjectileAttackersWalkDrop, true, false, true, true},
      {DoomedTargetDrop::ProjectileAttackersWalkDrop, true, true, true, false},
      {DoomedTargetDrop::ProjectileAttackersWalkDrop, true, true, false, true},
      {DoomedTargetDrop::ProjectileAttackersRescan, true, true, false, true},
      {DoomedTargetDrop::ProjectileAttackers, true, true, false, false},
  };
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) { cal.doomed_target_drop = c.arm; });
    const EntityId a = b.put(Team::Blue, c.projectile ? "Musketeer" : "Knight", {150000, 300000});
    const EntityId t = b.put(Team::Red, "Knight", {170000, 300000});
    if (c.fired) b.st->ents.fired_at[a.index] = t;
    TargetCtx ctx = ctx_of(b);
    // Only the target's byte is 1, so the target is the only doomed slot; the vector reaches just
    // past the target's index.
    std::vector<std::uint8_t> doomed(t.index + 1, 0);
    doomed[t.index] = 1;
    ctx.doomed.bytes = doomed;
    EXPECT_EQ(drops_when_doomed(ctx, a.index, t.index, c.keep_reach), c.dropped) << static_cast<int>(c.arm);
    EXPECT_EQ(can_target(ctx, a.index, t.index, c.keep_reach), !c.dropped);
  }
}

// Two enemy knights stand 20000 on either side of the scanner, at equal distance. Which one wins
// depends on both the arm and the scanner's side. The own-frame arms mirror for Red: HighX gives
// Blue 170000 but Red 130000.
TEST(TargetScan, EqualDistanceTies) {
  struct Case {
    EqualDistanceTie arm;
    Team scanner;
    std::int32_t picked_x;
  };
  // Two candidates at the same distance, mirrored about the scanner's x.
  const Case cases[] = {{EqualDistanceTie::OwnFrameHighX, Team::Blue, 170000},
                        {EqualDistanceTie::OwnFrameHighX, Team::Red, 130000},
                        {EqualDistanceTie::OwnFrameLowX, Team::Blue, 130000},
                        {EqualDistanceTie::OwnFrameLowX, Team::Red, 170000},
                        {EqualDistanceTie::Client15535LaterCreated, Team::Blue, 170000}};
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) { cal.equal_distance_tie = c.arm; });
    b.clear_towers();
    const Team other = other_side(c.scanner);
    const EntityId s = b.put(c.scanner, "Knight", {150000, 300000});
    b.put(other, "Knight", {130000, 300000});
    b.put(other, "Knight", {170000, 300000});
    std::vector<std::uint32_t> list;
    // scan fills the scratch list and returns the chosen EntityId, or nothing when no candidate
    // passes.
    const auto got = scan(ctx_of(b), s.index, list);
    ASSERT_TRUE(got);
    EXPECT_EQ(b.st->ents.pos[got->index].x, c.picked_x) << static_cast<int>(c.arm) << " " << static_cast<int>(c.scanner);
  }
}

TEST(TargetScan, LaterCreatedTieRanksPrincessTowersByTheirHalf) {
  // 1 for a princess tower left of half the width, 2 for any other, NOT'ed: the later first.
  auto b = board({}, [](Calib& c) { c.equal_distance_tie = EqualDistanceTie::Client15535LaterCreated; });
  // The scanner sits far from both towers; only the keys are read, and the towers' x is moved
  // under it.
  const EntityId s = b.put(Team::Blue, "Knight", {150000, 300000});
  const std::uint32_t left = b.st->towers[1][1]->index;
  const std::uint32_t right = b.st->towers[1][2]->index;
  const std::int32_t half = b.st->arena.width / 2;
  struct Case {
    std::uint32_t tower;
    std::int32_t x;
    std::uint32_t rank;
  };
  // Left at half - 1 ranks 1, left at half ranks 2, so the tower must be strictly left of half to
  // rank 1. The right tower at half + 1 ranks 2.
  for (const Case c : {Case{left, half - 1, 1}, Case{left, half, 2}, Case{right, half + 1, 2}}) {
    b.st->ents.pos[c.tower].x = c.x;
    const TargetKey k = target_key(ctx_of(b), s.index, c.tower);
    // tail is the bitwise NOT of the rank. For 32 bits, ~1 is 4294967294 and ~2 is 4294967293, so
    // rank 2 gives the smaller tail.
    EXPECT_EQ(k.tail, ~c.rank) << c.x;
    // Under this arm the key's x and y parts stay 0 for these towers; the tail is the only part
    // that tells them apart.
    EXPECT_EQ(k.x, 0);
    EXPECT_EQ(k.y, 0);
  }
}

TEST(TargetScan, WalksAwayByItsArm) {
  // The scanner at the origin of the offsets; the candidate 20000 ahead of it in y, or at
  // (10, 5) x 2000 for the growing arm, where a move (1, -2) x 2000 since its last point is
  // square to the line yet lowers the larger axis from 20000 to 18000.
  struct Case {
    const char* what;
    ChaseDropWalkingAway arm;
    Vec2 at;
    Vec2 facing;
    Vec2 last;
    bool away;
  };
  const Vec2 s0{150000, 300000};
  // The ClientWalkingAway rows read only facing, and their last point is the scanner itself. The
  // growing rows leave facing empty and read only the move from last. AnyTarget reports walking
  // away even for a candidate facing the scanner.
  const Case cases[] = {
      {"facing away", ChaseDropWalkingAway::ClientWalkingAway, {0, 20000}, {0, 256}, {}, true},
      {"facing square to the line", ChaseDropWalkingAway::ClientWalkingAway, {0, 20000}, {256, 0}, {}, false},
      {"facing the scanner", ChaseDropWalkingAway::ClientWalkingAway, {0, 20000}, {0, -256}, {}, false},
      {"moved straight away", ChaseDropWalkingAway::Client15535GrowingAway, {20000, 10000}, {}, {18000, 10000}, true},
      {"moved square to the line", ChaseDropWalkingAway::Client15535GrowingAway, {20000, 10000}, {}, {18000, 14000},
       false},
      {"any target", ChaseDropWalkingAway::AnyTarget, {0, 20000}, {0, -256}, {}, true},
  };
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) { cal.chase_drop_walking_away = c.arm; });
    b.clear_towers();
    const EntityId s = b.put(Team::Blue, "Knight", s0);
    const EntityId t = b.put(Team::Red, "Knight", Vec2::checked_add(s0, c.at));
    b.st->ents.facing[t.index] = c.facing;
    // chase_last_pos is set in every case; an empty last puts it at the scanner's own position.
    b.st->ents.chase_last_pos[t.index] = Vec2::checked_add(s0, c.last);
    EXPECT_EQ(walks_away(ctx_of(b), s.index, t.index), c.away) << c.what;
  }
}

TEST(TargetScan, SightToBuildingsAndTheChaseMeasures) {
  // extra_sight_range_to_building of 1000 is added only when the candidate is a building, so the
  // Cannon's reach is sight + 1000.
  auto b = board({}, [](Calib& c) { c.extra_sight_range_to_building = 1000; });
  b.clear_towers();
  const EntityId k = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId troop = b.put(Team::Red, "Knight", {150000, 320000});
  const EntityId cannon = b.put(Team::Red, "Cannon", {150000, 340000});
  const std::int32_t sight = b.db->card(b.st->ents.card[k.index]).sight_range;
  EXPECT_EQ(sight_reach(ctx_of(b), k.index, troop.index), sight);
  EXPECT_EQ(sight_reach(ctx_of(b), k.index, cannon.index), sight + 1000);
  // MaxAbs takes the larger magnitude, 30 from -30 and 7. The lane-dy arm gives 7, the second
  // value, for the same pair.
  EXPECT_EQ(chase_measure(ChaseDropMeasure::MaxAbs, -30, 7), 30);
  EXPECT_EQ(chase_measure(ChaseDropMeasure::Client15535LaneDy, -30, 7), 7);
  // Only troop against troop is a chase pair.
  EXPECT_TRUE(chase_pair(ctx_of(b), k.index, troop.index));
  EXPECT_FALSE(chase_pair(ctx_of(b), k.index, cannon.index));
  // A building in either role breaks the pair: the scanner may not be the Cannon, and neither may
  // the candidate.
  EXPECT_FALSE(chase_pair(ctx_of(b), cannon.index, k.index));
}

TEST(TargetFilter, WalkersTakeKingRefusesADoomedPrincessToAnIdleTroop) {
  // Under WalkersTakeKing an idle troop refuses a doomed princess tower. Both a non-doomed tower
  // and the king are refused nothing.
  auto b = board({}, [](Calib& c) { c.doomed_lane_tower = DoomedLaneTower::WalkersTakeKing; });
  const EntityId k = b.put(Team::Blue, "Knight", {150000, 300000});
  const std::uint32_t princess = b.st->towers[1][1]->index;
  TargetCtx ctx = ctx_of(b);
  // The doomed bytes span every slot and start all 0, so the first check sees no doomed tower.
  std::vector<std::uint8_t> doomed(b.st->ents.slot_count(), 0);
  ctx.doomed.bytes = doomed;
  EXPECT_FALSE(walker_refuses_doomed_princess(ctx, k.index, princess));  // not doomed
  doomed[princess] = 1;
  EXPECT_TRUE(walker_refuses_doomed_princess(ctx, k.index, princess));
  b.st->ents.attack_phase[k.index] = AttackPhase::Windup;  // in its attack it keeps at it
  EXPECT_FALSE(walker_refuses_doomed_princess(ctx, k.index, princess));
  // Back to Idle, so the last check differs from the refusal case only in which tower is asked
  // about.
  b.st->ents.attack_phase[k.index] = AttackPhase::Idle;
  EXPECT_FALSE(walker_refuses_doomed_princess(ctx, k.index, b.st->towers[1][0]->index));  // the king
}

TEST(TargetScan, RankDistanceAndDeprioritized) {
  // Squared distances 20000^2 and 20000^2 + 1 share their integer root: only the centre rank
  // tells them apart.
  for (const TargetRankDistance arm : {TargetRankDistance::Client16402Centre, TargetRankDistance::CentreMinusTargetRadius}) {
    // Each arm gets a fresh board. One candidate is exactly 20000 ahead; the other is 20000 across
    // and one unit off, with squared distance 20000^2 + 1.
    auto b = board({}, [&](Calib& cal) { cal.target_rank_distance = arm; });
    b.clear_towers();
    const EntityId s = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId off = b.put(Team::Red, "Knight", {170000, 300001});
    const EntityId near = b.put(Team::Red, "Knight", {150000, 320000});
    std::vector<std::uint32_t> list;
    // Under the root rank the two tie and the higher own-frame x wins.
    EXPECT_EQ(scan(ctx_of(b), s.index, list), arm == TargetRankDistance::Client16402Centre ? near : off);
  }
  // Second part: a Knight candidate carrying its card's deprioritize buff ranks behind another
  // enemy Knight.
  auto b = board([](CardDb& db) {
    db.buffs.push_back(BuffDef{});
    // Appends an empty BuffDef and sets the Knight card's deprioritize_buff to that buff's row.
    card(db, "Knight").deprioritize_buff = static_cast<BuffRow>(db.buffs.size() - 1);
  });
  b.clear_towers();
  const EntityId s = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId marked = b.put(Team::Red, "Knight", {150000, 301000});
  const EntityId far = b.put(Team::Red, "Knight", {150000, 380000});
  // The marked Knight gets the buff in slot 1. The id is the buff count, one past its row, as with
  // the cloak above.
  b.st->ents.buff(marked.index, 1).id = static_cast<std::uint16_t>(b.db->buffs.size());
  std::vector<std::uint32_t> list;
  // The marked Knight is 1000 away and the other 80000 away, yet the unmarked one is chosen.
  EXPECT_EQ(scan(ctx_of(b), s.index, list), far);
}

TEST(TargetScan, MinimumRangeAndBuildingReach) {
  struct Case {
    std::int32_t edge_milli;
    MinimumRange arm;
    bool takes;
  };
  // Radii 9000 + 9000, minimum range 2000 millitiles.
  const Case cases[] = {{1999, MinimumRange::Client16402EdgeDistance, false},
                        {2000, MinimumRange::Client16402EdgeDistance, true},
                        {1999, MinimumRange::NotRead, true}};
  for (const Case& c : cases) {
    // The Knight's minimum range is 2000 × 18 = 36000 units, with 18 units per millitile. The
    // candidate's centre is placed at 18000, both radii, plus the edge gap in units.
    auto b = board([](CardDb& db) { card(db, "Knight").minimum_range = 2000 * 18; }, [&](Calib& cal) { cal.minimum_range = c.arm; });
    b.clear_towers();
    const EntityId s = b.put(Team::Blue, "Knight", {150000, 300000});
    // An edge of 1999 gives a gap of 35982, below 36000, and is refused. At 2000 the gap equals
    // the minimum and is taken, so the bound is inclusive. NotRead ignores minimum range.
    b.put(Team::Red, "Knight", {150000, 300000 + 18000 + c.edge_milli * 18});
    std::vector<std::uint32_t> list;
    EXPECT_EQ(scan(ctx_of(b), s.index, list).has_value(), c.takes) << c.edge_milli;
  }
  // A building-targeting troop takes a Building 6.75 tiles to its side, not 6.76.
  for (const auto& [dx, takes] : {std::pair{121500, true}, std::pair{121680, false}}) {
    // Sight is raised to 200000 so that sight plays no part. The cutoff between 121500 (6.75 tiles
    // at 18000 a tile) and 121680 comes from the building reach alone.
    auto b = board([](CardDb& db) { card(db, "RoyalGiant").sight_range = 200000; });
    b.clear_towers();
    const EntityId s = b.put(Team::Blue, "RoyalGiant", {100000, 300000});
    b.put(Team::Red, "Cannon", {100000 + dx, 300000});
    std::vector<std::uint32_t> list;
    EXPECT_EQ(scan(ctx_of(b), s.index, list).has_value(), takes) << dx;
  }
}

TEST(TargetScan, TowerSightAndScanReach) {
  // A troop sees a crown tower 2000 millitiles farther unless the towers see farther.
  for (const bool towers_farther : {false, true}) {
    // tower_sight_reading is set on the battle state itself, not through a calibration edit.
    auto b = board();
    b.st->tower_sight_reading =
        towers_farther ? TowerSightReading::TowersSeeUnitsFarther : TowerSightReading::UnitsSeeTowersFarther;
    const std::uint32_t tower = b.st->towers[1][1]->index;
    const Vec2 tp = b.st->ents.pos[tower];
    const std::int32_t gap = 99000 + 36000 + 27000 + 9000;  // sight, extra, both radii
    // The knight is exactly gap = 171000 below the tower: its sight plus the 36000 extra, plus
    // both radii.
    const EntityId k = b.put(Team::Blue, "Knight", {tp.x, tp.y - gap});
    const TargetCtx ctx = ctx_of(b);
    // When units see towers farther, the troop's reach is 99000 + 36000 = 135000. Otherwise it is
    // its bare sight of 99000, while the tower's reach to the troop grows by 36000 to 171000.
    EXPECT_EQ(sight_reach(ctx, k.index, tower), towers_farther ? 99000 : 135000);
    EXPECT_EQ(sight_reach(ctx, tower, k.index), towers_farther ? 135000 + 36000 : 135000);
    // A crown tower sees another no farther, under either reading.
    EXPECT_EQ(sight_reach(ctx, b.st->towers[0][1]->index, tower), 135000);
    std::vector<std::uint32_t> list;
    // The scan succeeds only when the knight's reach plus radii is 135000 + 36000, exactly the
    // gap. At equal distance the tower is taken. Under the other reading the gap is 36000 too far.
    EXPECT_EQ(scan(ctx, k.index, list).has_value(), !towers_farther);
  }
}

TEST(TargetScan, ChaseLimitPassesOverTheDroppedTroop) {
  auto b = board();
  b.clear_towers();
  const EntityId s = b.put(Team::Blue, "Knight", {150000, 300000});
  // Sight 99000 + radii 18000 - 18000: a troop 99001 away is past the limit yet in sight.
  const EntityId t = b.put(Team::Red, "Knight", {150000, 300000 + 99001});
  const TargetCtx ctx = ctx_of(b);
  // The chase limit is past at 99001, while the scan still finds the troop in sight.
  EXPECT_TRUE(past_chase_limit(ctx, s.index, t.index));
  std::vector<std::uint32_t> list;
  // With no current target and the flag false, the troop beyond the limit is still taken.
  EXPECT_EQ(scan_with(ctx, s.index, list, std::nullopt, false), t);
  // With t passed as the current target and the flag true, the troop past the limit is passed
  // over, and nothing else is left to pick.
  EXPECT_FALSE(scan_with(ctx, s.index, list, t, true));
  // At exactly 99000 the troop is no longer past the limit, and the same call keeps it.
  b.st->ents.pos[t.index].y = 300000 + 99000;
  EXPECT_EQ(scan_with(ctx_of(b), s.index, list, t, true), t);
}

TEST(TargetScan, RecedingOrBehindPassesOverATroopBehindPastTheLimit) {
  // Under the growing-away arm with the receding-or-behind rescan, a troop behind the scanner
  // (lower y for Blue, higher for Red) goes to the limit test; 100000 away it is past the limit
  // (99000) yet in sight (117000).
  struct Case {
    Team scanner;
    std::int32_t dy;
    bool taken;
  };
  // Behind means lower y for Blue and higher y for Red. A troop 100000 behind is dropped; the same
  // distance ahead is taken.
  const Case cases[] = {{Team::Blue, -100000, false}, {Team::Blue, 100000, true},
                        {Team::Red, 100000, false},   {Team::Red, -100000, true}};
  for (const Case& c : cases) {
    auto b = board({}, [](Calib& cal) {
      cal.chase_drop_walking_away = ChaseDropWalkingAway::Client15535GrowingAway;
      cal.chase_rescan_pass_over = ChaseRescanPassOver::Client15535RecedingOrBehind;
    });
    b.clear_towers();
    const EntityId s = b.put(c.scanner, "Knight", {150000, 300000});
    const EntityId t = b.put(other_side(c.scanner), "Knight", {150000, 300000 + c.dy});
    std::vector<std::uint32_t> list;
    EXPECT_EQ(scan_with(ctx_of(b), s.index, list, std::nullopt, false) == t, c.taken) << c.dy;
  }
}

TEST(TargetScan, AFullKeyTieKeepsTheLowerSlot) {
  // Both princess towers left of the middle at one distance: under the later-created tie their
  // keys are equal in full.
  auto b = board({}, [](Calib& c) { c.equal_distance_tie = EqualDistanceTie::Client15535LaterCreated; });
  const auto& row = b.st->towers[1];
  // The king is removed, so only the two princess towers compete.
  b.st->ents.remove(*row[0]);
  const EntityId s = b.put(Team::Blue, "Musketeer", {100000, 300000});
  // The towers are placed at 90000 and 110000, both 20000 across and 20000 ahead of the Musketeer
  // at x 100000, so the two distances are equal.
  b.st->ents.pos[row[1]->index] = {90000, 320000};
  b.st->ents.pos[row[2]->index] = {110000, 320000};
  std::vector<std::uint32_t> list;
  const auto got = scan(ctx_of(b), s.index, list);
  ASSERT_TRUE(got);
  // With keys equal in full, the scan keeps the tower in the lower slot, whichever row entry that
  // is.
  EXPECT_EQ(got->index, std::min(row[1]->index, row[2]->index));
}

TEST(TargetRange, TargetsInRangeAreThoseTheAttackerMayTakeWithinItsRange) {
  auto b = board();
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  // The reach is the card's range plus 9000 for each radius. at_edge sits exactly at it and is
  // included; beyond is one unit past it.
  const std::int32_t reach = b.db->card(b.st->ents.card[a.index]).range + 18000;  // range and both radii
  const EntityId at_edge = b.put(Team::Red, "Knight", {150000, 300000 + reach});
  const EntityId beyond = b.put(Team::Red, "Knight", {150000 + reach + 1, 300000});
  // left_out is well within range but is passed as the excluded slot, so it is missing from the
  // output.
  const EntityId left_out = b.put(Team::Red, "Knight", {150000, 300000 - 1000});
  // ref is a Blue ally that is never returned. It serves only as the point the reported squared
  // distance is measured from.
  const EntityId ref = b.put(Team::Blue, "Knight", {100000, 300000});
  (void)beyond;
  std::vector<std::tuple<std::int64_t, std::uint32_t, std::uint32_t>> out;
  targets_in_range(ctx_of(b), a.index, left_out.index, ref.index, out);
  // Only at_edge passes: the attacker itself, ref, beyond and left_out are all absent.
  ASSERT_EQ(out.size(), 1u);
  const Vec2 d = Vec2::checked_sub(b.st->ents.pos[at_edge.index], b.st->ents.pos[ref.index]);
  // Each tuple holds the squared distance from ref as 64-bit, then team_seq, then the slot index.
  EXPECT_EQ(std::get<0>(out[0]), std::int64_t{d.x} * d.x + std::int64_t{d.y} * d.y);
  EXPECT_EQ(std::get<1>(out[0]), b.st->ents.team_seq[at_edge.index]);
  EXPECT_EQ(std::get<2>(out[0]), at_edge.index);
}

TEST(TargetDefaultTower, LanesWindowsAndFrames) {
  struct Case {
    const char* what;
    Team team;
    Vec2 at;
    Vec2 now;
    bool in_window;
    bool left_princess_down;
    CalibEdit calib;
    // in_window decides whether the lane chosen at placement still holds. left_princess_down
    // removes the enemy left princess after placement.
    std::size_t entry;  // 0 king, 1 left, 2 right (of the enemy row)
  };
  // With w = 324000, the centre line is x = 162000.
  const std::int32_t w = 324000;
  // Default arms: inside the window the lane from x at placement holds even after walking right;
  // after it the current x picks. On the centre line Blue goes left and Red right, while
  // EngineFrameTieRight sends Blue right. With the lane tower down the king is chosen, or the
  // current x under the CurrentX pick.
  const Case cases[] = {
      {"left lane in window", Team::Blue, {40000, 100000}, {40000, 100000}, true, false, {}, 1},
      {"left lane, walked right, in window", Team::Blue, {40000, 100000}, {250000, 100000}, true, false, {}, 1},
      {"left lane, walked right, after the window", Team::Blue, {40000, 100000}, {250000, 100000}, false, false, {}, 2},
      {"Blue on the centre line", Team::Blue, {w / 2, 100000}, {w / 2, 100000}, false, false, {}, 1},
      {"Red on the centre line", Team::Red, {w / 2, 400000}, {w / 2, 400000}, false, false, {}, 2},
      {"Blue on the centre line, engine frame", Team::Blue, {w / 2, 100000}, {w / 2, 100000}, false, false,
       [](Calib& c) { c.centre_lane_frame = CentreLaneFrame::EngineFrameTieRight; }, 2},
      {"lane tower down: the king", Team::Blue, {40000, 100000}, {250000, 100000}, false, true, {}, 0},
      {"lane tower down, current x", Team::Blue, {40000, 100000}, {250000, 100000}, false, true,
       [](Calib& c) { c.fallen_lane_tower_pick = FallenLaneTowerPick::CurrentX; }, 2},
  };
  for (const Case& c : cases) {
    auto b = board({}, c.calib);
    const EntityId u = b.put(c.team, "Knight", c.at);
    // The tick is set one past the unit's lane window end, which is read after placement, so the
    // window is over.
    if (!c.in_window) b.st->tick = b.st->ents.lane_window_end[u.index] + 1;
    const auto& row = b.st->towers[side_index(other_side(c.team))];
    if (c.left_princess_down) b.st->ents.remove(*row[1]);
    b.st->ents.pos[u.index] = c.now;
    EXPECT_EQ(default_tower(ctx_of(b), u.index), row[c.entry]) << c.what;
  }
  // Nearest by the key when the x-based pick is off.
  auto b = board({}, [](Calib& c) { c.xpos_based_tower_targeting = false; });
  const EntityId u = b.put(Team::Blue, "Knight", {250000, 300000});
  EXPECT_EQ(default_tower(ctx_of(b), u.index), b.st->towers[1][2]);
  for (auto& t : b.st->towers[1]) b.st->ents.remove(*t);
  // With the whole enemy row removed, no default tower is returned.
  EXPECT_FALSE(default_tower(ctx_of(b), u.index));
}

TEST(TargetDefaultTower, EdgesOfTheWindowAndTheDoomedLane) {
  // The window's last tick is still in it.
  {
    auto b = board();
    const EntityId u = b.put(Team::Blue, "Knight", {40000, 100000});
    b.st->ents.pos[u.index] = {250000, 100000};
    // The tick is exactly lane_window_end. The unit walked right, yet it keeps the left princess,
    // so the window is inclusive.
    b.st->tick = b.st->ents.lane_window_end[u.index];
    EXPECT_EQ(default_tower(ctx_of(b), u.index), b.st->towers[1][1]);
  }
  // A doomed princess tower counts as fallen for a projectile unit that has not shot at it, not
  // for a melee one; the king tower never does.
  struct Case {
    const char* what;
    const char* card;
    std::size_t doomed;  // the entry of the enemy row in the doomed set
    bool princesses_down;
    std::size_t entry;
  };
  const Case cases[] = {
      {"melee", "Knight", 1, false, 1},
      {"projectile, not shot", "Musketeer", 1, false, 0},
      {"the king doomed", "Musketeer", 0, true, 0},
  };
  for (const Case& c : cases) {
    auto b = board();
    const auto& row = b.st->towers[1];
    const EntityId u = b.put(Team::Blue, c.card, {40000, 100000});
    if (c.princesses_down) {
      b.st->ents.remove(*row[1]);
      b.st->ents.remove(*row[2]);
    }
    std::vector<std::uint8_t> doomed(b.st->ents.slot_count(), 0);
    doomed[row[c.doomed]->index] = 1;
    TargetCtx ctx = ctx_of(b);
    // The doomed marks go into lane_doomed, not into doomed, which is the set read here for lane
    // picks.
    ctx.lane_doomed.bytes = doomed;
    EXPECT_EQ(default_tower(ctx, u.index), row[c.entry]) << c.what;
  }
  // The nearest pick keeps the first of two towers whose keys tie in full: both princess towers
  // left of the middle at one distance rank alike under the later-created tie.
  auto b = board({}, [](Calib& c) {
    c.xpos_based_tower_targeting = false;
    c.equal_distance_tie = EqualDistanceTie::Client15535LaterCreated;
  });
  const auto& row = b.st->towers[1];
  const EntityId u = b.put(Team::Blue, "Knight", {100000, 300000});
  b.st->ents.pos[row[1]->index] = {95000, 400000};
  b.st->ents.pos[row[2]->index] = {105000, 400000};
  // With a full tie, row[1] is returned, the first entry of the row.
  EXPECT_EQ(default_tower(ctx_of(b), u.index), row[1]);
}

TEST(TargetKeep, WalkingAndKeepReach) {
  // Under Client15535WalkingReach, keep_own_radius gives 0 for a combo card while it walks, and
  // the full 9000 radius otherwise.
  auto b = board({}, [](Calib& c) { c.walking_keep_reach = WalkingKeepReach::Client15535WalkingReach; });
  b.clear_towers();
  auto& e = b.st->ents;
  const EntityId u = b.put(Team::Blue, "Knight", {150000, 300000});
  const CardDef& knight = b.db->card(e.card[u.index]);
  CardDef combo = knight;
  // A copy of the Knight card with a combo attached, so the own radius changes only through the
  // combo.
  combo.combo = ComboDef{};
  EXPECT_TRUE(walking_now(e, u.index));
  EXPECT_EQ(keep_own_radius(e, b.st->calib, u.index, knight), 9000);
  EXPECT_EQ(keep_own_radius(e, b.st->calib, u.index, combo), 0);
  e.attack_ms[u.index] = 10;  // a swing under way counts the whole radius
  EXPECT_EQ(keep_own_radius(e, b.st->calib, u.index, combo), 9000);
  e.attack_ms[u.index] = 0;
  // Each edit is applied to a copy of the entities, so no edit carries into the next. Deploying,
  // stun, knockback, push and Cooldown each end walking and restore the full radius.
  for (const auto edit : std::initializer_list<void (*)(Entities&, std::uint32_t)>{
           [](Entities& x, std::uint32_t s) { x.deploy_ms[s] = 1; }, [](Entities& x, std::uint32_t s) { x.stun_ms[s] = 1; },
           [](Entities& x, std::uint32_t s) { x.knock_ms[s] = 1; }, [](Entities& x, std::uint32_t s) { x.push_active[s] = true; },
           [](Entities& x, std::uint32_t s) { x.attack_phase[s] = AttackPhase::Cooldown; }}) {
    Entities copy = e;
    edit(copy, u.index);
    EXPECT_FALSE(walking_now(copy, u.index));
    EXPECT_EQ(keep_own_radius(copy, b.st->calib, u.index, combo), 9000);
  }
  // Keep reach of a projectile attacker: range + 25 millitiles + radii while walking, any
  // distance while in its attack.
  const EntityId m = b.put(Team::Blue, "Musketeer", {150000, 200000});
  // 450 is 25 millitiles at 18 units each, and 18000 is both radii. The target starts one unit
  // past this keep reach.
  const std::int32_t reach = b.db->card(e.card[m.index]).range + 450 + 18000;
  const EntityId t = b.put(Team::Red, "Knight", {150000, 200000 + reach + 1});
  EXPECT_FALSE(target_in_keep_reach(ctx_of(b), m.index, t.index));
  // One unit closer the target sits exactly at the keep reach, and that bound is inclusive.
  e.pos[t.index].y -= 1;
  EXPECT_TRUE(target_in_keep_reach(ctx_of(b), m.index, t.index));
  // Now 100000 out of reach, the target is still kept in both Windup and Cooldown.
  e.pos[t.index].y += 100000;
  e.attack_phase[m.index] = AttackPhase::Windup;
  EXPECT_TRUE(target_in_keep_reach(ctx_of(b), m.index, t.index));
  e.attack_phase[m.index] = AttackPhase::Cooldown;
  EXPECT_TRUE(target_in_keep_reach(ctx_of(b), m.index, t.index));
  e.attack_phase[m.index] = AttackPhase::Windup;
  // Only the attack phase differs between these two checks: Windup holds past reach, Idle does
  // not.
  EXPECT_TRUE(holds_past_reach(e, b.st->calib, m.index));
  e.attack_phase[m.index] = AttackPhase::Idle;
  EXPECT_FALSE(holds_past_reach(e, b.st->calib, m.index));
}

TEST(TargetKeep, LockedTargetIsForgivenOnlyItsDoom) {
  auto b = board();
  b.clear_towers();
  const EntityId h = b.put(Team::Blue, "Musketeer", {150000, 300000});
  const EntityId t = b.put(Team::Red, "Knight", {150000, 320000});
  TargetCtx ctx = ctx_of(b);
  // A target that is not doomed gives false here, even though nothing refuses it.
  EXPECT_FALSE(keeps_locked_target(ctx, h.index, t));  // not doomed: nothing to forgive
  std::vector<std::uint8_t> doomed(b.st->ents.slot_count(), 0);
  doomed[t.index] = 1;
  ctx.doomed.bytes = doomed;
  // Doomed and otherwise takeable, the locked target is kept.
  EXPECT_TRUE(keeps_locked_target(ctx, h.index, t));
  // Hiding adds a refusal besides the doom, and that refusal is not forgiven.
  b.st->ents.hide[t.index] = HideState::Hidden;  // refused for more than its doom
  EXPECT_FALSE(keeps_locked_target(ctx, h.index, t));
}

TEST(TargetKeep, CancelHitExtension) {
  // The tower cancel range is set to exceed by 500 × 18 = 9000 units.
  auto b = board({}, [](Calib& c) { c.tower_cancel_range = TowerCancelRange::beyond_by(500 * 18); });
  const EntityId k = b.put(Team::Blue, "Knight", {150000, 300000});
  // The troop gets 1500 × 18 = 27000 units no matter what the calibration sets. The crown tower
  // gets the calibrated 9000.
  EXPECT_EQ(cancel_hit_extension(b.st->ents, b.st->calib, k.index), 1500 * 18);
  EXPECT_EQ(cancel_hit_extension(b.st->ents, b.st->calib, b.st->towers[0][1]->index), 500 * 18);
  auto g = board();
  // On a default board the crown tower's extension equals the troop's 27000.
  EXPECT_EQ(cancel_hit_extension(g.st->ents, g.st->calib, g.st->towers[0][1]->index), 1500 * 18);
}

}  // namespace target_rules_test
}  // namespace kobrant
