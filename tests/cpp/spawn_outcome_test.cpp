// Units that a landing projectile and a scheduled area leave: where they stand and which queue
// takes them.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat_support.hpp"

namespace kobrant {
namespace spawn_outcome_test {

using combat_test::board;
using combat_test::Board;

// Builds a board with the given calibration edit, then removes its towers, so the only units
// present are those a test puts down or releases.
Board field(const combat_test::CalibEdit& calib = {}) {
  Board b = board({}, calib);
  b.clear_towers();
  return b;
}

// Returns the positions in `released` in queue order, so two calls can be paired member by member;
// it reads the whole queue, so callers clear it between calls.
std::vector<Vec2> released_points(const Board& b) {
  std::vector<Vec2> out;
  for (const PendingSpawn& p : b.st->released) out.push_back(p.pos);
  return out;
}

// Lands three goblins for Blue, then the same drop for Red at the mirrored point, and requires
// each Red member to stand at the reflection of the Blue member with the same index.
TEST(LandingSpawns, RedRingIsBluesReflectedThroughTheCentre) {
  Board b = field();
  const std::uint16_t goblin = b.row("Goblin_Stab");
  const std::int32_t w = b.st->arena.width, h = b.st->arena.height;
  const LandingSpawn blue{std::nullopt, 11, {100000, 300000}, 3, goblin, b.row("GoblinBarrel"), Team::Blue};
  LandingSpawn red = blue;
  red.team = Team::Red;
  // Reflection through the centre: a Blue landing at (100000, 300000) becomes (w - 100000, h -
  // 300000) for Red.
  red.at = {w - blue.at.x, h - blue.at.y};
  b.st->apply_landing_spawns(std::vector<LandingSpawn>{blue});
  const auto blues = released_points(b);
  // apply_landing_spawns appends to `released`, so the Blue units are cleared before the Red call
  // is read.
  b.st->released.clear();
  b.st->apply_landing_spawns(std::vector<LandingSpawn>{red});
  const auto reds = released_points(b);
  ASSERT_EQ(blues.size(), 3u);
  ASSERT_EQ(reds.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(reds[k], (Vec2{w - blues[k].x, h - blues[k].y})) << k;
  // Distinct members show that a ring was laid; had all three stood on the landing point, the
  // mirror check would pass without testing the formation.
  EXPECT_NE(blues[0], blues[1]);
  // After the clear, the first released record belongs to the Red call.
  const PendingSpawn& p = b.st->released[0];
  EXPECT_EQ(p.team, Team::Red);
  EXPECT_EQ(p.source, b.row("GoblinBarrel"));
  // Landing units carry no acquire delay and ask for the first update, and they keep the barrel
  // row as their source rather than the goblin row.
  EXPECT_FALSE(p.acquire_delay);
  EXPECT_TRUE(p.first_update);
}

// The tight ring, laid on the unit's collision radius, stays within twice that of the landing
// point, and never closer than a thirty-sixth of a cell (250 native) to the arena's edge.
TEST(LandingSpawns, TheTightRingHugsItsPointInsideTheArena) {
  Board b = field();
  const std::uint16_t goblin = b.row("Goblin_Stab");
  // Twice the collision radius, widened to 64 bits before squaring so that r * r, compared with
  // dist2 below, is computed in 64 bits.
  const std::int64_t r = 2 * std::int64_t{b.db->card(goblin).collision_radius};
  LandingSpawn land{std::nullopt, 11, {100000, 200000}, 3, goblin, b.row("GoblinBarrel"), Team::Blue};
  b.st->apply_landing_spawns(std::vector<LandingSpawn>{land});
  const auto near = released_points(b);
  ASSERT_EQ(near.size(), 3u);
  for (const Vec2 p : near) EXPECT_LE(dist2(p, land.at), r * r) << p.x << "," << p.y;
  b.st->released.clear();
  // A landing on the left edge, x = 0: the leftmost member is pushed in to x = 4500, which is the
  // 250 native units of the comment above at the 18 board units per native unit used throughout
  // these expectations.
  land.at = {0, 200000};
  b.st->apply_landing_spawns(std::vector<LandingSpawn>{land});
  const auto edge = released_points(b);
  ASSERT_EQ(edge.size(), 3u);
  // min_element by x picks the leftmost member; only its x is checked, so the other members may
  // stand anywhere inside.
  EXPECT_EQ(std::min_element(edge.begin(), edge.end(), [](Vec2 a, Vec2 c) { return a.x < c.x; })->x, 4500);
  // Landed in the river, ground members step out onto dry ground.
  b.st->released.clear();
  // y = 288000 lies in the river of this arena, as the comment above says; every released member
  // must then stand on a cell without the water bit.
  land.at = {100000, 288000};
  b.st->apply_landing_spawns(std::vector<LandingSpawn>{land});
  for (const Vec2 p : released_points(b))
    EXPECT_EQ(b.st->arena.bits_at(p) & b.st->arena.bit_water, 0) << p.x << "," << p.y;
}

// Each case edits the calibration, drops `count` goblins and counts the units in whichever queue
// the release timing selects.
TEST(LandingSpawns, CountAndFormationByTheCalibration) {
  struct Case {
    const char* name;
    combat_test::CalibEdit calib;
    std::int32_t count;
    std::size_t units;
  };
  // A count of 0 still yields one unit; the grid yields one unit per count; NextSpawnPhase sends
  // both of its units to spawn_queue instead of released.
  const Case cases[] = {
      {"ring of none is one", {}, 0, 1},
      {"grid", [](Calib& c) { c.projectile_spawn_formation = ProjectileSpawnFormation::EngineGrid; }, 3, 3},
      {"next spawn phase", [](Calib& c) { c.release_timing = ReleaseTiming::NextSpawnPhase; }, 2, 2},
  };
  for (const Case& c : cases) {
    Board b = field(c.calib);
    // Unlike the other landing records here, the first field holds 0 rather than nullopt.
    const LandingSpawn r{0, 11, {100000, 300000}, c.count, b.row("Goblin_Stab"), b.row("GoblinBarrel"), Team::Blue};
    b.st->apply_landing_spawns(std::vector<LandingSpawn>{r});
    // The timing is read back from the board, so the case's edit alone decides which queue must
    // hold the units and which must stay empty.
    const bool queued = b.st->calib.release_timing == ReleaseTiming::NextSpawnPhase;
    EXPECT_EQ((queued ? b.st->spawn_queue : b.st->released).size(), c.units) << c.name;
    EXPECT_EQ((queued ? b.st->released : b.st->spawn_queue).size(), 0u) << c.name;
  }
}

// Three point spawns that differ only in mode: two come out in `released`, one with an acquire
// delay and one with the first update, and the third waits in spawn_queue with neither.
TEST(PointSpawns, ModesPickTheQueueAndTheDelay) {
  Board b = field();
  const std::uint16_t skeleton = b.row("Skeleton");
  // A relative offset of (2, 3) half tiles, which the expectation below turns into board units.
  const SpawnOffset offset = SpawnOffsetRelative{2, 3};
  std::vector<PointSpawn> records;
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}})
    records.push_back(PointSpawn{offset, 0, 11, {90000, 200000}, skeleton, skeleton, Team::Blue, mode});
  b.st->apply_point_spawns(records);
  ASSERT_EQ(b.st->released.size(), 2u);
  EXPECT_TRUE(b.st->released[0].acquire_delay);
  EXPECT_FALSE(b.st->released[1].acquire_delay);
  EXPECT_TRUE(b.st->released[1].first_update);
  ASSERT_EQ(b.st->spawn_queue.size(), 1u);
  EXPECT_FALSE(b.st->spawn_queue[0].acquire_delay);
  EXPECT_FALSE(b.st->spawn_queue[0].first_update);
  // Half tiles, to the owner's left: x against the offset, y with it.
  EXPECT_EQ(b.st->spawn_queue[0].pos, (Vec2{90000 - 2 * 500 * 18, 200000 + 3 * 500 * 18}));
  // Both point spawns share the offset point: 90000 - 2 * 9000 = 72000 and 200000 + 3 * 9000 =
  // 227000, where 9000 is the 500 native units of a half tile at 18 each.
  EXPECT_EQ(b.st->released[0].pos, b.st->spawn_queue[0].pos);
}

