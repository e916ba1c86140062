// Units a tomb emits: under the right-one nudge, one whose only contact on its first update was a
// touch steps one millitile to its own right.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"

namespace kobrant {
namespace tomb_nudge_test {

using combat_test::board;

struct Case {
  const char* name;
  Team team;
  std::int32_t gap;        // from the neighbour's edge; 0 touches
  bool from_tomb = true;   // emitted by the tomb of a tomb run
  bool tomb_live = true;
  std::int32_t moved = 0;  // x against the same emission without the nudge
};

// The emitted knight's x, a knight standing beside it at the given gap.
std::int32_t emitted_x(const Case& c, HeroTombEmissionNudge arm) {
  auto b = board({}, [&](Calib& k) { k.hero_tomb_emission_nudge = arm; });
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId tomb = b.put(c.team, "Tombstone", {150000, 300000});
  const EntityId other = b.put(c.team, "Knight", {90000, 200000});
  const EntityId spawner = c.from_tomb ? tomb : b.put(c.team, "Tombstone", {200000, 300000});
  st.warps.tombs.push_back(TombRun{c.team, 0, tomb, tomb, 0, std::nullopt, std::nullopt, false});
  PendingSpawn p;
  p.team = c.team;
  p.card = b.row("Knight");
  p.level = 11;
  p.pos = {90000 + 2 * st.ents.radius[other.index] + c.gap, 200000};
  p.deploy_ms = 0;
  p.owner = spawner;
  if (!c.tomb_live) st.ents.remove(tomb);
  std::vector<Emission> batch{Emission{0, 0, c.team, p}};
  st.create_emissions(batch, true);
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.card[s] == b.row("Knight") && st.ents.id_of(s) != other) return st.ents.pos[s].x;
  ADD_FAILURE() << c.name << ": nothing emitted";
  return 0;
}

TEST(TombNudge, ATouchedUnitStepsOneMillitileToItsOwnRight) {
  const std::vector<Case> cases = {
      {"Blue, touching", Team::Blue, 0, true, true, 18},
      {"Red, touching", Team::Red, 0, true, true, -18},
      {"Blue, overlapping", Team::Blue, -20, true, true, 0},
      {"Red, apart", Team::Red, 40, true, true, 0},
      {"another spawner's unit", Team::Blue, 0, false, true, 0},
      {"the tomb gone", Team::Red, 0, true, false, 0},
  };
  for (const Case& c : cases) {
    const std::int32_t plain = emitted_x(c, HeroTombEmissionNudge::None);
    EXPECT_EQ(emitted_x(c, HeroTombEmissionNudge::Client15535RightOne) - plain, c.moved) << c.name;
  }
}

}  // namespace tomb_nudge_test
}  // namespace kobrant
