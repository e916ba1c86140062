// The Attack phase's share of hero abilities: which runs hold a unit out of its cycle, the
// casting hero that waits out its hold, a siege form's near and far entries and where its shots
// start, a ramp's stage buffs, a quest's fill, a warp strike, and a decoy warp's power shot with
// its side arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "card/level.hpp"
#include "combat/combat.hpp"
#include "hero_attack_support.hpp"

namespace kobrant {
namespace hero_attack_test {

namespace {

// On the 18-subtile grid, so that the line of fire runs straight up the arena.
constexpr Vec2 kAt{150012, 199998};

// Runs one attack phase over every unit; each case calls it once on a fresh battle.
void attack(BattleState& st) { st.phase_attack_for(std::nullopt); }

bool carries(const BattleState& st, std::uint32_t s, AttackBuff b) {
  // Buff slots hold the fixture's buff index plus one, so the scan compares against that id across
  // all of the unit's slots.
  const auto id = static_cast<std::uint16_t>(fixture().buff(b) + 1);
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buff(s, k).id == id) return true;
  return false;
}

// A unit of the card with an enemy Knight `gap` subtiles ahead as its target, mid-swing or (with
// at 0) idle.
struct Duel {
  // Built without towers, so only the units a test places can take part.
  std::unique_ptr<BattleState> st = battle();
  std::uint32_t s = 0;
  std::uint32_t t = 0;
  // Tests pass at 100 for a swing that only advances (to 150 after one 50 ms tick), 880 or 960 for
  // a ranged unit that fires this phase, and 1160 for a Knight whose hit lands. Load is zeroed,
  // and the grid is rebuilt so the new units can be found.
  Duel(const std::string& card, std::int32_t gap, std::int32_t at) {
    s = put(*st, card, Team::Blue, kAt);
    t = put(*st, "Knight", Team::Red, {kAt.x, kAt.y + gap});
    st->ents.target[s] = st->ents.id_of(t);
    st->ents.attack_phase[s] = at > 0 ? AttackPhase::Windup : AttackPhase::Idle;
    st->ents.attack_ms[s] = at;
    st->ents.attack_load_ms[s] = 0;
    st->rebuild_grid();
  }
  EntityId id() const { return st->ents.id_of(s); }
};

}  // namespace

TEST(HeroAttack, RunsHoldTheirUnitsOutOfTheCycle) {
  struct Case {
    const char* what;
    std::function<void(BattleState&, EntityId)> lay;
    bool attacks;
  };
  const CardRow lift = fixture().row("TestLift");
  const CardRow knight = fixture().row("Knight");
  // Only runs that belong to this unit hold it: a chain with EntityId{0,0} does not. A spin holds
  // once it has begun, a lift holds from 50 ticks after it starts, a lift whose card is a plain
  // Knight never holds, and a warp holds until it has arrived.
  const std::vector<Case> cases{
      {"no run", [](BattleState&, EntityId) {}, true},
      {"a dash chain", [](BattleState& st, EntityId me) { st.chains.push_back(ChainRun{me}); }, false},
      {"another unit's dash chain",
       [](BattleState& st, EntityId) { st.chains.push_back(ChainRun{EntityId{0, 0}}); }, true},
      {"a spin not begun",
       [](BattleState& st, EntityId me) { st.spins.push_back(SpinRun{me, st.tick, true, std::nullopt}); }, true},
      {"a begun spin", [](BattleState& st, EntityId me) { st.spins.push_back(SpinRun{me, st.tick, false, st.tick}); },
       false},
      // total 3000 less transition 500 is 50 ticks from the fire.
      {"a lift before its descent",
       [&](BattleState& st, EntityId me) { st.lifts.push_back(LiftRun{me, st.tick - 49, lift}); }, true},
      {"a lift in its descent",
       [&](BattleState& st, EntityId me) { st.lifts.push_back(LiftRun{me, st.tick - 50, lift}); }, false},
      {"a lift whose ground card lifts nothing",
       [&](BattleState& st, EntityId me) { st.lifts.push_back(LiftRun{me, st.tick - 80, knight}); }, true},
      {"a warp on its way",
       [](BattleState& st, EntityId me) { st.warps.runs.push_back(WarpRun{me, me, st.tick, 0, 0, false}); }, false},
      {"a warp arrived",
       [](BattleState& st, EntityId me) { st.warps.runs.push_back(WarpRun{me, me, st.tick, 0, 0, true}); }, true},
  };
  for (const Case& c : cases) {
    // Every case uses the same lift unit mid-swing, so only the laid run changes the outcome.
    Duel d("TestLift", 25000, 100);
    c.lay(*d.st, d.id());
    attack(*d.st);
    // 150 is 100 plus one 50 ms tick of swing; a held unit stays at 100.
    EXPECT_EQ(d.st->ents.attack_ms[d.s], c.attacks ? 150 : 100) << c.what;
  }
}

TEST(HeroAttack, AWaitingChainHoldsTheAttackOnlyWhileItWouldDash) {
  // The target's radius on top of the dash's reach.
  const auto edge = [](const BattleState& st, std::uint32_t t) { return kChainReach + st.ents.radius[t]; };
  struct Case {
    const char* what;
    std::function<void(BattleState&, std::uint32_t s, std::uint32_t t)> lay;
    bool held;
  };
  const std::vector<Case> cases{
      {"its target within the dash's reach", [](BattleState&, std::uint32_t, std::uint32_t) {}, true},
      {"its target on the reach's edge",
       [&](BattleState& st, std::uint32_t s, std::uint32_t t) { st.ents.pos[t].y = st.ents.pos[s].y + edge(st, t); }, true},
      {"its target just beyond the reach",
       [&](BattleState& st, std::uint32_t s, std::uint32_t t) { st.ents.pos[t].y = st.ents.pos[s].y + edge(st, t) + 1; },
       false},
      {"no target", [](BattleState& st, std::uint32_t s, std::uint32_t) { st.ents.target[s] = std::nullopt; }, false},
      {"a dead target", [](BattleState& st, std::uint32_t, std::uint32_t t) { st.ents.remove(st.ents.id_of(t)); },
       false},
      {"a friend as its target",
       [](BattleState& st, std::uint32_t s, std::uint32_t) {
         const std::uint32_t f = put(st, "Knight", Team::Blue, {kAt.x, kAt.y + 30000});
         st.ents.target[s] = st.ents.id_of(f);
       },
       false},
  };
  for (const Case& c : cases) {
    // A 50000 gap lies inside the 90000 reach, so the base case holds.
    Duel d("TestChainChampion", 50000, 100);
    BattleState& st = *d.st;
    // The Seek cases test the default pending arm, so the test first checks that the battle starts
    // on it.
    ASSERT_EQ(st.calib.dash_chain_pending, DashChainPending::ClientRunToCurrentTarget);
    st.chains.push_back(ChainRun{d.id(), ChainPhase::Seek, st.tick});
    c.lay(st, d.s, d.t);
    // Asks the hold rule directly, rather than running the phase, so each phase and arm can be
    // checked on one state.
    EXPECT_EQ(st.run_holds_attack(d.s), c.held) << c.what;
    // Past its wait a chain holds the attack whatever its target.
    st.chains[0].phase = ChainPhase::Aim;
    EXPECT_TRUE(st.run_holds_attack(d.s)) << c.what;
    // A chain that waits for a ground victim lets its champion strike meanwhile.
    st.chains[0].phase = ChainPhase::Seek;
    st.calib.dash_chain_pending = DashChainPending::WaitForGroundCharacter;
    EXPECT_FALSE(st.run_holds_attack(d.s)) << c.what;
  }
}

TEST(HeroAttack, CastingHeroKeepingItsTargetWaitsOutItsHold) {
  struct Case {
    const char* what;
    const char* card;
    bool casting;
    std::int32_t stun_ms;
    bool skipped;
  };
  // A unit is skipped only when it is casting, stunned and keeping its target; dropping any one of
  // the three lets it attack.
  const Case cases[] = {
      {"casting, stunned, keeps its target", "TestCaster", true, 300, true},
      {"not casting", "TestCaster", false, 300, false},
      {"an ability that lets its target go", "TestLooseCaster", true, 300, false},
      {"casting without a stun attacks", "TestCaster", true, 0, false},
  };
  for (const Case& c : cases) {
    Duel d(c.card, 25000, 100);
    BattleState& st = *d.st;
    st.ents.stun_ms[d.s] = c.stun_ms;
    st.ents.attack_load_ms[d.s] = 500;
    // The target lies straight up, so a facing along x only survives if the unit is never turned
    // toward it.
    st.ents.facing[d.s] = Vec2{256, 0};
    st.hero_units.push_back(HeroUnit{d.id(), false, c.casting});
    attack(st);
    // A skipped unit is not touched: its load timer stands and it does not turn.
    EXPECT_EQ(st.ents.attack_load_ms[d.s], c.skipped ? 500 : 450) << c.what;
    EXPECT_EQ(st.ents.facing[d.s] == Vec2(256, 0), c.skipped) << c.what;
  }
}

TEST(HeroAttack, SiegeFormTakesItsNearEntryAtTheSwingsStart) {
  struct Case {
    const char* what;
    const char* card;
    std::int32_t gap;
    std::uint8_t seq;
  };
  // The near reach is 40000, with both radii (9000 each) on top.
  const Case cases[] = {
      {"a target within the near reach", "TestSiegeUnit", 50000, 2},
      {"a target beyond it", "TestSiegeUnit", 70000, 1},
      {"a unit below the hero forms", "Musketeer", 30000, 0},
  };
  for (const Case& c : cases) {
    // Starting idle lets the phase begin a swing, which is when the entry is picked.
    Duel d(c.card, c.gap, 0);
    attack(*d.st);
    ASSERT_NE(d.st->ents.attack_phase[d.s], AttackPhase::Idle) << c.what;
    EXPECT_EQ(d.st->ents.attack_seq[d.s], c.seq) << c.what;
  }
}

TEST(HeroAttack, SiegeFormShootsFromNearerOnItsNearEntry) {
  struct Case {
    const char* what;
    const char* card;
    std::uint8_t seq;
    std::optional<std::int32_t> start;  // none: the card's own
    bool forced;
  };
  const Case cases[] = {
      {"the near entry", "TestSiegeUnit", 2, kNearStart, true},
      {"the far entry", "TestSiegeUnit", 1, kFarStart, true},
      {"a unit below the hero forms", "Musketeer", 2, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Duel d(c.card, 30000, 960);
    BattleState& st = *d.st;
    st.ents.attack_seq[d.s] = c.seq;
    const CardDef& def = fixture().db->card(st.ents.card[d.s]);
    const std::int32_t start = c.start.value_or(def.projectile_start_radius);
    // The expected launch point is computed with the start radius the entry should use.
    const LaunchPoint want = launch_point(st.ents, st.calib, start, def.projectile_y_offset, c.forced,
                                          def.projectile_homing, d.s, d.t);
    const LaunchPoint other = launch_point(st.ents, st.calib, start + 5000, def.projectile_y_offset, c.forced,
                                           def.projectile_homing, d.s, d.t);
    // A start 5000 further out must move the launch point, otherwise the position check could not
    // tell the two radii apart.
    ASSERT_NE(want.pos, other.pos) << c.what;
    attack(st);
    ASSERT_EQ(st.projectiles.size(), 1u) << c.what;
    EXPECT_EQ(st.projectiles[0].pos, want.pos) << c.what;
  }
}

TEST(HeroAttack, RampKeepsItsGraceAndPutsOnItsStagesBuff) {
  struct Case {
    const char* what;
    std::int32_t at;  // 0: a swing starts; 1160: a hit lands
    std::uint8_t count;
    std::uint8_t count_after;
    bool ramp1;
    bool ramp2;
  };
  const Case cases[] = {
      {"a swing at stage 0", 0, 0, 0, false, false},
      {"a swing at stage 1", 0, 1, 1, true, false},
      {"a swing at stage 2 drops stage 1's buff", 0, 2, 2, false, true},
      {"a hit climbs a stage", 1160, 1, 2, false, true},
      {"a hit at stage 99 stays", 1160, 99, 99, true, false},
  };
  for (const Case& c : cases) {
    Duel d("TestRamp", 25000, c.at);
    BattleState& st = *d.st;
    // Ramp1 is put on first so that a stage dropping it, or keeping it, shows in the end state.
    st.apply_buff(d.s, BuffHit{d.id(), fixture().buff(AttackBuff::Ramp1), 1000});
    // The unit's own run, made with it, is set to the case's stage.
    ASSERT_EQ(st.warps.ramps.size(), 1u) << c.what;
    // The run's grace is set to 50 so that the reset to the card's 200 is visible.
    st.warps.ramps[0] = RampRun{d.id(), c.count, 50, kAt};
    attack(st);
    EXPECT_EQ(st.warps.ramps[0].count, c.count_after) << c.what;
    EXPECT_EQ(st.warps.ramps[0].grace_ms, 200) << c.what;
    // Stage 0 puts on no stage buff and drops none, so only the pre-applied Ramp1 is checked
    // there.
    if (c.count_after >= 1) {
      EXPECT_EQ(carries(st, d.s, AttackBuff::Ramp1), c.ramp1) << c.what;
      EXPECT_EQ(carries(st, d.s, AttackBuff::Ramp2), c.ramp2) << c.what;
    } else {
      EXPECT_TRUE(carries(st, d.s, AttackBuff::Ramp1)) << c.what << ": no stage, nothing dropped";
    }
  }
}

TEST(HeroAttack, QuestFillsOnEveryHit) {
  Duel d("TestQuest", 25000, 1160);
  BattleState& st = *d.st;
  // The quest made with the unit gives way to the test's own.
  st.quests.clear();
  // Two runs on the same unit differ only in the last flag: the one with true counts as stopped
  // and keeps its 40, the other rises by 100 to 140.
  st.quests.push_back(QuestRun{d.id(), 90, 40, 0, 0, true});
  st.quests.push_back(QuestRun{d.id(), 90, 40, 0, 0, false});
  attack(st);
  EXPECT_EQ(st.quests[0].filled_ms, 40) << "a stopped quest";
  EXPECT_EQ(st.quests[1].filled_ms, 140);
  // At 100 the swing does not land this phase, so the quest gains nothing.
  Duel miss("TestQuest", 25000, 100);
  miss.st->quests.assign(1, QuestRun{miss.id(), 90, 40, 0, 0, false});
  attack(*miss.st);
  EXPECT_EQ(miss.st->quests[0].filled_ms, 40) << "no hit, no fill";
}

TEST(HeroAttack, WarpStrikeMarksTheFirstShotThenTheCrownShare) {
  struct Case {
    const char* what;
    std::int32_t until;  // from the current tick
    std::optional<std::int32_t> crown_from;
    bool strike;
    std::optional<std::int32_t> crown_from_after;
    bool after_crown;
  };
  // after_delay_ms 250: five ticks.
  const Case cases[] = {
      {"the first hit before the end", 3, std::nullopt, true, 5, false},
      {"a hit after the end, its delay run", -10, std::nullopt, false, -5, true},
      {"a hit at the end, its delay to come", 0, std::nullopt, false, 5, false},
      {"a later hit past the crown tick", 3, -1, false, -1, true},
      {"a later hit before the crown tick", 3, 2, false, 2, false},
      {"a later hit on the crown tick", 3, 0, false, 0, true},
      {"a hit after the end, its delay just run", -5, std::nullopt, false, 0, true},
  };
  for (const Case& c : cases) {
    Duel d("TestWarp", 25000, 880);
    BattleState& st = *d.st;
    const std::uint32_t now = st.tick;
    // Turns a signed tick offset into an absolute tick, so cases can place the end and crown tick
    // before or after now.
    const auto at = [&](std::int32_t dt) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(now) + dt); };
    // The Strike buff is applied first; a strike consumes it, so the unit carries it afterwards
    // only when no strike happened.
    st.apply_buff(d.s, BuffHit{d.id(), fixture().buff(AttackBuff::Strike), 1000});
    StrikeRun run{d.id(), at(c.until), std::nullopt};
    if (c.crown_from) run.crown_from = at(*c.crown_from);
    st.warps.strikes.push_back(run);
    const CardDef& def = fixture().db->card(st.ents.card[d.s]);
    // A plain shot keeps the unit's own stored damage, while a strike uses the warp's 500 scaled
    // by the unit's level.
    const std::int32_t plain = st.ents.damage[d.s];
    attack(st);
    ASSERT_EQ(st.projectiles.size(), 1u) << c.what;
    const Projectile& p = st.projectiles[0];
    const std::int32_t strike = scaled_by_level(*fixture().db, st.ents.card[d.s], st.ents.level[d.s], 500);
    EXPECT_EQ(p.damage, c.strike ? strike : plain) << c.what;
    EXPECT_EQ(p.crown_pct, c.strike ? 40 : c.after_crown ? 70 : def.crown_tower_damage_percent) << c.what;
    EXPECT_EQ(carries(st, d.s, AttackBuff::Strike), !c.strike) << c.what;
    EXPECT_EQ(st.warps.strikes[0].crown_from, c.crown_from_after ? std::optional(at(*c.crown_from_after)) : std::nullopt)
        << c.what;
  }
}

