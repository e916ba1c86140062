// What a shot does where it arrives: chain hops, sparks, bounces, deflected returns, hooks, the
// release step, and the order in which the Projectile phase applies what the landings asked for.
#include <gtest/gtest.h>

#include "combat/combat.hpp"
#include "combat_support.hpp"
#include "spell/cast.hpp"

namespace kobrant {
namespace combat_landing_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;
using combat_test::CardEdit;

constexpr Vec2 kAt{90000, 90000};

// A battle without towers whose shots are stepped as the Projectile phase steps them: the
// landings' new shots join the list after each pass.
struct Field {
  combat_test::Board b;
  // The live shots; pass() removes each one whose step reports it finished.
  std::vector<Projectile> shots;
  // Filled by the landings through the context during a pass, then drained into shots by pass().
  std::vector<Projectile> made;
  std::vector<std::uint32_t> victims;
  // Entries of a unit and a reach, added directly by the deflect tests rather than through the
  // board's deflect list.
  std::vector<EntityI32> deflectors;
  // Towers are cleared so chain choices, splashes and spark hits can only find the units a test
  // places.
  explicit Field(const CardEdit& cards = {}, const CalibEdit& calib = {}) : b(board(cards, calib)) { b.clear_towers(); }
  // Built anew for each pass. victims, made and deflectors are Field's own vectors, while outcomes
  // point at the state's scratch, which the trail, release and outcome tests read back.
  CombatCtx ctx() {
    BattleState& st = *b.st;
    return CombatCtx{st.ents, st.grid, *b.db, st.calib, st.dmg, st.effects, victims, st.tick, made,
                     &st.scratch.outcomes, deflectors};
  }
  Projectile shot_at(EntityId target, Vec2 from = kAt) {
    Projectile p;
    // The shot belongs to the side opposing its target, so the target is always an enemy of it.
    p.team = b.st->ents.team[target.index] == Team::Red ? Team::Blue : Team::Red;
    p.pos = from;
    p.target = target;
    // Aimed at where the target stands now; tests that want a landing on the first pass set pos to
    // this aim.
    p.aim = b.st->ents.pos[target.index];
    // Tests of a shot sent back treat this speed as one step of 324, 18 * 18. Spark and weak-hop
    // speeds are checked as their block's number times 18.
    p.speed = 18 * 18;
    p.damage = 100;
    p.crown_pct = 35;
    p.hits_air = p.hits_ground = true;
    return p;
  }
  // One pass; returns the shots the landings made.
  std::vector<Projectile> pass() {
    CombatCtx c = ctx();
    // A shot whose step returns false has landed or ended and is erased. Shots made during this
    // loop sit in `made`, so they are not stepped until the next pass.
    std::erase_if(shots, [&](Projectile& p) { return !step_projectile(c, p); });
    // Copied out before the moves below, so the caller still sees the new shots after they join
    // the list.
    std::vector<Projectile> out = made;
    for (Projectile& p : made) shots.push_back(std::move(p));
    made.clear();
    return out;
  }
  // Counts over every hit recorded since the board was made, not only this pass's hits.
  std::int32_t hits_on(EntityId u) const {
    std::int32_t n = 0;
    for (const Hit& h : b.st->dmg.hits) n += h.target == u ? 1 : 0;
    return n;
  }
};

TEST(CombatChain, APlainChainOfThreeHitsThreeUnitsEachHopFromTheUnitJustHit) {
  Field f;
  // From the first unit the third is out of reach: only a hop from the second finds it.
  const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId b = f.b.put(Team::Red, "Knight", {93000, 93240});
  const EntityId c = f.b.put(Team::Red, "Knight", {96000, 93240});
  Projectile p = f.shot_at(a);
  // Read by the tests as 2 hops left, reach 4000, hit list starting with the first target, wait 0
  // and no evolved part.
  p.chain = ChainHop{2, 4000, {a}, 0, std::nullopt};
  f.shots.push_back(p);
  std::vector<Projectile> hops;
  // Capped at 40 passes, so a chain that never ends still lets the test finish.
  for (int t = 0; t < 40 && !f.shots.empty(); ++t)
    for (Projectile& h : f.pass()) hops.push_back(std::move(h));
  ASSERT_EQ(hops.size(), 2u);
  // The first hop starts from a's position, not from where the shot was fired.
  EXPECT_EQ(hops[0].pos, f.b.st->ents.pos[a.index]);
  EXPECT_EQ(hops[0].target, b);
  EXPECT_EQ(hops[0].chain->hit, (std::vector<EntityId>{a, b}));
  EXPECT_EQ(hops[0].chain->left, 1);
  // A plain hop is made with a wait of 3 ticks, which the next test shows as standing still.
  EXPECT_EQ(hops[0].chain->wait, 3);
  EXPECT_EQ(hops[1].pos, f.b.st->ents.pos[b.index]);
  EXPECT_EQ(hops[1].target, c);
  EXPECT_EQ(hops[1].chain->left, 0);
  for (const EntityId u : {a, b, c}) EXPECT_EQ(f.hits_on(u), 1);
}

TEST(CombatChain, AHopStandsThreeTicksAndMovesOnTheFourth) {
  Field f;
  const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId b = f.b.put(Team::Red, "Knight", {93000, 93240});
  Projectile p = f.shot_at(a);
  // Starting on the target makes the shot land on the first pass.
  p.pos = f.b.st->ents.pos[a.index];
  p.chain = ChainHop{1, 4000, {a}, 0, std::nullopt};
  f.shots.push_back(p);
  ASSERT_EQ(f.pass().size(), 1u);  // the landing tick
  for (int t = 0; t < 3; ++t) {
    f.pass();
    EXPECT_EQ(f.shots.at(0).pos, f.b.st->ents.pos[a.index]);
  }
  // The fourth pass after the landing is the first in which the hop leaves a's position.
  f.pass();
  EXPECT_NE(f.shots.at(0).pos, f.b.st->ents.pos[a.index]);
  (void)b;
}

TEST(CombatChain, PlainChoice) {
  struct Case {
    const char* what;
    std::vector<Vec2> others;  // Red units besides the one just hit, by creation
    std::vector<int> already;  // of the others, those the chain has hit
    std::optional<int> chosen;
  };
  // Distances from `from` at kAt: in the first case 4000 and 2000, so index 1 wins; in the tie
  // both are 2000; the radius cases sit exactly at 4000 and at 4001.
  const Case cases[] = {
      {"the nearest", {{94000, 90000}, {92000, 90000}}, {}, 1},
      {"a tie goes to the earlier made", {{92000, 90000}, {88000, 90000}}, {}, 0},
      {"never back to a unit hit", {{92000, 90000}, {95000, 90000}}, {0}, std::nullopt},
      {"at the radius is in reach", {{94000, 90000}}, {}, 0},
      {"one past it is not", {{94001, 90000}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Field f;
    const EntityId from = f.b.put(Team::Red, "Knight", kAt);
    // Only 1000 away, nearer than any Red unit, yet it is never chosen because it shares the Blue
    // team passed to chain_next.
    f.b.put(Team::Blue, "Knight", {91000, 90000});  // a unit of the shot's own side
    std::vector<EntityId> others;
    for (const Vec2 p : c.others) others.push_back(f.b.put(Team::Red, "Knight", p));
    ChainHop chain{1, 4000, {from}, 0, std::nullopt};
    for (const int k : c.already) chain.hit.push_back(others[static_cast<std::size_t>(k)]);
    // The two flags allow air and ground targets; the next test clears the first one for a
    // ground-only chain.
    const auto got = chain_next(f.ctx(), Team::Blue, from.index, chain, true, true);
    if (c.chosen)
      EXPECT_EQ(got, others[static_cast<std::size_t>(*c.chosen)]) << c.what;
    else
      EXPECT_FALSE(got.has_value()) << c.what;
  }
}

TEST(CombatChain, PlainChoicePassesOverWhatItMayNotTake) {
  // The only other Red unit, 2000 from the one just hit, edited per case; a ground-only chain.
  struct Case {
    const char* what;
    std::function<void(BattleState&, std::uint32_t)> edit;
    bool chosen;
  };
  const Case cases[] = {
      {"plain", [](BattleState&, std::uint32_t) {}, true},
      {"invisible",
       [](BattleState& st, std::uint32_t s) { st.ents.buff(s, 0).id = static_cast<std::uint16_t>(st.db().buffs.size()); },
       false},
      {"under ground", [](BattleState& st, std::uint32_t s) { st.ents.tunnel_dest[s] = Vec2{1, 1}; }, false},
      {"a flier in the air", [](BattleState& st, std::uint32_t s) { st.ents.flying[s] = true; }, false},
      {"a flier on the ground",
       [](BattleState& st, std::uint32_t s) {
         st.ents.flying[s] = true;
         st.ents.grounded_ms[s] = 50;
       },
       true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh board whose database has an invisible buff def appended, which the
    // invisible case puts on the unit.
    Field f([](CardDb& db) {
      BuffDef cloak;
      cloak.invisible = true;
      db.buffs.push_back(cloak);
    });
    const EntityId from = f.b.put(Team::Red, "Knight", kAt);
    const EntityId other = f.b.put(Team::Red, "Knight", {92000, 90000});
    // Applied after placement, so the edit changes only the other unit and never the one just hit.
    c.edit(*f.b.st, other.index);
    const ChainHop chain{1, 4000, {from}, 0, std::nullopt};
    EXPECT_EQ(chain_next(f.ctx(), Team::Blue, from.index, chain, false, true).has_value(), c.chosen) << c.what;
  }
}

TEST(CombatChain, AHopLeavesFromTheUnitJustHitWhereverTheShotLanded) {
  // A fixed shot lands on the point it was fired at; its target has walked on since.
  Field f;
  const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId b = f.b.put(Team::Red, "Knight", {93000, 95240});
  Projectile p = f.shot_at(a);
  // Placed on its aim, the fixed shot lands on the first pass even though the target has moved
  // 2000 on.
  p.pos = p.aim;
  p.fixed = true;
  p.chain = ChainHop{1, 4000, {a}, 0, std::nullopt};
  // The move comes after aim was taken, so the landing point and the target now differ.
  f.b.st->ents.pos[a.index].y += 2000;
  f.shots.push_back(p);
  const auto hops = f.pass();
  ASSERT_EQ(hops.size(), 1u);
  EXPECT_EQ(hops[0].target, b);
  // The hop starts from the target's current spot, not from the landing point.
  EXPECT_EQ(hops[0].pos, f.b.st->ents.pos[a.index]);
}

TEST(CombatChain, NoHopFromADeadTargetOrAnEndedChain) {
  for (const bool dead : {true, false}) {
    Field f;
    const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
    f.b.put(Team::Red, "Knight", {92000, 93240});
    Projectile p = f.shot_at(a);
    // The dead case still has 2 hops left, and the live case has none, so each case ends on a
    // single cause.
    p.chain = ChainHop{static_cast<std::uint8_t>(dead ? 2 : 0), 4000, {a}, 0, std::nullopt};
    f.shots.push_back(p);
    // Removed after the shot was built, so the shot still names an entity that no longer exists.
    if (dead) f.b.st->ents.remove(a);
    std::size_t made = 0;
    for (int t = 0; t < 40 && !f.shots.empty(); ++t) made += f.pass().size();
    EXPECT_EQ(made, 0u);
  }
}

// An evolved chain: the firer's card gets a chain block; the firer stands far off.
struct EvoChain : Field {
  EntityId firer;
  explicit EvoChain(std::uint8_t remember, const CalibEdit& calib = {})
      : Field(
            [remember](CardDb& db) {
              EvoDef evo;
              // The test reads the first number as how many victims are remembered, the second as
              // the reach, the fifth as the weak hop's damage before level scaling and the sixth
              // as its speed.
              evo.chain = EvoChainDef{remember, 4000, 3, 2, 50, 10, false};
              card(db, "ElectroWizard").evo = evo;
            },
            calib) {
    b.st->cards = combat_test::let_through(*b.st, b.row("ElectroWizard"));
    // Far from every placed unit, so the firer itself is never within a hop's reach.
    firer = b.put(Team::Blue, "ElectroWizard", {30000, 30000});
  }
  Projectile hop_from(EntityId at) {
    Projectile p = shot_at(at);
    p.firer = firer;
    p.firer_card = b.row("ElectroWizard");
    p.src_level = 11;
    p.pos = b.st->ents.pos[at.index];
    p.chain = ChainHop{1, 4000, {at}, 0, EvoHop{0, 7}};  // an evolved hop keeps its count
    return p;
  }
};

TEST(CombatChain, AnEvolvedChainWithMemoryOneAlternatesAndTurnsWeak) {
  // Memory 1 remembers only the latest victim, so with two units the chain swings between them.
  EvoChain f(1);
  const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId b = f.b.put(Team::Red, "Knight", {93000, 93240});
  Projectile first = f.hop_from(a);
  // A buff and pulse on the first shot let the test see which hops carry them on.
  first.buff = BuffApply{1, 500};
  first.pulse = 4;
  f.shots.push_back(first);
  std::vector<Projectile> hops;
  for (int t = 0; t < 60 && hops.size() < 4; ++t)
    for (Projectile& h : f.pass()) hops.push_back(std::move(h));
  ASSERT_GE(hops.size(), 4u);
  const EntityId want[] = {b, a, b, a};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(hops[k].target, want[k]);
    // Each hop numbers itself one past its parent, and the shot id of 7 passes unchanged to every
    // hop.
    EXPECT_EQ(hops[k].chain->evo->n, k + 1);
    EXPECT_EQ(hops[k].chain->evo->shot, 7u);
    // With memory 1 the hit list is trimmed to the one unit just hit.
    EXPECT_EQ(hops[k].chain->hit.size(), 1u);
    // Evolved hops here keep a wait of 0, unlike the plain hop's 3.
    EXPECT_EQ(hops[k].chain->wait, 0);
  }
  // Hop 3 is the first weak one: its damage scaled from the block's, its speed the block's,
  // and it carries no buff.
  EXPECT_EQ(hops[1].damage, 100);
  EXPECT_TRUE(hops[1].buff.has_value());
  EXPECT_FALSE(hops[2].buff.has_value());
  EXPECT_EQ(hops[2].pulse, 0);
  EXPECT_EQ(hops[2].speed, 10 * 18);
  EXPECT_EQ(hops[2].damage, scaled_by_level(*f.b.db, f.b.row("ElectroWizard"), 11, 50));
  // A dead firer ends the chain.
  f.b.st->ents.remove(f.firer);
  std::size_t more = 0;
  for (int t = 0; t < 60 && !f.shots.empty(); ++t) more += f.pass().size();
  EXPECT_EQ(more, 0u);
}

TEST(CombatChain, EvolvedReachAndWaitByArm) {
  struct Case {
    CalibEdit calib;
    std::optional<int> chosen;
    std::uint8_t wait;
  };
  // Default arms: a unit exactly at the 4000 radius is taken and hop 2 waits 0. The Strict reach
  // arm refuses that unit, and the TwoTicks wait arm gives hop 2 a wait of 2.
  const Case cases[] = {
      {{}, 0, 0},
      {[](Calib& c) { c.evo_chain_hop_reach = EvoChainHopReach::Client15535Strict; }, std::nullopt, 0},
      {[](Calib& c) { c.evo_chain_hop_wait = EvoChainHopWait::Client15535TwoTicks; }, 0, 2},
  };
  for (const Case& c : cases) {
    EvoChain f(2, c.calib);
    const EntityId a = f.b.put(Team::Red, "Knight", kAt);
    const EntityId b = f.b.put(Team::Red, "Knight", {94000, 90000});  // exactly at the radius
    Projectile p = f.hop_from(a);
    p.chain->evo->n = 1;  // the next hop is number 2, which waits
    f.shots.push_back(p);
    const auto made = f.pass();
    if (!c.chosen) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target, b);
    EXPECT_EQ(made[0].chain->wait, c.wait);
  }
}

TEST(CombatChain, AnEvolvedChoiceRemembersItsLatestAndTowersOnlyEarly) {
  // The evolved block remembers `remember` victims, takes crown towers while the hop number is
  // below 2, and waits 0 before its second hop whatever the wait arm.
  {
    // Of the remembered and the fresh, the fresh one, though farther.
    EvoChain f(2);
    const EntityId a = f.b.put(Team::Red, "Knight", kAt);
    const EntityId near = f.b.put(Team::Red, "Knight", {91000, 90000});
    const EntityId far = f.b.put(Team::Red, "Knight", {93000, 90000});
    Projectile p = f.hop_from(a);
    // With memory 2 both listed units are remembered, so the only fresh one, 3000 away, is taken
    // over the one 1000 away.
    p.chain->hit = {near, a};
    f.shots.push_back(p);
    const auto made = f.pass();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target, far);
  }
  {
    // With memory 1 only the latest is remembered: an older victim is fresh again.
    EvoChain f(1);
    const EntityId a = f.b.put(Team::Red, "Knight", kAt);
    const EntityId older = f.b.put(Team::Red, "Knight", {91000, 90000});
    f.b.put(Team::Red, "Knight", {93000, 90000});
    Projectile p = f.hop_from(a);
    // Memory 1 keeps only a, so `older`, the nearest unit, can be hit again.
    p.chain->hit = {older, a};
    f.shots.push_back(p);
    const auto made = f.pass();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target, older);
  }
  {
    // The hop count holds at 65535.
    EvoChain f(1);
    const EntityId a = f.b.put(Team::Red, "Knight", kAt);
    f.b.put(Team::Red, "Knight", {93000, 90000});
    Projectile p = f.hop_from(a);
    // Incrementing from 65535 would wrap to 0; the count stays at 65535 instead.
    p.chain->evo->n = 0xFFFF;
    f.shots.push_back(p);
    const auto made = f.pass();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].chain->evo->n, 0xFFFF);
  }
  // n is the parent's number, so n 0 makes hop 1, which may take a tower, and n 1 makes hop 2,
  // which may not.
  const std::uint16_t hops[] = {0, 1};
  for (const std::uint16_t n : hops) {
    EvoChain f(1, [](Calib& c) { c.evo_chain_hop_wait = EvoChainHopWait::Client15535TwoTicks; });
    const EntityId a = f.b.put(Team::Red, "Knight", kAt);
    const EntityId tower = f.b.put(Team::Red, "Knight", {92000, 90000});
    // Only its kind is changed, so the unit counts as a crown tower for the choice.
    f.b.st->ents.kind[tower.index] = EntityKind::PrincessTower;
    Projectile p = f.hop_from(a);
    p.chain->evo->n = n;
    f.shots.push_back(p);
    const auto made = f.pass();
    if (n == 1) {
      EXPECT_TRUE(made.empty());  // hop 2: no more towers
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target, tower);
    EXPECT_EQ(made[0].chain->wait, 0);  // the first hop waits nothing
  }
}

