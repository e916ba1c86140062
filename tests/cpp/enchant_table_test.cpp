// The shipped enchanter's shares: the attackers it strengthens by less than the whole bonus, bound
// to their rows, and the bonus an enchanted hit of each then carries.
#include <gtest/gtest.h>

#include <algorithm>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace enchant_table_test {

using Share = std::tuple<CardRow, std::int32_t, std::int32_t>;

TEST(EnchantTable, TheShippedEnchanterListsItsShares) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  const auto row = [&](const char* name) { return db->find(name).value(); };
  const CardDef& buffer = db->card(row("GiantBuffer"));
  ASSERT_TRUE(buffer.enchant);
  // A wizard's own bolt at half the bonus; a firecracker's own shot whole, its sparks at a fifth.
  EXPECT_EQ(buffer.enchant->per_attacker,
            (std::vector<Share>{{row("ElectroWizard"), 500, 1000}, {row("Firecracker"), 1000, 200}}));
  EXPECT_TRUE(buffer.enchant->excluded.empty());
}

// The bonus of an enchanted attacker's shot at a Knight, from a GiantBuffer at level 11: the
// enchant's third attack, which carries it under every arm of the attack count.
std::int32_t enchanted_shot_bonus(const char* attacker) {
  combat_test::Board b = combat_test::board();
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, attacker, {90000, 90000});
  const EntityId t = b.put(Team::Red, "Knight", {90000, 180000});
  const EntityId giver = b.put(Team::Blue, "GiantBuffer", {150000, 90000});
  b.st->ents.enchant[a.index] = EnchantSlot{giver, b.row("GiantBuffer"), 11, 3, 0};
  std::vector<std::uint32_t> victims;
  CombatCtx ctx{b.st->ents, b.st->grid, *b.db, b.st->calib, b.st->dmg, b.st->effects, victims, b.st->tick,
                b.st->projectiles};
  fire(ctx, a.index, t, {}, b.st->rng, b.st->client_rng);
  if (b.st->projectiles.empty()) internal_failure(std::string(attacker) + " fired no shot");
  return b.st->projectiles.front().bonus;
}

TEST(EnchantTable, AnEnchantedElectroWizardHitAddsHalfTheBonus) {
  const std::int32_t whole = enchanted_shot_bonus("Musketeer");
  const std::int32_t wizard = enchanted_shot_bonus("ElectroWizard");
  EXPECT_GT(whole, 100);
  EXPECT_EQ(wizard, whole / 2);
}

}  // namespace enchant_table_test
}  // namespace kobrant
