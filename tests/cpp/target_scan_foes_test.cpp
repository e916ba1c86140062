// The sight scan over each side's gathered enemies against the scan that walks the board: the
// same pick for every unit of a pass, on crowds with ties in distance, fallen units, both walks,
// and a crowd with more enemies than the gathered room holds.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace target_scan_foes_test {

using combat_test::board;
using combat_test::card;

struct Case {
  const char* name;
  TargetRankDistance rank;
  bool short_sight;  // sights cut, towers gone: the grid answers more often than a walk
  int units;
  bool far;  // a unit of each side far off the board, so that distances are taken with their checks
};

TEST(TargetScanFoes, GatheredEnemiesPickAsTheBoardWalk) {
  const Case cases[] = {
      {"centre rank", TargetRankDistance::Client16402Centre, false, 90, false},
      {"centre rank, short sight", TargetRankDistance::Client16402Centre, true, 90, false},
      {"rank less the radius", TargetRankDistance::CentreMinusTargetRadius, false, 90, false},
      {"units far off the board", TargetRankDistance::Client16402Centre, false, 90, true},
      {"more enemies than the room", TargetRankDistance::Client16402Centre, false,
       static_cast<int>(3 * SightFoes::kRoom), false},
  };
  const char* const names[] = {"Knight", "Archer", "Giant", "Minions", "Musketeer", "BabyDragon", "Cannon", "Mortar"};
  std::uint64_t seed = 11;
  const auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto b = board(
        [&](CardDb& db) {
          if (!k.short_sight) return;
          for (const char* n : names) card(db, n).sight_range = 20000 + 9000 * (n[0] % 4);
        },
        [&](Calib& c) { c.target_rank_distance = k.rank; });
    if (k.short_sight) b.clear_towers();
    // Points on a coarse lattice, so that many candidates stand at equal distances.
    for (int i = 0; i < k.units; ++i) {
      const Team team = next(0, 1) == 0 ? Team::Blue : Team::Red;
      const EntityId u = b.put(team, names[next(0, 7)], {60000 + 9000 * next(0, 16), 200000 + 9000 * next(0, 22)});
      if (next(0, 9) == 0) b.st->ents.hp[u.index] = 0;
    }
    if (k.far) {
      const EntityId blue = b.put(Team::Blue, "Knight", {60000, 200000});
      const EntityId red = b.put(Team::Red, "Knight", {60000, 200000});
      b.st->ents.pos[blue.index] = Vec2{SightFoes::kNear + 1, 200000};
      b.st->ents.pos[red.index] = Vec2{60000, -SightFoes::kNear - 1};
    }
    b.st->rebuild_grid();
    const TargetCtx plain = TargetCtx::of(*b.st, *b.db);
    TargetCtx gathered = TargetCtx::of(*b.st, *b.db);
    SightFoes foes;
    gathered.foes = &foes;
    std::vector<std::uint32_t> list;
    int found = 0;
    for (std::uint32_t s = 0; s < plain.slots; ++s) {
      if (!plain.alive[s]) continue;
      const auto want = scan(plain, s, list);
      EXPECT_EQ(scan(gathered, s, list), want) << "slot " << s;
      found += want ? 1 : 0;
    }
    EXPECT_GT(found, 20);
    // Both sides were gathered, or found too many to hold.
    const std::uint8_t state = k.units > static_cast<int>(2 * SightFoes::kRoom) ? 2 : 1;
    EXPECT_EQ(foes.state[0], state);
    EXPECT_EQ(foes.state[1], state);
  }
}

}  // namespace target_scan_foes_test
}  // namespace kobrant