TEST(HeroAttack, PowerShotLaysItsSideArrowsBesideTheMiddleVolley) {
  Duel d("TestPowerHero", 60000, 880);
  BattleState& st = *d.st;
  // attack_seq 1 arms the power entry; firing spends it back to 0.
  st.ents.attack_seq[d.s] = 1;
  const CardDb& db = *fixture().db;
  const auto scaled = [&](std::int32_t v) { return scaled_by_level(db, st.ents.card[d.s], st.ents.level[d.s], v); };
  const Vec2 from = st.ents.pos[d.s];
  const Vec2 to = st.ents.pos[d.t];
  attack(st);
  EXPECT_EQ(st.ents.attack_seq[d.s], 0) << "the power shot is spent";
  ASSERT_EQ(st.projectiles.size(), 1u + kSideCount);
  const Projectile& middle = st.projectiles[0];
  ASSERT_TRUE(middle.straight);
  EXPECT_EQ(middle.speed, 800 * 18);
  EXPECT_EQ(middle.damage, scaled(100));
  EXPECT_EQ(middle.crown_pct, 50);
  EXPECT_TRUE(middle.hits_air);
  // The middle arrow aims along the bearing to the target, out to its 100000 range.
  EXPECT_EQ(middle.aim, bearing_point(from, to, 100000, 0, Team::Blue));
  // Two arrows 1800 apart: each half of that to one side of the middle, straight across a
  // line of fire that runs up the arena.
  const std::int32_t across[] = {-900, 900};
  std::vector<std::int32_t> seen;
  for (std::size_t k = 1; k < st.projectiles.size(); ++k) {
    const Projectile& side = st.projectiles[k];
    ASSERT_TRUE(side.straight);
    const Straight& s = *side.straight;
    seen.push_back(side.pos.x - middle.pos.x);
    EXPECT_EQ(side.pos.y, middle.pos.y);
    EXPECT_EQ(s.origin, side.pos);
    // Each side arrow aims straight up the arena from where it was laid, out to its 90000 range.
    EXPECT_EQ(side.aim, (Vec2{side.pos.x, side.pos.y + 90000}));
    EXPECT_EQ(side.speed, 700 * 18);
    EXPECT_EQ(side.damage, scaled(60));
    EXPECT_EQ(side.crown_pct, 30);
    EXPECT_FALSE(side.hits_air);
    EXPECT_TRUE(side.hits_ground);
    EXPECT_EQ(s.hold, 1);
    EXPECT_EQ(s.reach, 800);
    EXPECT_EQ(s.period, 0);
    EXPECT_EQ(s.start, 0);
    EXPECT_FALSE(s.stop_on_hit);
    EXPECT_FALSE(s.thrower);
    EXPECT_TRUE(s.hit.empty());
    // The side arrows copy the middle arrow's firer, target and fresh flag.
    EXPECT_EQ(side.firer, middle.firer);
    EXPECT_EQ(side.target, middle.target);
    EXPECT_EQ(side.fresh, middle.fresh);
  }
  // The test fixes no order for the side arrows, so their offsets are sorted before comparing.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, std::vector<std::int32_t>(std::begin(across), std::end(across)));
}