TEST(CombatChain, AnEvolvedHopMovesOnItsCreationTickOnlyUnderThatArm) {
  for (const bool at_once : {false, true}) {
    EvoChain f(1, [&](Calib& c) {
      if (at_once) c.evo_chain_hop_first_step = EvoChainHopFirstStep::Client15535CreationTick;
    });
    const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93240});
    f.b.put(Team::Red, "Knight", {93000, 93240});
    Projectile plain = f.hop_from(a);
    // The plain shot loses its evolved part and gets 2 hops, so it makes an ordinary hop with a
    // wait.
    plain.chain->evo.reset();
    plain.chain->left = 2;
    // Both shots start on a and land in this single phase call. The two shots left afterwards are
    // the new hops, since the landed ones are removed.
    f.b.st->projectiles = {f.hop_from(a), plain};
    f.b.st->phase_projectile();
    // The stepped shots that stay, the evolved hops stepped at once, then the other new shots.
    const auto& list = f.b.st->projectiles;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].chain->evo.has_value(), true);
    EXPECT_EQ(list[1].chain->evo.has_value(), false);
    // The evolved hop waits 0, but it moves on its creation tick only under the CreationTick arm.
    EXPECT_EQ(list[0].pos != f.b.st->ents.pos[a.index], at_once);
    // The plain hop still waits out its 3 ticks on a.
    EXPECT_EQ(list[1].pos, f.b.st->ents.pos[a.index]);
  }
}

