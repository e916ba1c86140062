// Two death steps of evolved forms: a dying cage frees its captive, which stands through the
// release hold; a unit made early by an evolved soul drainer sends a soul back when it dies.
#include <gtest/gtest.h>

#include <vector>

#include "card/card_db.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace cage_release_test {

using combat_test::Board;

constexpr const char* kCage = "Cannon";
constexpr const char* kDrainer = "Witch";
constexpr std::int32_t kT = 50;

// Gives the cage card a cage block, with an empty hide buff appended to the table, and gives the
// drainer a soul drain block whose waves begin at 3000 ms. The 500 becomes the soul's delay: 500 /
// 50 = 10 ticks, plus one, as SoulDrainGate checks.
void evolve(CardDb& db) {
  const auto hide = static_cast<BuffRow>(db.buffs.size());
  db.buffs.push_back(BuffDef{});
  db.buff_names.push_back("TestCageHide");
  EvoDef cage;
  cage.cage = CageDef{40000, 0, 2 * kT, 100, 4 * kT, 20 * kT, hide};
  combat_test::card(db, kCage).evo = cage;
  EvoDef drain;
  drain.soul_drain = SoulDrainDef{500, BuffApply{0, 0}, WitchWaves{3000, 1000, 3}};
  combat_test::card(db, kDrainer).evo = drain;
}

Board evo_board(const combat_test::CalibEdit& calib = {}) {
  Board b = combat_test::board(evolve, calib);
  b.st->cards = combat_test::let_through(*b.st, b.row(kCage));
  b.st->cards = combat_test::let_through(*b.st, b.row(kDrainer));
  return b;
}

const Vec2 kAt{150000, 150000};

// A cage holding a knight, hidden on its snap, as the cage pass leaves it.
struct Held {
  Board b;
  EntityId cage, knight;
  BuffRow hide;
  // Runs the cage pass from tick 0 to 10 so the knight, 36000 to the right, is grabbed, dragged in
  // and hidden. The clock is then set to 20 so that a release lands on a known tick.
  explicit Held(const combat_test::CalibEdit& calib = {}) : b(evo_board(calib)) {
    cage = b.put(Team::Blue, kCage, kAt);
    knight = b.put(Team::Red, "Knight", {kAt.x + 36000, kAt.y});
    hide = b.db->card(b.row(kCage)).evo->cage->hide;
    BattleState& st = *b.st;
    for (std::uint32_t t = 0; t <= 10; ++t) {
      st.tick = t;
      st.cage_pass();
    }
    st.tick = 20;
  }
  // A buff slot stores its buff row plus one, so the hide shows as hide + 1.
  bool hidden() const {
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
      if (b.st->ents.buff(knight.index, k).id == hide + 1) return true;
    return false;
  }
};

struct ReleaseArm {
  CageReleaseScan arm;
  std::int32_t stun_ms;
};

TEST(CageRelease, TheCaptiveIsUnhiddenStunnedByItsArmAndHeldATick) {
  for (const ReleaseArm c : {ReleaseArm{CageReleaseScan::Stunned, 2 * kT},
                             ReleaseArm{CageReleaseScan::Client15535ScansWhileHeld, 0}}) {
    Held f([&](Calib& k) { k.cage_release_scan = c.arm; });
    BattleState& st = *f.b.st;
    ASSERT_TRUE(f.hidden());
    ASSERT_EQ(st.evo.cages[0].captive, f.knight);
    // Releasing at tick 20 drops the cage's run and removes the hide. It sets the stun by arm (100
    // ms for Stunned, 0 for the scanning arm) and files the knight in freed with tick 21.
    st.cage_release(f.cage);
    EXPECT_TRUE(st.evo.cages.empty());
    EXPECT_FALSE(f.hidden());
    EXPECT_EQ(st.ents.stun_ms[f.knight.index], c.stun_ms);
    ASSERT_EQ(st.evo.freed.size(), 1u);
    EXPECT_EQ(st.evo.freed[0], (IdU32{f.knight, 21}));
  }
}

TEST(CageRelease, ACageWithoutALiveCaptiveOnlyLeavesTheList) {
  {
    Board b = evo_board();
    BattleState& st = *b.st;
    const EntityId cage = b.put(Team::Blue, kCage, kAt);
    st.cage_release(cage);
    EXPECT_TRUE(st.evo.cages.empty());
    EXPECT_TRUE(st.evo.freed.empty());
  }
  {
    Held f;
    BattleState& st = *f.b.st;
    // A dead captive is neither freed nor unhidden; only the cage's run is dropped.
    st.ents.hp[f.knight.index] = 0;
    st.cage_release(f.cage);
    EXPECT_TRUE(st.evo.cages.empty());
    EXPECT_TRUE(st.evo.freed.empty());
    EXPECT_TRUE(f.hidden());
  }
}

