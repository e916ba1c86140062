// Who a landing reaches: the squares of towers and buildings, and the bombs of a barrage.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat_support.hpp"
#include "spell/impact.hpp"
#include "spell/step.hpp"

namespace kobrant {
namespace spell_impact_test {

using combat_test::Board;

// The hits one landing at `at` makes.
std::vector<Hit> land(Board& b, const char* card, Vec2 at, const SpellHit& hit, std::int32_t damage = 101) {
  // Clears earlier hits so that the result holds only this landing. A new pass is built from the
  // current state on each call.
  BattleState& st = *b.st;
  st.dmg.hits.clear();
  spell::SpellPass pass = spell::battle_pass(st, *b.db);
  spell::impact(pass.w, Team::Blue, b.row(card), 11, at, hit, damage, 0, {});
  return st.dmg.hits;
}

// A ground-only hit whose crown percent of 100 leaves tower damage unscaled.
SpellHit ground_hit(std::int32_t radius) {
  SpellHit hit;
  hit.radius = radius;
  hit.hits_ground = true;
  hit.crown_pct = 100;
  return hit;
}

// A crown tower is a square of half side 18000 and a building a square of half side its radius,
// each reached strictly inside the spell's radius.
TEST(SpellImpact, SquareReach) {
  struct Case {
    const char* name;
    bool tower;
    std::int32_t beyond_x, beyond_y;  // past the square's edge, each axis
    bool reached;
  };
  // The spell radius is 9000. Landing exactly 9000 past the square's edge misses, and 8999
  // reaches, so reach is strict.
  const Case cases[] = {
      {"tower, on the circle", true, 9000, 0, false},
      {"tower, just inside", true, 8999, 0, true},
      {"building, on the circle", false, 9000, 0, false},
      {"building, just inside", false, 8999, 0, true},
      // Off the corner: the circle round the centre misses it, the square does not.
      {"building, off its corner", false, 6300, 6300, true},
  };
  for (const Case& c : cases) {
    Board b = combat_test::board();
    std::uint32_t target = 0;
    std::int32_t half = 18000;
    if (c.tower) {
      // `towers[1][1]` is the same slot that `Eligible` uses for an enemy tower of the Blue
      // caster.
      target = b.st->towers[1][1]->index;
    } else {
      b.clear_towers();
      target = b.put(Team::Red, "Cannon", {160000, 300000}).index;
      // A building's half side is its own radius, not the 18000 of a tower.
      half = b.st->ents.radius[target];
    }
    const Vec2 t = b.st->ents.pos[target];
    // The y term moves the point down to the square's lower edge only for the corner case. Every
    // other case lands level with the centre.
    const auto hits = land(b, "Fireball", {t.x - half - c.beyond_x, t.y - half * (c.beyond_y > 0) - c.beyond_y},
                           ground_hit(9000));
    EXPECT_EQ(hits.size(), c.reached ? 1u : 0u) << c.name;
  }
}

// A barrage's bombs reach 36000 past a unit's edge, pass over a unit that holds or is about to
// take their buff, and deal a crown tower the barrage's own crown damage at the card's level, or
// no hit at all when that is below 1.
TEST(SpellImpact, BarrageBombs) {
  // Gives Fireball an evolution barrage, so a Fireball landing acts as a barrage bomb while Arrows
  // stays plain.
  const auto barrage_board = [](std::int32_t crown_damage = 200) {
    Board b = combat_test::board([&](CardDb& db) {
      CardDef& c = combat_test::card(db, "Fireball");
      c.evo = EvoDef{};
      c.evo->barrage = BarrageDef{};
      c.evo->barrage->crown_damage = crown_damage;
    });
    return b;
  };
  SpellHit hit = ground_hit(36000);
  {
    Board b = barrage_board();
    b.clear_towers();
    const EntityId knight = b.put(Team::Red, "Knight", {160000, 300000});
    // Landing exactly at 36000 plus the knight's radius still hits and one unit further misses, so
    // this reach includes its edge, unlike the squares.
    const std::int32_t edge = 36000 + b.st->ents.radius[knight.index];
    EXPECT_EQ(land(b, "Fireball", {160000 - edge, 300000}, hit).size(), 1u);
    EXPECT_EQ(land(b, "Fireball", {160000 - edge - 1, 300000}, hit).size(), 0u);
  }
  {
    Board b = barrage_board();
    b.clear_towers();
    const EntityId knight = b.put(Team::Red, "Knight", {160000, 300000});
    const BuffRow row = 0;
    hit.buff = BuffApply{row, 1000};
    EXPECT_EQ(land(b, "Fireball", {160000, 300000}, hit).size(), 1u);
    BuffHit waiting;
    waiting.target = knight;
    waiting.buff = row;
    // A pending `BuffHit` of the same row in `effects.buffs` is enough for the bomb to skip the
    // knight.
    b.st->effects.buffs.push_back(waiting);
    EXPECT_EQ(land(b, "Fireball", {160000, 300000}, hit).size(), 0u) << "a buff on its way";
    b.st->effects.buffs.clear();
    // The knight's held slot 2 is given the id row + 1, and with that the bomb skips it as holding
    // the buff.
    b.st->ents.buff(knight.index, 2).id = row + 1;
    EXPECT_EQ(land(b, "Fireball", {160000, 300000}, hit).size(), 0u) << "a buff held";
    // A plain card's landing does not look.
    EXPECT_EQ(land(b, "Arrows", {160000, 300000}, hit).size(), 1u);
    // The buff is removed so that the later blocks land without it.
    hit.buff.reset();
  }
  {
    Board b = barrage_board();
    const std::uint32_t tower = b.st->towers[1][1]->index;
    const auto pct = level_multiplier(*b.db, b.row("Fireball"), 11);
    ASSERT_TRUE(pct);
    // The 5000 damage passed in is ignored on the tower. The hit is the barrage's 200 crown damage
    // scaled by the level percent.
    const auto hits = land(b, "Fireball", b.st->ents.pos[tower], hit, 5000);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].amount, 200 * *pct / 100);
  }
  {
    Board b = barrage_board(0);
    const std::uint32_t tower = b.st->towers[1][1]->index;
    // With a barrage crown damage of 0, the tower gets no hit at all rather than a hit of 0.
    EXPECT_EQ(land(b, "Fireball", b.st->ents.pos[tower], hit, 5000).size(), 0u);
  }
  {
    // A barrage's push takes its first step on the tick it lands; a plain card's waits.
    Board b = barrage_board();
    b.clear_towers();
    b.put(Team::Red, "Knight", {160000, 300000});
    SpellHit push = ground_hit(36000);
    push.knockback = KnockbackDef{1000};
    for (const char* card : {"Fireball", "Arrows"}) {
      b.st->effects.knocks.clear();
      land(b, card, {160000, 290000}, push);
      ASSERT_EQ(b.st->effects.knocks.size(), 1u) << card;
      // Only Fireball's knock is marked `now`. The Arrows knock waits.
      EXPECT_EQ(std::get<KnockPush>(b.st->effects.knocks[0]).now, std::string_view(card) == "Fireball") << card;
    }
  }
}