TEST(CombatDeflect, ThePhaseDeflectsOnlyWhileTheBoardEntryRuns) {
  // The entry runs until st.tick + left. With left 0 it has already ended, so it is dropped and
  // the shot simply lands; otherwise the landing sends one shot back at the live firer and the
  // entry stays.
  for (const std::uint32_t left : {0u, 1u, 5u}) {
    Field f;
    const EntityId firer = f.b.put(Team::Blue, "Musketeer", {90000, 80000});
    const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
    Projectile p = f.shot_at(t);
    // Placed on its aim so it lands within this phase call.
    p.pos = p.aim;
    p.firer = firer;
    BattleState& st = *f.b.st;
    st.deflects.emplace_back(t, st.tick + left);
    st.projectiles = {p};
    st.phase_projectile();
    EXPECT_EQ(st.projectiles.size(), left > 0 ? 1u : 0u) << left;
    EXPECT_EQ(st.deflects.size(), left > 0 ? 1u : 0u) << left;
  }
  // An entry whose unit died goes before its time, and one of a live unit stays.
  Field f;
  const EntityId dead = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId live = f.b.put(Team::Red, "Knight", {150000, 93240});
  BattleState& st = *f.b.st;
  // Only the alive flag is cleared, so the entry still refers to a unit present in the entity
  // store.
  st.ents.alive[dead.index] = false;
  st.deflects = {{dead, st.tick + 5}, {live, st.tick + 5}};
  st.phase_projectile();
  EXPECT_EQ(st.deflects, (std::vector<std::pair<EntityId, std::uint32_t>>{{live, st.tick + 5}}));
}

