#include <gtest/gtest.h>

#include <functional>

#include "deploy_support.hpp"

namespace kobrant {
namespace deploy_check_test {

using namespace deploy_test;

// A hero unit of the named form standing for Blue, with its button entry.
HeroUnit& stand_hero(BattleState& st, const std::string& base, bool spent, std::uint8_t uses = 0) {
  const CardRow b = fixture().row(base);
  st.players[0].heroes.push_back(b);
  auto id = st.spawn_now(Team::Blue, fixture().row(base + "Form"), 11, 100000, 100000, EntityKind::Troop, false);
  if (!id) internal_failure(id.error());
  st.hero_units.push_back(HeroUnit{*id, spent, false, 0, uses, false});
  return st.hero_units.back();
}

struct ReasonCase {
  const char* name;
  std::function<void(BattleState&)> setup;
  std::uint64_t team;
  std::int64_t slot;
  std::int32_t x;
  std::int32_t y;
  std::uint8_t reason;
};

TEST(DeployCheck, ReasonCodes) {
  const std::vector<ReasonCase> cases = {
      {"legal troop tap", nullptr, 0, 0, 100000, 150000, 0},
      {"bad team before any slot test", nullptr, 2, -1, 0, 0, 1},
      {"negative slot", nullptr, 0, -1, 100000, 150000, 2},
      {"slot past the hand", nullptr, 0, 7, 100000, 150000, 2},
      {"slot past the hand in the lockout", [](BattleState& s) { s.tick = 50; }, 0, 7, 100000, 150000, 13},
      {"negative slot in the lockout", [](BattleState& s) { s.tick = 50; }, 0, -1, 100000, 150000, 2},
      {"tick 89", [](BattleState& s) { s.tick = 89; }, 0, 0, 100000, 150000, 13},
      {"tick 90", [](BattleState& s) { s.tick = 90; }, 0, 0, 100000, 150000, 0},
      {"negative lockout counts as 0", [](BattleState& s) { s.tick = 0; s.calib.deploy_lockout_ticks = -5; }, 0, 0,
       100000, 150000, 0},
      {"game over, bad team too", [](BattleState& s) { s.outcome = Outcome::Draw; }, 5, 0, 0, 0, 10},
      {"overtime drain reached",
       [](BattleState& s) {
         s.overtime = true;
         s.tick = static_cast<std::uint32_t>((s.calib.regular_time_s + s.calib.overtime_s) * 1000 / s.calib.tick_ms);
       },
       0, 0, 100000, 150000, 10},
      {"overtime drain a tick early",
       [](BattleState& s) {
         s.overtime = true;
         s.tick = static_cast<std::uint32_t>((s.calib.regular_time_s + s.calib.overtime_s) * 1000 / s.calib.tick_ms) - 1;
       },
       0, 0, 100000, 150000, 0},
      {"empty slot", [](BattleState& s) { s.players[0].hand[1] = kEmptyHandSlot; }, 0, 1, 100000, 150000, 3},
      {"not enough elixir", [](BattleState& s) { s.players[0].mana = elixir(s, 3) - 1; }, 0, 0, 100000, 150000, 4},
      {"exactly enough elixir", [](BattleState& s) { s.players[0].mana = elixir(s, 3); }, 0, 0, 100000, 150000, 0},
      {"left border", nullptr, 0, 0, 0, 100000, 5},
      {"right border", nullptr, 0, 0, 324000, 100000, 5},
      {"river edge on a water column", nullptr, 0, 0, 162000, 270000, 6},
      {"river edge on a bridge", nullptr, 0, 0, 63000, 270000, 8},
      {"enemy half", nullptr, 0, 0, 162000, 400000, 8},
      {"king block left edge", nullptr, 0, 0, 135000, 50000, 7},
      {"king block right edge relocates", nullptr, 0, 0, 189000, 50000, 0},
      {"nothing to mirror", nullptr, 0, 3, 100000, 150000, 14},
      {"spell anywhere, even the enemy half", nullptr, 0, 2, 162000, 500000, 0},
      {"no hero behind a button", nullptr, 0, 4, 0, 0, 15},
      {"the third button", nullptr, 0, 6, 0, 0, 15},
      {"press in the lockout", [](BattleState& s) { s.tick = 10; }, 0, 5, 0, 0, 13},
      {"dash hero spent: not ready", [](BattleState& s) { stand_hero(s, "DashHero", true); }, 0, 4, 0, 0, 16},
      {"buff hero spent", [](BattleState& s) { stand_hero(s, "BuffHero", true); }, 0, 4, 0, 0, 17},
      {"warp hero with a charge left", [](BattleState& s) { stand_hero(s, "WarpHero", true, 1); }, 0, 4, 0, 0, 16},
      {"warp hero out of charges", [](BattleState& s) { stand_hero(s, "WarpHero", true, 2); }, 0, 4, 0, 0, 17},
      {"ready hero", [](BattleState& s) { stand_hero(s, "BuffHero", false); }, 0, 4, 0, 0, 0},
      {"dead hero", [](BattleState& s) { s.ents.remove(stand_hero(s, "BuffHero", false).id); }, 0, 4, 0, 0, 15},
      {"press without elixir",
       [](BattleState& s) {
         stand_hero(s, "BuffHero", false);
         s.players[0].mana = elixir(s, 1);
       },
       0, 4, 0, 0, 4},
  };
  for (const ReasonCase& c : cases) {
    auto st = battle({"Knight", "Archer", "TestSpell", "TestMirror"});
    if (c.setup) c.setup(*st);
    EXPECT_EQ(st->check_deploy(c.team, c.slot, c.x, c.y), c.reason) << c.name;
  }
}

TEST(DeployCheck, EnemyTowerRectsFollowTheLiveTowers) {
  auto st = battle({"Knight"});
  const auto rects = st->enemy_tower_rects(Team::Blue);
  ASSERT_EQ(rects.size(), 3u);
  // Just inside the corner of the Red princess tower's rect, on Red's half.
  const Rect& r = rects[2];
  ASSERT_LT(r.min.y, 320000);
  const Vec2 tap{r.min.x + 1000, 320000};
  EXPECT_EQ(st->check_deploy(0, 0, tap.x, tap.y), 8);
  ASSERT_TRUE(st->ents.remove(*st->towers[1][2]));
  EXPECT_EQ(st->enemy_tower_rects(Team::Blue).size(), 2u);
  EXPECT_NE(st->check_deploy(0, 0, tap.x, tap.y), 8);
}

TEST(DeployCheck, WaitingCommandsReserveElixirAndBlockTheirCard) {
  auto st = battle({"Knight", "Knight", "Giant", "Archer"});
  st->command_delay_ticks[0] = 21;
  st->players[0].mana = elixir(*st, 7) - 1;
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, Vec2{100000, 150000}));
  // The same card in another slot, even with elixir to spare.
  EXPECT_EQ(st->check_deploy(0, 1, 100000, 150000), 18);
  // A 5-elixir Giant behind a waiting 3-elixir Knight needs 8.
  const auto giant = st->check_deploy_slot(Team::Blue, 2, Vec2{100000, 150000});
  ASSERT_FALSE(giant);
  EXPECT_EQ(giant.error(), DeployError::not_enough_elixir(6, 8));
  // While the tick runs a delayed command, the waiting queue is not consulted.
  st->running_delayed = true;
  EXPECT_TRUE(st->check_deploy_slot(Team::Blue, 1, Vec2{100000, 150000}));
}

