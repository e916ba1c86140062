// An evolved hiding building's surfacing ring: made once per surfacing, stepped for its life,
// and hitting each enemy it reaches once.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace surfacing_ring_test {

using combat_test::Board;

// A ring from 0 to 30000 subtiles over 1500 ms: radius 1000 x (step - 1) at step k of 50 ms.
RingDef ring() {
  RingDef r;
  r.min_radius = 0;
  r.max_radius = 30000;
  r.life_ms = 1500;
  r.hits_ground = true;
  r.damage = 100;
  r.crown_hit = 40;
  return r;
}

// Builds the board every ring test uses. Tesla's evolution gets a copy of the given ring, and its
// stop points at a new, empty buff added to the database for 500. The row number is read before
// the push_back, so the stop names the new last buff, which tests find again as buffs.size() - 1.
Board ring_board(const RingDef& def = ring()) {
  Board b = combat_test::board([&](CardDb& db) {
    RingDef d = def;
    d.stop = BuffApply{static_cast<BuffRow>(db.buffs.size()), 500};
    db.buffs.push_back(BuffDef{});
    db.buff_names.push_back("RingStop");
    EvoDef e;
    e.base = *db.find("Tesla");
    e.ring = d;
    combat_test::card(db, "Tesla").evo = e;
  });
  // The cards are set only after the database edit, and the towers are cleared, so the only hits
  // recorded are on the units a test places.
  b.st->cards = combat_test::let_through(*b.st, b.row("Tesla"));
  b.clear_towers();
  return b;
}

// The ring's centre; every unit a test places is offset from this point.
constexpr Vec2 kAt{180000, 200000};

// Ring at level 11, centred on kAt, with an empty taken list. `made` is the tick it was created;
// the pass leaves a ring alone on that same tick.
RingRun ring_at(const Board& b, std::uint32_t made) {
  return RingRun{EntityId{0, 1}, Team::Blue, b.row("Tesla"), 11, kAt, made, {}};
}

// Checks the entity's four buff slots, s * 4 through s * 4 + 3. Each slot holds its buff row plus
// one, so row 0 is stored as 1.
bool holds_buff(const BattleState& st, std::uint32_t s, BuffRow row) {
  for (std::uint32_t k = 0; k < 4; ++k)
    if (st.ents.buffs[s * 4 + k].id == row + 1) return true;
  return false;
}

TEST(SurfacingRing, LivesThirtyOneStepsOfFifteenHundredMs) {
  Board b = ring_board();
  BattleState& st = *b.st;
  st.tick = 100;
  st.evo.rings.push_back(ring_at(b, 100));
  st.ring_pass();
  EXPECT_EQ(st.evo.rings.size(), 1u);  // made this tick: kept, not stepped
  // Steps 1 to 31 grow the radius from 0 to 1000 x 30 = 30000, the maximum, and the ring is kept
  // through all of them.
  for (std::uint32_t k = 1; k <= 31; ++k) {
    st.tick = 100 + k;
    st.ring_pass();
    ASSERT_EQ(st.evo.rings.size(), 1u) << k;
  }
  // Tick 132 would be step 32, past the maximum radius, so the pass removes the ring.
  st.tick = 132;
  st.ring_pass();
  EXPECT_TRUE(st.evo.rings.empty());
}

TEST(SurfacingRing, ARingMadeThisTickWaitsAndItsStopLandsWhateverItsDamage) {
  // A ring of no damage standing on a unit: nothing the tick it is made, then no hit but the stop.
  RingDef def = ring();
  // With zero damage, no Hit is recorded, yet the unit is still taken and still gets the stop
  // buff.
  def.damage = 0;
  Board b = ring_board(def);
  BattleState& st = *b.st;
  const EntityId u = b.put(Team::Red, "Knight", kAt);
  // ring_board appended the stop buff last, so its row is the final one.
  const BuffRow stop = static_cast<BuffRow>(b.db->buffs.size() - 1);
  st.tick = 10;
  st.evo.rings.push_back(ring_at(b, 10));
  st.ring_pass();
  // The Knight stands on the centre, but on the tick the ring is made nothing is taken.
  EXPECT_TRUE(st.evo.rings[0].taken.empty());
  EXPECT_FALSE(holds_buff(st, u.index, stop));
  // Step 1 has radius 0, yet the Knight on the centre is reached.
  st.tick = 11;
  st.ring_pass();
  EXPECT_TRUE(st.dmg.hits.empty());
  EXPECT_EQ(st.evo.rings[0].taken, std::vector<EntityId>{u});
  EXPECT_TRUE(holds_buff(st, u.index, stop));
}