// A Musketeer whose evolved spear drops its trail as `spear` says.
CardEdit with_spear(std::int32_t first_ms, std::int32_t every_ms) {
  return [first_ms, every_ms](CardDb& db) {
    EvoDef evo;
    SpearDef spear;
    spear.trail_first_ms = first_ms;
    spear.trail_every_ms = every_ms;
    evo.spear = spear;
    card(db, "Musketeer").evo = evo;
  };
}

// Its trail shot at a Knight, at level 9, `steps` ticks flown.
void fire_trail(Field& f, std::uint16_t steps = 0) {
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 120000});
  Projectile p = f.shot_at(t);
  // Read by the tests as card row, level 9, steps flown and the index of the next drop.
  p.trail = SpearTrail{f.b.row("Musketeer"), 9, steps, 0};
  f.shots.push_back(p);
}

TEST(CombatTrail, DropsFallBehindTheShotAsTheirTimesComeDue) {
  // Ticks of 50 ms; drops due at 100, 130, 160, 190, 220, 250 and 280 ms, in whole ticks:
  // two fall in each of the second, third and fifth ticks.
  Field f(with_spear(100, 30));
  fire_trail(f);
  const auto& areas = f.b.st->scratch.outcomes.released_areas;
  const std::size_t per_tick[] = {0, 2, 4, 5, 7};  // drops so far after each tick
  for (const std::size_t want : per_tick) {
    const Vec2 before = f.shots.at(0).pos;
    const std::size_t had = areas.size();
    f.pass();
    ASSERT_EQ(areas.size(), want);
    for (std::size_t k = had; k < want; ++k) {
      // Each drop falls where the shot was before this pass moved it.
      EXPECT_EQ(areas[k].at, before);
      EXPECT_EQ(areas[k].level, 9);
      // Trail drops carry no code and no source.
      EXPECT_FALSE(areas[k].code.has_value());
      EXPECT_FALSE(areas[k].source.has_value());
    }
  }
}