TEST(HeroAttack, PowerShotArrowsTakeTheHerosDamageBuffs) {
  Duel d("TestPowerHero", 60000, 880);
  BattleState& st = *d.st;
  st.ents.attack_seq[d.s] = 1;
  st.apply_buff(d.s, BuffHit{d.id(), fixture().buff(AttackBuff::Might), 1000});
  const auto scaled = [&](std::int32_t v) {
    return scaled_by_level(*fixture().db, st.ents.card[d.s], st.ents.level[d.s], v);
  };
  attack(st);
  ASSERT_EQ(st.projectiles.size(), 1u + kSideCount);
  for (std::size_t k = 0; k < st.projectiles.size(); ++k) {
    // Might multiplies each arrow's scaled damage (100 for the middle, 60 for the sides) by 150 /
    // 100 and replaces both arrows' crown shares with its own 20.
    EXPECT_EQ(st.projectiles[k].damage, scaled(k == 0 ? 100 : 60) * 150 / 100) << k;
    EXPECT_EQ(st.projectiles[k].crown_pct, 20) << k;
  }
}

TEST(HeroAttack, SideArrowsTakeTheSideShotsFlagsAndStartClean) {
  {
    Duel d("TestPowerSticky", 60000, 880);
    BattleState& st = *d.st;
    st.ents.attack_seq[d.s] = 1;
    attack(st);
    ASSERT_EQ(st.projectiles.size(), 1u + kSideCount);
    // check_collisions on the middle shot becomes stop_on_hit, while only_enemies stays as set in
    // arrow().
    EXPECT_TRUE(st.projectiles[0].straight->stop_on_hit);
    EXPECT_TRUE(st.projectiles[0].straight->only_enemies);
    for (std::size_t k = 1; k < st.projectiles.size(); ++k) {
      EXPECT_FALSE(st.projectiles[k].straight->stop_on_hit) << k;
      EXPECT_FALSE(st.projectiles[k].straight->only_enemies) << k;
      // The side shot's knockback of 700 is carried on each side arrow as push and push_all.
      EXPECT_EQ(st.projectiles[k].straight->push, 700) << k;
      EXPECT_TRUE(st.projectiles[k].straight->push_all) << k;
    }
  }
  // The middle arrow's birth test hits a unit; the side arrows have hit nothing.
  Duel d("TestPowerHero", 60000, 880);
  BattleState& st = *d.st;
  st.ents.attack_seq[d.s] = 1;
  // A Red Knight 990 ahead sits where the middle arrow is born, so the middle arrow's birth test
  // hits it.
  put(st, "Knight", Team::Red, {kAt.x, kAt.y + 990});
  st.rebuild_grid();
  attack(st);
  ASSERT_EQ(st.projectiles.size(), 1u + kSideCount);
  EXPECT_FALSE(st.projectiles[0].straight->hit.empty());
  for (std::size_t k = 1; k < st.projectiles.size(); ++k) EXPECT_TRUE(st.projectiles[k].straight->hit.empty()) << k;
}

