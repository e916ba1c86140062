#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "card/card_db.hpp"
#include "card/level.hpp"

namespace kobrant {
namespace carddb_load_test {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KOBRANT_FIXTURES) + "/carddb/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<std::string> refusal_of(const CardDb& db, const std::string& name) {
  for (const auto& [n, reason] : db.refused)
    if (n == name) return reason;
  return std::nullopt;
}

const CardDef& named(const CardDb& db, const std::string& name) {
  auto row = db.find(name);
  EXPECT_TRUE(row) << name;
  return db.card(row.value_or(0));
}

TEST(CarddbLoad, EmbeddedTable) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(db->version, "kobrant-1");
  EXPECT_EQ(db->source, TableSource::Embedded);
  // The project's own table is one the loader takes whole.
  for (const auto& [name, reason] : db->refused) ADD_FAILURE() << name << ": " << reason;
  for (const char* plain : {"Knight", "Archer", "Goblins", "Giant", "Minions", "Valkyrie", "Musketeer", "BabyDragon",
                            "Princess", "FireSpirits", "Cannon", "Mortar", "Tesla", "BombTower", "KingTower",
                            "PrincessTower"})
    EXPECT_TRUE(db->find(plain)) << plain;
  const CardDef& king = named(*db, "KingTower");
  EXPECT_EQ(king.no_deploy_size, (Vec2{18 * 18000, 16 * 18000}));
  EXPECT_EQ(named(*db, "PrincessTower").no_deploy_size, (Vec2{11 * 18000, 21 * 18000}));
  EXPECT_EQ(db->rarities.size(), 6u);
  EXPECT_EQ(highest_table_level(db->rarities), 11);
  EXPECT_EQ(db->globals.clone_numbers[2], 250);
  EXPECT_EQ(db->globals.mirror_level_offset, 1);
  const CardDef& knight = named(*db, "Knight");
  EXPECT_EQ(knight.range, 1200 * 18);
  EXPECT_EQ(level_multiplier(*db, *db->find("Knight"), 11), 256);
  EXPECT_EQ(card_table_source(), "embedded");
  // Every loaded card and its units hold at the default level.
  for (const auto& [name, row] : db->names) EXPECT_TRUE(check_levels(*db, row, 11)) << name;
}