TEST(CombatTrail, AnIntervalOfNothingStopsAtTheHeldCount) {
  // With a first time of 0 and a gap of 0 every drop is due at once. Drops stop when the count
  // reaches the held 65535, and the second pass adds none.
  Field f(with_spear(0, 0));
  fire_trail(f);
  f.pass();
  f.pass();
  EXPECT_EQ(f.b.st->scratch.outcomes.released_areas.size(), 0xFFFFu);
  EXPECT_EQ(f.shots.at(0).trail->next, 0xFFFF);
}

TEST(CombatTrail, ItsStepCountHoldsAt65535) {
  // The first drop is too far off ever to fall, so only the step count moves.
  Field f(with_spear(2000000000, 30));  // nothing falls
  fire_trail(f, 0xFFFF);
  f.pass();
  ASSERT_EQ(f.shots.size(), 1u);
  EXPECT_EQ(f.shots.at(0).trail->steps, 0xFFFF);
  // next stays 0 because nothing fell.
  EXPECT_EQ(f.shots.at(0).trail->next, 0);
}

TEST(CombatSparks, FiveSparksFanAroundTheLineOfFlight) {
  // Read by the tests as 5 sparks, speed 20, crown 40, bearing distance 5400, reach 900, no air,
  // ground, enemies only.
  Field f([](CardDb& db) { card(db, "Musketeer").spark = SparkDef{5, 20, 0, 40, 5400, 900, false, true, true}; });
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  Projectile p = f.shot_at(t);
  const Vec2 from{86000, 90000};
  // Read by the tests as flight origin, card, spark damage 77, bonus 3 and crown bonus 4.
  p.carrier = Carrier{from, f.b.row("Musketeer"), 77, 3, 4};
  p.aim = {90000, 93240};
  p.pos = p.aim;
  p.src_level = 11;
  f.shots.push_back(p);
  f.b.st->ents.remove(t);  // a carrier releases its sparks even when its target died
  const auto sparks = f.pass();
  ASSERT_EQ(sparks.size(), 5u);
  // The landing point mirrored past itself from the origin: from (86000, 90000) and aim (90000,
  // 93240) give (94000, 96480), so the fan points along the line of flight.
  const Vec2 beyond{2 * p.aim.x - from.x, 2 * p.aim.y - from.y};
  // Five sparks spread evenly, 16 apart, centred on the line of flight.
  const std::int32_t angles[] = {-32, -16, 0, 16, 32};
  for (std::size_t k = 0; k < 5; ++k) {
    const Projectile& s = sparks[k];
    EXPECT_EQ(s.aim, bearing_point(p.aim, beyond, 5400, angles[k], Team::Blue)) << k;
    EXPECT_EQ(s.pos, p.aim);
    EXPECT_EQ(s.straight->origin, p.aim);
    EXPECT_EQ(s.straight->reach, 900);
    EXPECT_TRUE(s.straight->only_enemies);
    EXPECT_EQ(s.speed, 20 * 18);
    EXPECT_EQ(s.damage, 77);
    EXPECT_EQ(s.crown_pct, 40);
    EXPECT_EQ(s.bonus, 3);
    EXPECT_EQ(s.bonus_crown, 4);
    EXPECT_FALSE(s.hits_air);
    EXPECT_TRUE(s.hits_ground);
    EXPECT_FALSE(s.fresh);
  }
  // The carrier deals no hit itself, and the target is gone, so no spark lands on anything either.
  EXPECT_TRUE(f.b.st->dmg.hits.empty());
}

TEST(CombatSparks, AUnitOnTheLandingPointTakesEverySparkOnTheLandingTick) {
  Field f([](CardDb& db) { card(db, "Musketeer").spark = SparkDef{5, 20, 0, 40, 5400, 900, false, true, true}; });
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  // 360 from the landing point on the shot's own side, so an enemies-only spark passes it by.
  const EntityId own = f.b.put(Team::Blue, "Knight", {90000, 93600});  // sparks hit enemies only
  Projectile p = f.shot_at(t);
  p.carrier = Carrier{{86000, 90000}, f.b.row("Musketeer"), 77, 0, 0};
  p.aim = {90000, 93240};
  p.pos = p.aim;
  f.shots.push_back(p);
  const auto sparks = f.pass();
  ASSERT_EQ(sparks.size(), 5u);
  const auto& hits = f.b.st->dmg.hits;
  ASSERT_EQ(hits.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(hits[k].target, t) << k;
    EXPECT_EQ(hits[k].amount, 77) << k;
    // Each spark records the unit it already hit, so it cannot strike the same unit again later.
    EXPECT_EQ(sparks[k].straight->hit, std::vector<EntityId>{t}) << k;
  }
  EXPECT_NE(hits[0].target, own);
}