TEST(SurfacingRing, ARingWhoseCardLostItsRingIsDropped) {
  Board b = ring_board();
  BattleState& st = *b.st;
  // The Knight's row has no evolution ring, so the first pass drops this run instead of stepping
  // it.
  st.evo.rings.push_back(RingRun{EntityId{0, 1}, Team::Blue, b.row("Knight"), 11, kAt, 0, {}});
  st.tick = 3;
  st.ring_pass();
  EXPECT_TRUE(st.evo.rings.empty());
}

TEST(SurfacingRing, AnEnemyIsHitOnceOnTheStepTheRingReachesIt) {
  Board b = ring_board();
  BattleState& st = *b.st;
  const EntityId knight = b.put(Team::Red, "Knight", {kAt.x + 9000, kAt.y});
  // The Knight's radius is set to zero, so only its centre's distance, 9000, decides the step on
  // which it is reached.
  st.ents.radius[knight.index] = 0;
  st.tick = 100;
  st.evo.rings.push_back(ring_at(b, 100));
  // Percentage for level 11. Each hit deals damage x pct / 100, using integer division.
  const std::int32_t pct = *level_multiplier(*b.db, b.row("Tesla"), 11);
  std::vector<std::uint32_t> hit_at;
  for (std::uint32_t k = 1; k <= 31; ++k) {
    st.tick = 100 + k;
    // Hits are cleared before every step, so any hit found belongs to step k.
    st.dmg.hits.clear();
    st.ring_pass();
    if (!st.dmg.hits.empty()) {
      hit_at.push_back(k);
      EXPECT_EQ(st.dmg.hits, (std::vector<Hit>{Hit{knight, 100 * pct / 100, false, false}}));
    }
  }
  // Reach 9000 / 18 = 500 millitiles: radius 9000 on step 10, 8000 (444) on step 9.
  EXPECT_EQ(hit_at, (std::vector<std::uint32_t>{10}));
  // The Knight is listed once in taken; the larger radii of steps 11 to 31 do not hit it again.
  EXPECT_EQ(st.evo.rings[0].taken, (std::vector<EntityId>{knight}));
  EXPECT_TRUE(holds_buff(st, knight.index, st.def_of(b.row("Tesla")).evo->ring->stop.buff));
}

