// The catalogue rows a Battle object writes for made-up cards of every placement: the placement
// code, the zero columns of a spell, the footprint of a building, and a variant card's row.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "battle/catalogue.hpp"
#include "card_table_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace battle_catalogue_test {

using card_table_support::copy_named;
using card_table_support::push;

// A row of a flying troop of three, so that a spell's zero columns show.
CardDef spell(const CardDb& db, const std::string& name, std::int32_t elixir, SpellShape shape, Placement at) {
  // Only kind, elixir and spell change; everything else stays as in Minions, and the rows below
  // report those values as zeros and null.
  CardDef c = copy_named(db, "Minions", name);
  c.kind = CardKind::Spell;
  c.elixir = elixir;
  c.spell = SpellDef{std::move(shape), at};
  return c;
}

// A Cannon copy that differs only in name and collision radius, for the footprint column.
CardDef building(const CardDb& db, const std::string& name, std::int32_t radius) {
  CardDef c = copy_named(db, "Cannon", name);
  c.collision_radius = radius;
  return c;
}

// The object's catalogue set to the named rows of a table holding the made-up cards.
BattleObject object_over(const std::vector<std::string>& names, std::optional<Calib> own = std::nullopt) {
  // Built on the first call and shared by every object this returns: the embedded table plus the
  // made-up rows appended by push.
  static const std::shared_ptr<const CardDb> table = [] {
    auto loaded = CardDb::load();
    if (!loaded) internal_failure(loaded.error());
    CardDb db = std::move(*loaded);
    push(db, spell(db, "TestAnywhere", 2, shape::AreaEffect{}, PlacementAnywhere{}));
    push(db, spell(db, "TestButWater", 3, shape::AreaEffect{}, PlacementAnywhereButWater{}));
    push(db, spell(db, "TestOnBuildings", 4, shape::AreaEffect{}, PlacementTroopTerritory{true}));
    push(db, spell(db, "TestOffBuildings", 5, shape::AreaEffect{}, PlacementTroopTerritory{false}));
    push(db, spell(db, "TestMirror", 1, shape::Mirror{}, PlacementAnywhere{}));
    CardDef bare = copy_named(db, "Minions", "TestBare");
    bare.kind = CardKind::Spell;
    bare.elixir = 6;
    push(db, bare);
    // Spawn pathfinding plus leave to deploy on the enemy side; as a spell this reports code 4,
    // while the troop TestDigTroop and the building TestDrill report code 5.
    CardDef digger = spell(db, "TestDigSpell", 7, shape::AreaEffect{}, PlacementTroopTerritory{false});
    digger.spawn_pathfind = SpawnPathfindDef{};
    digger.can_deploy_on_enemy_side = true;
    push(db, digger);
    CardDef miner = copy_named(db, "Knight", "TestDigTroop");
    miner.spawn_pathfind = SpawnPathfindDef{};
    miner.can_deploy_on_enemy_side = true;
    push(db, miner);
    // Its row is kept so that the drill can name it as what comes up.
    const CardRow big = push(db, building(db, "TestWide", 18000));
    CardDef drill = building(db, "TestDrill", 0);
    // The drill's own radius is 0, so its footprint column shows TestWide's 3 under the shipped
    // calibration and its own 1 under OrdinaryGroundDeployPoint.
    drill.spawn_pathfind = SpawnPathfindDef{0, big};
    drill.can_deploy_on_enemy_side = true;
    push(db, drill);
    push(db, building(db, "TestR0", 0));
    push(db, building(db, "TestR9000", 9000));
    push(db, building(db, "TestR9001", 9001));
    shape::Variant options;
    // Giant comes first: the variant's row copies the first option's columns, and each option's
    // entry carries its first number, a catalogue position and that card's elixir.
    options.options = {VariantOption{6000, 0, *db.find("Giant")}, VariantOption{3000, 0, *db.find("Knight")}};
    push(db, spell(db, "TestVariant", 9, options, PlacementAnywhere{}));
    // One owner per way a card puts a unit down, each to a unit of its own name.
    const auto unit_for = [&](const std::string& kind) {
      CardDef u = copy_named(db, "Archer", "TestUnit" + kind);
      u.unit_name = "Unit" + kind;
      return push(db, u);
    };
    // Not pushed: the caller first sets one link on the returned Knight copy, then pushes it.
    const auto owner = [&](const std::string& kind) {
      CardDef o = copy_named(db, "Knight", "TestOwner" + kind);
      o.unit_name = "Owner" + kind;
      return o;
    };
    {
      CardDef o = owner("Spawner");
      o.spawner = SpawnerDef{unit_for("Spawner")};
      push(db, o);
      // Each reassignment of o starts from a fresh Knight copy, so every owner carries only its
      // own link.
      o = owner("Death");
      o.death_spawn = DeathSpawnDef{unit_for("Death")};
      push(db, o);
      o = owner("Second");
      o.formation.second_summon = SecondSummonDef{unit_for("Second"), 1};
      push(db, o);
      shape::Projectile shot;
      shot.spawn = SpawnDef{unit_for("Shot")};
      o = owner("Shot");
      // A projectile left at death that carries a spawn; it is listed under death_spawn.
      o.death_projectile = SpellDef{shot, PlacementAnywhere{}};
      push(db, o);
      o = owner("Life");
      o.life_state = LifeStateDef{unit_for("Life")};
      push(db, o);
      o = owner("Morph");
      o.spawn_pathfind = SpawnPathfindDef{0, unit_for("Morph")};
      push(db, o);
      o = owner("Rider");
      o.attach = AttachDef{unit_for("Rider")};
      push(db, o);
      o = owner("Member");
      o.summon_members = std::vector<SummonMemberDef>{SummonMemberDef{unit_for("Member")}};
      push(db, o);
      shape::Projectile barrel;
      barrel.spawn = SpawnDef{unit_for("Barrel")};
      // A spell's spawns are listed as release, and a spell has no own row.
      push(db, spell(db, "TestOwnerBarrel", 3, barrel, PlacementAnywhere{}));
      // A release one level below its spell.
      barrel.spawn = SpawnDef{unit_for("Lower"), 1, std::nullopt, -1};
      push(db, spell(db, "TestOwnerLower", 3, barrel, PlacementAnywhere{}));
      push(db, spell(db, "TestOwnerSummon", 3, shape::Summon{unit_for("Summon"), 1}, PlacementAnywhere{}));
      // A schedule of units, left at death or cast as a spell.
      const auto schedule = [&](const std::string& kind) {
        // A one-entry schedule; left at death (Grave) it lists as death_spawn, and cast as a spell
        // (Yard) it lists as release.
        return shape::ScheduledArea{1000, {ScheduledSpawn{0, unit_for(kind)}}};
      };
      o = owner("Grave");
      o.death_area_effect = SpellDef{schedule("Grave"), PlacementAnywhere{}};
      push(db, o);
      push(db, spell(db, "TestOwnerYard", 3, schedule("Yard"), PlacementAnywhere{}));
    }
    // An evolved card: its form of the second link carries the cycles the column shows.
    {
      const CardRow base = push(db, copy_named(db, "Knight", "TestEvolving"));
      // Flag 0 carries 3 cycles and flag 1 carries 2; the catalogue shows 2.
      for (const auto& [flag, cycles] : {std::pair{0, 3}, std::pair{1, 2}}) {
        CardDef form = copy_named(db, "Knight", "TestEvolved" + std::to_string(flag));
        form.evo = EvoDef{};
        form.evo->base = base;
        form.evo->cycles = static_cast<std::uint8_t>(cycles);
        db.evolution_index.push_back({base, static_cast<std::uint16_t>(flag), push(db, form)});
      }
    }
    // Hero bases: one whose form has an ability, one whose form has none.
    for (const char* name : {"TestHero", "TestPlainHero"}) {
      const CardRow base = push(db, copy_named(db, "Knight", name));
      CardDef form = copy_named(db, "Knight", std::string(name) + "Form");
      form.elixir = 4;
      form.form_of = base;
      // The 2 here is what TestHero's hero column reports; TestPlainHero's form has no ability and
      // reports null.
      if (std::string(name) == "TestHero") form.ability = AbilityDef{2, 0, 0, false, effect::SelfBuff{}};
      db.hero_form_index.emplace_back(base, push(db, form));
    }
    return std::make_shared<const CardDb>(std::move(db));
  }();
  // Built from fixed arguments, then given the shared table and a catalogue of the named rows in
  // the order given.
  auto built = BattleObject::build(BattleBuildArgs{std::vector<std::string>{}, {{{0, 1, 2}, {0, 1, 2}}}});
  if (!built) internal_failure(built.error().message);
  BattleObject obj = std::move(*built);
  obj.db = table;
  // Positions follow the names, so the first name is what unit_hitpoints calls card 0.
  for (const std::string& name : names) obj.catalogue.push_back(*table->find(name));
  obj.own_calib = std::move(own);
  return obj;
}