TEST(CombatSparks, ACarrierWithoutSparksReleasesNothingAndDealsNothing) {
  Field f;
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  Projectile p = f.shot_at(t);
  // The Knight card has no spark block in this default board, so the carrier releases nothing.
  p.carrier = Carrier{kAt, f.b.row("Knight"), 77, 0, 0};
  f.shots.push_back(p);
  for (int t2 = 0; t2 < 40 && !f.shots.empty(); ++t2) EXPECT_TRUE(f.pass().empty());
  EXPECT_TRUE(f.b.st->dmg.hits.empty());
  // A spark block of no sparks releases nothing either; one of a single spark hitting both
  // sides makes a spark that hits both sides.
  for (const std::int32_t count : {0, 1}) {
    // The last flag false turns off enemies-only; count 0 gives an empty fan.
    Field g([&](CardDb& db) { card(db, "Musketeer").spark = SparkDef{count, 20, 0, 40, 5400, 900, false, true, false}; });
    const EntityId u = g.b.put(Team::Red, "Knight", {90000, 93240});
    Projectile q = g.shot_at(u);
    q.pos = q.aim;
    q.carrier = Carrier{kAt, g.b.row("Musketeer"), 77, 0, 0};
    g.shots.push_back(q);
    const auto sparks = g.pass();
    ASSERT_EQ(sparks.size(), static_cast<std::size_t>(count));
    if (count == 1) {
      EXPECT_FALSE(sparks[0].straight->only_enemies);
    }
  }
}

TEST(CombatBounce, NoUnitIsHitTwiceAndALegWithoutLengthEnds) {
  Field f;
  // Every leg's area reaches both units: only the first hits them.
  const EntityId a = f.b.put(Team::Red, "Knight", {90000, 93600});
  const EntityId b = f.b.put(Team::Red, "Knight", {90000, 97200});
  Projectile p = f.shot_at(a);
  // A 4000 splash around each landing reaches both a and b, which are 3600 apart.
  p.splash = 4000;
  p.fixed = false;  // a homing first leg: the legs after it are fixed
  // Read by the tests as 2 legs left, length 3600, the point the leg came from and the units hit
  // so far.
  p.bounce = BounceHop{2, 3600, kAt, {}};
  f.shots.push_back(p);
  std::vector<Projectile> legs;
  for (int t = 0; t < 80 && !f.shots.empty(); ++t)
    for (Projectile& l : f.pass()) legs.push_back(std::move(l));
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[0].pos, (Vec2{90000, 93600}));
  // A leg runs 3600 onward along the line from the previous point: from (90000, 90000) through the
  // landing at (90000, 93600) it aims at (90000, 97200), and the next leg aims at (90000, 100800).
  EXPECT_EQ(legs[0].aim, (Vec2{90000, 97200}));
  EXPECT_EQ(legs[0].bounce->left, 1);
  EXPECT_EQ(legs[0].bounce->from, (Vec2{90000, 93600}));
  std::vector<EntityId> both{a, b};
  // The hit list is expected in entity index order, whatever order the units were made in.
  if (b.index < a.index) std::swap(both[0], both[1]);
  EXPECT_EQ(legs[0].bounce->hit, both);
  EXPECT_TRUE(legs[0].fixed);
  EXPECT_EQ(legs[1].aim, (Vec2{90000, 100800}));
  EXPECT_EQ(legs[1].bounce->left, 0);
  EXPECT_EQ(f.hits_on(a), 1);
  EXPECT_EQ(f.hits_on(b), 1);

  Field g;
  // The unit, the shot and the bounce origin all sit on kAt, so the line from origin to landing
  // has no length and no leg follows.
  const EntityId c = g.b.put(Team::Red, "Knight", kAt);
  Projectile q = g.shot_at(c);
  q.pos = kAt;
  q.splash = 1000;
  q.bounce = BounceHop{2, 3600, kAt, {}};
  g.shots.push_back(q);
  EXPECT_TRUE(g.pass().empty());
}