// Replaces the Freeze spell's shape with a Clone that holds for 1000 ms and sets distance_y to
// 250, then clones a Red Knight and checks where the pair is sent.
TEST(Clones, RedPairSlidesApartAlongY) {
  Board b = board([](CardDb& db) {
    shape::Clone clone;
    clone.hold = BuffApply{0, 1000};
    clone.rules.distance_y = 250;
    combat_test::card(db, "Freeze").spell->shape.v = clone;
  });
  b.clear_towers();
  const EntityId knight = b.put(Team::Red, "Knight", {90000, 400000});
  BattleState& st = *b.st;
  const std::int32_t level = st.ents.level[knight.index];
  // The second mark names the Knight's slot with the next generation, so it refers to no live
  // unit, and the reap must drop it.
  const std::vector<CloneMark> marks{{knight, 9, b.row("Freeze")}, {EntityId{knight.index, knight.generation + 1}, 9,
                                                                     b.row("Freeze")}};
  st.clone_marks = marks;
  // phase_reap consumes every mark, whether or not it made a copy, and leaves clone_marks empty.
  st.phase_reap();
  EXPECT_TRUE(st.clone_marks.empty());
  // The mark of a unit gone (a later generation) makes nothing.
  std::vector<std::uint32_t> copies;
  // Copies are found by the `cloned` flag among live slots; one match means the original does not
  // carry the flag and the stale mark made nothing.
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.cloned[s]) copies.push_back(s);
  ASSERT_EQ(copies.size(), 1u);
  const std::uint32_t copy = copies[0];
  // 20 hold ticks of 125 native units, the original toward Blue's side (smaller y).
  EXPECT_EQ(st.ents.knock_rem[knight.index], (Vec2{0, -20 * 125 * 18}));
  EXPECT_EQ(st.ents.knock_rem[copy], (Vec2{0, 20 * 125 * 18}));
  EXPECT_EQ(st.ents.knock_ms[copy], 1000);
  EXPECT_GE(st.ents.stun_ms[copy], 1000);
  // Both start on the original's point; the separation comes only from the knockback still to run.
  EXPECT_EQ(st.ents.pos[copy], st.ents.pos[knight.index]);
  EXPECT_EQ(st.ents.level[copy], 9);  // the Clone's level
  // The Knight's own level differs from 9, so the copy's level must come from the mark.
  EXPECT_NE(level, 9);
  // A copy starts with the first value of the calibration's clone_hitpoints pair, whatever the
  // original had.
  EXPECT_EQ(st.ents.hp[copy], st.calib.clone_hitpoints.first);
}