// Each catalogue row as its own compact text.
std::vector<std::string> rows_of(const BattleObject& obj) {
  // Each element is parsed back and rewritten compactly, so rows compare as text with no spacing
  // differences.
  auto text = catalogue_json(obj);
  if (!text) internal_failure(text.error());
  auto doc = json::parse(*text);
  if (!doc || !doc->as_array()) internal_failure("the catalogue is not a JSON array");
  std::vector<std::string> out;
  for (const json::Value& row : *doc->as_array()) out.push_back(json::write_compact(row));
  return out;
}

TEST(CatalogueRows, PlacementCodesAndTheZeroColumnsOfASpell) {
  struct Case {
    const char* card;
    const char* row;
  };
  const Case cases[] = {
      {"TestAnywhere", R"(["TestAnywhere",2,2,0,0,false,0,null,"SPELL",null,null,false,0])"},
      {"TestBare", R"(["TestBare",2,6,0,0,false,0,null,"SPELL",null,null,false,0])"},
      // Shipped: spells that refuse water do so.
      {"TestButWater", R"(["TestButWater",4,3,0,0,false,0,null,"SPELL",null,null,false,0])"},
      {"TestOnBuildings", R"(["TestOnBuildings",3,4,0,0,false,0,null,"SPELL",null,null,false,0])"},
      {"TestOffBuildings", R"(["TestOffBuildings",0,5,0,0,false,0,null,"SPELL",null,null,false,0])"},
      {"TestDigSpell", R"(["TestDigSpell",4,7,0,0,false,0,null,"SPELL",null,null,false,0])"},
      {"TestMirror", R"(["TestMirror",6,1,0,0,false,0,null,"SPELL",null,null,false,0])"},
  };
  // Each spell sits alone in the catalogue; the codes are anywhere 2, bare 2, but-water 4, on
  // buildings 3, off buildings 0, digging spell 4 and mirror 6.
  for (const Case& c : cases) EXPECT_EQ(rows_of(object_over({c.card})), std::vector<std::string>{c.row}) << c.card;

  Calib anywhere = shipped_calib();
  anywhere.spawning_spell_water = SpawningSpellWater::Anywhere;
  // The first 19 characters cover the name, the placement code and the elixir; with spells allowed
  // anywhere, the but-water code drops from 4 to 2.
  EXPECT_EQ(rows_of(object_over({"TestButWater"}, anywhere)).at(0).substr(0, 19), R"(["TestButWater",2,3)");
}