// Three buffs of the test's own: a pulse timed from its area and bound to it, a plain one with a
// crown figure, and one whose crown figure is below 0.
struct BuffRows {
  // Rows filled in by `add_buffs`, for tests that need buffs of their own.
  BuffRow timed, plain, negative;
};

BuffRows add_buffs(CardDb& db) {
  BuffDef timed;
  timed.damage_per_second = 40;
  timed.hit_frequency_ms = 1000;
  timed.hit_tick_from_source = true;
  timed.controlled_by_parent = true;
  BuffDef plain;
  plain.speed_pct = -30;
  plain.crown_hit = 10;
  BuffDef negative;
  negative.speed_pct = -20;
  negative.crown_hit = -5;
  const auto row = [&](const BuffDef& d) {
    // Each buff is appended, so its row is the table size less one, and the three rows follow one
    // another at the end.
    db.buffs.push_back(d);
    return static_cast<BuffRow>(db.buffs.size() - 1);
  };
  return BuffRows{row(timed), row(plain), row(negative)};
}

TEST(SpellImpact, LandingBuffs) {
  BuffRows rows{};
  Board b = combat_test::board([&](CardDb& db) { rows = add_buffs(db); });
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId knight = b.put(Team::Red, "Knight", {160000, 300000});
  const auto pct = level_multiplier(*b.db, b.row("Fireball"), 11);
  ASSERT_TRUE(pct);
  // A radius of 3000 reaches the knight 1000 away from the landing point at 159000.
  SpellHit hit = ground_hit(3000);
  hit.buff = BuffApply{rows.timed, 3000};
  hit.buff2 = BuffApply{rows.plain, 2000};
  hit.caps_buff_time = true;
  hit.controls_buff = true;
  const Vec2 area{159000, 300000};
  const auto landing = [&](const spell::ImpactContext& ctx) {
    st.effects.buffs.clear();
    spell::SpellPass pass = spell::battle_pass(st, *b.db);
    // The 7 passed here comes back as the timed buff's `pulse_amount`. The plain buff, having no
    // damage per second, gets 0.
    spell::impact(pass.w, Team::Blue, b.row("Fireball"), 11, area, hit, 0, 7, ctx);
    return st.effects.buffs;
  };

  // An area that lives on: 1000 ms left, a hit every 500 ms, 120 ms old.
  const auto lives_on = landing(spell::ImpactContext{1, area, 120, 1000, 500});
  ASSERT_EQ(lives_on.size(), 2u);
  const BuffHit& first = lives_on[0];
  const BuffHit& second = lives_on[1];
  EXPECT_EQ(first.target, knight);
  EXPECT_EQ(first.buff, rows.timed);
  EXPECT_EQ(first.pulse_amount, 7);
  EXPECT_EQ(first.src_level, 11);
  EXPECT_EQ(first.time_ms, 1450);  // 1000 - 50 + 500
  // 880 is the timed buff's 1000 ms period less the area's 120 ms age, since its pulses are timed
  // from the source.
  EXPECT_EQ(first.first_pulse_ms, 880);
  EXPECT_EQ(first.source, area);
  EXPECT_EQ(first.crown_amount, 0);
  EXPECT_EQ(second.buff, rows.plain);
  EXPECT_EQ(second.pulse_amount, 0);
  // `caps_buff_time` cuts the plain buff's 2000 down to the same 1450 as the timed buff.
  EXPECT_EQ(second.time_ms, 1450);
  EXPECT_FALSE(second.first_pulse_ms);
  EXPECT_FALSE(second.source) << "not bound to the area";
  // Only the plain buff has a crown figure, 10, which is scaled by the level percent. The timed
  // buff's is 0.
  EXPECT_EQ(second.crown_amount, 10 * *pct / 100);

  // A plain landing: the times as given, nothing bound to the point.
  const auto plain = landing(spell::ImpactContext{});
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].time_ms, 3000);
  EXPECT_FALSE(plain[0].first_pulse_ms);
  EXPECT_FALSE(plain[0].source);
  EXPECT_EQ(plain[1].time_ms, 2000);

  hit.controls_buff = false;
  // Without `controls_buff`, even a landing from a living area binds nothing to its point.
  EXPECT_FALSE(landing(spell::ImpactContext{1, area, 120, 1000, 500})[0].source);
  hit.buff2 = BuffApply{rows.negative, 2000};
  // A crown figure below 0 gives a crown amount of 0, not a negative one.
  EXPECT_EQ(landing(spell::ImpactContext{})[1].crown_amount, 0);
}

