// The player objects of the state view: elixir, hand, waiting commands, evolution counters, ability
// buttons, the next card and the tower values, each as the view writes it.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "battle/state_json.hpp"
#include "deploy_support.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace battle_state_view_test {

using namespace deploy_test;

// The view with every card row standing as its own catalogue id and unit type.
json::Value view_of(const BattleState& st, std::array<std::array<std::int32_t, 3>, 2> slots = {{{0, 1, 2}, {0, 1, 2}}}) {
  std::vector<std::int32_t> ids(st.db().cards.size());
  for (std::size_t r = 0; r < ids.size(); ++r) ids[r] = static_cast<std::int32_t>(r);
  const std::vector<std::pair<std::string, json::Value>> none;
  auto text = write_state_json(st, st.db(), StateViewTables{ids, ids, slots, none});
  if (!text) internal_failure(text.error());
  auto doc = json::parse(*text);
  if (!doc) internal_failure(doc.error());
  return std::move(*doc);
}

json::Value blue_player(const BattleState& st) { return view_of(st).find("players")->as_array()->at(0); }

// The entity row of a slot, as compact texts of its 28 columns.
std::vector<std::string> entity_row(const BattleState& st, std::uint32_t slot,
                                    std::array<std::array<std::int32_t, 3>, 2> slots = {{{0, 1, 2}, {0, 1, 2}}}) {
  const std::int64_t uid = 2 * static_cast<std::int64_t>(st.ents.team_seq[slot]) + static_cast<std::int64_t>(st.ents.team[slot]);
  json::Value doc = view_of(st, slots);
  for (const json::Value& r : *doc.find("entities")->as_array())
    if (json::write_compact(r.as_array()->at(0)) == std::to_string(uid)) {
      std::vector<std::string> out;
      for (const json::Value& v : *r.as_array()) out.push_back(json::write_compact(v));
      return out;
    }
  internal_failure("no row for the slot");
}

std::string at(json::Value& player, const char* key) { return json::write_compact(*player.find(key)); }

std::string row(const char* name) { return std::to_string(fixture().row(name)); }

