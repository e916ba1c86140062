// The reasons a played row fails once it is in: the objects and units its uses name, as the
// worklist loads them, and the deploy spawn area's own checks. One small table, one load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "card/card_db.hpp"

namespace kobrant {
namespace carddb_owner_failures_test {

TEST(CarddbOwnerFailures, ReasonsByCard) {
  std::ifstream in(std::string(KOBRANT_FIXTURES) + "/carddb/owner_failures.json");
  std::stringstream text;
  text << in.rdbuf();
  auto db = CardDb::load_text(text.str());
  ASSERT_TRUE(db) << db.error();
  const struct {
    const char* card;
    const char* reason;
  } cases[] = {
      {"DeathAreaMissing", "death area effect Nope: no area_effect_objects record in cards.json (the file lists 22)"},
      {"ProjectileAreaMissing", "projectile area Nope: no area_effect_objects record in cards.json (the file lists 22)"},
      {"DeathProjectileAfterArea",
       "death projectile Shell: the card already carries a spell, an area or a projectile, and one spell object names one"},
      {"DeathProjectileMissing", "death projectile Nope: no projectiles record in cards.json (the file lists 2)"},
      {"DeathProjectileUnread", "death projectile BadShell: invalid type: string \"fast\", expected i32"},
      {"DeployAreaPair", "deploy area effect Pop: a deploy area effect on a card of 2 members is not simulated"},
      {"SpawnAreaMissing", "spawn area effect Nope: no area_effect_objects record in cards.json (the file lists 22)"},
      {"IdleAreaMissing", "idle buff area Nope: no area_effect_objects record in cards.json (the file lists 22)"},
      {"SpawnsSpell", "spawned unit Bolt collides with a card name"},
      {"SpawnsDigger", "spawned unit Digger is a card that travels underground; only a played one is simulated"},
      {"SpawnsNumber", "units.Num is not an object"},
      {"SpawnsUnreadable", "units.Unreadable: invalid type: string \"x\", expected i32"},
      {"SpawnsTunneller", "units.Tunneller travels underground; only a played card is simulated doing that"},
      {"SpawnsCursed",
       "units.Cursed hangs buff Plague, whose carrier releases a unit when it dies; a spawned unit's buff death spawn is "
       "not simulated"},
      {"SpawnsShellless", "units.Shellless: its death projectile Nope has no projectiles record"},
      {"SpawnsBadShell", "units.BadShellUnit: death projectile BadShell: invalid type: string \"fast\", expected i32"},
      {"SpawnsDoubleShot",
       "units.DoubleShot: death projectile Shell: the unit already carries a spell, an area or a projectile, and one "
       "spell object names one"},
      {"SpawnsArealess", "units.Arealess: its projectile area Nope has no area_effect_objects record"},
      {"SpawnsBadArea", "units.BadAreaUnit: projectile area BadArea: area effect BadArea hits neither ground nor air"},
      {"SpawnsUnrated", "units.Unrated: rarity Mythic not in rarities.csv"},
      {"MorphsIntoTroop", "units.Knight: an underground morph into anything but a building with hitpoints is not simulated"},
      {"Switcher", "units.Knight: a lane switch's drop that is not a death bomb is not simulated"},
      {"Switcher2", "units.Walker: a lane switch's drop that is not a death bomb is not simulated"},
      {"SpawnsGoblins", "units.Goblins: Bomb is a death bomb, which only a death spawn releases; a periodic spawner cannot"},
      // A card that already carries a death area fails before its area row is looked up.
      {"DsaAfterDeath",
       "deploy spawn area Nope: the card already carries a spell, an area or a projectile, and one spell object names one"},
      {"DsaMissing", "deploy spawn area Nope: no area_effect_objects record in cards.json (the file lists 22)"},
      {"DsaHitsAir",
       "deploy spawn area DsaHitsAirArea: area effect DsaHitsAirArea: an area that puts a card's units down also lands "
       "something of its own; not simulated"},
      {"DsaDamage",
       "deploy spawn area DsaDamageArea: area effect DsaDamageArea: an area that puts a card's units down also lands "
       "something of its own; not simulated"},
      {"DsaPulses",
       "deploy spawn area DsaPulsesArea: area effect DsaPulsesArea: an area that puts a card's units down also lands "
       "something of its own; not simulated"},
      {"DsaNoLife", "deploy spawn area DsaNoLifeArea: area effect DsaNoLifeArea: no LifeDuration; not simulated"},
      {"DsaOtherUnit",
       "deploy spawn area DsaOtherUnitArea: area effect DsaOtherUnitArea: its SpawnCharacter Some(\"Someone\") is not "
       "the card's own unit DsaOtherUnit; not simulated"},
      {"DsaMaxCount",
       "deploy spawn area DsaMaxCountArea: area effect DsaMaxCountArea: it sets SpawnInitialDelay or SpawnMaxCount; not "
       "simulated"},
      {"DsaNegativeTime",
       "deploy spawn area DsaNegativeTimeArea: area effect DsaNegativeTimeArea: a negative SpawnTime -1; not simulated"},
      {"DsaSlow",
       "deploy spawn area DsaSlowArea: area effect DsaSlowArea: its SpawnInterval is blank or not above its SpawnTime; "
       "not simulated"},
      {"DsaMany", "deploy spawn area DsaManyArea: area effect DsaManyArea: more than 32 spawns; not simulated"},
      {"DsaGraph", "deploy spawn area DsaGraphArea: area effect DsaGraphArea: its action graph is not read; not simulated"},
      {"DsaNotSpawn",
       "deploy spawn area DsaNotSpawnArea: area effect DsaNotSpawnArea: its action DropA is not an ActionSpawnToLocation "
       "of an area read whole; not simulated"},
      {"DsaLate",
       "deploy spawn area DsaLateArea: area effect DsaLateArea: its action DropA is due at 500 ms, outside the area's "
       "life of 500; not simulated"},
      {"DsaEarly",
       "deploy spawn area DsaEarlyArea: area effect DsaEarlyArea: its action DropA is due at -1 ms, outside the area's "
       "life of 500; not simulated"},
      {"DsaPlacedY",
       "deploy spawn area DsaPlacedYArea: area effect DsaPlacedYArea: its action DropA places its area by anything but a "
       "RelativeX; not simulated"},
      {"DsaNoArea",
       "deploy spawn area DsaNoAreaArea: area effect DsaNoAreaArea: its action DropA names no area; not simulated"},
      {"DsaGone",
       "deploy spawn area DsaGoneArea: area effect DsaGoneArea: its action DropA makes Nope, which has no "
       "area_effect_objects record"},
      {"DsaWrongArea",
       "units.Zapper: a deploy spawn area's entry whose unit is not a card deploying through the area the entry makes "
       "is not simulated"},
      // A cosmetic entry is passed over.
      {"DsaCosmetic",
       "deploy spawn area DsaCosmeticArea: area effect DsaCosmeticArea: its action DropA makes Nope, which has no "
       "area_effect_objects record"},
  };
  for (const auto& c : cases) {
    const auto it = std::find_if(db->refused.begin(), db->refused.end(), [&](const Refusal& r) { return r.first == c.card; });
    if (it == db->refused.end()) {
      ADD_FAILURE() << c.card << " loaded";
      continue;
    }
    EXPECT_EQ(it->second, c.reason) << c.card;
    EXPECT_FALSE(db->find(c.card)) << c.card;
  }
  EXPECT_EQ(db->refused.size(), std::size(cases));
}

}  // namespace
}  // namespace kobrant