TEST(SpellImpact, BuffsOnThePrimaryTargetOnly) {
  BuffRows rows{};
  Board b = combat_test::board([&](CardDb& db) { rows = add_buffs(db); },
                               [](Calib& c) { c.target_buff_on_splash = TargetBuffOnSplash::PrimaryTargetOnly; });
  b.clear_towers();
  BattleState& st = *b.st;
  // From a landing at 297000, `near` is 1000 away, `level` 7000 and `far` 13000, all inside the
  // radius of 20000.
  const EntityId far = b.put(Team::Red, "Knight", {160000, 310000});
  const EntityId near = b.put(Team::Red, "Knight", {160000, 296000});
  const EntityId level = b.put(Team::Red, "Knight", {160000, 304000});
  SpellHit hit = ground_hit(20000);
  hit.buff = BuffApply{rows.plain, 2000};
  hit.buff2 = BuffApply{rows.negative, 2000};
  const auto landing = [&](Vec2 at) {
    st.effects.buffs.clear();
    spell::SpellPass pass = spell::battle_pass(st, *b.db);
    spell::impact(pass.w, Team::Blue, b.row("Arrows"), 11, at, hit, 50, 0, {});
    std::vector<EntityId> got;
    for (const BuffHit& h : st.effects.buffs) got.push_back(h.target);
    return got;
  };
  // Both buffs go to the nearest knight alone. The damage hits were not cleared before this first
  // landing, so all three hits counted below are its own.
  EXPECT_EQ(landing({160000, 297000}), (std::vector<EntityId>{near, near}));
  EXPECT_EQ(st.dmg.hits.size(), 3u) << "the damage reaches all three";
  // Two equally near: the lower slot (freed slots are taken again, so not the order put down).
  const EntityId low = near.index < level.index ? near : level;
  // From 300000, `near` and `level` are both 4000 away.
  EXPECT_EQ(landing({160000, 300000}), (std::vector<EntityId>{low, low}));
  EXPECT_NE(far, near);
}

