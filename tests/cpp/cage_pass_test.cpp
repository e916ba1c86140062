// Cages of evolved forms: the pick, the hold, the drag, the snap with its hide, the bite and the
// cooldown, under both orders of the cage pass against the shots.
#include <gtest/gtest.h>

#include <vector>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace cage_pass_test {

using combat_test::Board;

constexpr const char* kCage = "Cannon";
constexpr std::int32_t kT = 50;  // the shipped tick

CageDef cage_def() {
  CageDef d;
  d.reach = 40000;
  d.grab_delay_ms = 0;
  d.pause_ms = 2 * kT;
  d.damage = 100;
  d.hit_ms = 4 * kT;
  d.cooldown_ms = 20 * kT;
  return d;
}

void evolve_cage(CardDb& db, CageDef def) {
  const auto hide = static_cast<BuffRow>(db.buffs.size());
  db.buffs.push_back(BuffDef{});
  db.buff_names.push_back("TestCageHide");
  def.hide = hide;
  EvoDef e;
  e.cage = def;
  combat_test::card(db, kCage).evo = e;
}

Board cage_board(const CageDef& def = cage_def(), const combat_test::CalibEdit& calib = {}) {
  Board b = combat_test::board([&](CardDb& db) { evolve_cage(db, def); }, calib);
  b.st->cards = combat_test::let_through(*b.st, b.row(kCage));
  b.clear_towers();
  return b;
}

BuffRow hide_row(const Board& b) { return b.db->card(b.row(kCage)).evo->cage->hide; }

bool hidden(const BattleState& st, EntityId v, BuffRow hide) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buff(v.index, k).id == hide + 1) return true;
  return false;
}

const Vec2 kAt{150000, 150000};

// One cage and one enemy knight two tiles to its right.
struct Caught {
  Board b;
  EntityId cage, knight;
  explicit Caught(const CageDef& def = cage_def(), const combat_test::CalibEdit& calib = {})
      : b(cage_board(def, calib)) {
    cage = b.put(Team::Blue, kCage, kAt);
    knight = b.put(Team::Red, "Knight", {kAt.x + 36000, kAt.y});
  }
  BattleState& st() { return *b.st; }
  void pass_at(std::uint32_t t) {
    st().tick = t;
    st().cage_pass();
  }
};

TEST(Cage, TheRunIsOpenedWithTheUnit) {
  Caught f;
  ASSERT_EQ(f.st().evo.cages.size(), 1u);
  EXPECT_EQ(f.st().evo.cages[0], (CageRun{f.cage, std::nullopt, 0, 0, kAt, 0}));
}

struct HideArm {
  CageCaptiveShots arm;
  std::int64_t hide_e;  // the hold tick the hide lands on, with a pause of 2 ticks
};

TEST(Cage, GrabHoldDragSnapAndHideOnTheirTicks) {
  // With d0 2000 the drag's share is (2000 + 1090) / 2000 of the plain table, truncated per tick.
  const std::vector<std::int32_t> drag = {113, 340, 671, 1072, 1523};
  for (const HideArm c : {HideArm{CageCaptiveShots::AfterShotsHiddenOnSnap, 8},
                          HideArm{CageCaptiveShots::Client15535BeforeShotsHiddenAfterSnap, 9}}) {
    Caught f(cage_def(), [&](Calib& k) { k.cage_captive_shots = c.arm; });
    BattleState& st = f.st();
    const Vec2 start = st.ents.pos[f.knight.index];
    f.pass_at(10);
    ASSERT_EQ(st.evo.cages[0].captive, f.knight);
    EXPECT_EQ(st.evo.cages[0].grab, 11u);
    for (std::int64_t e = 0; e <= 10; ++e) {
      f.pass_at(static_cast<std::uint32_t>(11 + e));
      const Vec2 p = st.ents.pos[f.knight.index];
      if (e <= 2) {
        EXPECT_EQ(p, start) << "e " << e;
      } else if (e <= 7) {
        EXPECT_EQ(p, (Vec2{start.x - 18 * drag[static_cast<std::size_t>(e - 3)], start.y})) << "e " << e;
      } else {
        EXPECT_EQ(p, kAt) << "e " << e;
      }
      EXPECT_EQ(hidden(st, f.knight, hide_row(f.b)), e >= c.hide_e) << "e " << e;
      if (e == 0) {
        EXPECT_EQ(st.evo.cages[0].d0, 2000);
        EXPECT_EQ(st.evo.cages[0].from, start);
        EXPECT_EQ(st.ents.stun_ms[f.knight.index], 536870911);
      }
    }
  }
}

