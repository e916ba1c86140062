// An evolved form plays whole, unless its definition asks for what no battle can run: a spear
// trail that would drop areas for ever, or one with no area to drop.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace evo_judge_test {

struct Case {
  const char* name;
  std::int32_t every_ms;
  bool landing_area;
  const char* refusal;  // empty: the unit is made
};

TEST(EvoJudge, ASpearTrailMustEndAndHaveAnAreaToDrop) {
  const Case cases[] = {
      {"a trail every 100 ms with its area", 100, true, ""},
      {"a trail every 1 ms", 1, true, ""},
      {"a trail every 0 ms", 0, true, "Valkyrie: a spear trail every 0 ms is not simulated"},
      {"a trail every -5 ms", -5, true, "Valkyrie: a spear trail every -5 ms is not simulated"},
      {"no landing area", 100, false, "Valkyrie: a spear trail with no landing area to drop is not simulated"},
  };
  for (const Case& c : cases) {
    auto b = combat_test::board([&](CardDb& db) {
      EvoDef form;
      form.spear = SpearDef{36000, 108000, 600, 40, 150, 30, 1500, 100, c.every_ms};
      combat_test::card(db, "Valkyrie").evo = form;
      if (c.landing_area) combat_test::card(db, "Valkyrie").projectile_area = combat_test::card(db, "Zap").spell;
    });
    auto made = b.st->spawn_now(Team::Blue, b.row("Valkyrie"), 11, 100000, 150000, EntityKind::Troop, true);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(made) << c.name << ": " << made.error();
    } else {
      ASSERT_FALSE(made) << c.name;
      EXPECT_EQ(made.error(), c.refusal) << c.name;
    }
  }
}

// The other evolved blocks need nothing of the sort: a form of them is made as it stands.
TEST(EvoJudge, AnEvolvedFormWithoutASpearIsMade) {
  auto b = combat_test::board([](CardDb& db) {
    EvoDef form;
    form.far_shot = FarShotDef{3000, 300};
    combat_test::card(db, "Musketeer").evo = form;
  });
  EXPECT_TRUE(b.st->spawn_now(Team::Blue, b.row("Musketeer"), 11, 100000, 150000, EntityKind::Troop, true));
}

}  // namespace evo_judge_test
}  // namespace kobrant