// What a copy takes from the original and from the arms: card level, deploy, credit, facing,
// riders, buffs and enchant, and the holds.
TEST(Clones, WhatTheCopyTakes) {
  struct Case {
    const char* name;
    combat_test::CalibEdit calib;
    std::int32_t clone_level;
    std::int32_t deploy_ms;  // the original's deploy left
    std::int32_t copy_level, copy_deploy;
    bool buffs_copied;
    std::int32_t held;  // the least stun both units get
    bool cloned_as = false;  // the Knight's evolution copies it as an Archer
  };
  // Builds a CalibEdit that assigns one Calib member, given as a member pointer, the value
  // captured with it.
  const auto set = [](auto field, auto value) { return [field, value](Calib& c) { c.*field = value; }; };
  // A clone level with no entry for the card gives level 11 here; ClientOriginalRemaining copies
  // the 600 ms of deploy left; CloneCopyBuffs::None drops both buffs and enchant; the
  // covers-deploy hold stretches the stun on both units to the 2000 ms of deploy left.
  const Case cases[] = {
      {"shipped", {}, 9, 600, 9, 0, true, 1000},
      {"no such level", {}, 99, 0, 11, 0, true, 1000},
      {"deploy left", set(&Calib::clone_copy_deploy, CloneCopyDeploy::ClientOriginalRemaining), 9, 600, 9, 600,
       true, 1000},
      {"no buffs", set(&Calib::clone_copy_buffs, CloneCopyBuffs::None), 9, 0, 9, 0, false, 1000},
      {"covers deploy", set(&Calib::clone_hold_deploy, CloneHoldDeploy::Client15535CoversDeploy), 9, 2000, 9, 0,
       true, 2000},
      {"cloned as another card", {}, 9, 0, 9, 0, true, 1000, true},
  };
  for (const Case& c : cases) {
    // Buff ids of the two added defs, recorded inside the card edit: an id is the table size right
    // after the push, one past its index, and 0 marks an empty slot.
    std::size_t plain = 0, uncloned = 0;
    Board b = board(
        [&](CardDb& db) {
          shape::Clone clone;
          clone.hold = BuffApply{0, 1000};
          clone.rules.distance_y = 250;
          combat_test::card(db, "Freeze").spell->shape.v = clone;
          // Gives the Knight a spawn area effect so that putting it down casts one spell, which
          // lets the last check see that the copy casts none.
          combat_test::card(db, "Knight").spawn_area_effect = SpellDef{SpellShape{shape::AreaEffect{}}};
          db.buffs.emplace_back();
          plain = db.buffs.size();
          BuffDef off;
          // A def marked not_cloned: the copy must leave that slot empty even when buffs are
          // copied.
          off.not_cloned = true;
          db.buffs.push_back(off);
          uncloned = db.buffs.size();
          if (c.cloned_as) {
            EvoDef evo;
            // The evolution's cloned_as points at the Archer row, so the copy must take that card
            // instead of the Knight.
            evo.cloned_as = *db.find("Archer");
            combat_test::card(db, "Knight").evo = evo;
          }
        },
        c.calib);
    b.clear_towers();
    const EntityId knight = b.put(Team::Blue, "Knight", {90000, 200000});
    BattleState& st = *b.st;
    const std::uint32_t u = knight.index;
    // The deploy left on the original feeds the deploy-copy and covers-deploy cases.
    st.ents.deploy_ms[u] = c.deploy_ms;
    st.ents.facing[u] = {181, 181};
    // Source set to the Archer row rather than the Knight's, so the copy's source is seen to come
    // from the original and not from its card.
    st.ents.source[u] = b.row("Archer");
    st.ents.buff(u, 1).id = static_cast<std::uint16_t>(plain);
    st.ents.buff(u, 1).ms = 5000;
    st.ents.buff(u, 2).id = static_cast<std::uint16_t>(uncloned);
    st.ents.buff(u, 2).ms = 5000;
    // An empty EnchantSlot still gives the optional a value, which the copy keeps only when buffs
    // are copied.
    st.ents.enchant[u] = EnchantSlot{};
    st.clone_marks = {CloneMark{knight, c.clone_level, b.row("Freeze")}};
    const std::size_t spells = st.spells.size();
    EXPECT_EQ(spells, 1u) << c.name;  // the original cast its spawn area effect
    st.phase_reap();
    std::vector<std::uint32_t> copies;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s] && st.ents.cloned[s]) copies.push_back(s);
    ASSERT_EQ(copies.size(), 1u) << c.name;
    const std::uint32_t copy = copies[0];
    EXPECT_EQ(st.ents.card[copy], b.row(c.cloned_as ? "Archer" : "Knight")) << c.name;
    EXPECT_EQ(st.ents.level[copy], c.copy_level) << c.name;
    EXPECT_EQ(st.ents.deploy_ms[copy], c.copy_deploy) << c.name;
    EXPECT_EQ(st.ents.source[copy], b.row("Archer")) << c.name;
    EXPECT_EQ(st.ents.facing[copy], (Vec2{181, 181})) << c.name;
    EXPECT_EQ(st.ents.buff(copy, 1).id, c.buffs_copied ? plain : 0) << c.name;
    EXPECT_EQ(st.ents.buff(copy, 2).id, 0) << c.name;
    EXPECT_EQ(st.ents.enchant[copy].has_value(), c.buffs_copied) << c.name;
    EXPECT_GE(st.ents.stun_ms[copy], c.held) << c.name;
    // Only the covers-deploy case bounds the original's stun; in every other case any stun of zero
    // or more passes.
    EXPECT_GE(st.ents.stun_ms[u], c.held == 1000 ? 0 : c.held) << c.name;
    EXPECT_EQ(st.spells.size(), spells) << c.name;  // a copy casts nothing on creation
  }
}