TEST(CarddbLoad, WorklistOnASmallTable) {
  auto loaded = CardDb::load_text(fixture("worklist.json"));
  ASSERT_TRUE(loaded) << loaded.error();
  const CardDb& db = *loaded;

  // A unit two cards need loads once and both bind the same summon-only row.
  const CardRow sidekick = *db.find("Sidekick");
  EXPECT_TRUE(db.card(sidekick).summon_only);
  EXPECT_EQ(named(db, "Duo").formation.second_summon->unit, sidekick);
  EXPECT_EQ(named(db, "Pair").formation.second_summon->unit, sidekick);
  EXPECT_EQ(std::count_if(db.cards.begin(), db.cards.end(), [](const CardDef& c) { return c.name == "Sidekick"; }), 1);

  // Member 0 is the card itself; the others load by name.
  const CardRow squad = *db.find("Squad");
  EXPECT_EQ((*db.card(squad).summon_members)[0].unit, squad);
  EXPECT_EQ((*db.card(squad).summon_members)[1].unit, *db.find("Pal"));

  // A unit named like a card with that unit reuses the card; one with another unit loads as units.{}.
  EXPECT_EQ(named(db, "Escort").formation.second_summon->unit, *db.find("Knight"));
  const CardRow renamed = *db.find("units.Goblins");
  EXPECT_EQ(named(db, "Ambush").formation.second_summon->unit, renamed);
  EXPECT_NE(renamed, *db.find("Goblins"));

  // Four levels below a card load; a fifth level that spawns again is refused, and the failure
  // spreads up the chain to the played card.
  EXPECT_TRUE(db.find("C5"));
  EXPECT_EQ(refusal_of(db, "Deep"),
            "units.D1: units.D2: units.D3: units.D4: units.D5 itself spawns units (D6) 5 levels below a card, "
            "deeper than the 4 this loader follows");
  EXPECT_FALSE(db.find("D1"));
  EXPECT_FALSE(refusal_of(db, "D1"));  // units loaded on demand are never listed

  EXPECT_EQ(refusal_of(db, "Ghosted"), "spawned unit Ghost has no units record");
  // A failed owner's later entries add no second reason; a refused unit fails every owner alike.
  EXPECT_EQ(std::count_if(db.refused.begin(), db.refused.end(), [](const Refusal& r) { return r.first == "Twins"; }), 1);
  EXPECT_EQ(refusal_of(db, "Twins"), "spawned unit Nope1 has no units record");
  EXPECT_EQ(refusal_of(db, "Bad1"), "units.BadUnit: missing hit_speed_ms");
  EXPECT_EQ(refusal_of(db, "Bad2"), refusal_of(db, "Bad1"));
  EXPECT_EQ(refusal_of(db, "Top"), "units.Mid: units.Bottom: missing hitpoints");
  EXPECT_EQ(refusal_of(db, "Aged"), "units.OldTimer is a troop with a LifeTime; not simulated");
  EXPECT_EQ(refusal_of(db, "Unranked"), "rarity Mythic not in rarities.csv");
  EXPECT_EQ(named(db, "Shed").kind, CardKind::Building);

  // Buffs spelled twice under two names share a row; its death spawn loads its unit.
  ASSERT_EQ(db.buffs.size(), 1u);
  EXPECT_EQ(db.buff_names[0], "Curse|Hex");
  ASSERT_TRUE(db.buffs[0].death_spawn);
  EXPECT_EQ(db.buffs[0].death_spawn->unit, *db.find("Hog"));
  EXPECT_EQ(refusal_of(db, "Immune1"), "IgnoreBuff Curse shares its row with Hex; the immunity would be ambiguous");
  EXPECT_EQ(named(db, "Immune2").ignore_buffs, (std::vector<BuffRow>{0}));

  // Row order: cards, towers, units on demand, then the fallback tower the table lacks.
  const CardRow princess = *db.find("PrincessTower");
  const CardRow king = *db.find("KingTower");
  EXPECT_LT(*db.find("Immune2"), princess);
  EXPECT_LT(princess, sidekick);
  EXPECT_EQ(king, db.cards.size() - 1);
  EXPECT_EQ(db.card(princess).hitpoints, 1400);

  // A deploy spawn area: own spawns while the area lives; an action's unit must be a card that
  // deploys through the area the action drops.
  const CardDef& trio = named(db, "Trio");
  ASSERT_TRUE(trio.deploy_spawn_area);
  const auto* scheduled = trio.deploy_spawn_area->shape.get<shape::ScheduledArea>();
  ASSERT_TRUE(scheduled);
  EXPECT_EQ(scheduled->life_ms, 1000);
  ASSERT_EQ(scheduled->schedule.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(scheduled->schedule[i].delay_ms, 200 + 300 * static_cast<std::int32_t>(i));
    EXPECT_EQ(scheduled->schedule[i].deploy_time_ms, 100);
    EXPECT_EQ(scheduled->schedule[i].unit, *db.find("Trio"));
    EXPECT_EQ(scheduled->schedule[i].via, SpawnVia::OwnSpawn);
  }
  EXPECT_EQ(refusal_of(db, "Trio2"),
            "units.Sidekick: a deploy spawn area's entry whose unit is not a card deploying through the area the entry "
            "makes is not simulated");
  EXPECT_EQ(refusal_of(db, "Trio3"),
            "deploy spawn area Trio3Spawn: area effect Trio3Spawn: its action DropTwo makes TwoUp, which does not put "
            "one character down; not simulated");

  // No name maps to a failed row.
  for (const auto& [name, row] : db.names)
    EXPECT_FALSE(refusal_of(db, db.card(row).name)) << name;
}

TEST(CarddbLoad, FailuresOfTheWholeTable) {
  const std::string troop =
      R"("kind":"troop","rarity":"Common","hitpoints":1,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1)";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"cards":[{"name":"A",)" + troop + R"(},{"name":"A",)" + troop + "}]}", "duplicate card A"},
      {R"({"cards":[{"name":"A",)" + troop + R"(,"display_name":"B"},{"name":"B",)" + troop + "}]}",
       "duplicate card B"},
      {R"({"cards":[],"rarities":{"Common":{"level_count":4,"relative_level":0,"multiplier_percent_by_level":[100,110]}}})",
       "rarities.Common: ladder [100, 110] does not start at 100 and cover 4 levels"},
      {R"({"cards":[],"rarities":{"B":{"level_count":1,"relative_level":0,"multiplier_percent_by_level":[100]},"A":{"level_count":1}}})",
       "rarities.A: no multiplier_percent_by_level"},
      {R"({"cards":[],"globals":{"CLONE_DISTANCE_Y":250.0}})",
       "cards.json globals.CLONE_DISTANCE_Y = 250.0 is not an integer"},
  };
  for (const auto& c : cases) {
    auto db = CardDb::load_text(c.text);
    ASSERT_FALSE(db) << c.text;
    EXPECT_EQ(db.error(), c.error);
  }
  auto broken = CardDb::load_text(R"({"cards":[}")");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("cards.json: ")) << broken.error();
  EXPECT_EQ(broken.error().find("cards.json: ", 1), std::string::npos) << broken.error();
  EXPECT_EQ(card_table_failure(broken.error()), broken.error());  // one prefix, not two
  EXPECT_EQ(card_table_failure("duplicate card A"), "cards.json: duplicate card A");
  auto missing = CardDb::load_text(R"({"towers":[]})");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("cards.json: missing field `cards`")) << missing.error();
}