TEST(Cage, ACaptivePushedDuringThePauseIsPutBackWhereItWasGrabbed) {
  Caught f;
  BattleState& st = f.st();
  const Vec2 start = st.ents.pos[f.knight.index];
  f.pass_at(10);
  f.pass_at(11);  // the grab
  for (const std::uint32_t t : {12u, 13u}) {
    st.ents.pos[f.knight.index].y += 900;  // a push between the passes
    f.pass_at(t);
    EXPECT_EQ(st.ents.pos[f.knight.index], start) << t;
  }
}

TEST(Cage, ThePhaseRunsTheCagePassOnceATickUnderEitherArm) {
  for (const CageCaptiveShots arm :
       {CageCaptiveShots::AfterShotsHiddenOnSnap, CageCaptiveShots::Client15535BeforeShotsHiddenAfterSnap}) {
    const auto calib = [&](Calib& k) { k.cage_captive_shots = arm; };
    Caught phase(cage_def(), calib), pass(cage_def(), calib);
    for (std::uint32_t t = 10; t < 24; ++t) {
      phase.st().tick = t;
      phase.st().phase_projectile();
      pass.pass_at(t);
      EXPECT_EQ(phase.st().ents.pos[phase.knight.index], pass.st().ents.pos[pass.knight.index]) << "tick " << t;
      EXPECT_EQ(phase.st().evo.cages, pass.st().evo.cages) << "tick " << t;
    }
  }
}

TEST(Cage, WithNoPauseTheDragBeginsTheTickAfterTheGrab) {
  CageDef def = cage_def();
  def.pause_ms = kT - 1;  // less than a tick
  Caught f(def);
  BattleState& st = f.st();
  const Vec2 start = st.ents.pos[f.knight.index];
  f.pass_at(0);
  f.pass_at(1);
  EXPECT_EQ(st.ents.pos[f.knight.index], start);
  f.pass_at(2);
  EXPECT_EQ(st.ents.pos[f.knight.index], (Vec2{start.x - 18 * 113, start.y}));
}

TEST(Cage, TheBiteLandsEveryIntervalAndAKillFreesTheCageAfterItsCooldown) {
  Caught f;
  BattleState& st = f.st();
  const auto pct = level_multiplier(*f.b.db, f.b.row(kCage), st.ents.level[f.cage.index]);
  ASSERT_TRUE(pct.has_value());
  const std::int32_t bite = 100 * *pct / 100;
  const std::int32_t hp0 = st.ents.hp[f.knight.index];
  f.pass_at(0);  // picked; the grab is at tick 1
  for (std::uint32_t t = 1; t <= 13; ++t) {
    f.pass_at(t);
    const std::int32_t bites = static_cast<std::int32_t>((t - 1) / 4);
    EXPECT_EQ(st.ents.hp[f.knight.index], hp0 - bites * bite) << "tick " << t;
  }
  // The next bite, at tick 17, kills: the cage is free 20 ticks later.
  st.ents.hp[f.knight.index] = bite;
  f.pass_at(17);
  EXPECT_EQ(st.ents.hp[f.knight.index], 0);
  EXPECT_FALSE(st.evo.cages[0].captive);
  EXPECT_EQ(st.evo.cages[0].free_at, 37u);
}

struct GoneCase {
  std::int32_t cooldown_ticks;
  std::uint32_t free_at;  // found gone at tick 30
  bool looks_now;
};

TEST(Cage, ACaptiveGoneByOtherMeansFreesTheCageATickEarlier) {
  const std::vector<GoneCase> cases = {{20, 49, false}, {1, 30, false}, {0, 29, true}};
  for (const GoneCase& c : cases) {
    CageDef def = cage_def();
    def.cooldown_ms = c.cooldown_ticks * kT;
    Caught f(def);
    BattleState& st = f.st();
    // A second knight waits in reach for the cage's next look.
    const EntityId next = f.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 38000});
    f.pass_at(0);
    ASSERT_EQ(st.evo.cages[0].captive, f.knight);
    st.ents.hp[f.knight.index] = 0;
    f.pass_at(30);
    EXPECT_EQ(st.evo.cages[0].free_at, c.free_at) << c.cooldown_ticks;
    EXPECT_EQ(st.evo.cages[0].captive == next, c.looks_now) << c.cooldown_ticks;
    if (!c.looks_now) {
      f.pass_at(c.free_at == 30 ? 31 : c.free_at);
      EXPECT_EQ(st.evo.cages[0].captive, next) << c.cooldown_ticks;
    }
  }
}