// A copy's riders are copies; the column-edge slide sends the original toward the enemy's edge
// and the centre of its column, the copy toward its own edge.
TEST(Clones, RidersAndTheColumnEdgeSlide) {
  // The same Clone shape as above, with the ColumnEdgeSlide offset chosen in the calibration.
  Board b = board(
      [](CardDb& db) {
        shape::Clone clone;
        clone.hold = BuffApply{0, 1000};
        clone.rules.distance_y = 250;
        combat_test::card(db, "Freeze").spell->shape.v = clone;
      },
      [](Calib& c) { c.clone_offset = CloneOffset::Client15535ColumnEdgeSlide; });
  b.clear_towers();
  const EntityId giant = b.put(Team::Blue, "GoblinGiant", {90000, 200000});
  BattleState& st = *b.st;
  st.clone_marks = {CloneMark{giant, 11, b.row("Freeze")}};
  st.phase_reap();
  std::vector<std::uint32_t> copies;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.cloned[s]) copies.push_back(s);
  ASSERT_EQ(copies.size(), 3u);  // the giant and its two riders
  // The riders take the clone hit points too, not only the giant.
  for (const std::uint32_t s : copies) EXPECT_EQ(st.ents.hp[s], st.calib.clone_hitpoints.first);
  // The copy of the giant is the one sharing its card; the other two copies are riders.
  const auto copy_of_giant = std::find_if(copies.begin(), copies.end(), [&](std::uint32_t s) {
    return st.ents.card[s] == st.ents.card[giant.index];
  });
  ASSERT_NE(copy_of_giant, copies.end());
  const std::uint32_t copy = *copy_of_giant;
  // For Blue the enemy's edge lies toward larger y, so the original's remaining knockback is
  // positive in y and, toward its column's centre, positive in x, while the copy's y is negative.
  EXPECT_GT(st.ents.knock_rem[giant.index].y, 0);
  EXPECT_GT(st.ents.knock_rem[giant.index].x, 0);
  EXPECT_LT(st.ents.knock_rem[copy].y, 0);
}