TEST(CageRelease, TheReapReleasesAndTheMovePassLeavesTheCaptiveStandingThroughTheHold) {
  Held f([](Calib& k) { k.cage_release_scan = CageReleaseScan::Client15535ScansWhileHeld; });
  BattleState& st = *f.b.st;
  // The cage dies in the Reap of tick 19; the captive stands through tick 20 and walks on 21.
  st.ents.stun_ms[f.knight.index] = 0;
  st.tick = 19;
  st.death_queue.push_back(f.cage);
  st.phase_reap();
  EXPECT_FALSE(st.ents.is_live(f.cage));
  ASSERT_EQ(st.evo.freed.size(), 1u);
  st.tick = 20;
  const Vec2 before = st.ents.pos[f.knight.index];
  st.tick_once();
  EXPECT_EQ(st.ents.pos[f.knight.index], before);
  EXPECT_TRUE(st.evo.freed.empty());
  st.tick_once();
  EXPECT_NE(st.ents.pos[f.knight.index], before);
}

struct Gate {
  std::int32_t first_ms;
  std::uint32_t born_after;  // ticks after the drainer
  bool gate;
};

TEST(SoulDrainGate, OnlyTheFirstWavesUnitsSendASoul) {
  // The cases put the cut at born_after + 1 < first_ms / 50. 3000 ms is 60 ticks, so a unit born
  // 58 ticks after the drainer sends a soul and one born at 59 does not. 50 ms gives 1 tick and 49
  // ms gives 0, and both close the gate; 100 ms gives 2 and lets a unit born at once through.
  const std::vector<Gate> cases = {
      {3000, 0, true}, {3000, 58, true}, {3000, 59, false}, {kT, 0, false}, {kT - 1, 0, false}, {2 * kT, 0, true},
  };
  for (const Gate& c : cases) {
    Board b = combat_test::board(
        [&](CardDb& db) {
          evolve(db);
          combat_test::card(db, kDrainer).evo->soul_drain->waves.first_ms = c.first_ms;
        });
    b.st->cards = combat_test::let_through(*b.st, b.row(kDrainer));
    BattleState& st = *b.st;
    const EntityId drainer = b.put(Team::Blue, kDrainer, kAt);
    const EntityId child = b.put(Team::Blue, "Knight", {kAt.x, kAt.y + 3000});
    st.ents.spawned_by[child.index] = drainer;
    st.ents.spawn_tick[drainer.index] = 100;
    st.ents.spawn_tick[child.index] = 100 + c.born_after;
    // The soul's due tick counts from the current tick, 300 + 500 / 50 + 1 = 311, not from either
    // spawn tick.
    st.tick = 300;
    st.soul_drain_gate(child);
    if (c.gate) {
      ASSERT_EQ(st.evo.souls.size(), 1u) << c.first_ms << " " << c.born_after;
      EXPECT_EQ(st.evo.souls[0], (IdU32{drainer, 300 + 500 / kT + 1}));
    } else {
      EXPECT_TRUE(st.evo.souls.empty()) << c.first_ms << " " << c.born_after;
    }
  }
}

TEST(SoulDrainGate, NoSoulForAGoneOrPlainParent) {
  Board b = evo_board();
  BattleState& st = *b.st;
  const EntityId drainer = b.put(Team::Blue, kDrainer, kAt);
  const EntityId plain = b.put(Team::Blue, "Knight", {kAt.x + 9000, kAt.y});
  const EntityId a = b.put(Team::Blue, "Knight", {kAt.x, kAt.y + 3000});
  const EntityId c = b.put(Team::Blue, "Knight", {kAt.x, kAt.y + 6000});
  // A parent with no soul drain block, a dead drainer and no parent at all each leave the soul
  // list empty.
  st.ents.spawned_by[a.index] = plain;
  st.soul_drain_gate(a);
  st.ents.spawned_by[c.index] = drainer;
  st.ents.hp[drainer.index] = 0;
  st.soul_drain_gate(c);
  st.ents.spawned_by[c.index] = std::nullopt;
  st.soul_drain_gate(c);
  EXPECT_TRUE(st.evo.souls.empty());
  // Through the Reap: the drainer alive again, its child's death opens the gate.
  st.ents.hp[drainer.index] = 100;
  st.ents.spawned_by[c.index] = drainer;
  st.death_queue.push_back(c);
  st.phase_reap();
  ASSERT_EQ(st.evo.souls.size(), 1u);
  EXPECT_EQ(st.evo.souls[0].first, drainer);
}

}  // namespace cage_release_test
}  // namespace kobrant
