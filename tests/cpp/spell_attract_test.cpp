// Areas in flight that pull: which spells are pull sources on a tick, and a pulling area
// dragging a troop in a running battle.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "card/card_db.hpp"
#include "combat/path_step.hpp"
#include "combat_support.hpp"
#include "fixed/vec2.hpp"
#include "move/attract.hpp"
#include "move/pass_parts.hpp"
#include "spell/cast.hpp"
#include "spell/step.hpp"

namespace kobrant {
namespace spell_attract_test {

using combat_test::Board;

// Per tick, before the spells step: whether the unit is pulled, and toward the centre.
std::vector<bool> pulled_ticks(Board& b, EntityId unit, Vec2 centre) {
  BattleState& st = *b.st;
  std::vector<bool> out;
  for (int guard = 0; guard < 200 && !st.spells.empty(); ++guard) {
    move16402::PassLists lists;
    move16402::attract_pre_pass(st, lists);
    const Vec2 pull = lists.pull[unit.index];
    out.push_back(lists.pull_n[unit.index] > 0);
    if (out.back()) {
      const Vec2 to = Vec2::checked_sub(centre, st.ents.pos[unit.index]);
      EXPECT_GT(std::int64_t{pull.x} * to.x + std::int64_t{pull.y} * to.y, 0) << "toward the centre";
    }
    st.dmg.hits.clear();
    st.effects.clear();
    st.scratch.outcomes.clear();
    spell::SpellPass pass = spell::battle_pass(st, *b.db);
    spell::step_spells(pass, st.spells);
  }
  return out;
}

TEST(SpellAttract, TheLawPullsEveryUnitInsideBySpeedAndPercent) {
  // A ground source of radius 36000 at 50 %: a Knight (speed 60 native) exactly touching its edge
  // is pulled 30 native toward the centre, one a subtile beyond is not, nor a friend of an
  // enemies-only source.
  auto b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const Vec2 c{150000, 300000};
  const EntityId touching = b.put(Team::Red, "Knight", {c.x + 36000 + 9000, c.y});
  const EntityId beyond = b.put(Team::Red, "Knight", {c.x, c.y - 36000 - 9000 - 1});
  const EntityId own = b.put(Team::Blue, "Knight", {c.x, c.y + 1000});
  st.ents.speed[touching.index] = st.ents.speed[beyond.index] = st.ents.speed[own.index] = 1080;
  const move16402::AttractSource source{c, 36000, 50, Team::Blue, true, false, false, true};
  move16402::PassLists lists;
  move16402::attract_law(st, std::span<const move16402::AttractSource>(&source, 1), lists);
  EXPECT_EQ(lists.pull[touching.index], (Vec2{-30, 0}));
  EXPECT_EQ(lists.pull_n[touching.index], 1);
  EXPECT_EQ(lists.pull[beyond.index], Vec2{});
  EXPECT_EQ(lists.pull_n[beyond.index], 0);
  EXPECT_EQ(lists.pull_n[own.index], 0);
}

// A pulsing area pulls on each tick it pulses; one tick later under the other onset, living on
// one step past its life for the last pull.
TEST(SpellAttract, APulsingAreaPullsOnTheTicksOfItsLife) {
  for (const AttractOnset onset : {AttractOnset::AreaFirstTick, AttractOnset::ClientNextTick}) {
    Board b = combat_test::board({}, [&](Calib& c) { c.attract_onset = onset; });
    b.clear_towers();
    BattleState& st = *b.st;
    const Vec2 centre{90000, 300000};
    const EntityId enemy = b.put(Team::Red, "Knight", {120000, 300000});
    const EntityId own = b.put(Team::Blue, "Knight", {60000, 300000});
    const EntityId far = b.put(Team::Red, "Knight", {90000, 420000});
    ASSERT_TRUE(spell::cast(*b.db, st.calib, st.arena, Team::Blue, b.row("Tornado"), 11, centre, 0, st.spells));
    const auto& area = *b.db->card(b.row("Tornado")).spell->shape.get<shape::PulsingAreaEffect>();
    const std::size_t pulses = static_cast<std::size_t>(area.life_ms / st.calib.tick_ms);
    std::vector<bool> want(pulses, true);
    if (onset == AttractOnset::ClientNextTick) want.insert(want.begin(), false);
    EXPECT_EQ(pulled_ticks(b, enemy, centre), want) << static_cast<int>(onset);

    // An enemies-only area spares its own side; a unit outside it is not pulled.
    ASSERT_TRUE(spell::cast(*b.db, st.calib, st.arena, Team::Blue, b.row("Tornado"), 11, centre, 0, st.spells));
    move16402::PassLists lists;
    move16402::attract_pre_pass(st, lists);
    EXPECT_EQ(lists.pull_n[enemy.index], onset == AttractOnset::AreaFirstTick ? 1 : 0);
    EXPECT_EQ(lists.pull_n[own.index], 0);
    EXPECT_EQ(lists.pull_n[far.index], 0);
  }
}

// The buff row an area card's hit applies.
BuffRow area_buff(const CardDb& db, const char* name) {
  for (const CardDef& c : db.cards)
    if (c.name == name) return c.spell->shape.get<shape::PulsingAreaEffect>()->hit.buff->buff;
  throw std::runtime_error("no such card");
}

// An attached area pulls from where it is, with the first of its hit's buffs that pulls.
TEST(SpellAttract, AnAttachedAreaPullsTowardItsPoint) {
  Board b = combat_test::board([](CardDb& db) {
    AttachedArea area;
    area.hit.radius = 60000;
    area.hit.hits_ground = true;
    area.hit.only_enemies = true;
    area.hit.buff = BuffApply{area_buff(db, "Poison"), 500};
    area.hit.buff2 = BuffApply{area_buff(db, "Tornado"), 500};
    area.life_ms = 500;
    area.hit_speed_ms = 100;
    combat_test::card(db, "Archer").ability = AbilityDef{0, 0, 0, false, effect::Areas{{area}, {0}}};
  });
  b.clear_towers();
  BattleState& st = *b.st;
  const Vec2 at{90000, 250000};
  const EntityId parent = b.put(Team::Blue, "Knight", at);
  const EntityId enemy = b.put(Team::Red, "Knight", {90000, 290000});
  auto spell =
      spell::attached_spell(*b.db, 0, st.calib.buff_pulse_amount, Team::Blue, b.row("Archer"), 11, parent, at, 0);
  ASSERT_TRUE(spell) << spell.error();
  st.spells.push_back(*spell);
  EXPECT_EQ(pulled_ticks(b, enemy, at), std::vector<bool>(10, true)) << "a pull on each tick of its life";

  st.spells.push_back(*spell);
  move16402::PassLists lists;
  move16402::attract_pre_pass(st, lists);
  Vec2 want{0, (at.y - 290000) / 18};
  const std::int32_t speed = st.ents.speed[enemy.index];
  move16402::normalize_to(want, b.db->buffs[area_buff(*b.db, "Tornado")].attract_pct * (speed / 18) / 100);
  EXPECT_EQ(lists.pull[enemy.index], want);
}

// In a running battle a Tornado drags a troop toward its centre.
TEST(SpellAttract, ATornadoDragsATroopInABattle) {
  const Vec2 centre{90000, 330000};
  const auto run = [&](bool cast) {
    Board b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId knight = b.put(Team::Red, "Knight", {150000, 330000});
    if (cast) {
      EXPECT_TRUE(spell::cast(*b.db, st.calib, st.arena, Team::Blue, b.row("Tornado"), 11, centre, 0, st.spells));
    }
    for (int t = 0; t < 20; ++t) st.tick_once();
    EXPECT_TRUE(st.ents.is_live(knight));
    return dist2(st.ents.pos[knight.index], centre);
  };
  const std::int64_t free = run(false), dragged = run(true);
  EXPECT_LT(dragged * 4, free) << "the Tornado pulled the knight more than halfway in";
}

}  // namespace spell_attract_test
}  // namespace kobrant