// Fills the projectile phase's scratch outcomes by hand and runs the phase to see where each kind
// of outcome goes.
TEST(ProjectileOutcomes, UnitsAreQueuedAndCloneMarksWaitForTheReap) {
  Board b = field();
  BattleState& st = *b.st;
  const EntityId knight = b.put(Team::Blue, "Knight", {90000, 200000});
  PhaseOutcomes& out = st.scratch.outcomes;
  // Two landing goblins plus one mode-1 skeleton make the three released records.
  out.landing_spawns.push_back(LandingSpawn{0, 11, {100000, 300000}, 2, b.row("Goblin_Stab"), b.row("GoblinBarrel"), Team::Blue});
  out.point_spawns.push_back(PointSpawn{SpawnOffsetRelative{0, 0}, 0, 11, {90000, 200000}, b.row("Skeleton"),
                                        b.row("Skeleton"), Team::Red, 1});
  out.clone_marks.push_back(CloneMark{knight, 11, b.row("Freeze")});
  st.phase_projectile();
  ASSERT_EQ(st.released.size(), 3u);
  // The point spawns are released after the landing spawns, so the Red skeleton comes last.
  EXPECT_EQ(st.released[2].team, Team::Red);
  // The projectile phase only moves clone marks into clone_marks; copies are made later by
  // phase_reap, as the clone tests above show.
  ASSERT_EQ(st.clone_marks.size(), 1u);
  EXPECT_EQ(st.clone_marks[0].unit, knight);
  // The phase empties the landing outcomes it applied.
  EXPECT_TRUE(out.landing_spawns.empty());
}

}  // namespace spawn_outcome_test
}  // namespace kobrant