TEST(SurfacingRing, WhomItReachesAndWhatItDeals) {
  struct Case {
    const char* what;
    const char* name;
    Team team;
    std::function<void(BattleState&, std::uint32_t)> edit;
    bool hits_air;
    std::optional<std::int32_t> amount;  // of a 100-damage, 40-crown ring before the level; none: not reached
    bool taken;
  };
  const auto none = [](BattleState&, std::uint32_t) {};
  // Neither hit nor taken: a friend, a flier while hits_air is off, a unit with a tunnel_dest, and
  // a unit at zero hitpoints. A flier with grounded_ms set counts as a ground unit.
  const Case cases[] = {
      {"an enemy troop", "Knight", Team::Red, none, false, 100, true},
      {"an enemy building", "Cannon", Team::Red, none, false, 100, true},
      {"a crown tower", "Knight", Team::Red,
       [](BattleState& st, std::uint32_t s) { st.ents.kind[s] = EntityKind::PrincessTower; }, false, 40, true},
      {"a friend", "Knight", Team::Blue, none, false, std::nullopt, false},
      {"a flier in the air", "Minions", Team::Red, none, false, std::nullopt, false},
      {"a flier in the air, air reached", "Minions", Team::Red, none, true, 100, true},
      {"a flier on the ground", "Minions", Team::Red,
       [](BattleState& st, std::uint32_t s) { st.ents.grounded_ms[s] = 50; }, false, 100, true},
      {"under ground", "Knight", Team::Red,
       [](BattleState& st, std::uint32_t s) { st.ents.tunnel_dest[s] = Vec2{1, 1}; }, false, std::nullopt, false},
      {"at no hitpoints", "Knight", Team::Red, [](BattleState& st, std::uint32_t s) { st.ents.hp[s] = 0; }, false,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    RingDef def = ring();
    def.hits_air = c.hits_air;
    Board b = ring_board(def);
    BattleState& st = *b.st;
    // The unit stands 900 off centre with its own radius kept, so it is reached on step 1, when
    // the ring's radius is 0.
    const EntityId u = b.put(c.team, c.name, {kAt.x + 900, kAt.y});
    c.edit(st, u.index);
    const std::int32_t pct = *level_multiplier(*b.db, b.row("Tesla"), 11);
    st.tick = 1;
    // The ring was made at tick 0, so the pass at tick 1 is its first step.
    st.evo.rings.push_back(ring_at(b, 0));
    st.ring_pass();
    if (c.amount) {
      // A crown tower takes crown_hit, 40 x pct / 100; every other unit reached takes damage, 100
      // x pct / 100.
      EXPECT_EQ(st.dmg.hits, (std::vector<Hit>{Hit{u, *c.amount * pct / 100, false, false}})) << c.what;
    } else {
      EXPECT_TRUE(st.dmg.hits.empty()) << c.what;
    }
    EXPECT_EQ(st.evo.rings[0].taken.size(), c.taken ? 1u : 0u) << c.what;
  }
}

TEST(SurfacingRing, AUnitComingUpFromUnderGroundIsHitWhileTheRingStillGrows) {
  Board b = ring_board();
  BattleState& st = *b.st;
  const EntityId u = b.put(Team::Red, "Knight", {kAt.x + 900, kAt.y});
  st.ents.tunnel_dest[u.index] = Vec2{1, 1};
  st.evo.rings.push_back(ring_at(b, 0));
  st.tick = 1;
  st.ring_pass();
  EXPECT_TRUE(st.dmg.hits.empty());
  // The unit was not taken while it had a tunnel_dest. Once that is cleared, the next step, with a
  // larger radius, hits it.
  st.ents.tunnel_dest[u.index] = std::nullopt;
  st.tick = 2;
  st.ring_pass();
  EXPECT_EQ(st.dmg.hits.size(), 1u);
}

TEST(SurfacingRing, ABuildingSendsOneRingPerSurfacing) {
  Board b = ring_board();
  BattleState& st = *b.st;
  const EntityId tesla = b.put(Team::Blue, "Tesla", kAt);
  // The Tesla starts hidden with a zero countdown, so it surfaces in the first pass that finds an
  // enemy.
  st.ents.hide[tesla.index] = HideState::Hidden;
  st.ents.hide_ms[tesla.index] = 0;
  st.tick = 30;
  std::vector<std::uint32_t> list;
  st.hide_pass(list);
  EXPECT_TRUE(st.evo.rings.empty());  // nothing near: it stays under
  // An enemy 40000 away, far beyond the ring's 30000 reach, still makes the building surface.
  const EntityId enemy = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 40000});
  st.hide_pass(list);
  ASSERT_NE(st.ents.hide[tesla.index], HideState::Hidden);
  // Surfacing makes exactly one ring: from the Tesla itself, at level 11, centred on the Tesla,
  // with its made tick set to the current tick, 30.
  EXPECT_EQ(st.evo.rings, (std::vector<RingRun>{RingRun{tesla, Team::Blue, b.row("Tesla"), 11, kAt, 30, {}}}));
  // The passes that follow, while the Tesla rises and then stays up, add no further ring.
  for (std::uint32_t k = 0; k < 3; ++k) {
    st.tick = 31 + k;
    st.hide_pass(list);  // rising, then up: no new ring
  }
  EXPECT_EQ(st.evo.rings.size(), 1u);
  (void)enemy;
}

TEST(SurfacingRing, BothWholeBoardTargetPassesStepTheRingsAndASlotListDoesNot) {
  struct Case {
    bool sequential;
    bool slot_list;
    bool stepped;
  };
  // Each case is {sequential pass, slot list given, ring stepped}. Only a whole-board call (slots
  // left as nullopt) steps the rings, whichever of the two passes runs.
  const Case cases[] = {{false, false, true}, {true, false, true}, {false, true, false}, {true, true, false}};
  for (const Case& c : cases) {
    Board b = ring_board();
    BattleState& st = *b.st;
    const EntityId u = b.put(Team::Red, "Knight", {kAt.x + 900, kAt.y});
    st.evo.rings.push_back(ring_at(b, 0));
    st.tick = 1;
    const std::uint32_t one[1] = {u.index};
    // With a slot list, only the Knight's slot is given, yet the ring is still not stepped and the
    // Knight is not taken.
    std::optional<std::span<const std::uint32_t>> slots;
    if (c.slot_list) slots = std::span<const std::uint32_t>{one};
    if (c.sequential) {
      st.phase_target_attack_sequential(slots, 0);
    } else {
      st.phase_target_with(slots, 0);
    }
    EXPECT_EQ(st.evo.rings[0].taken.size(), c.stepped ? 1u : 0u) << c.sequential << c.slot_list;
  }
}

}  // namespace surfacing_ring_test
}  // namespace kobrant