TEST(CarddbLoad, NameMap) {
  CardDb db;
  auto card = [](const char* name) {
    CardDef c;
    c.name = name;
    return c;
  };
  ASSERT_EQ(CardDb::push_card(db, card("A"), std::string("Shared")), 0);
  // A second name already held keeps finding the earlier card; the card is still entered.
  ASSERT_EQ(CardDb::push_card(db, card("B"), std::string("Shared")), 1);
  EXPECT_EQ(db.find("Shared"), 0);
  EXPECT_EQ(db.find("B"), 1);
  EXPECT_EQ(CardDb::push_card(db, card("Shared"), std::nullopt).error(), "duplicate card Shared");
}

// A spell that summons a bottle keeps its spell, fused over the bottle's area; any other unit is
// summoned.
TEST(CarddbLoad, SpellSummons) {
  auto db = CardDb::load_text(
      R"({"cards":[{"name":"Drop","kind":"spell","rarity":"Common","spell":{"summon":{"character":"Bottle"}}},)"
      R"({"name":"Call","kind":"spell","rarity":"Common","spell":{"summon":{"character":"Imp"}}}],)"
      R"("units":{"Bottle":{"name":"Bottle","source_table":"buildings","rarity":"Common","deploy_time_ms":1200,"death_area_effect":"Pop"},)"
      R"("Imp":{"name":"Imp","rarity":"Common","hitpoints":10,"hit_speed_ms":1000,"range_milli":500,"collision_radius_milli":400}},)"
      R"("area_effect_objects":{"Pop":{"name":"Pop","radius_milli":500,"damage":40,"hits_ground":true}}})");
  ASSERT_TRUE(db) << db.error();
  const auto* fuse = named(*db, "Drop").spell->shape.get<shape::Fuse>();
  ASSERT_TRUE(fuse);
  EXPECT_EQ(fuse->fuse_ms, 1200);
  ASSERT_TRUE(fuse->then->get<shape::AreaEffect>());
  EXPECT_EQ(fuse->then->get<shape::AreaEffect>()->hit.damage, 40);
  const auto* summon = named(*db, "Call").spell->shape.get<shape::Summon>();
  ASSERT_TRUE(summon);
  EXPECT_EQ(summon->unit, *db->find("Imp"));
}