TEST(CombatDeflect, AShotComesBackOnlyFromALiveDeflectorToALiveFirer) {
  struct Case {
    const char* what;
    // deflecting puts the target in the deflector list; deflected marks the shot as already sent
    // back once; firer_dies removes the firer before the shot flies.
    bool deflecting, deflected, firer_dies;
    std::int32_t splash;
    bool returns;
  };
  const Case cases[] = {
      {"comes back at the firer", true, false, false, 0, true},
      {"not twice", true, true, false, 0, false},
      {"not to a dead firer", true, false, true, 0, false},
      {"not from a unit that does not deflect", false, false, false, 0, false},
      {"not a splash shot", true, false, false, 500, false},
  };
  for (const Case& c : cases) {
    Field f;
    const EntityId firer = f.b.put(Team::Blue, "Musketeer", {90000, 80000});
    const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
    Projectile p = f.shot_at(t);
    p.firer = firer;
    p.firer_card = f.b.row("Musketeer");
    p.deflected = c.deflected;
    p.splash = c.splash;
    p.buff = BuffApply{1, 500};
    // The bonus counts on the first landing, 100 + 9 = 109, but the shot sent back carries bonus 0
    // and damage 100.
    p.bonus = 9;
    if (c.deflecting) f.deflectors.emplace_back(t, 1800);
    if (c.firer_dies) f.b.st->ents.remove(firer);
    f.shots.push_back(p);
    std::vector<Projectile> back;
    for (int k = 0; k < 40 && !f.shots.empty(); ++k)
      for (Projectile& s : f.pass())
        if (s.deflected && !c.deflected) back.push_back(std::move(s));
    EXPECT_EQ(back.size(), c.returns ? 1u : 0u) << c.what;
    // In every case, returned or not, the target takes exactly one hit from the incoming shot.
    EXPECT_EQ(f.hits_on(t), 1) << c.what;
    if (!c.returns) continue;
    const Projectile& r = back[0];
    // The returned shot changes sides: it belongs to Red, is fired by the deflector's unit and
    // card, and is aimed at the original firer.
    EXPECT_EQ(r.team, Team::Red);
    EXPECT_EQ(r.target, firer);
    EXPECT_EQ(r.firer, t);
    EXPECT_EQ(r.firer_card, f.b.row("Knight"));
    EXPECT_FALSE(r.buff.has_value());
    EXPECT_EQ(r.bonus, 0);
    EXPECT_EQ(r.damage, 100);
    EXPECT_EQ(r.pos, f.b.st->ents.pos[t.index]);
    EXPECT_EQ(r.aim, f.b.st->ents.pos[firer.index]);
    EXPECT_EQ(f.b.st->dmg.hits.at(0).amount, 109);
  }
}

TEST(CombatDeflect, ADeflectorCatchesASingleShotWithinItsReach) {
  Field f;
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  Projectile p = f.shot_at(t);
  // The shot starts 3240 from the unit and one step of 324 brings it to 2916, exactly this reach,
  // so it is caught on the first pass.
  f.deflectors.emplace_back(t, 3240 - 324);  // one step short of the unit
  f.shots.push_back(p);
  f.pass();
  EXPECT_TRUE(f.shots.empty());
  EXPECT_EQ(f.hits_on(t), 1);
}

TEST(CombatDeflect, ADeflectorCatchesNeitherASplashShotNorAShotSentBackEarly) {
  for (const bool splash : {false, true}) {
    for (const bool deflected : {false, true}) {
      Field f;
      const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
      Projectile p = f.shot_at(t);
      p.splash = splash ? 500 : 0;
      p.deflected = deflected;
      f.deflectors.emplace_back(t, 3240 - 324);
      f.shots.push_back(p);
      f.pass();
      // Only a single, not yet deflected shot is caught; the others are still flying after the
      // pass.
      EXPECT_EQ(f.shots.empty(), !splash && !deflected) << splash << deflected;
    }
  }
}

TEST(CombatShot, ATargetAliveAtNoHitpointsOrGoneTakesNoLanding) {
  // A single shot, an enchant bolt and a hook: none lands on a target that is alive with no
  // hitpoints, or gone.
  for (const bool gone : {false, true}) {
    Field f;
    const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
    const EntityId source = f.b.put(Team::Blue, "Knight", {90000, 80000});
    Projectile plain = f.shot_at(t);
    plain.pos = plain.aim;
    Projectile bolt = plain;
    bolt.enchant = EnchantPayload{source, f.b.row("Knight"), 11};
    Projectile hook = plain;
    hook.hook = source;
    // All three start on their aim, so each would land within this one pass.
    f.shots = {plain, bolt, hook};
    if (gone) {
      f.b.st->ents.remove(t);
    } else {
      // Still alive but with no hitpoints; the shots are used up yet nothing lands.
      f.b.st->ents.hp[t.index] = 0;
    }
    f.pass();
    EXPECT_TRUE(f.shots.empty()) << gone;
    EXPECT_TRUE(f.b.st->dmg.hits.empty()) << gone;
    EXPECT_TRUE(f.b.st->effects.enchants.empty()) << gone;
    EXPECT_TRUE(f.b.st->effects.hooks.empty()) << gone;
  }
}

TEST(CombatShot, ALandingsBuffKeepsItsOrderAndHiddenHitsLandOnTheTargetOnly) {
  for (const bool first : {false, true}) {
    Field f;
    const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
    Projectile p = f.shot_at(t);
    p.pos = p.aim;
    p.buff = BuffApply{1, 500};
    // buff_first decides whether the buff is queued to apply before or after the damage.
    p.buff_first = first;
    f.shots.push_back(p);
    f.pass();
    ASSERT_EQ(f.b.st->effects.buffs.size(), 1u);
    EXPECT_EQ(f.b.st->effects.buffs[0].before_damage, first);
  }
  // Under the landing arm a splash's hit on the shot's own target lands on it even hidden; the
  // other victims' hits do not.
  Field f({}, [](Calib& c) { c.shot_at_hiding_building = ShotAtHidingBuilding::Client15535Lands; });
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  const EntityId beside = f.b.put(Team::Red, "Knight", {91000, 93240});
  Projectile p = f.shot_at(t);
  p.pos = p.aim;
  // A 5000 splash reaches the unit 1000 beside the target, making exactly two hits.
  p.splash = 5000;
  f.shots.push_back(p);
  f.b.st->rebuild_grid();
  f.pass();
  ASSERT_EQ(f.b.st->dmg.hits.size(), 2u);
  for (const Hit& h : f.b.st->dmg.hits) EXPECT_EQ(h.ignores_hide, h.target == t) << h.target.index;
  (void)beside;
}