TEST(HeroAttack, NoSideArrowsBesideAnotherUnitsShot) {
  // The middle arrow stops on the unit at its birth point and is gone; the last shot in the list
  // is another unit's.
  Duel d("TestPowerSticky", 60000, 880);
  BattleState& st = *d.st;
  st.ents.attack_seq[d.s] = 1;
  put(st, "Knight", Team::Red, {kAt.x, kAt.y + 990});
  const std::uint32_t other = put(st, "Archer", Team::Blue, {kAt.x + 20000, kAt.y});
  st.rebuild_grid();
  // A straight shot from another unit ends the list. Side arrows are laid beside the last shot, so
  // a count of 1 shows that none were laid beside it.
  Projectile theirs;
  theirs.straight.emplace();
  theirs.firer = st.ents.id_of(other);
  st.projectiles.push_back(theirs);
  attack(st);
  EXPECT_EQ(st.projectiles.size(), 1u);
}

TEST(HeroAttack, PowerShotUnderEachLaunchArm) {
  struct Case {
    const char* what;
    const char* card;
    std::uint8_t seq;
    std::function<void(Calib&)> arm;
    std::size_t shots;
    bool straight;
    std::int32_t speed;  // of the first shot, per tick
  };
  // The Archer's own projectile speed, taken per tick as the Case speeds are, is the speed of the
  // plain shot.
  const std::int32_t archer = fixture().db->card(fixture().row("Archer")).projectile->speed * 18;
  const auto shipped = [](Calib&) {};
  const Case cases[] = {
      {"straight to its range", "TestPowerHero", 1, shipped, 1 + kSideCount, true, 800 * 18},
      {"one shot to the target", "TestPowerHero", 1,
       [](Calib& c) { c.range_projectile = RangeProjectile::ToTarget; }, 1, false, 800 * 18},
      {"the plain entry", "TestPowerHero", 0, shipped, 1, false, archer},
      {"a form that gave no power shot", "TestDecoyNoPower", 1, shipped, 1, false, archer},
      {"a fan of three in the middle", "TestPowerFan", 1, shipped, 3 + kSideCount, true, 800 * 18},
      {"a fan read as one shot", "TestPowerFan", 1,
       [](Calib& c) { c.multiple_projectiles = MultipleProjectiles::One; }, 1 + kSideCount, true, 800 * 18},
      {"a custom first shot goes first", "TestPowerCustom", 1, shipped, 1, false, 500 * 18},
      {"a custom first shot not read", "TestPowerCustom", 1,
       [](Calib& c) { c.custom_first_projectile = CustomFirstProjectile::NotRead; }, 1 + kSideCount, true, 800 * 18},
  };
  for (const Case& c : cases) {
    Duel d(c.card, 60000, 880);
    BattleState& st = *d.st;
    c.arm(st.calib);
    st.ents.attack_seq[d.s] = c.seq;
    attack(st);
    ASSERT_EQ(st.projectiles.size(), c.shots) << c.what;
    EXPECT_EQ(st.projectiles[0].straight.has_value(), c.straight) << c.what;
    EXPECT_EQ(st.projectiles[0].speed, c.speed) << c.what;
    // The power entry is spent in every case, even when the arm or the card gives no power shot.
    EXPECT_EQ(st.ents.attack_seq[d.s], 0) << c.what;
    // The side arrows lie beside the volley's last shot.
    if (c.shots > 1) {
      // The last middle shot sits just before the side arrows; for the fan of three that is index
      // 2, with the sides at 3 and 4.
      const Projectile& last = st.projectiles[c.shots - kSideCount - 1];
      for (std::size_t k = c.shots - kSideCount; k < c.shots; ++k) {
        EXPECT_EQ(st.projectiles[k].pos.y, last.pos.y) << c.what;
        EXPECT_EQ(std::abs(st.projectiles[k].pos.x - last.pos.x), 900) << c.what;
      }
    }
  }
}