TEST(DeployCheck, MirrorAndVariantResolution) {
  auto st = battle({"TestMirror", "TestVariant", "Knight"});
  const Fixture& f = fixture();
  EXPECT_EQ(st->hand_costs(Team::Blue), (std::array<std::int32_t, 4>{-1, 5, 3, -1}));
  st->players[0].last_played = f.row("Giant");
  auto m = st->resolve_play(Team::Blue, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (PlayResolution{12, 6, f.row("TestMirror"), f.row("Giant")}));

  // Options 6000 then 3000 thousandths: the first met wins, else the last.
  struct Case {
    std::int64_t milli;
    VariantTriggerCompare compare;
    const char* form;
  };
  for (const Case& c : {Case{5500, VariantTriggerCompare::AtLeast, "Knight"},
                        Case{6000, VariantTriggerCompare::AtLeast, "Giant"},
                        Case{6000, VariantTriggerCompare::GreaterThan, "Knight"},
                        Case{2000, VariantTriggerCompare::AtLeast, "Knight"}}) {
    st->players[0].mana = c.milli * st->mana_unit / 1000;
    st->calib.variant_trigger_compare = c.compare;
    auto v = st->resolve_play(Team::Blue, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->card, f.row(c.form)) << c.milli;
  }
  // With 2 elixir the last option is played and the elixir test refuses it.
  EXPECT_EQ(st->check_deploy(0, 1, 100000, 150000), 4);
}