// Names go into the views as JSON strings: the short escapes where JSON has them, other control
// characters as \u00 and two hex digits, everything else as it stands.
TEST(StateView, NamesAreEscapedAsJsonStrings) {
  const struct {
    std::string_view text;
    const char* json;
  } cases[] = {
      {"Knight", R"("Knight")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json) << c.json;
  }
}

TEST(StateView, BluesPlayerObject) {
  auto st = battle({"Knight", "Archer", "TestSpell", "Giant"});
  BattleState& s = *st;
  PlayerState& blue = s.players[0];
  ASSERT_EQ(s.mana_unit % 2, 0);
  blue.mana = 4 * s.mana_unit + s.mana_unit / 2;
  blue.hand[1] = kEmptyHandSlot;
  blue.queue.insert(blue.queue.begin(), fixture().row("Pekka"));
  // A play five ticks from running, a press due now, and a Red play that is not Blue's.
  s.commands.push_back(PendingCommand{Team::Blue, s.tick, s.tick + 5, 3, DeployCommand{fixture().row("Knight"), {100000, 150000}}});
  s.commands.push_back(PendingCommand{Team::Blue, s.tick, s.tick, 2, AbilityCommand{1}});
  s.commands.push_back(PendingCommand{Team::Red, s.tick, s.tick + 2, 4, DeployCommand{fixture().row("Giant"), {100000, 400000}}});
  blue.evo = {EvoCounter{fixture().row("Knight"), fixture().row("Giant"), 2, 2},
              EvoCounter{fixture().row("Archer"), fixture().row("Giant"), 1, 2}};
  // Two heroes standing, one recharging for 7 more ticks (which does not hold back a press).
  for (const auto& [base, recharge] : {std::pair{"DashHero", 0u}, std::pair{"BuffHero", 7u}}) {
    blue.heroes.push_back(fixture().row(base));
    auto id = s.spawn_now(Team::Blue, fixture().row(std::string(base) + "Form"), 11, 100000, 100000, EntityKind::Troop,
                          false);
    ASSERT_TRUE(id);
    s.hero_units.push_back(HeroUnit{*id, false, false, recharge == 0 ? 0 : s.tick + recharge, 0, false});
  }
  s.ents.hp[s.towers[0][1]->index] = -5;

  json::Value p = blue_player(s);
  EXPECT_EQ(at(p, "elixir_milli"), "4500");
  EXPECT_EQ(at(p, "hand"), "[" + row("Knight") + ",-1," + row("TestSpell") + "," + row("Giant") + "]");
  EXPECT_EQ(at(p, "pending_cost"), "5");
  EXPECT_EQ(at(p, "pending"), "[[0," + row("Knight") + ",100000,150000,5,3],[1,5,0,0,0,2]]");
  EXPECT_EQ(at(p, "evo"), "[[" + row("Knight") + ",2,1,2],[" + row("Archer") + ",1,0,2]]");
  EXPECT_EQ(at(p, "abilities"), "[[1,0,2," + row("DashHero") + ",0],[1,0,2," + row("BuffHero") + ",7]]");
  EXPECT_EQ(at(p, "next_card"), row("Pekka"));
  // A tower below 1 hitpoint reads 0.
  auto hp = json::parse(at(p, "tower_hp"));
  EXPECT_EQ(json::write_compact(hp->as_array()->at(1)), "0");
}

TEST(StateView, EntityRowColumns) {
  auto st = battle({"Knight"});
  BattleState& s = *st;
  Entities& e = s.ents;
  ASSERT_EQ(s.calib.tick_ms, 50);
  const CardRow knight = fixture().row("Knight");
  auto mount = s.spawn_now(Team::Blue, fixture().row("Giant"), 11, 120000, 150000, EntityKind::Troop, false);
  auto foe = s.spawn_now(Team::Red, knight, 11, 100000, 400000, EntityKind::Troop, false);
  auto unit = s.spawn_now(Team::Blue, knight, 11, 100000, 150000, EntityKind::Troop, false);
  ASSERT_TRUE(mount && foe && unit);
  const std::uint32_t u = unit->index;
  e.source[u] = kNoCard;
  e.deploy_ms[u] = 120;
  e.stun_ms[u] = 51;
  e.push_active[u] = true;
  e.push_speed[u] = 100;
  e.target[u] = *foe;
  e.buffs[u * 4 + 1] = BuffSlot{1, 700};
  e.attached_to[u] = *mount;
  e.tunnel_dest[u] = Vec2{70000, 80000};
  const auto uid = [&](EntityId id) {
    return std::to_string(2 * static_cast<std::int64_t>(e.team_seq[id.index]) + static_cast<std::int64_t>(e.team[id.index]));
  };
  const auto r = entity_row(s, u);
  EXPECT_EQ(r[3], std::to_string(knight));  // card_id
  EXPECT_EQ(r[4], "-1");                     // tower_slot
  EXPECT_EQ(r[11], "3");                     // deploy_ticks: 120 ms rounded up
  EXPECT_EQ(r[12], "2");                     // stun_ticks: 51 ms rounded up
  EXPECT_EQ(r[13], "5");                     // knockback_ticks: push speed 100 / 25 + 1
  EXPECT_EQ(r[14], "null");                  // a troop's footprint
  EXPECT_EQ(r[15], uid(*foe));               // target_uid
  json::Value name;
  name.v = s.db().buff_names.at(0);
  EXPECT_EQ(r[19], "[[" + json::write_compact(name) + ",700]]");  // the empty first slot is left out
  EXPECT_EQ(r[22], uid(*mount));             // mount_uid
  EXPECT_EQ(r[24], "70000");
  EXPECT_EQ(r[25], "80000");
  EXPECT_EQ(r[27], std::to_string(knight));  // unit_type

  // Gone, the target and the mount read -1; without a tunnel the destination does too.
  e.tunnel_dest[u] = std::nullopt;
  e.push_active[u] = false;
  e.knock_ms[u] = 101;
  ASSERT_TRUE(e.remove(*foe));
  ASSERT_TRUE(e.remove(*mount));
  const auto gone = entity_row(s, u);
  EXPECT_EQ(gone[13], "3");  // knock_ms 101 rounded up
  EXPECT_EQ(gone[15], "-1");
  EXPECT_EQ(gone[22], "-1");
  EXPECT_EQ(gone[24], "-1");
  EXPECT_EQ(gone[25], "-1");

  // A copy shows the card it was made from.
  e.source[u] = fixture().row("Archer");
  EXPECT_EQ(entity_row(s, u)[3], std::to_string(fixture().row("Archer")));

  // A crown tower: no card id, its slot from slot_of_k.
  const std::uint32_t king = s.towers[1][0]->index;
  const auto tower = entity_row(s, king, {{{0, 1, 2}, {2, 0, 1}}});
  EXPECT_EQ(tower[3], "-1");
  EXPECT_EQ(tower[4], "2");
}

TEST(StateView, FlightSpellRows) {
  auto st = battle({"Knight"});
  BattleState& s = *st;
  const CardRow spell = fixture().row("TestSpell");
  for (const std::int32_t delay : {120, -5, -100}) {
    Spell sp;
    sp.team = Team::Red;
    sp.card = spell;
    sp.motion = FlightMotion{{1000, 2000}, {3000, 4000}, {}, delay};
    sp.flown = 6;
    s.spells.push_back(sp);
  }
  json::Value doc = view_of(s);
  const auto& rows = *doc.find("spells")->as_array();
  ASSERT_EQ(rows.size(), 3u);
  const std::string c = std::to_string(spell);
  // team, card_id, motion, x, y, aim_x, aim_y, delay_ticks, travelled, length, hits, ticks_flown
  EXPECT_EQ(json::write_compact(rows[0]), "[1," + c + ",0,1000,2000,3000,4000,3,0,0,0,6]");
  EXPECT_EQ(json::write_compact(rows[1]), "[1," + c + ",0,1000,2000,3000,4000,0,0,0,0,6]");
  EXPECT_EQ(json::write_compact(rows[2]), "[1," + c + ",0,1000,2000,3000,4000,0,0,0,0,6]") << "past its landing by ticks";
}

TEST(StateView, ProjectileRowsNameTheirFirer) {
  auto st = battle({"Knight"});
  BattleState& s = *st;
  const auto shot = [&](std::optional<std::uint16_t> firer, std::int32_t splash) {
    Projectile p;
    p.team = Team::Red;
    p.pos = {1000, 2000};
    p.aim = {3000, 4000};
    p.target = EntityId{4000, 0};  // no live unit
    p.splash = splash;
    p.firer_card = firer;
    s.projectiles.push_back(p);
  };
  shot(fixture().row("Archer"), 0);
  shot(fixture().row("KingTower"), 1500);
  shot(fixture().row("PrincessTower"), 0);
  shot(std::nullopt, 0);
  json::Value doc = view_of(s);
  std::vector<std::string> rows;
  for (const json::Value& r : *doc.find("projectiles")->as_array()) rows.push_back(json::write_compact(r));
  // team, x, y, aim_x, aim_y, target_uid, splash, firer_card_id
  EXPECT_EQ(rows, (std::vector<std::string>{"[1,1000,2000,3000,4000,-1,0," + std::to_string(fixture().row("Archer")) + "]",
                                            "[1,1000,2000,3000,4000,-1,1500,-1]", "[1,1000,2000,3000,4000,-1,0,-1]",
                                            "[1,1000,2000,3000,4000,-1,0,-2]"}));
}

// The first card of the table the predicate holds for.
CardRow first_row(const CardDb& db, auto pred) {
  for (std::size_t r = 0; r < db.cards.size(); ++r)
    if (pred(db.cards[r])) return static_cast<CardRow>(r);
  internal_failure("no card of the kind");
}

TEST(StateView, StatusFlagsAndCharge) {
  auto st = battle({"Knight"});
  BattleState& s = *st;
  Entities& e = s.ents;
  const CardDb& db = s.db();
  const auto put = [&](CardRow row, Team team = Team::Blue) {
    auto id = s.spawn_now(team, row, 11, 100000, 150000, EntityKind::Troop, false);
    if (!id) internal_failure(id.error());
    e.deploy_ms[id->index] = 0;
    return id->index;
  };
  const auto of = [&](std::uint32_t slot) { return EntityState::of(s, slot); };

  const std::uint32_t digger = put(fixture().row("Knight"));
  e.tunnel_dest[digger] = Vec2{1000, 1000};
  EXPECT_EQ(of(digger).status_flags, 1 << 0);
  const std::uint32_t copy = put(fixture().row("Knight"));
  e.cloned[copy] = true;
  EXPECT_EQ(of(copy).status_flags, 1 << 5);
  // Held down: a flier only.
  const std::uint32_t flier = put(fixture().row("Minions"));
  const std::uint32_t walker = put(fixture().row("Knight"));
  e.grounded_ms[flier] = e.grounded_ms[walker] = 300;
  EXPECT_EQ(of(flier).status_flags, 1 << 9);
  EXPECT_EQ(of(walker).status_flags, 0);

  // A charger at half its run-up, then charged.
  const std::uint32_t prince = put(fixture().row("Prince"));
  e.charge_progress[prince] = 0;
  EXPECT_EQ(of(prince).charge, 0);
  e.charged[prince] = true;
  EXPECT_EQ(of(prince).charge, 1000);
  EXPECT_EQ(of(prince).status_flags, 1 << 8);

  // A loading unit: its load over its load time, no more than 1000.
  const CardRow loader = first_row(db, [](const CardDef& c) { return c.load_first_hit && c.load_time_ms > 0 && !c.charge; });
  const std::uint32_t l = put(loader);
  const std::int32_t load = db.card(loader).load_time_ms;
  e.attack_load_ms[l] = load / 4;
  EXPECT_EQ(of(l).charge, std::int64_t{load / 4} * 1000 / load);
  e.attack_load_ms[l] = load * 3;
  EXPECT_EQ(of(l).charge, 1000);

  // A unit whose damage grows: its swing over both stages, while it holds a target.
  const CardRow grower = first_row(db, [](const CardDef& c) {
    return c.variable_damage && !c.charge && !(c.load_first_hit && c.load_time_ms > 0);
  });
  const std::uint32_t g = put(grower);
  const auto& stages = *db.card(grower).variable_damage;
  const std::int32_t both = stages.time1_ms + stages.time2_ms;
  e.attack_ms[g] = stages.time1_ms;
  EXPECT_EQ(of(g).charge, 0);
  e.target[g] = e.id_of(walker);
  EXPECT_EQ(of(g).charge, std::int64_t{stages.time1_ms} * 1000 / both);

  // A hero under its own buff: the ability runs for the buff's time left, in whole ticks.
  const std::uint32_t hero = put(fixture().row("BuffHeroForm"));
  e.buffs[hero * 4 + 2] = BuffSlot{1, 730};
  EXPECT_EQ(of(hero).ability_ticks, 14u);
  EXPECT_TRUE(of(hero).status_flags & (1 << 7));
}

}  // namespace battle_state_view_test
}  // namespace kobrant