TEST(SpellImpact, KnockKinds) {
  Board b = combat_test::board([](CardDb& db) { combat_test::card(db, "Knight").ignore_pushback = true; });
  b.clear_towers();
  BattleState& st = *b.st;
  b.put(Team::Red, "Knight", {160000, 300000});
  SpellHit hit = ground_hit(3000);
  for (const bool all : {false, true}) {
    // Knight ignores pushback, so a knock is queued only when the second field, `all`, is set.
    hit.knockback = KnockbackDef{1800, all};
    st.effects.knocks.clear();
    spell::SpellPass pass = spell::battle_pass(st, *b.db);
    spell::impact(pass.w, Team::Blue, b.row("Arrows"), 11, {159000, 300000}, hit, 50, 0, {});
    EXPECT_EQ(st.effects.knocks.size(), all ? 1u : 0u) << all;
  }
  ASSERT_EQ(st.effects.knocks.size(), 1u);
  const auto& push = std::get<KnockPush>(st.effects.knocks[0]);
  // The source is the landing point divided by 18, and the strength is 1800 / 18 = 100.
  EXPECT_EQ(push.src, (Vec2{159000 / 18, 300000 / 18}));
  EXPECT_EQ(push.strength, 100);
  // Arrows is a plain card, so its push is not marked to act now.
  EXPECT_FALSE(push.now);
}