TEST(CatalogueRows, TunnellersAndBuildingFootprints) {
  const auto rows = rows_of(object_over({"TestDigTroop", "TestDrill", "TestR0", "TestR9000", "TestR9001"}));
  ASSERT_EQ(rows.size(), 5u);
  // Code, then the footprint column, of each row.
  const auto column = [](const std::string& row, std::size_t k) {
    auto doc = json::parse(row);
    return json::write_compact(doc->as_array()->at(k));
  };
  // The tunnelling troop: code 5, footprint null.
  EXPECT_EQ(column(rows[0], 1), "5");
  EXPECT_EQ(column(rows[0], 7), "null");
  EXPECT_EQ(column(rows[1], 1), "5");
  EXPECT_EQ(column(rows[1], 8), R"("BUILDING")");
  // The drill takes the footprint of what comes up: a radius of 18000 is three tiles.
  EXPECT_EQ(column(rows[1], 7), "3");
  // Radius 0 gives 1, radius 9000 gives 2 and radius 9001 already gives 3; TestR9001 also gets
  // placement code 1.
  EXPECT_EQ(column(rows[2], 7), "1");
  EXPECT_EQ(column(rows[3], 7), "2");
  EXPECT_EQ(column(rows[4], 7), "3");
  EXPECT_EQ(column(rows[4], 1), "1");

  Calib ordinary = shipped_calib();
  ordinary.spawn_pathfind_destination = SpawnPathfindDestination::OrdinaryGroundDeployPoint;
  // Under this setting the drill's footprint is its own radius-0 value, 1.
  EXPECT_EQ(column(rows_of(object_over({"TestDrill"}, ordinary)).at(0), 7), "1");
}

