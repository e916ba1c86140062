// The state view's running ability: a warp strike counts its ticks left, and any run that names the
// unit as its owner marks it as running with no count.
#include <gtest/gtest.h>

#include "battle/state_json.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace ability_ticks_test {

// Each case starts a fresh board at tick 100 and adds at most one run to it. Only a warp strike
// owned by the knight gives a tick count. Every other run the knight owns only sets the running
// bit, and a run owned by another unit sets nothing.
TEST(AbilityTicks, StrikesCountAndOwnedRunsMark) {
  struct Case {
    const char* what;
    // The no-op lambda leaves the unit with no run at all.
    void (*add)(BattleState&, EntityId);
    std::uint32_t ticks;
    bool running;
  } cases[] = {
      {"no run", [](BattleState&, EntityId) {}, 0, false},
      {"a warp strike counts to its until",
       [](BattleState& st, EntityId id) { st.warps.strikes.push_back(StrikeRun{id, st.tick + 7}); }, 7, true},
      {"a strike past its until still runs", [](BattleState& st, EntityId id) { st.warps.strikes.push_back(StrikeRun{id, 3}); },
       0, true},
      {"a chain run", [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{id}); }, 0, true},
      {"a soul run", [](BattleState& st, EntityId id) { st.warps.soul_runs.push_back(SoulRun{id}); }, 0, true},
      {"a taunt area", [](BattleState& st, EntityId id) { st.taunts.areas.push_back(TauntRun{id, 0, {}}); }, 0, true},
      {"a thrown unit", [](BattleState& st, EntityId id) { st.throws.push_back(ThrowRun{id}); }, 0, true},
      {"another unit's run", [](BattleState& st, EntityId id) { st.chains.push_back(ChainRun{EntityId{id.index + 1, 0}}); },
       0, false},
  };
  for (const auto& c : cases) {
    combat_test::Board b = combat_test::board();
    b.clear_towers();
    // With tick 100, the strike whose until is tick + 7 = 107 reads as 7 ticks left. An until of 3
    // is already behind the tick, and it reads as 0, not as a wrapped unsigned count, while the
    // running bit stays set.
    b.st->tick = 100;
    const EntityId u = b.put(Team::Blue, "Knight", {150000, 300000});
    c.add(*b.st, u);
    const EntityState v = EntityState::of(*b.st, u.index);
    EXPECT_EQ(v.ability_ticks, c.ticks) << c.what;
    // Bit 7 of status_flags is the running mark; the shift and mask ignore every other flag.
    EXPECT_EQ((v.status_flags >> 7) & 1, c.running ? 1u : 0u) << c.what;
  }
}

}  // namespace ability_ticks_test
}  // namespace kobrant
