// Battles whose evolved hits earn copies, and whose tomb presses release units, saved and loaded
// at random ticks: the loaded battle runs on with the same hashes as the one that went on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "combat_support.hpp"
#include "spawn_support.hpp"

namespace kobrant {
namespace evo_copy_snapshot_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;
using combat_test::let_through;

constexpr std::int32_t kGroupMax = 4;

// What the hits and presses of a tick ask of its Reap, decided from the state alone so that both
// copies of a battle are asked alike: every tenth tick each copying Knight's hit earns a copy (with
// room while its group's live members and the copies already allowed it this tick are below the
// maximum), and every 25th tick a press kills next to the first of them and releases a Skeleton there.
void ask(BattleState& st, std::uint16_t knight, std::uint16_t skeleton) {
  if (st.tick % 10 == 0) {
    const std::vector<IdU32> members = st.evo.members;
    for (const auto& [id, group] : members) {
      if (!st.ents.is_live(id)) continue;
      std::int32_t taken = 0;
      for (const auto& [other, g] : members)
        if (g == group && st.ents.is_live(other)) ++taken;
      for (const EvoCopy& r : st.scratch.evo_copies)
        if (r.group == group && r.room) ++taken;
      const std::uint32_t s = id.index;
      st.scratch.evo_copies.push_back(
          EvoCopy{id, st.ents.pos[s], group, st.ents.level[s], knight, st.ents.team[s], taken < kGroupMax});
    }
  }
  if (st.tick % 25 == 0 && !st.evo.members.empty() && st.ents.is_live(st.evo.members[0].first)) {
    const std::uint32_t s = st.evo.members[0].first.index;
    st.scratch.tomb_press_kills.push_back(TombPressKill{st.ents.team[s], st.ents.pos[s]});
    PendingSpawn p;
    p.card = skeleton;
    p.level = 11;
    p.pos = Vec2{st.ents.pos[s].x, st.ents.pos[s].y + 9000};
    p.team = st.ents.team[s];
    p.source = kNoCard;
    p.deploy_ms = 0;
    p.first_update = true;
    st.release(p);
  }
}

// One battle, saved at a tick drawn from the seed.
void saved_and_loaded(unsigned seed, EvoCopyCount count) {
  Board b = board({}, [&](Calib& c) {
    c.evo_copy_count = count;
    c.tomb_press_spawn_first_update = TombPressSpawnFirstUpdate::Client15535StartOfTick;
  });
  spawn_test::edit_cards(b, [](CardDb& db) {
    EvoDef evo;
    DuplicationDef d;
    d.group_max = kGroupMax;
    d.hits_per_copy = 1;
    evo.duplication = d;
    card(db, "Knight").evo = evo;
  });
  const std::uint16_t knight = b.row("Knight");
  const std::uint16_t skeleton = b.row("Skeleton");
  BattleState& a = *b.st;
  // The battle refuses to create an evolved form; these battles let the copying Knight through.
  a.cards = let_through(a, knight);
  // Two groups of each side, walking into each other.
  const std::uint32_t groups[2][2] = {{1, 2}, {3, 4}};
  for (const Team side : {Team::Blue, Team::Red}) {
    const std::int32_t y = side == Team::Blue ? 150000 : 420000;
    for (int g = 0; g < 2; ++g) {
      const EntityId id = b.put(side, "Knight", {80000 + 160000 * g, y});
      a.evo.members.emplace_back(id, groups[side_index(side)][g]);
    }
  }

  std::mt19937 rnd(seed);
  const std::uint32_t end = 400;
  const auto save_at = static_cast<std::uint32_t>(40 + rnd() % 300);
  for (std::uint32_t t = 0; t < save_at; ++t) {
    ask(a, knight, skeleton);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  c.cards = let_through(c, knight);
  const std::vector<IdU32> before = a.evo.members;
  bool copied = false;
  for (std::uint32_t t = save_at; t < end; ++t) {
    ask(a, knight, skeleton);
    a.tick_once();
    ask(c, knight, skeleton);
    c.tick_once();
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
    for (const IdU32& m : a.evo.members)
      copied = copied || std::find(before.begin(), before.end(), m) == before.end();
  }
  EXPECT_TRUE(copied) << "seed " << seed << ": no copy after the save at " << save_at;
}

TEST(EvoCopySnapshot, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {7u, 11u, 23u})
    for (const EvoCopyCount count : {EvoCopyCount::AfterReap, EvoCopyCount::Client15535AtHit})
      saved_and_loaded(seed, count);
}

}  // namespace evo_copy_snapshot_test
}  // namespace kobrant
