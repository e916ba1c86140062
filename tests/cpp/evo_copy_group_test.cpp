// The copies evolved hits earn, made at the end of the Reap: how many a group takes, where they
// stand, how they first act, and the upkeep of the evolution board's groups and shooters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "combat_support.hpp"
#include "spawn_support.hpp"

namespace kobrant {
namespace evo_copy_group_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

// Copies act first with a Target pass only: they stay where they are made.
const auto no_first_step = [](Calib& c) { c.spawned_first_step = SpawnedFirstStep::None; };

struct Dup {
  std::int32_t group_max = 2;
  bool alive_required = false;
};

// Knights (and Cannons) that copy themselves, on a field without towers. The battle still
// refuses to create an evolved form, whose other mechanics it does not run: the rows are
// changed after the reset and their creation is let through.
Board field(Dup dup = {}, const combat_test::CalibEdit& calib = {}) {
  Board b = board({}, calib);
  b.clear_towers();
  spawn_test::edit_cards(b, [&](CardDb& db) {
    EvoDef evo;
    DuplicationDef d;
    d.group_max = dup.group_max;
    d.hits_per_copy = 1;
    d.alive_required = dup.alive_required;
    evo.duplication = d;
    card(db, "Knight").evo = evo;
    card(db, "Cannon").evo = evo;
  });
  auto cards = std::make_shared<CoreCards>(*b.st->cards);
  for (const char* name : {"Knight", "Cannon"}) cards->cards[b.row(name)].unbuilt.clear();
  b.st->cards = cards;
  return b;
}

EvoCopy ask(const Board& b, EntityId hitter, std::uint32_t group, bool room = false, const char* name = "Knight") {
  const BattleState& st = *b.st;
  return EvoCopy{hitter, st.ents.pos[hitter.index], group, 9, b.row(name), st.ents.team[hitter.index], room};
}

std::vector<std::uint32_t> live_of(const Board& b, const char* name) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s)
    if (b.st->ents.alive[s] && b.st->ents.card[s] == b.row(name)) out.push_back(s);
  return out;
}

TEST(EvoCopies, AGroupTakesCopiesWhileItHasRoom) {
  struct Case {
    const char* name;
    EvoCopyCount arm;
    int live_members;  // the hitter first
    int dead_members;
    std::vector<bool> rooms;  // one request each
    int copies;
  };
  const std::vector<Case> cases = {
      {"after the reap: up to the maximum", EvoCopyCount::AfterReap, 1, 0, {false, false, false}, 1},
      {"after the reap: none at the maximum", EvoCopyCount::AfterReap, 2, 0, {true, true, true}, 0},
      {"after the reap: the dead do not count", EvoCopyCount::AfterReap, 1, 1, {false}, 1},
      {"at the hit: each request's own room", EvoCopyCount::Client15535AtHit, 2, 0, {true, false, true}, 2},
      {"at the hit: no room, no copy", EvoCopyCount::Client15535AtHit, 1, 0, {false}, 0},
  };
  for (const Case& c : cases) {
    Board b = field({}, [&](Calib& k) { k.evo_copy_count = c.arm; });
    BattleState& st = *b.st;
    std::vector<EntityId> group;
    for (int i = 0; i < c.live_members + c.dead_members; ++i)
      group.push_back(b.put(Team::Blue, "Knight", {60000 + 40000 * i, 100000}));
    for (int i = 0; i < c.dead_members; ++i) st.ents.remove(group[static_cast<std::size_t>(c.live_members + i)]);
    for (const EntityId id : group) st.evo.members.emplace_back(id, 4u);
    for (const bool room : c.rooms) st.scratch.evo_copies.push_back(ask(b, group[0], 4, room));
    st.phase_reap();
    EXPECT_EQ(live_of(b, "Knight").size(), static_cast<std::size_t>(c.live_members + c.copies)) << c.name;
    EXPECT_EQ(st.evo.members.size(), static_cast<std::size_t>(c.live_members + c.copies)) << c.name;
    EXPECT_TRUE(st.scratch.evo_copies.empty()) << c.name;
  }
}

TEST(EvoCopies, CopyStandsAtItsPointDeployedInItsGroup) {
  Board b = field({}, no_first_step);
  BattleState& st = *b.st;
  const EntityId hitter = b.put(Team::Red, "Knight", {60000, 400000}, 11);
  st.evo.members.emplace_back(hitter, 7u);
  st.scratch.evo_copies.push_back(ask(b, hitter, 7));
  const Vec2 point = st.evo_copy_point(60000, 400000, Team::Red);
  st.phase_reap();
  ASSERT_EQ(st.evo.members.size(), 2u);
  const auto [copy, group] = st.evo.members[1];
  EXPECT_EQ(group, 7u);
  ASSERT_TRUE(st.ents.is_live(copy));
  const std::uint32_t s = copy.index;
  EXPECT_EQ(st.ents.team[s], Team::Red);
  EXPECT_EQ(st.ents.level[s], 9);
  EXPECT_EQ(st.ents.deploy_ms[s], 0);
  EXPECT_EQ(st.ents.kind[s], EntityKind::Troop);
  EXPECT_EQ(st.ents.pos[s], point);
}

