// What a creator lays off an offset or a ring near an edge comes down on the board: units at
// their creation, riders behind a mount, a spawner's ring, bombs laid ahead or beside, and units
// a rolling spell lets go.
#include <gtest/gtest.h>

#include "arena/arena.hpp"
#include "evo_spawn_support.hpp"
#include "fixed/error.hpp"
#include "spell/battle_casts.hpp"
#include "spell/step.hpp"

namespace kobrant {
namespace created_in_arena_test {

using combat_test::Board;

bool inside(const Arena& a, Vec2 p) { return p.x >= 0 && p.y >= 0 && p.x <= a.width && p.y <= a.height; }

TEST(ArenaHold, EachCoordinateIsHeldToTheClosedBox) {
  Arena a;
  a.width = 324000;
  a.height = 576000;
  struct Case {
    std::int64_t x, y;
    Vec2 held;
  };
  const Case cases[] = {
      {90000, 100000, {90000, 100000}},         // inside: unchanged
      {0, 576000, {0, 576000}},                 // on the edges: unchanged
      {-11682, 65052, {0, 65052}},              // past the left edge
      {335664, 65052, {324000, 65052}},         // past the right edge
      {296676, 583974, {296676, 576000}},       // past the top edge
      {-1, -1, {0, 0}},                         // past a corner
      {std::int64_t{1} << 40, -(std::int64_t{1} << 40), {324000, 0}},  // a wide sum, held before it narrows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.held_inside(c.x, c.y), c.held) << c.x << " " << c.y;
    if (std::in_range<std::int32_t>(c.x) && std::in_range<std::int32_t>(c.y)) {
      EXPECT_EQ(a.held_inside(Vec2{static_cast<std::int32_t>(c.x), static_cast<std::int32_t>(c.y)}), c.held);
    }
  }
  a.width = -1;
  EXPECT_THROW(a.held_inside(Vec2{0, 0}), InternalError);
}

TEST(CreatedInArena, AUnitComesDownOnTheBoardWithItsRiders) {
  struct Case {
    const char* card;
    Team team;
    Vec2 at;
    Vec2 held;
  };
  const Case cases[] = {
      {"Knight", Team::Blue, {90000, 100000}, {90000, 100000}},
      {"Knight", Team::Red, {-9000, 300000}, {0, 300000}},
      {"Minions", Team::Blue, {330000, 590000}, {324000, 576000}},
      {"Cannon", Team::Red, {100000, -4500}, {100000, 0}},
      // The riders sit behind their mount: at the back edge the arc reaches past it.
      {"GoblinGiant", Team::Blue, {323000, 1000}, {323000, 1000}},
  };
  for (const Case& c : cases) {
    Board b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId id = b.put(c.team, c.card, c.at);
    EXPECT_EQ(st.ents.pos[id.index], c.held) << c.card;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s]) { EXPECT_TRUE(inside(st.arena, st.ents.pos[s])) << c.card << " slot " << s; }
  }
}

TEST(CreatedInArena, AMountAtAnEdgeCarriesItsRidersOnTheBoard) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId giant = b.put(Team::Blue, "GoblinGiant", {162000, 100000});
  // The mount walks to the back corner; its riders, carried behind it, would stand past both edges.
  st.ents.pos[giant.index] = Vec2{323500, 500};
  st.carry_riders();
  std::size_t riders = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || s == giant.index) continue;
    ++riders;
    EXPECT_TRUE(inside(st.arena, st.ents.pos[s])) << "slot " << s << ": " << st.ents.pos[s].x << " " << st.ents.pos[s].y;
  }
  EXPECT_GT(riders, 0u);
}

TEST(CreatedInArena, AWitchBesideAnEdgeLaysItsRingOnTheBoard) {
  for (const std::int32_t x : {9000, 315000}) {
    Board b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId witch = b.put(Team::Blue, "Witch", {x, 45000});
    st.ents.spawn_ms[witch.index] = 0;
    st.spawner_pass();
    std::vector<Vec2> ring;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s] && st.ents.spawned_by[s] == witch) ring.push_back(st.ents.pos[s]);
    ASSERT_EQ(ring.size(), 4u) << x;
    std::size_t on_edge = 0;
    for (const Vec2 p : ring) {
      EXPECT_TRUE(inside(st.arena, p)) << x << ": " << p.x << " " << p.y;
      on_edge += p.x == 0 || p.x == st.arena.width ? 1 : 0;
    }
    EXPECT_EQ(on_edge, 1u) << x;  // the one ring point past the edge, held on it
  }
}

TEST(CreatedInArena, BombsLaidOffAnOffsetFallOnTheBoard) {
  const auto edit = [](CardDb& db) {
    EvoDef balloon;
    balloon.base = *db.find("Balloon");
    BarrelDef barrel;
    barrel.death_offset_x = -27000;
    barrel.death_offset_y = 9000;
    balloon.barrel = barrel;
    combat_test::card(db, "Balloon").evo = balloon;
    EvoDef cannon;
    cannon.base = *db.find("Cannon");
    cannon.barrage = combat_test::ground_barrage({BarrageBomb{27000, 153000, 1300}, BarrageBomb{9000, 0, 49}}, 120);
    combat_test::card(db, "Cannon").evo = cannon;
  };
  Board b = combat_test::board(edit);
  b.clear_towers();
  BattleState& st = *b.st;
  st.cards = combat_test::let_through(st, b.row("Balloon"));
  st.cards = combat_test::let_through(st, b.row("Cannon"));
  const auto flight_at = [&](std::size_t i) { return std::get<FlightMotion>(st.spells[i].motion).aim; };

  // A Blue balloon by the left edge drops its bomb three tiles to its left: on the edge.
  const EntityId balloon = b.put(Team::Blue, "Balloon", {18000, 200000});
  spell::lay_death_bomb(st, balloon.index, b.row("BalloonBomb"), 11);
  ASSERT_EQ(st.spells.size(), 1u);
  EXPECT_EQ(flight_at(0), (Vec2{0, 209000}));

  // A Blue cannon at the enemy's back lays a bomb eight and a half tiles ahead: on the top edge.
  st.spells.clear();
  st.spawn_queue.push_back(combat_test::queued(b, Team::Blue, "Cannon", {90000, 500000}));
  st.phase_spawn();
  ASSERT_EQ(st.spells.size(), 2u);
  EXPECT_EQ(flight_at(0), (Vec2{27000, 576000}));
  EXPECT_EQ(flight_at(1), (Vec2{9000, 500000}));
}

TEST(CreatedInArena, UnitsARollLetsGoPastAnEdgeComeDownOnIt) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  // Let go ahead of and behind the roll's end, as a capture roll does, one past the top edge.
  const EntityId near = b.put(Team::Red, "Knight", {90000, 575000});
  const EntityId far = b.put(Team::Red, "Knight", {90000, 300000});
  st.scratch.outcomes.relocations.push_back(Relocation{near, {90000, 577700}});
  st.scratch.outcomes.relocations.push_back(Relocation{far, {90000, 302700}});
  spell::projectile_phase_spells(st);
  EXPECT_EQ(st.ents.pos[near.index], (Vec2{90000, 576000}));
  EXPECT_EQ(st.ents.pos[far.index], (Vec2{90000, 302700}));
}

}  // namespace created_in_arena_test
}  // namespace kobrant
