// Battles with enchanters, idle-buffed units and troops whose death blow pushes, saved and loaded
// at random ticks: the loaded battle runs on with the same hashes as the one that went on.
#include <gtest/gtest.h>

#include <random>

#include "card_table_support.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace enchant_snapshot_test {

using combat_test::Board;

// Builds a board with an enchanting Musketeer, an Archer whose idle buff pulses the Zap spell's
// area, and a Knight whose death blow damages and pushes. The radii are written as native units
// times 18.
Board mixed_board(EnchantCooldownOrigin origin) {
  return combat_test::board(
      [](CardDb& db) {
        CardDef e = card_table_support::copy_named(db, "Musketeer", "TestEnchanter");
        EnchantDef block;
        block.first_ms = 500;
        block.cooldown_ms = 2000;
        block.max_targets = 2;
        block.pick_radius = 6000 * 18;
        block.buff_radius = 9000 * 18;
        block.buff_delay_ms = 300;
        block.bolt_speed = 600;
        block.period = 2;
        block.added = 80;
        block.added_crown = 40;
        block.finish_ms = 1500;
        e.enchant = block;
        card_table_support::push(db, std::move(e));
        CardDef idler = card_table_support::copy_named(db, "Archer", "TestIdler");
        idler.idle_buff = IdleBuffDef{std::nullopt, 700, 400};
        idler.idle_area = combat_test::card(db, "Zap").spell;
        card_table_support::push(db, std::move(idler));
        CardDef blaster = card_table_support::copy_named(db, "Knight", "TestBlaster");
        blaster.death_damage = 60;
        blaster.death_damage_radius = 2 * 18000;
        blaster.death_pushback = 1800;
        card_table_support::push(db, std::move(blaster));
      },
      [&](Calib& c) {
        // Only the cooldown origin varies between runs; the death pushback arm is the same every
        // time.
        c.troop_death_pushback = TroopDeathPushback::Client15535Ladder;
        c.enchant_cooldown_origin = origin;
      });
}

// Fills both sides, runs to a random tick, saves and loads, then steps both battles together to
// the end, comparing hashes at every tick.
void saved_and_loaded(unsigned seed, EnchantCooldownOrigin origin) {
  Board b = mixed_board(origin);
  BattleState& a = *b.st;
  for (const Team side : {Team::Blue, Team::Red}) {
    // Blue's line stands at y 230000 and Red's at y 350000, so the two lines meet across the
    // middle.
    const std::int32_t y = side == Team::Blue ? 230000 : 350000;
    b.put(side, "TestEnchanter", {100000, y});
    b.put(side, "Knight", {110000, y});
    b.put(side, "TestBlaster", {90000, y});
    b.put(side, "TestBlaster", {120000, y});
    b.put(side, "TestIdler", {220000, y});
  }
  std::mt19937 rnd(seed);
  const std::uint32_t end = a.tick + 500;
  // rnd() % 400 is 0 to 399, so the save falls 20 to 419 ticks in and leaves 81 to 480 ticks to
  // compare.
  const std::uint32_t save_at = a.tick + 20 + static_cast<std::uint32_t>(rnd() % 400);
  bool enchanted = false;
  // Records whether any live unit on the original battle ever carried an enchant, so a run that
  // never enchants fails.
  const auto note = [&](const BattleState& st) {
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) enchanted = enchanted || (st.ents.alive[s] && st.ents.enchant[s]);
  };
  while (a.tick < save_at) {
    a.tick_once();
    note(a);
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  // The first mismatch stops the run and reports its seed and tick.
  while (a.tick < end) {
    a.tick_once();
    c.tick_once();
    note(a);
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << a.tick;
  }
  EXPECT_TRUE(enchanted) << "seed " << seed;
}

// Four seeds times two origins make eight runs.
TEST(EnchantSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u, 41u})
    for (const auto origin : {EnchantCooldownOrigin::FromLaunch, EnchantCooldownOrigin::FromPick})
      saved_and_loaded(seed, origin);
}

}  // namespace enchant_snapshot_test
}  // namespace kobrant