TEST(EvoCopies, AGoneHitter) {
  for (const bool required : {false, true}) {
    Board b = field({2, required}, no_first_step);
    BattleState& st = *b.st;
    const EntityId hitter = b.put(Team::Blue, "Knight", {60000, 100000});
    EvoCopy r = ask(b, hitter, 1);
    r.pos = {90000, 120000};
    st.ents.remove(hitter);
    st.scratch.evo_copies.push_back(r);
    st.phase_reap();
    const auto knights = live_of(b, "Knight");
    if (required) {
      EXPECT_TRUE(knights.empty());
    } else {
      // Made at the request's point, not ahead of where the hitter stood.
      ASSERT_EQ(knights.size(), 1u);
      EXPECT_EQ(st.ents.pos[knights[0]], (Vec2{90000, 120000}));
    }
  }
}

TEST(EvoCopies, OnlyAnEvolvedFormWithDuplicationCopies) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId giant = b.put(Team::Blue, "Giant", {60000, 100000});
  st.scratch.evo_copies.push_back(ask(b, giant, 1, true, "Giant"));
  st.phase_reap();
  EXPECT_EQ(live_of(b, "Giant").size(), 1u);
  EXPECT_TRUE(st.evo.members.empty());
}

TEST(EvoCopies, ABuildingCopyIsABuilding) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId cannon = b.put(Team::Blue, "Cannon", {60000, 100000});
  st.evo.members.emplace_back(cannon, 2u);
  st.scratch.evo_copies.push_back(ask(b, cannon, 2, false, "Cannon"));
  st.phase_reap();
  const auto cannons = live_of(b, "Cannon");
  ASSERT_EQ(cannons.size(), 2u);
  EXPECT_EQ(st.ents.kind[cannons[1]], EntityKind::Building);
}

// An enemy in sight: under the same-tick first step the copy takes its first step toward it in
// the Reap; otherwise it only picks its target there.
TEST(EvoCopies, CopiesFirstActInTheReap) {
  for (const bool same_tick : {true, false}) {
    Board b = field({}, [&](Calib& c) {
      c.spawned_first_step = same_tick ? SpawnedFirstStep::SameTick : SpawnedFirstStep::None;
    });
    BattleState& st = *b.st;
    const EntityId hitter = b.put(Team::Blue, "Knight", {60000, 100000});
    const EntityId enemy = b.put(Team::Red, "Knight", {60000, 190000});
    st.evo.members.emplace_back(hitter, 1u);
    st.scratch.evo_copies.push_back(ask(b, hitter, 1));
    const Vec2 point = st.evo_copy_point(60000, 100000, Team::Blue);
    st.phase_reap();
    ASSERT_EQ(st.evo.members.size(), 2u);
    const std::uint32_t s = st.evo.members[1].first.index;
    EXPECT_EQ(st.ents.target[s], enemy) << same_tick;
    EXPECT_EQ(st.ents.pos[s] != point, same_tick) << same_tick;
  }
}

TEST(EvoCopies, BoardUpkeepDropsTheGone) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId a = b.put(Team::Blue, "Knight", {60000, 100000});
  const EntityId gone = b.put(Team::Blue, "Knight", {100000, 100000});
  const EntityId c = b.put(Team::Blue, "Knight", {140000, 100000});
  st.ents.remove(gone);
  st.evo.members = {{gone, 1u}, {a, 2u}, {c, 3u}};
  st.evo.hits = {{1u, 5u}, {2u, 1u}, {3u, 2u}, {9u, 1u}};
  st.evo.snipers = {{gone, 1, std::nullopt}, {a, 2, c}};
  st.evo.snipe_last = {{a, c}, {gone, a}};
  st.evo.spears = {{gone, 100}, {c, 200}};
  // No requests: the upkeep runs on its own.
  st.phase_reap();
  EXPECT_EQ(st.evo.members, (std::vector<IdU32>{{a, 2u}, {c, 3u}}));
  EXPECT_EQ(st.evo.hits, (std::vector<GroupHits>{{2u, 1u}, {3u, 2u}}));
  EXPECT_EQ(st.evo.snipers, (std::vector<SniperAmmo>{{a, 2, c}}));
  EXPECT_EQ(st.evo.snipe_last, (std::vector<SnipeLast>{{a, c}}));
  EXPECT_EQ(st.evo.spears, (std::vector<IdI32>{{c, 200}}));

  // The last list of the board alone still makes the upkeep run.
  st.evo = EvoBoard{};
  st.evo.snipe_last = {{gone, a}};
  st.phase_reap();
  EXPECT_TRUE(st.evo.snipe_last.empty());
}

}  // namespace evo_copy_group_test
}  // namespace kobrant
