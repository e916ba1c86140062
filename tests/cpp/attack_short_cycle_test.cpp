// The Attack phase's short cycle for a free unit against the full cycle: the same battle state
// attacked twice, once as it is and once with a hero run on the books (a strike for no unit),
// which sends every unit through the full cycle. Each case puts one thing on a unit now and then
// that should send it the long way; the two must leave the same units and the same hits.
#include <gtest/gtest.h>

#include <functional>

#include "combat_support.hpp"

namespace kobrant {
namespace attack_short_cycle_test {

using combat_test::board;
using combat_test::card;

struct Case {
  const char* what;
  std::function<void(Entities&, std::uint32_t)> put;
};

void expect_same(const BattleState& a, const BattleState& b, const char* what, std::uint32_t tick) {
  EXPECT_TRUE(a.ents == b.ents) << what << " at tick " << tick;
  ASSERT_EQ(a.dmg.hits.size(), b.dmg.hits.size()) << what << " at tick " << tick;
  for (std::size_t i = 0; i < a.dmg.hits.size(); ++i) {
    EXPECT_EQ(a.dmg.hits[i].target, b.dmg.hits[i].target) << what << " at tick " << tick;
    EXPECT_EQ(a.dmg.hits[i].amount, b.dmg.hits[i].amount) << what << " at tick " << tick;
  }
  EXPECT_EQ(a.projectiles.size(), b.projectiles.size()) << what << " at tick " << tick;
}

TEST(AttackShortCycle, EveryUnitEndsAsTheFullCycleLeavesIt) {
  const Case cases[] = {
      {"nothing on it", [](Entities&, std::uint32_t) {}},
      {"a stun", [](Entities& e, std::uint32_t s) { e.stun_ms[s] = 120; }},
      {"a knock", [](Entities& e, std::uint32_t s) { e.knock_ms[s] = 120; }},
      {"a push", [](Entities& e, std::uint32_t s) { e.push_active[s] = true; }},
      {"a hook", [](Entities& e, std::uint32_t s) { e.hooked_by[s] = e.id_of(s == 0 ? 1 : 0); }},
      {"a retarget wait", [](Entities& e, std::uint32_t s) { e.retarget_wait[s] = 2; }},
      {"a death slide", [](Entities& e, std::uint32_t s) { e.death_slide_radius[s] = 500; }},
      {"a deploy", [](Entities& e, std::uint32_t s) { e.deploy_ms[s] = 100; }},
      {"a jump", [](Entities& e, std::uint32_t s) { e.jumping[s] = true; }},
      {"a dash", [](Entities& e, std::uint32_t s) { e.dash_state[s] = DashState::Dashing; }},
      {"hidden", [](Entities& e, std::uint32_t s) { e.hide[s] = HideState::Hidden; }},
      {"rising", [](Entities& e, std::uint32_t s) { e.hide[s] = HideState::Rising; }},
      {"a buff", [](Entities& e, std::uint32_t s) { e.buff(s, 2) = BuffSlot{1, 300}; }},
      {"a charge", [](Entities& e, std::uint32_t s) { e.charged[s] = true; }},
      {"a load hold", [](Entities& e, std::uint32_t s) { e.load_hold[s] = 1; }},
      {"a held load", [](Entities& e, std::uint32_t s) { e.load_hold[s] = 2; }},
      {"its target lost", [](Entities& e, std::uint32_t s) { e.target[s].reset(); }},
      {"its swing at its start", [](Entities& e, std::uint32_t s) { e.attack_ms[s] = 0; }},
      {"at rest with a target", [](Entities& e, std::uint32_t s) {
         e.attack_phase[s] = AttackPhase::Idle;
         e.attack_ms[s] = 0;
       }},
  };
  for (const Case& c : cases) {
    auto b = board([](CardDb& db) {
      for (const char* n : {"Knight", "Musketeer", "Valkyrie", "Archer", "MiniPekka"}) card(db, n).hitpoints = 1000000;
    });
    // The crown towers stay: they rest without a target, and the kings wait to wake.
    std::vector<std::uint32_t> units;
    const char* names[] = {"Knight", "Musketeer", "Valkyrie", "Archer", "MiniPekka"};
    for (int i = 0; i < 5; ++i) {
      const std::int32_t x = 100000 + 27000 * i;
      units.push_back(b.put(Team::Blue, names[i], {x, 200000}).index);
      units.push_back(b.put(Team::Red, names[i], {x + 9000, 211000}).index);
    }
    BattleState& st = *b.st;
    for (std::uint32_t t = 0; t < 90; ++t) {
      if (t % 7 == 3) c.put(st.ents, units[t % units.size()]);
      BattleState plain = st;
      plain.warps.strikes.push_back(StrikeRun{EntityId{1000000, 0}, 0, std::nullopt});
      BattleState quick = st;
      plain.phase_attack();
      quick.phase_attack();
      expect_same(quick, plain, c.what, t);
      st.tick_once();
    }
  }
}

}  // namespace attack_short_cycle_test
}  // namespace kobrant
