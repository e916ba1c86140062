// The compiled-in card table held against the readers and the loader: every key it writes is
// one its reader declares (the readers skip an unknown key, so a misspelt column would be lost
// without a word), and the figures the battle relies on are the table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_db.hpp"
#include "card/fallback_towers.hpp"
#include "card/level.hpp"
#include "card/level_scaling.hpp"
#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_cards_file.hpp"
#include "cardtable/raw_death_spawn.hpp"
#include "cardtable/raw_mana.hpp"
#include "cardtable/raw_projectile_obj.hpp"
#include "cardtable/raw_rarity.hpp"
#include "cardtable/raw_spawner.hpp"
#include "cardtable/raw_spell.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "json/value.hpp"
#include "state/unit_create_cards.hpp"

namespace kobrant {
namespace carddb_shipped_table_test {

// Checks one value found at a path of the document.
using Check = std::function<void(const json::Value&, const std::string&)>;

struct Nested {
  std::string_view key;
  Check check;
};

// A record of type R in its map form: every key is a field of R (or one of `extra`, which the
// loader reads beside the record), and the nested blocks listed are checked in turn.
template <class R>
Check record(std::vector<Nested> nested = {}, std::vector<std::string_view> extra = {}) {
  return [nested = std::move(nested), extra = std::move(extra)](const json::Value& v, const std::string& where) {
    const json::Object* o = v.as_object();
    if (o == nullptr) return;  // an array form has no keys to misspell
    for (const auto& [key, value] : *o) {
      const bool known = json::RecordInfo<R>::field_index(key) < json::RecordInfo<R>::N ||
                         std::find(extra.begin(), extra.end(), key) != extra.end();
      if (!known) ADD_FAILURE() << where << ": " << key << " is not a field of " << json::RecordInfo<R>::name_text();
      for (const Nested& n : nested)
        if (n.key == key && !value.is_null()) n.check(value, where + "." + key);
    }
  };
}

// Every element of a list, or every value of an object keyed by name.
Check each(Check check) {
  return [check = std::move(check)](const json::Value& v, const std::string& where) {
    if (const json::Array* a = v.as_array())
      for (std::size_t i = 0; i < a->size(); ++i) check((*a)[i], where + "[" + std::to_string(i) + "]");
    if (const json::Object* o = v.as_object())
      for (const auto& [name, item] : *o) check(item, where + "." + name);
  };
}

TEST(CarddbShippedTable, EveryKeyIsAFieldItsReaderDeclares) {
  auto doc = json::parse(embedded::cards_json);
  ASSERT_TRUE(doc) << doc.error();
  const Check buff = record<RawBuff>();
  const Check area = record<RawAreaEffect>(
      {{"buff", buff}, {"action_graph", record<RawActionGraph>()}, {"projectile", record<RawSpellProjectile>()}});
  const Check spell = record<RawSpell>({{"area_effect_object", area}, {"first_projectile", record<RawSpellProjectile>()}});
  const std::vector<Nested> blocks = {{"spell", spell},
                                      {"level_scaling", record<RawLevelScaling>()},
                                      {"spawner", record<RawSpawner>()},
                                      {"death_spawn", record<RawDeathSpawn>()},
                                      {"mana", record<RawMana>()}};
  // A card row's `projectile` is a projectile object on a unit and a spell projectile on a spell.
  auto with_projectile = [&](Check projectile, std::vector<std::string_view> extra = {}) {
    std::vector<Nested> all = blocks;
    all.push_back({"projectile", std::move(projectile)});
    return record<RawCard>(std::move(all), std::move(extra));
  };
  const Check unit_row = with_projectile(record<RawProjectileObj>({{"target_buff", buff}}));
  const Check spell_row =
      with_projectile(record<RawSpellProjectile>({{"spawn_projectile", record<RawSpellProjectile>()}}));
  const Check card_row = [&](const json::Value& v, const std::string& where) {
    const json::Value* kind = v.find("kind");
    (kind && kind->as_string() && *kind->as_string() == "spell" ? spell_row : unit_row)(v, where);
  };
  // A units row names the table it came from and may carry the game's own columns, which the
  // loader reads beside the card row.
  const Check units_row =
      with_projectile(record<RawProjectileObj>({{"target_buff", buff}}), {"source_table", "raw"});
  record<RawCardsFile>({{"cards", each(card_row)},
                        {"towers", each(card_row)},
                        {"units", each(units_row)},
                        {"area_effect_objects", each(area)},
                        {"rarities", each(record<RawRarity>())}})(*doc, "cards.json");

  // The crown towers a table without them falls back on.
  auto fallback = json::parse(fallback_towers_json());
  ASSERT_TRUE(fallback) << fallback.error();
  record<RawCardsFile>({{"cards", each(unit_row)}})(*fallback, "fallback towers");
}

TEST(CarddbShippedTable, Figures) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  // The table's own rarity section, which every load of it uses.
  struct Rarity {
    const char* name;
    std::int32_t level_count;
    std::int32_t relative_level;
  };
  const Rarity rarities[] = {{"Champion", 6, 10}, {"Common", 16, 0}, {"Epic", 11, 5},
                             {"Experimental", 8, 8}, {"Legendary", 8, 8}, {"Rare", 14, 2}};
  ASSERT_EQ(db->rarities.size(), std::size(rarities));
  for (std::size_t i = 0; i < std::size(rarities); ++i) {
    EXPECT_EQ(db->rarities[i].name, rarities[i].name);
    EXPECT_EQ(db->rarities[i].level_count, rarities[i].level_count) << rarities[i].name;
    EXPECT_EQ(db->rarities[i].relative_level, rarities[i].relative_level) << rarities[i].name;
  }
  // Every card has a multiplier at every level of its rarity: a short table of its own would
  // refuse a level the rarity allows.
  for (CardRow row = 0; row < db->cards.size(); ++row) {
    const CardDef& card = db->card(row);
    const auto rarity = std::find_if(db->rarities.begin(), db->rarities.end(),
                                     [&](const RarityRow& r) { return r.name == card.rarity; });
    ASSERT_NE(rarity, db->rarities.end()) << card.name;
    for (std::int32_t local = 1; local <= rarity->level_count; ++local) {
      const auto m = level_multiplier(*db, row, rarity->relative_level + local);
      EXPECT_TRUE(m) << card.name << " at local level " << local << ": " << (m ? std::string() : m.error());
    }
  }
  // The clone and mirror constants.
  EXPECT_EQ(db->globals.clone_numbers[0], 0);
  EXPECT_EQ(db->globals.clone_numbers[1], 0);
  EXPECT_EQ(db->globals.clone_flags[5], false);  // CLONE_RESET_TARGET
  EXPECT_EQ(db->globals.clone_flags[6], false);  // CLONE_RESET_CHARGE
  // IceWizard comes down through its cold area, the area whose own deploy it is.
  const CardDef& ice = db->card(*db->find("IceWizard"));
  ASSERT_TRUE(ice.deploy_area_effect);
  EXPECT_TRUE(ice.deploy_area_effect->shape.get<shape::AreaEffect>());
}

// The attack blocks of the cards whose rows name them: a block the loader passed over (a spark
// its reader does not take, a volley column under another unit's name) would leave the card
// fighting with plain shots, refused for nothing and played wrongly once the mechanic runs.
TEST(CarddbShippedTable, CardsCarryTheAttackBlocksTheirRowsName) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  struct Case {
    const char* name;
    bool (*has)(const CardDef&);
  };
  const Case cases[] = {
      {"Hunter", [](const CardDef& c) { return c.multiple_projectiles == 10 && c.range_shot.has_value(); }},
      {"Bowler", [](const CardDef& c) { return c.range_shot && c.range_shot->knockback; }},
      {"AxeMan", [](const CardDef& c) { return c.range_shot && c.range_shot->pingpong_ms; }},
      {"EliteArcher", [](const CardDef& c) { return c.range_shot && !c.range_shot->pingpong_ms; }},
      {"MiniSparkys", [](const CardDef& c) { return c.spark && c.spark->count == 5; }},
      {"Firecracker", [](const CardDef& c) { return c.spark && c.attack_pushback >= 18; }},
      {"ElectroDragon", [](const CardDef& c) { return c.chain_hit && c.chain_hit->count == 3 && c.attack_buff; }},
      {"ElectroSpirit", [](const CardDef& c) { return c.chain_hit && c.attack_buff && c.kamikaze; }},
      {"IceSpirits", [](const CardDef& c) { return c.attack_buff && c.kamikaze; }},
      {"WitchMother", [](const CardDef& c) { return c.attack_buff.has_value(); }},
      {"Fisherman", [](const CardDef& c) { return c.special.has_value(); }},
      {"ElectroGiant", [](const CardDef& c) { return c.reflect && c.reflect->buff; }},
      {"BattleHealer", [](const CardDef& c) { return c.projectile_area.has_value(); }},
      {"IceGolemite", [](const CardDef& c) { return c.death_pushback > 0 && c.death_area_effect; }},
      {"Ghost", [](const CardDef& c) { return c.invisible_when_idle.has_value(); }},
      {"InfernoDragon", [](const CardDef& c) { return c.variable_damage.has_value(); }},
      {"Rascals", [](const CardDef& c) { return c.summon_members && c.summon_members->size() == 3; }},
      {"GoblinGang", [](const CardDef& c) { return c.formation.second_summon.has_value(); }},
      {"Phoenix", [](const CardDef& c) { return c.death_spawn.has_value(); }},
      {"GiantBuffer", [](const CardDef& c) { return c.enchant && c.enchant->period == 3 && c.enchant->max_targets == 2; }},
  };
  for (const Case& c : cases) {
    const auto row = db->find(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_TRUE(c.has(db->card(*row))) << c.name;
  }
}

// The champions: each card's button is built, with the units its effect puts down bound to their
// rows. A row left unbound would be the placeholder, and a press would put down nothing.
TEST(CarddbShippedTable, ChampionsCarryTheirButtonsWithTheirUnits) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  const CardDb& d = *db;
  auto row = [&](const char* name) { return d.find(name).value_or(kUnresolved); };
  struct Case {
    const char* name;
    std::function<bool(const CardDef&, CardRow)> has;
  };
  const std::vector<Case> cases = {
      {"SkeletonKing", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::SoulSummon>(&c.ability->effect);
         return e && e->unit == row("Skeleton") && e->base <= e->limit;
       }},
      {"ArcherQueen", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::SelfBuff>(&c.ability->effect);
         return e && d.buffs.at(e->buff.buff).invisible && d.buffs.at(e->buff.buff).hit_speed_pct > 100;
       }},
      {"GoldenKnight", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::DashChain>(&c.ability->effect);
         return e && e->pending_speed_pct == 100 && c.ability->cast_ms == 0 && c.ability->trigger_ms == 0;
       }},
      {"MightyMiner", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::LaneSwitch>(&c.ability->effect);
         return e && e->bomb == row("MightyMinerBomb") && d.card(e->bomb).summon_only && d.card(e->bomb).spell &&
                c.ramp && c.ramp->levels.size() == 2;
       }},
      {"Monk", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::Deflect>(&c.ability->effect);
         return e && d.buffs.at(e->stay).no_pushed_by_enemy && d.buffs.at(e->buff.buff).damage_reduction > 0;
       }},
      {"LittlePrince", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::Guard>(&c.ability->effect);
         return e && e->unit == row("PrinceGuardian") && d.buffs.at(e->hold.buff).speed_pct == -100;
       }},
      {"Goblinstein", [&](const CardDef& c, CardRow self) {
         const auto* e = std::get_if<effect::Tether>(&c.ability->effect);
         const CardRow doctor = row("GoblinsteinDoctor");
         return e && e->monster == self && e->unit == doctor && d.card(doctor).ability == c.ability;
       }},
      {"BossBandit", [&](const CardDef& c, CardRow) {
         const auto* e = std::get_if<effect::WarpBack>(&c.ability->effect);
         return e && e->charges == 2 && e->cooldown_ms > 0 && e->warp_y < 0 && d.buffs.at(e->buff.buff).invisible;
       }},
  };
  for (const Case& c : cases) {
    const auto r = d.find(c.name);
    ASSERT_TRUE(r) << c.name;
    const CardDef& card = d.card(*r);
    ASSERT_TRUE(card.ability) << c.name;
    EXPECT_TRUE(c.has(card, *r)) << c.name;
  }
}

// A lane-switching champion travels under ground at its switch's pace; with no pace it would come
// up in the other lane at once. It is no tunnelling card: it is played where it is tapped.
TEST(CarddbShippedTable, ALaneSwitchingChampionTunnelsAtItsSwitchsPace) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  const CardRow miner = *db->find("MightyMiner");
  const auto* lane = std::get_if<effect::LaneSwitch>(&db->card(miner).ability->effect);
  ASSERT_TRUE(lane);
  const std::int32_t pace = lane->speed;
  const auto cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  EXPECT_EQ(cards->cards[miner].tunnel_speed, pace);
  EXPECT_FALSE(cards->cards[miner].spawn_pathfind);
}

}  // namespace
}  // namespace kobrant
