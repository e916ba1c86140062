// A small card set and reset helpers shared by the battle tests.
#include "battle_support.hpp"

namespace kobrant::battle_test {

// Builds the card set once, in a function-local static, and hands back that same shared pointer on
// every call. The set is const, so a test that needs changed cards copies it with
// make_shared<CoreCards>(*cards()) and points its state at the copy. Rows follow push order: the
// two towers at 0 and 1, the eight troops of the loop at 2 to 9, then the rows 10 to 20 noted
// beside each push.
std::shared_ptr<const CoreCards> cards() {
  static const auto db = [] {
    auto c = std::make_shared<CoreCards>();
    const auto ladder = core_common_ladder();
    auto base = [&](std::string name, CoreCardKind kind, std::int32_t hp) {
      CoreCard k;
      k.name = std::move(name);
      k.kind = kind;
      k.ladder = ladder;
      k.hitpoints = hp;
      k.collision_radius = 9000;
      return k;
    };
    CoreCard king = base("KingTower", CoreCardKind::Building, 2400);
    king.no_deploy_size = Vec2{18 * 18000, 16 * 18000};
    c->push(king);
    CoreCard princess = base("PrincessTower", CoreCardKind::Building, 1400);
    princess.no_deploy_size = Vec2{11 * 18000, 21 * 18000};
    c->push(princess);
    // Knight lands on row 2 and Archer on row 3. The links at the end of the lambda, and every
    // test that names a card by number, rely on this order.
    for (const char* n : {"Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "HogRider", "Wizard"}) {
      CoreCard t = base(n, CoreCardKind::Troop, 600);
      t.speed = 60;
      t.deploy_time_ms = 1000;
      c->push(t);
    }
    c->push(base("Fireball", CoreCardKind::Spell, 0));  // 10
    CoreCard golem = base("ElixirBlob", CoreCardKind::Troop, 100);
    golem.mana = CoreMana{2, 0, std::nullopt};
    c->push(golem);  // 11
    CoreCard blob3 = base("ElixirBlob3", CoreCardKind::Troop, 100);
    blob3.mana = CoreMana{3, 1000, std::nullopt};
    c->push(blob3);  // 12
    CoreCard evo = base("EvoKnight", CoreCardKind::Troop, 600);
    evo.is_evolved_form = true;
    const auto evo_row = c->push(evo);  // 13
    CoreCard hero = base("HeroKnight", CoreCardKind::Troop, 600);
    hero.is_hero_form = true;
    const auto hero_row = c->push(hero);  // 14
    CoreCard bat = base("Bat", CoreCardKind::Troop, 50);
    bat.summon_only = true;
    bat.flying_height = 1;
    c->push(bat);  // 15
    CoreCard miner = base("Miner", CoreCardKind::Troop, 600);
    miner.spawn_pathfind = true;
    c->push(miner);  // 16
    CoreCard omit = base("Omitted", CoreCardKind::Troop, 600);
    omit.omit_from_starting_hand = true;
    c->push(omit);  // 17
    CoreCard spawner = base("Hut", CoreCardKind::Building, 600);
    spawner.unbuilt = "a unit spawner";
    c->push(spawner);  // 18
    CoreCard legend = base("Legend", CoreCardKind::Troop, 600);
    legend.rarity = "Legendary";
    legend.relative_level = 8;
    legend.level_count = 8;
    legend.level_base = 1;
    c->push(legend);  // 19
    CoreCard life = base("Sprite", CoreCardKind::Troop, 100);
    life.lifetime_ms = 30000;
    c->push(life);  // 20
    // The links use the rows that push returned for EvoKnight and HeroKnight, so they stay right
    // if those pushes move. Only Knight gets the forms, and only Archer gets an evolution refusal
    // text.
    auto& knight = c->cards[2];
    knight.evolution = evo_row;
    knight.hero_form = hero_row;
    c->cards[3].evolution_refusal = "no engine";
    return std::shared_ptr<const CoreCards>(std::move(c));
  }();
  return db;
}

// Catalogue ids are card rows.
ResetObject object(const Calib* own) {
  ResetObject o;
  o.cards = cards();
  // Catalogue id r is card row r, so a row number can be used wherever a catalogue id is expected.
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.own_calib = own;
  o.card_level = 1;
  o.tower_level = 1;
  return o;
}

ResetArgs plain_args() {
  ResetArgs a;
  a.seed = 42;
  // Both decks are rows 2 to 9, the eight plain troops, with Red's in reverse order. The seed is
  // fixed at 42.
  a.decks = {{2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2}};
  return a;
}

// A refused reset ends the test through internal_failure with the refusal text, so callers always
// get a usable state. When own is non-null it goes in as own_calib.
std::unique_ptr<BattleState> reset_or_die(const ResetArgs& args, const Calib* own) {
  auto r = try_new(object(own), args);
  if (!r) internal_failure("test reset refused: " + r.error());
  return std::move(*r);
}

}  // namespace kobrant::battle_test