TEST(CombatHook, AHookLandsItsVictimWithTheThrowerAndWhereTheHookStartedTheTick) {
  Field f;
  const EntityId thrower = f.b.put(Team::Blue, "Knight", {90000, 80000});
  const EntityId t = f.b.put(Team::Red, "Knight", {90000, 93240});
  Projectile p = f.shot_at(t);
  // Starting 100 short, the shot reaches the target within one step of 324 and lands this pass.
  p.pos = {90000, 93240 - 100};
  p.hook = thrower;
  f.shots.push_back(p);
  f.pass();
  ASSERT_EQ(f.b.st->effects.hooks.size(), 1u);
  // The hook records the tick's starting position, not the point it reached.
  EXPECT_EQ(f.b.st->effects.hooks[0], (LandedHook{t, thrower, Vec2{90000, 93240 - 100}}));
  // A hook deals no damage on landing.
  EXPECT_TRUE(f.b.st->dmg.hits.empty());
}

// A Musketeer shot that carries a release of the card named; the card gets an area or a shot
// spawn.
struct Release : Field {
  explicit Release(const CardEdit& cards, const CalibEdit& calib = {}) : Field(cards, calib) {}
  void land(Team side, std::int32_t splash) {
    // The target stands on the side opposing `side`, so the shot fired at it is a `side` shot.
    const EntityId t = b.put(side == Team::Blue ? Team::Red : Team::Blue, "Knight", {90000, 93240});
    Projectile p = shot_at(t);
    p.splash = splash;
    // The card whose release the landing carries, cast at level 11.
    p.release = std::pair<std::uint16_t, std::int32_t>{b.row("Musketeer"), 11};
    p.pos = p.aim;
    b.st->projectiles.push_back(p);
    b.st->phase_projectile();
  }
};

TEST(CombatRelease, TheCardsAreaIsCastAheadOfTheLandingForEachSide) {
  for (const Team side : {Team::Blue, Team::Red}) {
    for (const std::int32_t splash : {0, 700}) {
      Release f([](CardDb& db) {
        CardDef& m = card(db, "Musketeer");
        // The area released is Zap's spell, cast 1000 ahead of the landing point.
        m.projectile_area = card(db, "Zap").spell;
        m.projectile_area_ahead = 1000;
      });
      const std::size_t before = f.b.st->spells.size();
      f.land(side, splash);
      ASSERT_EQ(f.b.st->spells.size(), before + 1);
      std::vector<Spell> want;
      // Ahead means +y for Blue and -y for Red: a landing at y 93240 casts at 94240 or at 92240.
      const Vec2 at{90000, 93240 + (side == Team::Blue ? 1000 : -1000)};
      // The released spell must equal what spell::cast builds for the same card, level, side and
      // point.
      ASSERT_TRUE(spell::cast(*f.b.db, f.b.st->calib, f.b.st->arena, side, f.b.row("Musketeer"), 11, at,
                              f.b.st->tick, want));
      EXPECT_EQ(f.b.st->spells.back(), want.at(0));
    }
  }
}

TEST(CombatRelease, AShotsUnitIsReleasedUnderEitherTiming) {
  struct Case {
    ReleaseTiming timing;
    bool next_spawn_phase;
  };
  // EndOfEventPhase puts the unit in `released`; NextSpawnPhase appends it to the spawn queue
  // after any spawns already waiting there.
  const Case cases[] = {{ReleaseTiming::EndOfEventPhase, false}, {ReleaseTiming::NextSpawnPhase, true}};
  for (const Case& c : cases) {
    Release f(
        [](CardDb& db) {
          EvoDef evo;
          // The Musketeer's evolved shot spawns a Knight with a deploy time of 300 ms.
          evo.shot_spawn = ShotSpawnDef{FormUnit{*db.find("Knight")}, 300};
          card(db, "Musketeer").evo = evo;
        },
        [&](Calib& k) { k.release_timing = c.timing; });
    // Spawns already queued before the landing, so the appended one can be told apart from them.
    const std::size_t queued = f.b.st->spawn_queue.size();
    f.land(Team::Blue, 0);
    const std::vector<PendingSpawn>& list = c.next_spawn_phase ? f.b.st->spawn_queue : f.b.st->released;
    const std::vector<PendingSpawn>& other = c.next_spawn_phase ? f.b.st->released : f.b.st->spawn_queue;
    ASSERT_EQ(list.size(), (c.next_spawn_phase ? queued : 0) + 1);
    EXPECT_EQ(other.size(), c.next_spawn_phase ? 0 : queued);
    const PendingSpawn& s = list.back();
    EXPECT_EQ(s.card, f.b.row("Knight"));
    EXPECT_EQ(s.source, f.b.row("Musketeer"));
    EXPECT_EQ(s.team, Team::Blue);
    EXPECT_EQ(s.deploy_ms, 300);
  }
}

TEST(CombatOutcomes, SpellsThenReleasedAreasThenShots) {
  Release f([](CardDb& db) { card(db, "Musketeer").projectile_area = card(db, "Zap").spell; });
  // A spell already queued in the outcomes before the phase, with values that only mark it apart.
  Spell early;
  early.card = f.b.row("Zap");
  early.motion = FuseMotion{Vec2{1, 2}, 1000};
  f.b.st->scratch.outcomes.new_spells.push_back(early);
  const std::size_t before = f.b.st->spells.size();
  f.land(Team::Blue, 0);
  ASSERT_EQ(f.b.st->spells.size(), before + 2);
  // Spells already in the outcomes join first, then the areas released by landings, which are
  // cleared from the outcomes once applied.
  EXPECT_EQ(f.b.st->spells[before], early);
  EXPECT_EQ(f.b.st->spells[before + 1].card, f.b.row("Musketeer"));
  EXPECT_TRUE(f.b.st->scratch.outcomes.released_areas.empty());
}

}  // namespace combat_landing_test
}  // namespace kobrant
