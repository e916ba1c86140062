// The load's steps after the worklist, run on hand-built databases: the converters that would
// produce variant cards, enchants and death bombs from a table come in their own files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/load_state.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_late_steps_test {

// A hand-built load: the LoadTables point at the three maps, and the Loader holds db, table and
// tables. These members must stay declared in this order, because members are built in declaration
// order.
struct Fixture {
  CardDb db;
  BuffTable table;
  std::map<std::string, RawAreaEffect> areas;
  std::map<std::string, json::Value> units;
  std::map<std::string, json::Value> projectiles;
  LoadTables tables{&areas, &units, &projectiles, CardGlobals{}};
  Loader loader{db, table, tables, {}, {}, {}, {}, {}, {}, {}, {}};

  // Pushes a Common card whose unit name is its own name and returns its row; the push is assumed
  // to succeed.
  CardRow add(const std::string& name, CardKind kind, std::int32_t elixir = 0) {
    CardDef c;
    c.name = name;
    c.unit_name = name;
    c.kind = kind;
    c.elixir = elixir;
    c.rarity = "Common";
    return *CardDb::push_card(db, std::move(c), std::nullopt);
  }
  // Builds a variant spell with one option per trigger, each option left kUnresolved until
  // bind_variants links it to a card.
  CardRow variant(const std::string& name, std::int32_t elixir, std::vector<std::int32_t> triggers) {
    const CardRow row = add(name, CardKind::Spell, elixir);
    shape::Variant v;
    for (auto t : triggers) v.options.push_back(VariantOption{t, 0, kUnresolved});
    db.card_mut(row).spell = SpellDef{SpellShape(std::move(v))};
    return row;
  }
  // Queues the name for option i of owner; bind_variants resolves the queue.
  void option(CardRow owner, std::uint16_t i, const std::string& name) {
    loader.variants.push_back(PendingUse{UnitUse::indexed(UnitUse::VariantForm, i), owner, name});
  }
  // Returns the reason the load recorded for refusing name, or nothing when the card was not
  // refused.
  std::optional<std::string> refusal_of(const std::string& name) const {
    for (const auto& [n, reason] : db.refused)
      if (n == name) return reason;
    return std::nullopt;
  }
};

// Each trigger must match its form's cost in thousands, as 3000 and 5000 do for Three and Five,
// and the variant's own elixir must equal its first form's cost.
TEST(CarddbLateSteps, VariantForms) {
  Fixture f;
  const CardRow three = f.add("Three", CardKind::Troop, 3);
  f.add("Five", CardKind::Troop, 5);
  f.add("Hut", CardKind::Building, 5);
  const CardRow bolt = f.add("Bolt", CardKind::Spell, 5);
  f.db.card_mut(bolt).spell = SpellDef{SpellShape(shape::Mirror{})};
  CardDef shown;
  shown.name = "Shown";
  shown.kind = CardKind::Troop;
  shown.elixir = 5;
  // The alias names a card that bind_variants reports as not loadable.
  ASSERT_TRUE(CardDb::push_card(f.db, shown, std::string("Alias")));

  const CardRow good = f.variant("Good", 3, {3000, 5000});
  f.option(good, 0, "Three");
  f.option(good, 1, "Five");
  const CardRow spell = f.variant("SpellForm", 3, {3000, 5000});
  f.option(spell, 0, "Three");
  f.option(spell, 1, "Bolt");
  const CardRow alias = f.variant("ByAlias", 3, {3000, 5000});
  f.option(alias, 0, "Three");
  f.option(alias, 1, "Alias");
  const CardRow mixed = f.variant("Mixed", 3, {3000, 5000});
  f.option(mixed, 0, "Three");
  f.option(mixed, 1, "Hut");
  const CardRow trigger = f.variant("Trigger", 3, {3000, 4000});
  f.option(trigger, 0, "Three");
  f.option(trigger, 1, "Five");
  // A summon-only troop is refused as a form, just like the spell Bolt.
  const CardRow minion = f.add("Minion", CardKind::Troop, 5);
  f.db.card_mut(minion).summon_only = true;
  const CardRow unit = f.variant("UnitForm", 3, {3000, 5000});
  f.option(unit, 0, "Three");
  f.option(unit, 1, "Minion");
  const CardRow cost = f.variant("Cost", 4, {3000, 5000});
  f.option(cost, 0, "Three");
  f.option(cost, 1, "Five");
  f.loader.bind_variants();

  EXPECT_FALSE(f.refusal_of("Good"));
  EXPECT_EQ(f.db.card(good).spell->shape.get<shape::Variant>()->options[0].card, three);
  EXPECT_EQ(f.refusal_of("SpellForm"), "variant option 1 Bolt is not a troop or building card");
  EXPECT_EQ(f.refusal_of("ByAlias"), "variant option 1 Alias is not a loadable card");
  EXPECT_EQ(f.refusal_of("UnitForm"), "variant option 1 Minion is not a troop or building card");
  EXPECT_EQ(f.refusal_of("Mixed"), "variant forms of different kinds are not simulated");
  EXPECT_EQ(f.refusal_of("Trigger"), "a variant trigger 4000 that is not its form Five's cost is not simulated");
  EXPECT_EQ(f.refusal_of("Cost"), "a variant card of 4 elixir whose first form costs 3 is not simulated");
  // A refused variant is removed from the names.
  EXPECT_FALSE(f.db.find("Cost"));
  EXPECT_FALSE(f.db.card(cost).spell);  // its references are dropped
}