TEST(CatalogueRows, AVariantCardStandsForItsFirstOption) {
  // Giant in the catalogue, Knight not.
  const auto rows = rows_of(object_over({"TestAnywhere", "Giant", "TestVariant"}));
  ASSERT_EQ(rows.size(), 3u);
  auto giant = json::parse(rows[1]);
  auto variant = json::parse(rows[2]);
  const json::Array& g = *giant->as_array();
  const json::Array& v = *variant->as_array();
  EXPECT_EQ(json::write_compact(v[0]), R"("TestVariant")");
  EXPECT_EQ(json::write_compact(v[2]), "9");  // its own elixir
  // Placement, count, radius, flying, hitpoints, footprint and kind are the Giant's.
  for (std::size_t k : {1u, 3u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(json::write_compact(v[k]), json::write_compact(g[k])) << k;
  EXPECT_EQ(json::write_compact(v[8]), R"("TROOP")");
  // Unlike a spell's, its hitpoints column is the Giant's and so is not zero.
  EXPECT_NE(json::write_compact(v[6]), "0");
  const auto& db = *object_over({}).db;
  // Each option lists its first number, its catalogue position (Giant is 1, while Knight is absent
  // and gets -1) and its card's elixir.
  const std::string expected = "[[6000,1," + std::to_string(db.card(*db.find("Giant")).elixir) + "],[3000,-1," +
                               std::to_string(db.card(*db.find("Knight")).elixir) + "]]";
  EXPECT_EQ(json::write_compact(v[9]), expected);
  // No hero form, so the hero column is null.
  EXPECT_EQ(json::write_compact(v[10]), "null");
  EXPECT_EQ(json::write_compact(v[11]), "false");
}

TEST(UnitHitpoints, TheRoleOfEachWayACardPutsAUnitDown) {
  struct Case {
    const char* kind;
    const char* role;
    bool own;  // a spell has no unit of its own
  };
  const Case cases[] = {
      {"Spawner", "spawn", true},         {"Death", "death_spawn", true},  {"Second", "second_summon", true},
      {"Shot", "death_spawn", true},      {"Life", "spawn", true},         {"Morph", "spawn", true},
      {"Rider", "second_summon", true},   {"Member", "second_summon", true}, {"Barrel", "release", false},
      {"Summon", "release", false},       {"Grave", "death_spawn", true},  {"Yard", "release", false},
  };
  for (const Case& c : cases) {
    const BattleObject obj = object_over({std::string("TestOwner") + c.kind});
    // Catalogue position 0 at level 11; each row gives a role, a unit name and hitpoints.
    auto rows = unit_hitpoints(obj, 0, 11);
    ASSERT_TRUE(rows) << rows.error();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& [role, name, hp] : *rows) {
      EXPECT_GT(hp, 0) << c.kind;
      got.emplace_back(role, name);
    }
    std::vector<std::pair<std::string, std::string>> expected;
    // A card with a unit of its own lists it first, as own, and then the unit it puts down under
    // its role.
    if (c.own) expected.emplace_back("own", std::string("Owner") + c.kind);
    expected.emplace_back(c.role, std::string("Unit") + c.kind);
    EXPECT_EQ(got, expected) << c.kind;
  }
}

TEST(UnitHitpoints, EachUnitAtItsOwnLevelAndEveryFormOfAVariant) {
  const BattleObject obj = object_over({"TestOwnerLower", "TestOwnerSpawner", "TestVariant"});
  const auto hp_of = [&](std::int64_t card, std::int32_t level, std::size_t row) {
    auto rows = unit_hitpoints(obj, card, level);
    if (!rows) internal_failure(rows.error());
    return std::get<2>(rows->at(row));
  };
  // The same unit stats: the release at 11 stands at 10.
  EXPECT_EQ(hp_of(0, 11, 0), hp_of(1, 10, 1));
  EXPECT_NE(hp_of(0, 11, 0), hp_of(1, 11, 1));
  // Card 2 is the variant: it lists an own row for each option's unit, Giant's and then Knight's.
  auto rows = unit_hitpoints(obj, 2, 11);
  ASSERT_TRUE(rows);
  ASSERT_GE(rows->size(), 2u);
  const auto& db = *obj.db;
  EXPECT_EQ(std::get<0>((*rows)[0]), "own");
  EXPECT_EQ(std::get<1>((*rows)[0]), db.card(*db.find("Giant")).unit_name);
  EXPECT_EQ(std::get<0>((*rows)[1]), "own");
  EXPECT_EQ(std::get<1>((*rows)[1]), db.card(*db.find("Knight")).unit_name);
}

TEST(CatalogueRows, TheEvolutionCycleOfTheFlaggedLink) {
  const auto rows = rows_of(object_over({"TestEvolving", "Knight"}));
  ASSERT_EQ(rows.size(), 2u);
  // TestEvolving shows the 2 cycles of its flag 1 form; plain Knight, with no evolution, shows 0.
  EXPECT_EQ(json::write_compact(json::parse(rows[0])->as_array()->at(12)), "2");
  EXPECT_EQ(json::write_compact(json::parse(rows[1])->as_array()->at(12)), "0");
}

TEST(CatalogueRows, TheHeroColumnIsTheCostOfTheHeroFormsAbility) {
  const auto rows = rows_of(object_over({"TestHero", "TestPlainHero", "Knight"}));
  ASSERT_EQ(rows.size(), 3u);
  const auto hero = [](const std::string& row) { return json::write_compact(json::parse(row)->as_array()->at(10)); };
  // TestHero's form has ability cost 2; the form without an ability and Knight with no hero form
  // both give null.
  EXPECT_EQ(hero(rows[0]), "2");
  EXPECT_EQ(hero(rows[1]), "null");
  EXPECT_EQ(hero(rows[2]), "null");
}

}  // namespace battle_catalogue_test
}  // namespace kobrant