TEST(SpellImpact, Eligible) {
  enum Who { EnemyTroop, OwnTroop, OwnBuilding, OwnTower, EnemyBuilding, EnemyTower };
  struct Case {
    const char* name;
    Who who;
    void (*hit)(SpellHit&);
    void (*unit)(Board&, EntityId);
    OwnSideAreaScope scope;
    bool eligible;
  };
  const auto none = [](SpellHit&) {};
  const auto as_is = [](Board&, EntityId) {};
  const auto own = [](SpellHit& h) { h.only_own_troops = true; };
  using S = OwnSideAreaScope;
  // Each case sets the hit's flags and the unit's state, then runs with its own-side scope. The
  // hit radius plays no part, since `eligible` takes no landing point.
  const Case cases[] = {
      {"an enemy troop", EnemyTroop, none, as_is, S::AllKinds, true},
      {"at 0 hp", EnemyTroop, none, [](Board& b, EntityId u) { b.st->ents.hp[u.index] = 0; }, S::AllKinds, false},
      {"under ground", EnemyTroop, none, [](Board& b, EntityId u) { b.st->ents.tunnel_dest[u.index] = Vec2{1, 1}; },
       S::AllKinds, false},
      {"on a live mount", EnemyTroop, none,
       [](Board& b, EntityId u) { b.st->ents.attached_to[u.index] = b.put(Team::Red, "Giant", {60000, 400000}); },
       S::AllKinds, false},
      {"own troops only: an enemy", EnemyTroop, own, as_is, S::AllKinds, false},
      {"own troops only: an own troop", OwnTroop, own, as_is, S::AllKinds, true},
      {"own side, all kinds: an own tower", OwnTower, own, as_is, S::AllKinds, true},
      {"own side but towers: an own tower", OwnTower, own, as_is, S::ExceptCrownTowers, false},
      {"own side but towers: an own building", OwnBuilding, own, as_is, S::ExceptCrownTowers, true},
      {"own troops only: an own building", OwnBuilding, own, as_is, S::TroopsOnly, false},
      {"enemies only: an own troop", OwnTroop, [](SpellHit& h) { h.only_enemies = true; }, as_is, S::AllKinds, false},
      {"ignoring buildings: a building", EnemyBuilding, [](SpellHit& h) { h.ignore_buildings = true; }, as_is,
       S::AllKinds, false},
      {"ignoring buildings: a tower", EnemyTower, [](SpellHit& h) { h.ignore_buildings = true; }, as_is,
       S::AllKinds, false},
      {"no effect on towers: a tower", EnemyTower, [](SpellHit& h) { h.no_effect_to_crown_towers = true; }, as_is,
       S::AllKinds, false},
      {"no effect on towers: a building", EnemyBuilding, [](SpellHit& h) { h.no_effect_to_crown_towers = true; }, as_is,
       S::AllKinds, true},
      {"a flyer, ground only", EnemyTroop, none, [](Board& b, EntityId u) { b.st->ents.flying[u.index] = true; },
       S::AllKinds, false},
      {"a flyer, air too", EnemyTroop, [](SpellHit& h) { h.hits_air = true; },
       [](Board& b, EntityId u) { b.st->ents.flying[u.index] = true; }, S::AllKinds, true},
      {"a grounded flyer", EnemyTroop, none,
       [](Board& b, EntityId u) {
         // A flyer with `grounded_ms` left counts as ground, so a ground-only hit takes it.
         b.st->ents.flying[u.index] = true;
         b.st->ents.grounded_ms[u.index] = 50;
       },
       S::AllKinds, true},
  };
  for (const Case& c : cases) {
    // The scope is a calib option, so each case builds its own board.
    Board b = combat_test::board({}, [&](Calib& cal) { cal.own_side_area_scope = c.scope; });
    EntityId u;
    switch (c.who) {
      case EnemyTroop: u = b.put(Team::Red, "Knight", {160000, 300000}); break;
      case OwnTroop: u = b.put(Team::Blue, "Knight", {160000, 300000}); break;
      case OwnBuilding: u = b.put(Team::Blue, "Cannon", {160000, 300000}); break;
      case EnemyBuilding: u = b.put(Team::Red, "Cannon", {160000, 300000}); break;
      // `towers[0]` is the Blue side, the caster's own, and `towers[1]` the Red side.
      case OwnTower: u = *b.st->towers[0][1]; break;
      case EnemyTower: u = *b.st->towers[1][1]; break;
    }
    SpellHit hit = ground_hit(1000);
    c.hit(hit);
    c.unit(b, u);
    EXPECT_EQ(spell::eligible(b.st->ents, u.index, Team::Blue, hit, b.st->calib), c.eligible) << c.name;
  }
}

}  // namespace spell_impact_test
}  // namespace kobrant
