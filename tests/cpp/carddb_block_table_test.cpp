/*
 * Loads whole card tables and checks that rows carrying unit blocks are built and that every unit
 * a block names is bound to that unit's row. One test reads a fixture file through
 * CardDb::load_text; the other checks the project's own cards from CardDb::load. Cards are reached
 * by name through find and card, and buffs through the db's buff table by a buff index.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "card/card_db.hpp"

namespace kobrant {
namespace carddb_block_table_test {

// Reads the whole fixture file from the carddb folder under KOBRANT_FIXTURES.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KOBRANT_FIXTURES) + "/carddb/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing name fails the test but gives row 0, so the test goes on instead of stopping.
CardRow row_of(const CardDb& db, const std::string& name) {
  auto row = db.find(name);
  EXPECT_TRUE(row) << name;
  return row.value_or(0);
}

const CardDef& named(const CardDb& db, const std::string& name) { return db.card(row_of(db, name)); }

// Rows of every unit block load, and the units their blocks name are bound into them.
TEST(CarddbBlockTable, RowsWithBlocksLoad) {
  auto db = CardDb::load_text(fixture("blocks.json"));
  ASSERT_TRUE(db) << db.error();
  // Only the Jumper row is refused, for a jump block on a Building; every other row must load.
  ASSERT_EQ(db->refused.size(), 1u);
  EXPECT_EQ(db->refused[0].first, "Jumper");
  EXPECT_EQ(db->refused[0].second, "jump block on a Building; only a troop jumps");

  const CardRow minion = row_of(*db, "Minion");
  const CardDef& summoner = named(*db, "Summoner");
  ASSERT_TRUE(summoner.spawner);
  // The bound unit is the Minion's row, and the radius 700 is scaled to 12600.
  EXPECT_EQ(summoner.spawner->unit, minion);
  EXPECT_EQ(summoner.spawner->number, 2);
  EXPECT_EQ(summoner.spawner->radius, 700 * 18);
  const CardDef& hut = named(*db, "Hut");
  ASSERT_TRUE(hut.spawner && hut.death_spawn);
  EXPECT_EQ(hut.spawner->unit, minion);
  EXPECT_EQ(hut.death_spawn->unit, minion);
  EXPECT_EQ(hut.death_spawn->count, 3);
  const CardDef& mount = named(*db, "Mount");
  ASSERT_TRUE(mount.attach);
  EXPECT_EQ(mount.attach->unit, row_of(*db, "Rider"));
  // A rider block becomes attach, not a spawner.
  EXPECT_FALSE(mount.spawner);

  const CardDef& floater = named(*db, "Floater");
  ASSERT_TRUE(floater.death_spawn);
  // The death spawn's unit is a bomb row built by the loader: a summon-only Building with death
  // damage and a spell.
  const CardDef& bomb = db->card(floater.death_spawn->unit);
  EXPECT_EQ(bomb.name, "FloaterBomb");
  EXPECT_EQ(bomb.kind, CardKind::Building);
  EXPECT_TRUE(bomb.summon_only);
  EXPECT_EQ(bomb.death_damage, 106);
  ASSERT_TRUE(bomb.spell);
  // A death spawn can name a unit that has its own death spawn, and both are bound.
  const CardDef& crate = db->card(named(*db, "Carrier").death_spawn->unit);
  EXPECT_EQ(crate.name, "Crate");
  ASSERT_TRUE(crate.death_spawn);
  EXPECT_EQ(crate.death_spawn->unit, minion);
  EXPECT_EQ(crate.death_spawn->count, 2);

  EXPECT_TRUE(named(*db, "Runner").charge);
  EXPECT_TRUE(named(*db, "Hopper").jump);
  ASSERT_TRUE(named(*db, "Dasher").dash);
  EXPECT_EQ(named(*db, "Dasher").dash->radius, 18000);
  ASSERT_TRUE(named(*db, "Mirror").reflect);
  ASSERT_TRUE(named(*db, "Mirror").reflect->buff);
  // buffs is indexed by the buff id the reflect holds.
  EXPECT_EQ(db->buffs[named(*db, "Mirror").reflect->buff->buff].speed_pct, -100);
  EXPECT_TRUE(named(*db, "Beam").variable_damage);
  ASSERT_TRUE(named(*db, "Striker").combo);
  EXPECT_EQ(named(*db, "Striker").combo->len, 3);
  EXPECT_TRUE(named(*db, "Hooker").special);
  ASSERT_TRUE(named(*db, "Gunner").custom_first_projectile);
  EXPECT_EQ(named(*db, "Gunner").custom_first_projectile->damage, 120);
  ASSERT_TRUE(named(*db, "Pump").mana);
  EXPECT_EQ(named(*db, "Pump").mana->collect, (std::pair{1, 9000}));

  const CardDef& champion = named(*db, "Champion");
  ASSERT_TRUE(champion.ability);
  // std::get throws when the ability holds another effect, which fails the test.
  const auto& guard = std::get<effect::Guard>(champion.ability->effect);
  EXPECT_EQ(guard.unit, row_of(*db, "Guardian"));
  EXPECT_EQ(db->buffs[guard.hold.buff].speed_pct, -100);
  // The guard's unit has no dash.
  EXPECT_FALSE(db->card(guard.unit).dash);
  const auto& souls = std::get<effect::SoulSummon>(named(*db, "Summoner2").ability->effect);
  EXPECT_EQ(souls.unit, row_of(*db, "Soul"));
  const auto& lane = std::get<effect::LaneSwitch>(named(*db, "Tunneler").ability->effect);
  EXPECT_EQ(db->card(lane.bomb).name, "TunnelBomb");
}

// The project's own cards that carry unit blocks load with their units bound.
TEST(CarddbBlockTable, EmbeddedCardsWithBlocks) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  // None of these card names may appear among the refused rows; a match prints the refusal reason.
  for (const char* name : {"Balloon", "Witch", "Golem", "GiantSkeleton", "GoblinHut", "BarbarianHut",
                           "Elixir Collector", "Tombstone"})
    for (const auto& [refused, reason] : db->refused) EXPECT_NE(refused, name) << reason;
  const CardDef& balloon = named(*db, "Balloon");
  ASSERT_TRUE(balloon.death_spawn);
  const CardDef& balloon_bomb = db->card(balloon.death_spawn->unit);
  EXPECT_EQ(balloon_bomb.name, "BalloonBomb");
  ASSERT_TRUE(balloon_bomb.spell);
  EXPECT_EQ(db->card(named(*db, "GiantSkeleton").death_spawn->unit).name, "GiantSkeletonBomb");
  EXPECT_EQ(db->card(named(*db, "Golem").death_spawn->unit).name, "Golemite");
  const CardDef& tombstone = named(*db, "Tombstone");
  ASSERT_TRUE(tombstone.spawner && tombstone.death_spawn);
  EXPECT_EQ(db->card(tombstone.spawner->unit).name, "Skeleton");
  // Tombstone leaves 4 units on death, and the collector produces 1 every 13000 ms.
  EXPECT_EQ(tombstone.death_spawn->count, 4);
  ASSERT_TRUE(named(*db, "Witch").spawner);
  ASSERT_TRUE(named(*db, "GoblinHut").spawner);
  ASSERT_TRUE(named(*db, "BarbarianHut").spawner);
  ASSERT_TRUE(named(*db, "Elixir Collector").mana);
  EXPECT_EQ(named(*db, "Elixir Collector").mana->collect, (std::pair{1, 13000}));
}

}  // namespace
}  // namespace kobrant
