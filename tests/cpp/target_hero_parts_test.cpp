// The Target phase's share of hero abilities: taunts, the casting hero's held stun, the slap
// flight mask and the units whose run holds their target.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/hero_parts.hpp"

namespace kobrant {
namespace target_hero_parts_test {

using combat_test::Board;
using combat_test::board;
using combat_test::card;

constexpr Vec2 kAt{150000, 300000};

// The defaults give worked numbers at 50 ms a tick. An area lives 1000 / 50 = 20 ticks. A troop or
// building stays taunted 500 / 50 = 10 ticks, and a crown tower 250 / 50 = 5 ticks. Radius 90000
// reaches the 50000 Knight but not the 150000 one.
TauntDef taunt(std::int32_t radius = 90000) {
  TauntDef t;
  t.radius = radius;
  t.life_ms = 1000;
  t.hits_air = true;
  t.hits_ground = true;
  t.troop_ms = 500;
  t.tower_ms = 250;
  return t;
}

// The Giant taunts through its ability; Knights stand around it.
Board taunt_board(const TauntDef& t = taunt()) {
  // The Giant's ability is a single Taunt step. Tests add TauntRun areas by hand rather than
  // casting it.
  auto b = board([&](CardDb& db) {
    effect::ActionGroup g;
    g.steps.push_back(AbilityStep{0, step::Taunt{t}});
    card(db, "Giant").ability = AbilityDef{0, 0, 0, false, g};
  });
  b.clear_towers();
  b.st->cards = combat_test::let_through(*b.st, b.row("Giant"));
  return b;
}

// Runs the whole-board target phase, passing the current projectile count as the second argument.
void decide(BattleState& st) { st.phase_target_with(std::nullopt, st.projectiles.size()); }

TEST(TauntPass, SpreadsExpiresAndReplaces) {
  Board b = taunt_board();
  BattleState& st = *b.st;
  const EntityId giant = b.put(Team::Blue, "Giant", kAt);
  const EntityId near = b.put(Team::Red, "Knight", {kAt.x + 50000, kAt.y});
  const EntityId far = b.put(Team::Red, "Knight", {kAt.x + 150000, kAt.y});
  // A friendly Knight inside the radius, which the taunt must skip.
  b.put(Team::Blue, "Knight", {kAt.x - 20000, kAt.y});
  st.tick = 100;
  st.taunts.areas.push_back(TauntRun{giant, 100, {}});
  st.taunt_pass();
  ASSERT_EQ(st.taunts.taunted.size(), 1u) << "only enemies within the radius";
  // The entry names the victim, the taunter and its end tick: 100 + 500 / 50 = 110.
  EXPECT_EQ(st.taunts.taunted[0], (Taunted{near, giant, 110}));
  EXPECT_EQ(st.taunts.areas[0].taken, std::vector<EntityId>{near});
  // The area already lists the near Knight in taken, so a second pass adds nothing.
  st.tick = 101;
  st.taunt_pass();
  EXPECT_EQ(st.taunts.taunted.size(), 1u) << "a unit is taken once by an area";
  // A second area of the same unit takes the victim again, with its own length.
  st.taunts.areas.push_back(TauntRun{giant, 101, {}});
  st.taunt_pass();
  ASSERT_EQ(st.taunts.taunted.size(), 1u);
  // The victim keeps a single entry, now ending at the second area's 101 + 10 = 111. The entry is
  // replaced, not doubled.
  EXPECT_EQ(st.taunts.taunted[0].until, 111u);
  (void)far;
  // The areas live life_ms / tick_ms ticks from when they were made; the entries to their until.
  st.tick = 120;
  // At tick 120 the area made at 100 has lived its 20 ticks and is gone; the one made at 101
  // remains.
  st.taunt_pass();
  EXPECT_EQ(st.taunts.areas.size(), 1u);
  st.tick = 121;
  st.taunt_pass();
  // At tick 121 the second area is gone as well, and the entry, which ended at 111, has been
  // removed.
  EXPECT_TRUE(st.taunts.areas.empty());
  EXPECT_TRUE(st.taunts.taunted.empty());
}

TEST(TauntPass, LayersTowersAndTheStopUnit) {
  struct Case {
    const char* what;
    const char* victim;
    bool hits_air, hits_ground;
    bool stop_on_victim;
    std::uint32_t until;  // 0: no entry after the pass
  } cases[] = {
      {"a ground troop", "Knight", false, true, false, 110},
      {"a flier needs hits_air", "Minions", false, true, false, 0},
      {"a flier with hits_air", "Minions", true, false, false, 110},
      {"a building takes the troop length", "Cannon", false, true, false, 110},
      {"the stop unit is let go at the next expiry", "Knight", false, true, true, 0},
  };
  for (const auto& c : cases) {
    // A plain board, used only to look up the victim's card row for stop_unit.
    Board probe = board();
    TauntDef t = taunt();
    t.hits_air = c.hits_air;
    t.hits_ground = c.hits_ground;
    // Naming the victim's own card as the stop unit. In that case the victim is released, so no
    // entry is left after the passes.
    if (c.stop_on_victim) t.stop_unit = probe.row(c.victim);
    Board b = taunt_board(t);
    BattleState& st = *b.st;
    const EntityId giant = b.put(Team::Blue, "Giant", kAt);
    b.put(Team::Red, c.victim, {kAt.x + 30000, kAt.y});
    st.tick = 100;
    st.taunts.areas.push_back(TauntRun{giant, 100, {}});
    st.taunt_pass();
    // Two passes on the same tick. The expected results hold after the second one, which for a
    // stop-unit victim is the pass that releases it.
    st.taunt_pass();
    if (c.until == 0) {
      EXPECT_TRUE(st.taunts.taunted.empty()) << c.what;
    } else {
      ASSERT_EQ(st.taunts.taunted.size(), 1u) << c.what;
      EXPECT_EQ(st.taunts.taunted[0].until, c.until) << c.what;
    }
  }
  // A crown tower takes the tower length.
  Board b = board([&](CardDb& db) {
    effect::ActionGroup g;
    g.steps.push_back(AbilityStep{0, step::Taunt{taunt(20000)}});
    card(db, "Giant").ability = AbilityDef{0, 0, 0, false, g};
  });
  b.st->cards = combat_test::let_through(*b.st, b.row("Giant"));
  BattleState& st = *b.st;
  const EntityId tower = *st.towers[side_index(Team::Red)][1];
  const Vec2 at = st.ents.pos[tower.index];
  const EntityId giant = b.put(Team::Blue, "Giant", {at.x, at.y - 20000});
  st.tick = 100;
  st.taunts.areas.push_back(TauntRun{giant, 100, {}});
  st.taunt_pass();
  ASSERT_EQ(st.taunts.taunted.size(), 1u);
  // A crown tower gets tower_ms, so its entry ends at 100 + 250 / 50 = 105.
  EXPECT_EQ(st.taunts.taunted[0], (Taunted{tower, giant, 105}));
}

TEST(TauntOverride, TurnsTheVictimOnTheTaunter) {
  struct Case {
    const char* what;
    void (*edit)(Entities&, std::uint32_t);
    bool taunted;
  } cases[] = {
      {"a free victim turns on the taunter", [](Entities&, std::uint32_t) {}, true},
      {"a stunned victim keeps its own", [](Entities& e, std::uint32_t s) { e.stun_ms[s] = 500; }, false},
      {"a knocked victim keeps its own", [](Entities& e, std::uint32_t s) { e.knock_ms[s] = 100; }, false},
  };
  for (const auto& c : cases) {
    Board b = taunt_board();
    BattleState& st = *b.st;
    // The Giant is 60000 away, inside the 90000 radius. The victim already targets a blue Knight.
    const EntityId giant = b.put(Team::Blue, "Giant", {kAt.x + 60000, kAt.y});
    const EntityId knight = b.put(Team::Blue, "Knight", {kAt.x - 20000, kAt.y});
    const EntityId victim = b.put(Team::Red, "Knight", kAt);
    st.ents.target[victim.index] = knight;
    c.edit(st.ents, victim.index);
    st.tick = 100;
    st.taunts.areas.push_back(TauntRun{giant, 100, {}});
    decide(st);
    // Only a victim free of stun and knock turns to the Giant; the others keep the Knight they
    // had.
    EXPECT_EQ(st.ents.target[victim.index], c.taunted ? giant : knight) << c.what;
  }
}

TEST(CastingHero, DecidesAsIfFreeAndKeepsItsHold) {
  Board b = board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId hero = b.put(Team::Blue, "Knight", kAt);
  const EntityId dead = b.put(Team::Blue, "Knight", {kAt.x, kAt.y - 30000});
  const EntityId enemy = b.put(Team::Red, "Knight", {kAt.x + 20000, kAt.y});
  // The hero is stunned for 300, and its HeroUnit entry's last field marks it as casting.
  st.ents.stun_ms[hero.index] = 300;
  st.hero_units.push_back(HeroUnit{hero, false, true});
  st.hero_units.push_back(HeroUnit{dead, false, true});
  const EntityId free = b.put(Team::Blue, "Knight", {kAt.x, kAt.y - 60000});
  st.hero_units.push_back(HeroUnit{free, false, true});
  // The second hero's unit is removed before the phase runs; the third hero was never stunned.
  st.ents.remove(dead);
  decide(st);
  EXPECT_EQ(st.ents.target[hero.index], enemy);
  // The casting hero picks a target as if it were free, and its stun is left at 300.
  EXPECT_EQ(st.ents.stun_ms[hero.index], 300);
  EXPECT_TRUE(st.hero_units[0].casting);
  EXPECT_FALSE(st.hero_units[1].casting) << "a casting hero whose unit died";
  // Both the dead unit's hero and the unstunned hero come out of the phase with casting cleared.
  EXPECT_FALSE(st.hero_units[2].casting) << "a casting hero whose hold has run out";
  // Without the flag the stun holds the target as it was.
  Board p = board();
  p.clear_towers();
  const EntityId plain = p.put(Team::Blue, "Knight", kAt);
  p.put(Team::Red, "Knight", {kAt.x + 20000, kAt.y});
  p.st->ents.stun_ms[plain.index] = 300;
  decide(*p.st);
  // A stunned unit with no casting hero entry takes no target at all.
  EXPECT_FALSE(p.st->ents.target[plain.index]);
}

TEST(HeroRuns, AUnitInItsRunMakesNoDecision) {
  struct Case {
    const char* what;
    void (*add)(BattleState&, EntityId);
    DashChainPending pending;
    bool decides;
  } cases[] = {
      {"no run", [](BattleState&, EntityId) {}, DashChainPending::ClientRunToCurrentTarget, true},
      {"a chain run seeking", [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{id, ChainPhase::Seek}); },
       DashChainPending::ClientRunToCurrentTarget, true},
      {"a chain run past its seek",
       [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{id, ChainPhase::Aim}); },
       DashChainPending::ClientRunToCurrentTarget, false},
      // A champion whose chain waits for a ground victim walks and strikes meanwhile.
      {"a chain run waiting for the ground",
       [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{id, ChainPhase::Seek}); },
       DashChainPending::WaitForGroundCharacter, true},
      {"a chain run past its wait for the ground",
       [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{id, ChainPhase::Dash}); },
       DashChainPending::WaitForGroundCharacter, false},
      {"a spin run not chaining", [](BattleState& st, EntityId id) { st.spins.push_back(SpinRun{id}); },
       DashChainPending::ClientRunToCurrentTarget, true},
      {"a chaining spin run",
       [](BattleState& st, EntityId id) {
         // Marks the spin run as chaining, which, unlike the plain spin case, stops the hero from
         // deciding.
         SpinRun r{id};
         r.chaining = true;
         st.spins.push_back(r);
       },
       DashChainPending::ClientRunToCurrentTarget, false},
      {"a warp run", [](BattleState& st, EntityId id) { st.warps.runs.push_back(WarpRun{id}); },
       DashChainPending::ClientRunToCurrentTarget, false},
      {"a sniper with no aim", [](BattleState& st, EntityId id) { st.evo.snipers.emplace_back(id, 3, std::nullopt); },
       DashChainPending::ClientRunToCurrentTarget, true},
      {"a sniper holding its aim",
       [](BattleState& st, EntityId id) { st.evo.snipers.emplace_back(id, 3, EntityId{99, 0}); },
       DashChainPending::ClientRunToCurrentTarget, false},
  };
  for (const auto& c : cases) {
    // Each case sets dash_chain_pending in the calibration. Under WaitForGroundCharacter, a chain
    // still in Seek lets the hero decide; under either setting, a chain past Seek does not.
    Board b = board({}, [&](Calib& k) { k.dash_chain_pending = c.pending; });
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId hero = b.put(Team::Blue, "Knight", kAt);
    const EntityId enemy = b.put(Team::Red, "Knight", {kAt.x + 20000, kAt.y});
    c.add(st, hero);
    decide(st);
    // When the hero decides, it takes the enemy 20000 away. Otherwise its target stays empty.
    EXPECT_EQ(st.ents.target[hero.index], c.decides ? std::optional<EntityId>{enemy} : std::nullopt) << c.what;
  }
}

