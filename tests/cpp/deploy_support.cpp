#include "deploy_support.hpp"

#include "card/rarity.hpp"
#include "card_table_support.hpp"

namespace kobrant::deploy_test {

namespace {

using card_table_support::copy_named;
using card_table_support::push;

// The table carries no spells yet: a plain one, from a troop row.
CardDef spell_named(const CardDb& db, const std::string& name, std::int32_t elixir, SpellShape shape) {
  CardDef c = copy_named(db, "Knight", name);
  c.kind = CardKind::Spell;
  c.elixir = elixir;
  c.spell = SpellDef{std::move(shape), PlacementAnywhere{}};
  return c;
}

Fixture build() {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure(loaded.error());
  CardDb db = std::move(*loaded);
  db.globals.mirror_level_offset = 1;
  // A row the table refused, as a load refuses a card whose mechanic it cannot simulate.
  db.refused.emplace_back("TestRefused", "its mechanic is not simulated");

  push(db, spell_named(db, "TestSpell", 4, shape::AreaEffect{}));
  push(db, spell_named(db, "TestMirror", 1, shape::Mirror{}));
  push(db, spell_named(db, "TestBottle", 3, shape::Fuse{1000, SpellShape{shape::AreaEffect{}}}));
  // A spell whose units come out where it lands.
  shape::Projectile barrel;
  barrel.speed = 400;
  barrel.spawn = SpawnDef{*db.find("Knight"), 3, {}, {}};
  push(db, spell_named(db, "TestBarrel", 3, barrel));
  // A troop that tunnels with no speed of its own: it comes up at once.
  CardDef digger = copy_named(db, "Knight", "TestDigger");
  digger.spawn_pathfind = SpawnPathfindDef{};
  push(db, digger);
  shape::Variant options;
  options.options = {VariantOption{6000, 0, *db.find("Giant")}, VariantOption{3000, 0, *db.find("Knight")}};
  push(db, spell_named(db, "TestVariant", 0, options));

  CardDef line = copy_named(db, "Knight", "TestLine");
  line.count = 3;
  line.formation.summon_width = 18000;
  push(db, line);

  CardDef big = copy_named(db, "Cannon", "TestBox3");
  big.collision_radius = 18000;
  push(db, big);
  CardDef small = copy_named(db, "Cannon", "TestBox2");
  small.collision_radius = 9000;
  push(db, small);

  // Hero bases and their forms, one per ability kind the button states tell apart.
  const std::pair<const char*, AbilityEffect> heroes[] = {
      {"DashHero", effect::DashChain{}}, {"BuffHero", effect::SelfBuff{}}, {"WarpHero", effect::WarpBack{{}, 0, 0, 2, 0}}};
  for (const auto& [name, ability] : heroes) {
    const CardRow base = push(db, copy_named(db, "Knight", name));
    CardDef form = copy_named(db, "Knight", std::string(name) + "Form");
    form.elixir = 4;
    form.form_of = base;
    form.ability = AbilityDef{2, 0, 0, false, ability};
    const CardRow f = push(db, form);
    db.hero_form_index.emplace_back(base, f);
  }
  // A spell that lays a troop's formation, and a troop whose members wait one after another.
  push(db, spell_named(db, "TestSummon", 3, shape::Summon{*db.find("Archer"), 1}));
  CardDef stagger = copy_named(db, "Knight", "TestStagger");
  stagger.count = 3;
  stagger.formation.summon_deploy_delay_ms = 100;
  push(db, stagger);
  // A spell with no spell block goes anywhere but on a building; one in troop territory.
  CardDef bare = spell_named(db, "TestBare", 2, shape::AreaEffect{});
  bare.spell.reset();
  push(db, bare);
  CardDef troop_spell = spell_named(db, "TestTroopSpell", 2, shape::AreaEffect{});
  troop_spell.spell->placement = PlacementTroopTerritory{false};
  push(db, troop_spell);
  CardDef dry = spell_named(db, "TestDry", 3, shape::AreaEffect{});
  dry.spell->placement = PlacementAnywhereButWater{};
  push(db, dry);
  // A tunnelling building that comes up as the three-tile one.
  CardDef drill = copy_named(db, "Cannon", "TestDrill");
  drill.collision_radius = 0;
  drill.spawn_pathfind = SpawnPathfindDef{0, *db.find("TestBox3")};
  push(db, drill);
  // A line troop of one member: no line.
  CardDef lone = copy_named(db, "Knight", "TestLineOne");
  lone.formation.summon_width = 18000;
  push(db, lone);
  std::vector<CardRow> forms;
  for (const auto& [base, form] : db.hero_form_index) forms.push_back(form);
  Fixture out;
  out.db = std::make_shared<const CardDb>(std::move(db));
  // The hero units stand on the board for the button tests, though their abilities do not run.
  out.cards = card_table_support::summary_running(out.db, forms);
  return out;
}

}  // namespace

const Fixture& fixture() {
  static const Fixture f = build();
  return f;
}

void set_hand(BattleState& st, Team team, const std::vector<std::string>& names) {
  auto& hand = st.players[side_index(team)].hand;
  hand.assign(kHandSize, kEmptyHandSlot);
  for (std::size_t i = 0; i < names.size() && i < kHandSize; ++i) hand[i] = fixture().row(names[i]);
}

std::int64_t elixir(const BattleState& st, std::int64_t whole) { return whole * st.mana_unit; }

std::unique_ptr<BattleState> battle(const std::vector<std::string>& blue_hand, const std::vector<std::string>& red_hand,
                                    void (*tweak)(Calib&)) {
  const Fixture& f = fixture();
  const ResetObject o = card_table_support::every_row(f.cards);
  ResetArgs a = card_table_support::same_decks(*f.db, card_table_support::plain_deck());
  a.elixir_milli = std::vector<std::int64_t>{10000, 10000};
  auto st = try_new(o, a);
  if (!st) internal_failure("deploy test reset refused: " + st.error());
  if (tweak) tweak((*st)->calib);
  if (!blue_hand.empty()) set_hand(**st, Team::Blue, blue_hand);
  if (!red_hand.empty()) set_hand(**st, Team::Red, red_hand);
  return std::move(*st);
}

}  // namespace kobrant::deploy_test