TEST(DeployCheck, ErrorTextsAndCodes) {
  EXPECT_EQ(debug_text(DeployError::too_early(89, 90)), "TooEarly { tick: 89, until: 90 }");
  EXPECT_EQ(debug_text(DeployError::not_enough_elixir(3, 7)), "NotEnoughElixir { have: 3, need: 7 }");
  EXPECT_EQ(debug_text(DeployError::unsupported_card("A\"b", "why")), "UnsupportedCard(\"A\\\"b\", \"why\")");
  EXPECT_EQ(debug_text(DeployError::of(DeployErrorKind::Occupied)), "Occupied");
  EXPECT_EQ(reason_code(DeployError::of(DeployErrorKind::NotInHand)), 12);
  EXPECT_EQ(reason_code(DeployError::of_zone(Zone::NoDeploy)), 7);
  EXPECT_EQ(reason_code(DeployError::of(DeployErrorKind::CardPending)), 18);
}

TEST(DeployCheck, TheFormsAHandCardPlays) {
  auto st = battle({"Knight", "DashHero", "TestMirror", "Archer"});
  const Fixture& f = fixture();
  PlayerState& blue = st->players[0];
  // An evolution counter whose plays reach its cycles plays the form, at the card's own cost.
  blue.evo = {EvoCounter{f.row("Knight"), f.row("Giant"), 2, 2}};
  auto evolved = st->resolve_play(Team::Blue, 0);
  ASSERT_TRUE(evolved);
  EXPECT_EQ(evolved->card, f.row("Giant"));
  EXPECT_EQ(evolved->cost, f.db->card(f.row("Knight")).elixir);
  blue.evo[0].plays = 1;
  EXPECT_EQ(st->resolve_play(Team::Blue, 0)->card, f.row("Knight"));
  // A hero plays its hero form, at the form's cost.
  blue.heroes = {f.row("DashHero")};
  auto hero = st->resolve_play(Team::Blue, 1);
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->card, f.row("DashHeroForm"));
  EXPECT_EQ(hero->cost, 4);
  // A Mirror whose copy has no such level.
  blue.last_played = f.row("Knight");
  st->card_level[0] = 40;
  auto mirror = st->resolve_play(Team::Blue, 2);
  ASSERT_FALSE(mirror);
  EXPECT_EQ(mirror.error().kind, DeployErrorKind::InvalidLevel);
}

TEST(DeployCheck, TheTerritoryOfABuildingAndOfASpellThatRefusesWater) {
  auto st = battle({"Cannon", "TestDry"});
  // Past the river, where Red's left princess tower stood: still not a building's own half.
  ASSERT_TRUE(st->ents.remove(*st->towers[1][1]));
  EXPECT_EQ(st->check_deploy(0, 0, 50000, 330000), 8);
  EXPECT_EQ(st->check_deploy(0, 1, 162000, 280000), 6);
  EXPECT_EQ(st->check_deploy(0, 1, 162000, 400000), 0);
  // It goes on no-deploy ground too.
  EXPECT_EQ(st->check_deploy(0, 1, 9000, 9000), 0);
}

TEST(DeployCheck, ASpellBlockedByBuildingsAndAClampedSpell) {
  auto st = battle({"TestBare", "TestTroopSpell"});
  // On the Red king's circle, and on Blue's.
  EXPECT_EQ(st->check_deploy(0, 0, 162000, 522000), 9);
  EXPECT_EQ(st->check_deploy(0, 0, 130000, 50000), 9);
  EXPECT_EQ(st->check_deploy(0, 0, 100000, 150000), 0);
  // Under the static footprints a king tower takes its whole block, and only that.
  st->calib.footprint_model = FootprintModel::StaticBitmap;
  EXPECT_EQ(st->check_deploy(0, 0, 136000, 28000), 9);
  EXPECT_EQ(st->check_deploy(0, 0, 130000, 50000), 0);
  // A troop-territory spell on the enemy half is refused, or taken back to the legal edge.
  EXPECT_EQ(st->check_deploy(0, 1, 162000, 400000), 8);
  st->calib.illegal_spell_tap = IllegalSpellTap::ClampToLegalEdge;
  EXPECT_EQ(st->check_deploy(0, 1, 162000, 400000), 0);
}

TEST(DeployCheck, ATroopTapOnABridgeIntoAnOpenLaneStands) {
  auto st = battle({"Knight"});
  st->calib.illegal_troop_tap = IllegalTroopTap::Client15535ClampToLegalEdge;
  const CardRow knight = fixture().row("Knight");
  // The lane beyond is held by Red's left princess tower: taken back to Blue's last legal tile.
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {63000, 290000}, true), (Vec2{63000, 261000}));
  // Once it has fallen the tap stands, snapped.
  ASSERT_TRUE(st->ents.remove(*st->towers[1][1]));
  EXPECT_EQ(st->resolve_point_with(Team::Blue, knight, {63000, 290000}, true), (Vec2{63000, 297000}));
}


}  // namespace
}  // namespace kobrant