// A side arrow stands one tick and is tested where it was laid, whether held pellets are tested
// while they stand or not.
TEST(HeroAttack, SideArrowIsTestedWhereItStandsUnderBothHeldShotArms) {
  for (const HeldShotTest arm : {HeldShotTest::Tested, HeldShotTest::Client15535Untested}) {
    Duel d("TestPowerHero", 60000, 880);
    BattleState& st = *d.st;
    st.calib.held_shot_test = arm;
    st.ents.attack_seq[d.s] = 1;
    attack(st);
    ASSERT_EQ(st.projectiles.size(), 1u + kSideCount);
    // A copy of one side arrow is stepped by hand, with a Red Knight placed exactly where it lies.
    Projectile side = st.projectiles[1];
    const std::uint32_t victim = put(st, "Knight", Team::Red, side.pos);
    st.rebuild_grid();
    // Clearing the hits first leaves only this step's damage to count.
    st.dmg.hits.clear();
    std::vector<std::uint32_t> victims;
    CombatCtx ctx{st.ents, st.grid, *fixture().db, st.calib, st.dmg, st.effects, victims, st.tick, st.projectiles};
    EXPECT_TRUE(step_line_shot(ctx, side));
    EXPECT_EQ(side.straight->hold, 0);
    // The list still holds the unstepped arrow, so comparing against it shows the step left the
    // position unchanged.
    EXPECT_EQ(side.pos, st.projectiles[1].pos) << "it has not flown yet";
    ASSERT_EQ(st.dmg.hits.size(), 1u);
    EXPECT_EQ(st.dmg.hits[0].target, st.ents.id_of(victim));
  }
}

}  // namespace hero_attack_test
}  // namespace kobrant
