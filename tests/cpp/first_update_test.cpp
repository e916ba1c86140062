// The first target, attack and move step that troops made during a tick's event phases take in
// that same tick: when it runs, whom it takes, what it does, and the grid it leaves.
#include <gtest/gtest.h>

#include <span>
#include <utility>
#include <vector>

#include "combat_support.hpp"

namespace kobrant {
namespace first_update_test {

using combat_test::board;
using combat_test::Board;

// The bucket cell the grid has the slot filed in; -1 when it is in none.
std::int64_t filed_cell(const BucketGrid& g, std::uint32_t slot) {
  const auto& starts = g.starts();
  const auto& slots = g.slots();
  for (std::size_t c = 0; c + 1 < starts.size(); ++c)
    for (std::uint32_t i = starts[c]; i < starts[c + 1]; ++i)
      if (slots[i] == slot) return static_cast<std::int64_t>(c);
  return -1;
}

// A Blue Knight one subtile short of a bucket row's end, a Red one in sight ahead, or in reach.
constexpr Vec2 kKnight{60000, 107999};
constexpr Vec2 kFoe{60000, 190000};
constexpr Vec2 kNear{60000, 127999};

// A new Blue unit and a Red Knight on a board without towers.
struct Duel {
  Board b;
  EntityId unit;
  EntityId foe;
  BattleState& st() { return *b.st; }
  void update(std::span<const std::uint32_t> slots) { b.st->first_update(slots, false, {}, {}); }
  void update() { update(std::span<const std::uint32_t>(&unit.index, 1)); }
};

Duel duel(Vec2 foe_at = kFoe, const combat_test::CalibEdit& calib = {}, const char* card = "Knight") {
  Duel d{board({}, calib), {}, {}};
  d.b.clear_towers();
  d.unit = d.b.put(Team::Blue, card, kKnight);
  d.foe = d.b.put(Team::Red, "Knight", foe_at);
  return d;
}

TEST(FirstUpdate, RunsOnlyUnderItsArms) {
  struct Case {
    const char* name;
    combat_test::CalibEdit calib;
    bool acts;
  };
  const std::vector<Case> cases = {
      {"same tick", {}, true},
      {"no same-tick first step", [](Calib& c) { c.spawned_first_step = SpawnedFirstStep::None; }, false},
      {"another path model", [](Calib& c) { c.path_model = PathModel::GridAStar; }, false},
      {"another path search", [](Calib& c) { c.path_search = PathSearch::TraceFittedAstar; }, false},
      {"the legacy order", [](Calib& c) { c.tick_order = TickOrder::LegacyMoveBeforeAttack; }, false},
  };
  for (const Case& c : cases) {
    Duel d = duel(kFoe, c.calib);
    d.update();
    EXPECT_EQ(d.st().ents.target[d.unit.index] == d.foe, c.acts) << c.name;
    EXPECT_EQ(d.st().ents.pos[d.unit.index] != kKnight, c.acts) << c.name;
  }
}

TEST(FirstUpdate, TakesOnlyLiveTroops) {
  Duel d = duel(kNear, {}, "Cannon");
  BattleState& st = d.st();
  const EntityId gone = d.b.put(Team::Blue, "Knight", {100000, 100000});
  st.ents.remove(gone);
  const std::uint32_t list[] = {d.unit.index, gone.index};
  d.update(list);
  EXPECT_FALSE(st.ents.target[d.unit.index].has_value());
  EXPECT_EQ(st.ents.attack_phase[d.unit.index], AttackPhase::Idle);
}

// The slot may have been freed this tick by a unit the move pass still counts as dying.
TEST(FirstUpdate, ANewUnitIsNotTheDyingHolderOfItsSlot) {
  Duel d = duel();
  d.st().scratch.move_doomed.assign(d.st().ents.slot_count(), 1);
  d.update();
  EXPECT_EQ(d.st().scratch.move_doomed[d.unit.index], 0);
  EXPECT_NE(d.st().ents.pos[d.unit.index], kKnight);
}

TEST(FirstUpdate, EntersItsAttackOnATargetInReach) {
  Duel d = duel(kNear);
  d.update();
  EXPECT_EQ(d.st().ents.target[d.unit.index], d.foe);
  EXPECT_NE(d.st().ents.attack_phase[d.unit.index], AttackPhase::Idle);
}

TEST(FirstUpdate, TheGridFilesTheMovedUnitWhereItEnds) {
  Duel d = duel();
  d.update();
  const BucketGrid& grid = d.st().grid;
  const Vec2 now = d.st().ents.pos[d.unit.index];
  ASSERT_NE(grid.cell_of(now), grid.cell_of(kKnight)) << "the step crosses a bucket row";
  EXPECT_EQ(filed_cell(grid, d.unit.index), grid.cell_of(now));
}

// Two Knights made on top of each other: apart, each steps as it would alone; together they
// push each other. Released units, made at the end of the Reap, step apart.
TEST(FirstUpdate, ApartEachStepsAsIfTheOthersWereNotThere) {
  const Vec2 points[] = {{60000, 100000}, {61000, 100000}};
  const auto alone = [&](Vec2 at) {
    Board b = board();
    b.clear_towers();
    const EntityId k = b.put(Team::Blue, "Knight", at);
    b.put(Team::Red, "Knight", kFoe);
    const std::uint32_t one[] = {k.index};
    b.st->first_update(one, false, {}, {});
    return b.st->ents.pos[k.index];
  };
  const std::vector<Vec2> lone = {alone(points[0]), alone(points[1])};

  enum class Way { Apart, Together, Released };
  for (const Way way : {Way::Apart, Way::Together, Way::Released}) {
    Board b = board();
    b.clear_towers();
    BattleState& st = *b.st;
    b.put(Team::Red, "Knight", kFoe);
    std::vector<std::uint32_t> slots;
    if (way == Way::Released) {
      for (const Vec2 p : points) {
        PendingSpawn r;
        r.team = Team::Blue;
        r.card = b.row("Knight");
        r.level = 11;
        r.pos = p;
        r.deploy_ms = 0;
        r.first_update = true;
        st.released.push_back(r);
      }
      st.phase_reap();
      for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
        if (st.ents.alive[s] && st.ents.card[s] == b.row("Knight") && st.ents.team[s] == Team::Blue) slots.push_back(s);
      ASSERT_EQ(slots.size(), 2u);
    } else {
      for (const Vec2 p : points) slots.push_back(b.put(Team::Blue, "Knight", p).index);
      st.first_update(slots, way == Way::Apart, {}, {});
    }
    std::vector<Vec2> got = {st.ents.pos[slots[0]], st.ents.pos[slots[1]]};
    // Released units may take the slots in either order.
    if (got[0] != lone[0]) std::swap(got[0], got[1]);
    EXPECT_EQ(got == lone, way != Way::Together) << static_cast<int>(way);
  }
}

}  // namespace first_update_test
}  // namespace kobrant