// Sparky has two multipliers, and Golem is excluded while NeverLoaded names no card. Firecracker's
// main projectile Cracker2 spawns CrackerBurst, and Queen names a first projectile besides its
// main one. The units and projectiles maps supply those links by name.
TEST(CarddbLateSteps, EnchantShares) {
  Fixture f;
  const CardRow buffer = f.add("Buffer", CardKind::Troop);
  EnchantDef e;
  e.multipliers = {{"Sparky", 100}, {"Sparky", 500}, {"Cracker", 900}, {"CrackerBurst", 200}, {"FirstShot", 300},
                   {"Bolt", 700}};
  e.excluded_units = {"Golem", "NeverLoaded"};
  f.db.card_mut(buffer).enchant = e;
  const CardRow sparky = f.add("Sparky", CardKind::Troop);
  const CardRow cracker = f.add("Firecracker", CardKind::Troop);
  const CardRow queen = f.add("Queen", CardKind::Troop);
  const CardRow golem = f.add("Golem", CardKind::Troop);
  const CardRow bolt = f.add("Bolt", CardKind::Spell);  // a spell never attacks
  f.db.card_mut(bolt).spell = SpellDef{SpellShape(shape::AreaEffect{})};
  const CardRow gone = f.add("Gone", CardKind::Troop);
  f.db.card_mut(gone).unit_name = "Sparky";
  std::erase_if(f.db.names, [&](const auto& n) { return n.second == gone; });  // refused: no names
  f.units["Firecracker"] = *json::parse(R"({"raw":{"Projectile":"Cracker2"}})");
  f.units["Queen"] = *json::parse(R"({"raw":{"Projectile":"Cracker","CustomFirstProjectile":"FirstShot"}})");
  f.projectiles["Cracker2"] = *json::parse(R"({"name":"Cracker2","spawn_projectile":{"name":"CrackerBurst"}})");
  f.loader.resolve_enchants();

  const EnchantDef& out = *f.db.card(buffer).enchant;
  using Share = std::tuple<CardRow, std::int32_t, std::int32_t>;
  // Each share is a row with two percentages; of Sparky's two multipliers 500 is the one kept, and
  // the excluded list keeps only names that became cards.
  EXPECT_EQ(out.per_attacker, (std::vector<Share>{{sparky, 500, 1000}, {cracker, 1000, 200}, {queen, 300, 1000}}));
  EXPECT_EQ(out.excluded, (std::vector<CardRow>{golem}));
}

// Bomb, a summon-only building with an area-effect spell, is a death bomb: a death spawn may
// release it but a spawner may not. Low fails, and the failure travels up through Mid to Top with
// a units. prefix per hop.
TEST(CarddbLateSteps, DeathBombsAndPropagation) {
  Fixture f;
  const CardRow bomb = f.add("Bomb", CardKind::Building);
  f.db.card_mut(bomb).summon_only = true;
  f.db.card_mut(bomb).spell = SpellDef{SpellShape(shape::AreaEffect{})};
  const CardRow dropper = f.add("Dropper", CardKind::Troop);
  f.db.card_mut(dropper).death_spawn = DeathSpawnDef{bomb, 1};
  const CardRow spawner = f.add("Spawner", CardKind::Building);
  f.db.card_mut(spawner).spawner = SpawnerDef{bomb};
  // A chain: Top puts down Mid, Mid puts down Low, Low has failed.
  const CardRow low = f.add("Low", CardKind::Troop);
  f.db.card_mut(low).summon_only = true;
  const CardRow mid = f.add("Mid", CardKind::Troop);
  f.db.card_mut(mid).summon_only = true;
  f.db.card_mut(mid).formation.second_summon = SecondSummonDef{low, 1};
  const CardRow top = f.add("Top", CardKind::Troop);
  f.db.card_mut(top).formation.second_summon = SecondSummonDef{mid, 1};
  const CardRow loose = f.add("Loose", CardKind::Troop);
  f.db.card_mut(loose).life_state = LifeStateDef{};
  f.loader.fail(low, "broken");
  // Runs all the late steps at once, after the failure of Low is recorded.
  f.loader.after_worklist();

  EXPECT_FALSE(f.refusal_of("Dropper"));
  EXPECT_EQ(f.refusal_of("Spawner"), "Bomb is a death bomb, which only a death spawn releases; a periodic spawner cannot");
  EXPECT_EQ(f.refusal_of("Top"), "units.Mid: units.Low: broken");
  EXPECT_EQ(f.refusal_of("Loose"), "a life-state controller names a unit that never resolved");
  EXPECT_FALSE(f.refusal_of("Low"));  // summon-only rows are never listed
  // Mid is summon-only, so it is not listed as refused, yet its name is gone, and Top's link to it
  // and the spawner's link to Bomb are cleared.
  EXPECT_FALSE(f.db.find("Mid"));
  EXPECT_FALSE(f.db.card(top).formation.second_summon);
  EXPECT_FALSE(f.db.card(spawner).spawner);
}

}  // namespace
}  // namespace kobrant