TEST(SlapAir, MarksTheFlightUnderItsArm) {
  struct Case {
    const char* what;
    SlapFlightTargetability arm;
    std::uint8_t phase;
    std::uint32_t since;
    bool marked;
  } cases[] = {
      {"the shipped arm builds no mask", SlapFlightTargetability::Ground, 2, 0, false},
      {"in flight", SlapFlightTargetability::Client15535Airborne, 2, 0, true},
      {"to the flight's ticks plus two", SlapFlightTargetability::Client15535Airborne, 2, 12, true},
      {"past them", SlapFlightTargetability::Client15535Airborne, 2, 13, false},
      {"a run not in flight", SlapFlightTargetability::Client15535Airborne, 1, 0, false},
  };
  for (const auto& c : cases) {
    Board b = board(
        [](CardDb& db) {
          effect::Slap s;
          // At 50 ms a tick, a 500 ms flight is 10 ticks. Under the airborne arm the victim stays
          // marked to 10 + 2 = 12 ticks since the run started, and is unmarked at 13.
          s.flight_ms = 500;
          card(db, "Giant").ability = AbilityDef{0, 0, 0, false, s};
        },
        [&](Calib& k) { k.slap_flight_targetability = c.arm; });
    b.clear_towers();
    b.st->cards = combat_test::let_through(*b.st, b.row("Giant"));
    BattleState& st = *b.st;
    const EntityId hero = b.put(Team::Blue, "Giant", kAt);
    const EntityId victim = b.put(Team::Red, "Knight", {kAt.x + 20000, kAt.y});
    st.tick = 200;
    // The run's start tick is 200 - since. Phase 2 counts as the flight; phase 1 is marked
    // nowhere.
    st.slaps.runs.push_back(SlapRun{hero, c.phase, victim, 200 - c.since, 1, {}});
    std::vector<std::uint8_t> mask;
    slap_air_mask(st, mask);
    // The mask may be shorter than the victim's slot index, and a slot outside it counts as
    // unmarked.
    EXPECT_EQ(victim.index < mask.size() && mask[victim.index] != 0, c.marked) << c.what;
  }
}

}  // namespace target_hero_parts_test
}  // namespace kobrant