// What a unit's use changes in it, what a failed owner leaves of its buffs, and the order of the
// rows a card ignores.
TEST(CarddbLoad, UnitUsesAndIgnoredBuffs) {
  const std::string stats =
      R"("kind":"troop","rarity":"Common","hitpoints":100,"hit_speed_ms":1000,"range_milli":1000,"collision_radius_milli":500)";
  auto hangs = [&](const char* card, const char* buff) {
    return R"({"name":")" + std::string(card) + R"(",)" + stats + R"(,"buff_on_damage":{"time_ms":1000,"buff":{"name":")" +
           buff + R"(","speed_multiplier_raw":)" + std::to_string(-10 - static_cast<int>(std::strlen(card))) + "}}}";
  };
  const std::string text =
      // Rows 0, 1 and 2 of the buff table, in the order the cards hang them.
      R"({"cards":[)" + hangs("X", "Xb") + "," + hangs("YY", "Yb") + "," + hangs("ZZZ", "Zb") + "," +
      R"({"name":"Immune",)" + stats + R"(,"ignore_buffs":["Yb","Zb","Xb"]},)"
      R"({"name":"Guarded",)" + stats +
      R"(,"ability":{"name":"B","mana_cost":2,"max_charges":1,"cast_ms":500,"trigger_delay_ms":250,"keep_current_target":true,)"
      R"("effect":{"kind":"guard","unit":"Dasher","hold_ms":2000,"spawn_delay_ms":0,"push_radius_milli":2000,"push_milli":1500,"push_damage":80}}},)"
      R"({"name":"Dropper",)" + stats + R"(,"death_spawn_projectile":"Crate"},)"
      // It fails before its buff's death spawn is loaded; the buff keeps no death spawn.
      R"({"name":"Doomed",)" + stats + R"(,"second_summon":{"character":"Nope","count":1},"buff_on_damage":{"time_ms":1000,)"
      R"("buff":{"name":"Plague","speed_multiplier_raw":-50,"death_spawn":{"character":"Pup","other_buff_death_spawn_allowed":true}}}}],)"
      R"("units":{"Dasher":{"name":"Dasher",)" + stats +
      R"(,"dash":{"damage":200,"min_range_milli":3500,"max_range_milli":5000,"cooldown_ms":1000,"speed":400}},)"
      R"("Pup":{"name":"Pup",)" + stats + R"(,"speed":60}},)"
      R"("projectiles":{"Crate":{"name":"Crate","spawn_character":"Pup"}}})";
  auto db = CardDb::load_text(text);
  ASSERT_TRUE(db) << db.error();
  EXPECT_FALSE(named(*db, "Dasher").dash);  // a guard's unit does not dash
  EXPECT_EQ(named(*db, "Pup").speed, 0);    // a unit a death projectile releases stands still
  EXPECT_EQ(named(*db, "Immune").ignore_buffs, (std::vector<BuffRow>{0, 1, 2}));
  EXPECT_EQ(refusal_of(*db, "Doomed"), "spawned unit Nope has no units record");
  const auto plague = std::find(db->buff_names.begin(), db->buff_names.end(), "Plague");
  ASSERT_NE(plague, db->buff_names.end());
  EXPECT_FALSE(db->buffs[plague - db->buff_names.begin()].death_spawn);
}

TEST(CarddbLoad, LabelsOfRefusedFormRows) {
  auto db = CardDb::load_text(R"({"cards":[],"evolutions":[5,{"name":"E"}],"hero_forms":[{"name":"H"},7]})");
  ASSERT_TRUE(db) << db.error();
  ASSERT_EQ(db->refused_evolutions.size(), 2u);
  EXPECT_EQ(db->refused_evolutions[0].first, "?");
  EXPECT_EQ(db->refused_evolutions[1].first, "E");
  ASSERT_EQ(db->refused_hero_forms.size(), 2u);
  EXPECT_EQ(db->refused_hero_forms[0].first, "H");
  EXPECT_EQ(db->refused_hero_forms[1].first, "");
}

TEST(CarddbLoad, RaritiesAndFallbackTowers) {
  const std::string king =
      R"({"name":"KingTower","kind":"building","rarity":"Common","hitpoints":9,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1,"projectile":{"speed":1}})";
  const std::string princess =
      R"({"name":"PrincessTower","kind":"building","rarity":"Common","hitpoints":7,"hit_speed_ms":1,"range_milli":1,"collision_radius_milli":1,"projectile":{"speed":1}})";
  // No rarities section, or an empty one: the shipped rows.
  for (const std::string& rarities : {std::string(), std::string(R"(,"rarities":{})")}) {
    auto db = CardDb::load_text(R"({"cards":[],"towers":[)" + king + "," + princess + "]" + rarities + "}");
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(db->rarities, shipped_rarities());
    EXPECT_EQ(db->cards.size(), 2u);  // both towers present: no fallback
    // A Common row on the shipped ladder: level 1 is 100, every later level its own entry.
    for (const auto& [level, percent] : {std::pair{1, 100}, {2, 110}, {11, 256}, {13, 309}})
      EXPECT_EQ(level_multiplier(*db, 0, level), percent) << level;
  }
  auto db = CardDb::load_text(R"({"cards":[],"towers":[)" + princess + "]}");
  ASSERT_TRUE(db) << db.error();
  ASSERT_EQ(db->cards.size(), 2u);
  EXPECT_EQ(db->cards[0].hitpoints, 7);  // its own princess tower stays
  EXPECT_EQ(db->cards[1].name, "KingTower");
  EXPECT_EQ(db->cards[1].hitpoints, 2400);
  EXPECT_EQ(db->cards[1].no_deploy_size, (Vec2{18 * 18000, 16 * 18000}));
}

}  // namespace
}  // namespace kobrant