TEST(Cage, TwoCagesNeverShareACaptive) {
  Board b = cage_board();
  BattleState& st = *b.st;
  const EntityId first = b.put(Team::Blue, kCage, kAt);
  const EntityId second = b.put(Team::Blue, kCage, {kAt.x + 3000, kAt.y});
  const EntityId near = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
  st.tick = 0;
  st.cage_pass();
  EXPECT_EQ(st.evo.cages[0].cage, first);
  EXPECT_EQ(st.evo.cages[0].captive, near);
  // The one knight both could take is the first cage's, from the pick on.
  EXPECT_FALSE(st.evo.cages[1].captive);
  const EntityId other = b.put(Team::Red, "Knight", {kAt.x + 30000, kAt.y});
  for (std::uint32_t t = 1; t < 6; ++t) {
    st.tick = t;
    st.cage_pass();
    EXPECT_EQ(st.evo.cages[0].captive, near);
    EXPECT_EQ(st.evo.cages[1].cage, second);
    EXPECT_EQ(st.evo.cages[1].captive, other) << "tick " << t;
  }
}

TEST(Cage, PicksOnlyTheNearestEnemyGroundTroopInReach) {
  Board b = cage_board();
  BattleState& st = *b.st;
  const EntityId cage = b.put(Team::Blue, kCage, kAt);
  const std::int32_t knight_r = b.db->card(b.row("Knight")).collision_radius;
  // None of these may be taken, though each stands nearer than the one that is.
  b.put(Team::Blue, "Knight", {kAt.x + 1000, kAt.y});      // a friend
  b.put(Team::Red, "Minions", {kAt.x, kAt.y + 1000});      // flying
  b.put(Team::Red, "Mortar", {kAt.x - 1000, kAt.y});       // a building
  const EntityId dead = b.put(Team::Red, "Knight", {kAt.x, kAt.y - 1000});
  st.ents.hp[dead.index] = 0;
  // Out of reach by one subtile, then at the edge of reach; a tie on distance goes to the
  // earlier made.
  b.put(Team::Red, "Knight", {kAt.x + 40000 + knight_r + 1, kAt.y});
  const EntityId edge = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 40000 + knight_r});
  const EntityId later = b.put(Team::Red, "Knight", {kAt.x - 40000 - knight_r, kAt.y});
  st.tick = 0;
  st.cage_pass();
  EXPECT_EQ(st.evo.cages[0].cage, cage);
  EXPECT_EQ(st.evo.cages[0].captive, edge);
  EXPECT_NE(st.evo.cages[0].captive, later);
}

TEST(Cage, ATieOnDistanceGoesToTheEarlierMadeWhateverItsSlot) {
  Board b = cage_board();
  BattleState& st = *b.st;
  b.put(Team::Blue, kCage, kAt);
  const EntityId one = b.put(Team::Red, "Knight", {kAt.x - 20000, kAt.y});
  const EntityId two = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 20000});
  // The lower slot holds the unit made later, as a reused slot does.
  const EntityId later = one.index < two.index ? one : two;
  const EntityId earlier = one.index < two.index ? two : one;
  auto& seq = st.ents.creation_seq;
  if (seq[later.index] < seq[earlier.index]) std::swap(seq[later.index], seq[earlier.index]);
  st.tick = 0;
  st.cage_pass();
  EXPECT_EQ(st.evo.cages[0].captive, earlier);
}

TEST(Cage, ADeployingCagePicksNobodyUntilItsDeployIsOut) {
  Caught f;
  BattleState& st = f.st();
  st.ents.deploy_ms[f.cage.index] = 1;
  f.pass_at(0);
  EXPECT_FALSE(st.evo.cages[0].captive);
  st.ents.deploy_ms[f.cage.index] = 0;
  f.pass_at(1);
  EXPECT_EQ(st.evo.cages[0].captive, f.knight);
}

TEST(Cage, ARunOfADeadCageEndsAndOneWithoutItsBlockWaits) {
  Caught f;
  BattleState& st = f.st();
  // A run on a unit whose card has no cage block is kept as it is.
  const EntityId plain = f.b.put(Team::Blue, "Knight", {kAt.x, kAt.y - 20000});
  const CageRun idle{plain, std::nullopt, 0, 0, kAt, 0};
  st.evo.cages.push_back(idle);
  st.ents.remove(f.cage);
  f.pass_at(3);
  ASSERT_EQ(st.evo.cages.size(), 1u);
  EXPECT_EQ(st.evo.cages[0], idle);
}

}  // namespace cage_pass_test
}  // namespace kobrant
