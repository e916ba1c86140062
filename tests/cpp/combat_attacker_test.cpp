// What an attacker's hit brings back on it: a parrying unit's counter, a reflecting body's
// damage and stun, and the attacker's own recoil with the path requests and routes it leaves.
#include <gtest/gtest.h>

#include "combat_support.hpp"

namespace kobrant {
namespace combat_attacker_test {

using combat_test::board;
using combat_test::Board;
using combat_test::CalibEdit;
using combat_test::card;

// --- parry ---------------------------------------------------------------------------------

// A Red Pekka that parries, and Blue Knights in reach of it, created in order.
struct Parry {
  // pekka is the parrying unit, and knights are held in creation order, so knight 0 is the first
  // created.
  Board b;
  EntityId pekka;
  std::vector<EntityId> knights;
  // Filled in by parry_board from the ElectroWizard's attack buff, so the parry's stun is a buff
  // row the database already has.
  BuffRow stun = 0;

  // A hit of `amount` by knight k on the Pekka, noted as the Attack phase notes it.
  std::size_t hit(std::size_t k, std::int32_t amount) {
    // The hit's index in the damage buffer, taken before the push; note_parry refers to the hit by
    // this index, and callers read the amount back through it after parry_pass.
    const std::size_t at = b.st->dmg.hits.size();
    b.st->dmg.hits.push_back(Hit{pekka, amount, false, false});
    b.st->note_parry(knights[k].index, at);
    return at;
  }
};

// The parry every parry test starts from. 20 % of a hit is taken, so 300 becomes 60. 50 % is
// returned, so 300 sends back 150. The stun is entry 0 and the returned blow entry 1 of a
// two-entry delay group.
ParryDef parry_def(BuffRow stun) {
  ParryDef p;
  p.cooldown_ms = 2000;
  p.taken_pct = 20;
  p.reflect_pct = 50;
  p.self_lock_ms = 300;
  p.stun = BuffApply{stun, 500};
  p.delays_ms = {50, 0, 0, 0};
  p.group_len = 2;
  p.stun_at = 0;
  p.reflect_at = 1;
  return p;
}

// edit runs on the default ParryDef before it is stored on the Pekka, and calib runs on the
// calibration. Towers are cleared so only the placed units act. The knights stand 2000 subtiles
// apart, left of the Pekka, with knight 0 created first.
Parry parry_board(const std::function<void(ParryDef&)>& edit = {}, const CalibEdit& calib = {}, int knights = 1) {
  Parry p;
  p.b = board(
      [&](CardDb& db) {
        p.stun = card(db, "ElectroWizard").attack_buff->buff;
        ParryDef def = parry_def(p.stun);
        if (edit) edit(def);
        card(db, "Pekka").parry = def;
      },
      calib);
  p.b.clear_towers();
  p.pekka = p.b.put(Team::Red, "Pekka", {160000, 300000});
  for (int k = 0; k < knights; ++k) p.knights.push_back(p.b.put(Team::Blue, "Knight", {140000 + 2000 * k, 300000}));
  return p;
}

TEST(Parry, TheStunAndTheReturnedBlowWaitTheirDelays) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 4> delays;
    std::uint8_t len, stun_at, back_at;
    SubActionsDelay arm;
    std::optional<std::int32_t> stun_scheduled;  // none: into this tick's effects
    std::optional<std::int32_t> back_scheduled;  // none: a hit in this tick's buffer
  };
  // A stun expects its summed delay less 50: 100 becomes 50, and a cumulative 50 + 50 also becomes
  // 50. A delay of 50 or less lands in this tick's effects. The returned blow keeps its whole
  // delay, 150 or 50 + 50 + 25 = 125. Under FromGroupStart an entry at or beyond group_len has no
  // delay. Cumulative sums only entries inside the group, so with len 1 both reach 100.
  const Case cases[] = {
      {"stun one tick ahead lands now", {50, 0, 0, 0}, 2, 0, 1, SubActionsDelay::FromGroupStart, {}, {}},
      {"stun two ticks ahead waits one", {100, 0, 0, 0}, 2, 0, 1, SubActionsDelay::FromGroupStart, 50, {}},
      {"no stun delay", {0, 0, 0, 0}, 2, 0, 1, SubActionsDelay::FromGroupStart, {}, {}},
      {"returned blow later", {0, 150, 0, 0}, 2, 0, 1, SubActionsDelay::FromGroupStart, {}, 150},
      {"entry beyond the group", {100, 150, 0, 0}, 1, 1, 1, SubActionsDelay::FromGroupStart, {}, {}},
      {"cumulative sums up to the entry", {50, 50, 25, 0}, 3, 1, 2, SubActionsDelay::Cumulative, 50, 125},
      {"cumulative stops at the group", {100, 150, 0, 0}, 1, 1, 1, SubActionsDelay::Cumulative, 50, 100},
      {"an empty group has no delay", {100, 150, 0, 0}, 0, 1, 1, SubActionsDelay::Cumulative, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parry p = parry_board(
        [&](ParryDef& d) {
          d.delays_ms = c.delays;
          d.group_len = c.len;
          d.stun_at = c.stun_at;
          d.reflect_at = c.back_at;
        },
        [&](Calib& k) { k.sub_actions_delay = c.arm; });
    BattleState& st = *p.b.st;
    const std::size_t at = p.hit(0, 300);
    st.parry_pass();
    EXPECT_EQ(st.dmg.hits[at].amount, 60);  // 20 % taken
    // parry_pass consumes every note it was given.
    EXPECT_TRUE(st.scratch.parry_notes.empty());
    const EntityId k = p.knights[0];
    std::vector<Scheduled> expected;
    if (c.stun_scheduled) expected.push_back(Scheduled{*c.stun_scheduled, BuffAction{k, p.stun, 500}});
    // 150 is half the 300 hit, from reflect_pct 50.
    if (c.back_scheduled) expected.push_back(Scheduled{*c.back_scheduled, DamageAction{k, 150, 100}});
    EXPECT_EQ(st.scheduled, expected);
    const std::vector<BuffHit> now_stun =
        c.stun_scheduled ? std::vector<BuffHit>{}
                         : std::vector<BuffHit>{BuffHit{k, p.stun, 500, 0, std::nullopt, std::nullopt, 0, false, 0, false}};
    EXPECT_EQ(st.effects.buffs, now_stun);
    // A returned blow without delay is pushed into the damage buffer right after the parried hit,
    // as index 1; a delayed one lives only in the schedule.
    ASSERT_EQ(st.dmg.hits.size(), c.back_scheduled ? 1u : 2u);
    if (!c.back_scheduled) {
      EXPECT_EQ(st.dmg.hits[1], (Hit{k, 150, false, false}));
    }
  }
}

TEST(Parry, AScheduledStunTakesHoldOnTheNextTick) {
  // A 100 ms stun delay puts the stun in the schedule rather than in this tick's effects.
  Parry p = parry_board([](ParryDef& d) { d.delays_ms = {100, 0, 0, 0}; });
  BattleState& st = *p.b.st;
  p.hit(0, 300);
  st.parry_pass();
  // Clearing the hits leaves only what fire_scheduled produces to be checked.
  st.dmg.hits.clear();
  ASSERT_EQ(st.scheduled.size(), 1u);
  // fire_scheduled empties the schedule and turns the stun into a buff hit with the same fields a
  // same-tick stun carries.
  st.fire_scheduled();
  EXPECT_TRUE(st.scheduled.empty());
  EXPECT_EQ(st.effects.buffs,
            (std::vector<BuffHit>{BuffHit{p.knights[0], p.stun, 500, 0, std::nullopt, std::nullopt, 0, false, 0, false}}));
}

TEST(Parry, OneHitOfAPassIsAnsweredByTheSameTickPick) {
  // Knight 0 was created first; knight 1's hit is noted first and is the larger.
  for (const ParryPick pick : {ParryPick::FirstCreatedAttacker, ParryPick::LargestAmount}) {
    // Three knights, with hits noted in the order knight 1, knight 0, knight 2, so creation order
    // and note order differ.
    Parry p = parry_board({}, [&](Calib& k) { k.parry_pick = pick; }, 3);
    BattleState& st = *p.b.st;
    const std::size_t second = p.hit(1, 300);
    const std::size_t first = p.hit(0, 100);
    const std::size_t third = p.hit(2, 300);
    st.parry_pass();
    const bool by_first = pick == ParryPick::FirstCreatedAttacker;
    // FirstCreatedAttacker answers knight 0's hit of 100, cutting it to 20. LargestAmount answers
    // knight 1's 300, cutting it to 60, and settles the tie with knight 2 by creation order. Every
    // other hit passes whole, and one stun is given either way.
    EXPECT_EQ(st.dmg.hits[first].amount, by_first ? 20 : 100);
    EXPECT_EQ(st.dmg.hits[second].amount, by_first ? 300 : 60);
    EXPECT_EQ(st.dmg.hits[third].amount, 300);  // the same amount, created later
    ASSERT_EQ(st.effects.buffs.size(), 1u);
    EXPECT_EQ(st.effects.buffs[0].target, p.knights[by_first ? 0 : 1]);
  }
  // Under largest_amount the larger hit wins even when noted after a smaller one of an earlier
  // attacker.
  Parry p = parry_board({}, [](Calib& k) { k.parry_pick = ParryPick::LargestAmount; }, 2);
  BattleState& st = *p.b.st;
  const std::size_t small = p.hit(0, 100);
  const std::size_t large = p.hit(1, 300);
  st.parry_pass();
  EXPECT_EQ(st.dmg.hits[small].amount, 100);
  EXPECT_EQ(st.dmg.hits[large].amount, 60);
}

TEST(Parry, WhoCountersAndWhoIsCountered) {
  struct Case {
    const char* name;
    std::function<void(Parry&)> setup;
    CalibEdit calib;
    bool countered;
  };
  const Case cases[] = {
      {"a ready parry", [](Parry&) {}, {}, true},
      {"a cooling parry", [](Parry& p) { p.b.st->ents.parry_ms[p.pekka.index] = 1; }, {}, false},
      {"a deploying parry", [](Parry& p) { p.b.st->ents.deploy_ms[p.pekka.index] = 500; }, {}, false},
      {"a deploying parry ready at deploy",
       [](Parry& p) {
         p.b.st->ents.deploy_ms[p.pekka.index] = 500;
         const_cast<CardDef&>(p.b.db->card(p.b.row("Pekka"))).parry->ready_at_deploy = true;
       },
       {}, true},
      {"ready at deploy, but only once deployed",
       [](Parry& p) {
         p.b.st->ents.deploy_ms[p.pekka.index] = 500;
         const_cast<CardDef&>(p.b.db->card(p.b.row("Pekka"))).parry->ready_at_deploy = true;
       },
       [](Calib& k) { k.parry_ready_at = ParryReadyAt::DeployEnd; }, false},
      {"a flier under ground melee", [](Parry& p) { p.b.st->ents.flying[p.knights[0].index] = true; }, {}, false},
      {"a flier under melee", [](Parry& p) { p.b.st->ents.flying[p.knights[0].index] = true; },
       [](Calib& k) { k.parry_hits = ParryHits::Melee; }, true},
      {"a friend's hit", [](Parry& p) { p.b.st->ents.team[p.knights[0].index] = Team::Red; }, {}, false},
      {"a building's hit", [](Parry& p) { p.b.st->ents.kind[p.knights[0].index] = EntityKind::Building; }, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parry p = parry_board({}, c.calib);
    c.setup(p);
    const std::size_t at = p.hit(0, 300);
    p.b.st->parry_pass();
    // A countered hit keeps 20 % of 300 and gives one stun; an uncountered hit stays whole and
    // gives none.
    EXPECT_EQ(p.b.st->dmg.hits[at].amount, c.countered ? 60 : 300);
    EXPECT_EQ(p.b.st->effects.buffs.size(), c.countered ? 1u : 0u);
  }
}

TEST(Parry, AHitThatLeftTheBufferOrTheVictimIsNotAnswered) {
  Parry p = parry_board();
  BattleState& st = *p.b.st;
  p.hit(0, 300);
  st.dmg.hits.clear();  // landed at once
  st.parry_pass();
  EXPECT_TRUE(st.effects.buffs.empty());
  // parry_ms staying 0 shows that the cooldown never started.
  EXPECT_EQ(st.ents.parry_ms[p.pekka.index], 0);
}

TEST(Parry, AShotIsNeverNoted) {
  Parry p = parry_board();
  BattleState& st = *p.b.st;
  const EntityId musketeer = p.b.put(Team::Blue, "Musketeer", {150000, 290000});
  st.dmg.hits.push_back(Hit{p.pekka, 300, false, false});
  // The Musketeer shoots rather than strikes, so note_parry drops the hit and parry_pass would
  // have nothing to answer.
  st.note_parry(musketeer.index, 0);
  EXPECT_TRUE(st.scratch.parry_notes.empty());
}

TEST(Parry, TheParryingUnitsCooldownAndSwing) {
  struct Case {
    ParryCooldownStart start;
    ParrySelf self;
    std::int32_t cooldown;
    std::int32_t attack_ms;
  };
  // ParryTick starts the 2000 ms cooldown at once, while LockEnd adds the 300 ms self lock, giving
  // 2300. AttackRestart zeroes the Pekka's 400 ms of swing progress and None keeps it. The phase
  // stays Windup in both.
  for (const Case& c : {Case{ParryCooldownStart::ParryTick, ParrySelf::AttackRestart, 2000, 0},
                        Case{ParryCooldownStart::LockEnd, ParrySelf::None, 2300, 400}}) {
    Parry p = parry_board({}, [&](Calib& k) {
      k.parry_cooldown_start = c.start;
      k.parry_self = c.self;
    });
    BattleState& st = *p.b.st;
    st.ents.attack_phase[p.pekka.index] = AttackPhase::Windup;
    st.ents.attack_ms[p.pekka.index] = 400;
    p.hit(0, 300);
    st.parry_pass();
    EXPECT_EQ(st.ents.parry_ms[p.pekka.index], c.cooldown);
    EXPECT_EQ(st.ents.attack_ms[p.pekka.index], c.attack_ms);
    EXPECT_EQ(st.ents.attack_phase[p.pekka.index], AttackPhase::Windup);
  }
}

TEST(Parry, AKnightsBlowOnAParryingPekkaIsCutAndTheKnightStunned) {
  Parry p = parry_board();
  BattleState& st = *p.b.st;
  const std::uint32_t pekka = p.pekka.index, knight = p.knights[0].index;
  // The Pekka stands still behind a wall of hitpoints; the knight walks up and strikes.
  const std::int32_t full = st.ents.hp[pekka];
  std::int32_t lost = 0;
  // Runs at most 200 ticks and stops at the first tick on which the Pekka loses hitpoints, so the
  // loss checked is the first blow's.
  for (int i = 0; i < 200 && lost == 0; ++i) {
    st.tick_once();
    lost = full - st.ents.hp[pekka];
  }
  // Integer 20 % of the knight's damage, matching taken_pct.
  EXPECT_EQ(lost, st.ents.damage[knight] * 20 / 100);
  EXPECT_EQ(st.ents.parry_ms[pekka] > 0, true);
  EXPECT_GT(st.ents.stun_ms[knight], 0);
}

// --- reflection ----------------------------------------------------------------------------

TEST(Reflect, AReflectorInReachHurtsAndStunsItsMeleeAttacker) {
  struct Case {
    const char* name;
    const char* attacker;
    std::int32_t gap;  // centre distance, subtiles
    ReflectAttack arm;
    bool answered;
    bool hidden = false;  // the reflector is Hidden
  };
  // Knight and Pekka radii are 500 millitiles (9000 subtiles); the reflect reaches 4000 beyond
  // the attacker's radius.
  const Case cases[] = {
      {"in reach", "Knight", 13000, ReflectAttack::ClientReflectStun, true},
      {"just out of reach", "Knight", 13001, ReflectAttack::ClientReflectStun, false},
      {"not read", "Knight", 13000, ReflectAttack::NotRead, false},
      {"a shooter", "Musketeer", 13000, ReflectAttack::ClientReflectStun, false},
      {"a hidden reflector", "Knight", 13000, ReflectAttack::ClientReflectStun, false, true},
  };
  // 13000 is the attacker's 9000 radius plus the 4000 reach, so 13001 falls outside. A Musketeer
  // is no melee attacker, a Hidden reflector does not answer, and ReflectAttack::NotRead turns the
  // answer off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuffRow stun = 0;
    Board b = board(
        [&](CardDb& db) {
          stun = card(db, "ElectroWizard").attack_buff->buff;
          // The reflected amount is 100 with a reach of 4000 and a 500 ms stun; the second field
          // stays empty.
          card(db, "Pekka").reflect = ReflectDef{100, std::nullopt, 4000, BuffApply{stun, 500}};
        },
        [&](Calib& k) { k.reflect_attack = c.arm; });
    b.clear_towers();
    const EntityId pekka = b.put(Team::Red, "Pekka", {160000, 300000});
    const EntityId a = b.put(Team::Blue, c.attacker, {160000 - c.gap, 300000});
    // Pins the radius the 13000 gap was chosen around.
    ASSERT_EQ(b.st->ents.radius[a.index], 9000);
    if (c.hidden) b.st->ents.hide[pekka.index] = HideState::Hidden;
    // Called directly as the melee hit a unit deals on the Pekka, without running a tick.
    b.st->reflect_melee_hit(a.index, pekka);
    if (c.answered) {
      // Level 11 scales the reflected 100 to 256.
      EXPECT_EQ(b.st->dmg.hits, (std::vector<Hit>{Hit{a, 256, false, false}}));
      EXPECT_EQ(b.st->ents.stun_ms[a.index], 500);
    } else {
      EXPECT_TRUE(b.st->dmg.hits.empty());
      EXPECT_EQ(b.st->ents.stun_ms[a.index], 0);
    }
  }
}

TEST(Reflect, ASplashAttackerMeetsOnlyTheReflectorsInItsReach) {
  Board b = board([](CardDb& db) { card(db, "Pekka").reflect = ReflectDef{100, std::nullopt, 4000, std::nullopt}; });
  b.clear_towers();
  const EntityId valkyrie = b.put(Team::Blue, "Valkyrie", {160000, 300000});
  const EntityId near = b.put(Team::Red, "Pekka", {170000, 300000});
  const EntityId far = b.put(Team::Red, "Pekka", {160000, 330000});
  // The Valkyrie must deal area damage, since only then do the splash victims, rather than the
  // target, decide who answers.
  ASSERT_GE(b.db->card(b.row("Valkyrie")).area_damage_radius, 1);
  // Both were struck by the splash; only the near one stands within radius + reach.
  b.st->scratch.splash_victims = {far.index, near.index};
  b.st->reflect_melee_hit(valkyrie.index, near);
  EXPECT_EQ(b.st->dmg.hits, (std::vector<Hit>{Hit{valkyrie, 256, false, false}}));
  // The victims answer, not the target: aimed at the far one, the near one still does.
  b.st->dmg.hits.clear();
  b.st->reflect_melee_hit(valkyrie.index, far);
  EXPECT_EQ(b.st->dmg.hits, (std::vector<Hit>{Hit{valkyrie, 256, false, false}}));
}

// --- recoil --------------------------------------------------------------------------------

// A Blue Knight with a recoil, striking a Red Pekka that stands and takes it, on dry land.
struct Recoil {
  Board b;
  EntityId knight, pekka;
};

Recoil recoil_board(std::int32_t pushback, const CalibEdit& calib = {}) {
  Recoil r;
  r.b = board(
      [&](CardDb& db) {
        // load_time_ms 300 is what the load timer must read again after the recoil. With hit speed
        // and speed 0, the Pekka neither strikes back nor moves.
        card(db, "Knight").attack_pushback = pushback;
        card(db, "Knight").load_time_ms = 300;
        card(db, "Pekka").hit_speed_ms = 0;
        card(db, "Pekka").speed = 0;
      },
      calib);
  r.b.clear_towers();
  // The knight stands 20000 subtiles left of the Pekka on the same row, so a recoil away from it
  // changes only x, toward lower values.
  r.knight = r.b.put(Team::Blue, "Knight", {150000, 400000});
  r.pekka = r.b.put(Team::Red, "Pekka", {170000, 400000});
  return r;
}

// Ticks until the knight's first hit; its place before that tick, in millitiles, once it came.
std::optional<Vec2> until_hit(BattleState& st, EntityId knight) {
  for (int i = 0; i < 200; ++i) {
    const Vec2 at = st.ents.pos[knight.index];
    st.tick_once();
    // A swing entering Cooldown or an armed recoil marks the hit. The position is taken before the
    // tick, because the expected push target is measured from there.
    if (st.ents.attack_phase[knight.index] == AttackPhase::Cooldown || st.ents.push_active[knight.index])
      return Vec2{at.x / 18, at.y / 18};
  }
  // No hit within 200 ticks.
  return std::nullopt;
}

TEST(Recoil, ARecoilOfEighteenOrMoreArmsALadderAwayFromTheTarget) {
  struct Case {
    std::int32_t pushback;
    AttackPushback arm;
    bool armed;
  };
  // The cut between 17 and 18 is where pushback / 18 first reaches one millitile, since 17 / 18
  // truncates to 0. A pushback of 1800 moves 100 millitiles, and AttackPushback::None disables the
  // recoil at any size.
  const Case cases[] = {
      {0, AttackPushback::LadderAwayFromTarget, false},  {17, AttackPushback::LadderAwayFromTarget, false},
      {18, AttackPushback::LadderAwayFromTarget, true},  {1800, AttackPushback::LadderAwayFromTarget, true},
      {1800, AttackPushback::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushback);
    Recoil r = recoil_board(c.pushback, [&](Calib& k) { k.attack_pushback = c.arm; });
    BattleState& st = *r.b.st;
    const std::uint32_t k = r.knight.index;
    const auto at = until_hit(st, r.knight);
    ASSERT_TRUE(at);
    EXPECT_EQ(st.ents.push_active[k] != 0, c.armed);
    if (!c.armed) {
      // Without a recoil the swing goes on into its cooldown.
      EXPECT_EQ(st.ents.attack_phase[k], AttackPhase::Cooldown);
      continue;
    }
    // The swing ends: idle, no progress, no lock, the load timer full again.
    EXPECT_EQ(st.ents.attack_phase[k], AttackPhase::Idle);
    EXPECT_EQ(st.ents.attack_ms[k], 0);
    EXPECT_FALSE(st.ents.target_locked[k]);
    EXPECT_EQ(st.ents.attack_load_ms[k], 300);
    // Pushed straight away from the Pekka, by the recoil in millitiles.
    EXPECT_EQ(st.ents.push_target[k], (Vec2{at->x - c.pushback / 18, at->y}));
  }
}

// Runs the Target and Attack phases tick after tick, the knight and the Pekka standing where they
// are, until the knight's recoil arms; `each` runs before every tick.
void until_recoil(BattleState& st, EntityId knight, const std::function<void()>& each = {}) {
  // Only the Target and Attack phases run, so nothing moves. Hits are cleared each round, so the
  // Pekka takes no damage. The tick counter is advanced by hand because tick_once is not called.
  // The loop ends after 200 rounds even if the recoil never arms.
  for (int i = 0; i < 200 && !st.ents.push_active[knight.index]; ++i) {
    if (each) each();
    st.phase_target_with(std::nullopt, st.projectiles.size());
    st.phase_attack_for(std::nullopt);
    st.dmg.hits.clear();
    st.tick += 1;
  }
}

TEST(Recoil, OnlyTheReleaseArmFilesAPathRequest) {
  for (const LadderPathRequest arm : {LadderPathRequest::LadderEnd, LadderPathRequest::Client15535OnLadder,
                                      LadderPathRequest::Client15535OnRelease}) {
    for (const bool routed : {false, true}) {
      Recoil r = recoil_board(1800, [&](Calib& k) { k.ladder_path_request = arm; });
      BattleState& st = *r.b.st;
      const std::uint32_t k = r.knight.index;
      // The route is set before every round, so the knight holds either a one-point route or none
      // at the moment its recoil arms.
      until_recoil(st, r.knight, [&] { st.ents.route[k] = routed ? std::vector<Vec2>{Vec2{250, 250}} : std::vector<Vec2>{}; });
      ASSERT_TRUE(st.ents.push_active[k]);
      // Only Client15535OnRelease files a request. It names the knight and the Pekka, with the
      // middle field true when the knight had no route.
      const std::vector<LadderAsk> expected = arm == LadderPathRequest::Client15535OnRelease
                                                  ? std::vector<LadderAsk>{LadderAsk{r.knight, !routed, r.pekka}}
                                                  : std::vector<LadderAsk>{};
      EXPECT_EQ(st.ladder_asks, expected);
    }
  }
}

TEST(Recoil, AnEvolvedRamsRecoilDropsAndReplansItsRouteUnderTheReplannedArm) {
  for (const RecoilRoute arm : {RecoilRoute::Kept, RecoilRoute::Client15535Replanned}) {
    Recoil r = recoil_board(1800, [&](Calib& k) {
      k.recoil_route = arm;
      k.ladder_end_route = LadderEndRoute::Client15535Kept;
    });
    BattleState& st = *r.b.st;
    const std::uint32_t k = r.knight.index;
    // Registering the knight as an evolved ram gives the recoil a ram whose recoil flag it can
    // set.
    st.evo.rams.push_back(RamState{r.knight, std::nullopt, {}, false});
    // A goal in the open field behind the knight, and a route that leads elsewhere.
    const Vec2 goal{10, 52};
    const Vec2 elsewhere{4000, 4000};
    until_recoil(st, r.knight, [&] {
      st.ents.route_goal[k] = goal;
      st.ents.route[k] = {elsewhere};
    });
    ASSERT_TRUE(st.ents.push_active[k]);
    EXPECT_TRUE(st.evo.rams[0].recoil);
    const bool replanned = arm == RecoilRoute::Client15535Replanned;
    // Client15535Replanned drops the route as the recoil arms; Kept leaves the stray route in
    // place.
    EXPECT_EQ(st.ents.route[k].empty(), replanned);
    // The ladder tick plans again, from where its step leaves the knight, to the goal it held.
    st.tick_once();
    ASSERT_TRUE(st.ents.push_active[k]);
    if (replanned) {
      ASSERT_FALSE(st.ents.route[k].empty());
      // The replanned route's first point is the centre of the goal's cell.
      EXPECT_EQ(st.ents.route[k].front(), Arena::cell_centre(st.arena.cell, goal.x, goal.y));
    } else {
      EXPECT_EQ(st.ents.route[k], (std::vector<Vec2>{elsewhere}));
    }
  }
}

TEST(Recoil, TheRecoilRouteIsForAGroundUnitWithoutARouteAwayFromItsGoal) {
  const Vec2 goal{10, 52};
  const Vec2 elsewhere{4000, 4000};
  using Edit = std::function<void(BattleState&, std::uint32_t)>;
  const struct {
    const char* why;
    RecoilRoute arm;
    Edit edit;
    std::optional<Vec2> planned;  // the route's first point, or none planned
  } cases[] = {
      {"replanned", RecoilRoute::Client15535Replanned, [](BattleState&, std::uint32_t) {}, Vec2{}},
      {"kept", RecoilRoute::Kept, [](BattleState&, std::uint32_t) {}, std::nullopt},
      {"a flier", RecoilRoute::Client15535Replanned, [](BattleState& st, std::uint32_t k) { st.ents.flying[k] = true; },
       std::nullopt},
      {"holding a route", RecoilRoute::Client15535Replanned,
       [&](BattleState& st, std::uint32_t k) { st.ents.route[k] = {elsewhere}; }, elsewhere},
      {"a ladder its recoil did not arm", RecoilRoute::Client15535Replanned,
       [](BattleState& st, std::uint32_t) { st.evo.rams[0].recoil = false; }, std::nullopt},
      {"standing in its goal cell", RecoilRoute::Client15535Replanned,
       [](BattleState& st, std::uint32_t k) {
         st.ents.route_goal[k] = Vec2{st.ents.pos[k].x / st.arena.cell, st.ents.pos[k].y / st.arena.cell};
       },
       std::nullopt},
  };
  // A planned value of Vec2{} means a new route toward the goal cell's centre is expected; any
  // other value is the single route point expected to remain.
  for (const auto& c : cases) {
    Recoil r = recoil_board(1800, [&](Calib& k) {
      k.recoil_route = c.arm;
      k.ladder_end_route = LadderEndRoute::Client15535Kept;
    });
    BattleState& st = *r.b.st;
    const std::uint32_t k = r.knight.index;
    st.evo.rams.push_back(RamState{r.knight, std::nullopt, {}, false});
    until_recoil(st, r.knight, [&] { st.ents.route_goal[k] = goal; });
    ASSERT_TRUE(st.ents.push_active[k]) << c.why;
    // The route is emptied after arming, so only the ladder tick can give the knight one, unless
    // the case's edit puts one back.
    st.ents.route[k].clear();
    c.edit(st, k);
    const Vec2 cell{st.ents.pos[k].x / st.arena.cell, st.ents.pos[k].y / st.arena.cell};
    st.tick_once();
    ASSERT_TRUE(st.ents.push_active[k]) << c.why;
    // The ladder step must leave the knight in the cell it started from, so the goal-cell case
    // still stands in its goal when the route would be planned.
    ASSERT_EQ((Vec2{st.ents.pos[k].x / st.arena.cell, st.ents.pos[k].y / st.arena.cell}), cell) << c.why;
    if (!c.planned) {
      EXPECT_TRUE(st.ents.route[k].empty()) << c.why;
    } else if (*c.planned == Vec2{}) {
      ASSERT_FALSE(st.ents.route[k].empty()) << c.why;
      EXPECT_EQ(st.ents.route[k].front(), Arena::cell_centre(st.arena.cell, goal.x, goal.y)) << c.why;
    } else {
      EXPECT_EQ(st.ents.route[k], std::vector<Vec2>{*c.planned}) << c.why;
    }
  }
}

// --- whole battles -------------------------------------------------------------------------

// Recoiling knights and a reflecting Valkyrie against a parrying Pekka and knights, saved at
// several ticks: each loaded battle continues with the same hashes as the one it came from.
TEST(AttackerBattle, SavedAndLoadedMidFightItRunsOnAlike) {
  // The first arm leaves the calibration as board sets it. The second turns on the release path
  // request, the sequential strike order and cumulative sub-action delays together.
  const CalibEdit arms[] = {
      {},
      [](Calib& k) {
        k.ladder_path_request = LadderPathRequest::Client15535OnRelease;
        k.tick_order = TickOrder::ClientSequentialStrike;
        k.sub_actions_delay = SubActionsDelay::Cumulative;
      },
  };
  for (std::size_t arm = 0; arm < std::size(arms); ++arm) {
    SCOPED_TRACE(arm);
    Board b = board(
        [](CardDb& db) {
          const BuffRow stun = card(db, "ElectroWizard").attack_buff->buff;
          ParryDef p = parry_def(stun);
          p.delays_ms = {100, 100, 0, 0};
          card(db, "Pekka").parry = p;
          card(db, "Valkyrie").reflect = ReflectDef{40, std::nullopt, 36000, BuffApply{stun, 300}};
          card(db, "Knight").attack_pushback = 900;
          // Large hitpoints keep the units alive through all the compared ticks.
          for (const char* n : {"Pekka", "Valkyrie", "Knight"}) card(db, n).hitpoints = 100000;
        },
        arms[arm]);
    b.clear_towers();
    b.put(Team::Blue, "Knight", {140000, 400000});
    b.put(Team::Blue, "Knight", {150000, 420000});
    b.put(Team::Blue, "Valkyrie", {160000, 380000});
    const EntityId pekka = b.put(Team::Red, "Pekka", {150000, 405000});
    b.put(Team::Red, "Knight", {165000, 395000});
    b.put(Team::Red, "Knight", {135000, 415000});
    BattleState& st = *b.st;
    bool parried = false, recoiled = false, reflected = false;
    // After each gap of ticks the battle is saved and reloaded, then both copies run 40 ticks side
    // by side. The gaps add to those 40-tick runs, so saves fall at different points of the fight.
    for (const std::uint32_t gap : {7u, 16u, 3u, 25u, 11u}) {
      for (std::uint32_t i = 0; i < gap; ++i) st.tick_once();
      const std::uint32_t save_at = st.tick;
      // The loaded battle is given a clone of the arena, not the running battle's own.
      auto loaded = BattleState::load(st.save(), b.db, st.arena.clone());
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      for (int i = 0; i < 40; ++i) {
        st.tick_once();
        loaded->tick_once();
        // Hashes are compared on every tick, and the message names the save tick and the step, so
        // a split shows where it began.
        ASSERT_EQ(loaded->state_hash(false), st.state_hash(false)) << "saved at " << save_at << ", tick " << i;
        // These flags show that a parry, a recoil and a reflection each actually happened, so the
        // hash checks covered all three.
        parried = parried || st.ents.parry_ms[pekka.index] > 0;
        for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
          if (!st.ents.alive[s]) continue;
          recoiled = recoiled || st.ents.push_active[s];
          // Only the Valkyrie's reflection stuns a Red unit.
          reflected = reflected || (st.ents.team[s] == Team::Red && st.ents.stun_ms[s] > 0);
        }
      }
    }
    EXPECT_TRUE(parried);
    EXPECT_TRUE(recoiled);
    EXPECT_TRUE(reflected);
  }
}

}  // namespace combat_attacker_test
}  // namespace kobrant
