// What deaths put on the board as units: death-spawn members, buff death spawns and flags, the
// order they are handed over in, and their creation at the end of the Reap.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "spawn_support.hpp"
#include "card/level.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "spawn/reap_lists.hpp"

namespace kobrant {
namespace spawn_death_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

using spawn_test::edit_cards;

Board field(const combat_test::CardEdit& cards = {}, const combat_test::CalibEdit& calib = {}) {
  Board b = board(cards, calib);
  b.clear_towers();
  return b;
}

void kill(Board& b, std::initializer_list<EntityId> ids) {
  for (const EntityId id : ids) {
    b.st->ents.hp[id.index] = 0;
    b.st->death_queue.push_back(id);
  }
}

const auto next_phase = [](Calib& c) { c.release_timing = ReleaseTiming::NextSpawnPhase; };

std::vector<std::string> queued_names(const Board& b) {
  std::vector<std::string> out;
  for (const PendingSpawn& p : b.st->spawn_queue) out.push_back(b.db->card(p.card).name);
  return out;
}

TEST(DeathSpawn, GolemLeavesTwoGolemitesAtTheEndOfTheReap) {
  Board b = field();
  const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
  kill(b, {golem});
  b.st->phase_reap();
  std::vector<std::uint32_t> golemites;
  for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s)
    if (b.st->ents.alive[s] && b.st->ents.card[s] == b.row("Golemite")) golemites.push_back(s);
  ASSERT_EQ(golemites.size(), 2u);
  EXPECT_NE(b.st->ents.pos[golemites[0]], b.st->ents.pos[golemites[1]]);
  for (const std::uint32_t s : golemites) {
    EXPECT_EQ(b.st->ents.deploy_ms[s], 0);
    EXPECT_EQ(b.st->ents.source[s], b.row("Golem"));
    EXPECT_EQ(b.st->ents.team[s], Team::Blue);
  }
  EXPECT_TRUE(b.st->released.empty());
  // Members of a unit credited to another card are credited to that card.
  Board credited = field({}, next_phase);
  const EntityId other = credited.put(Team::Blue, "Golem", {90000, 200000});
  credited.st->ents.source[other.index] = credited.row("Knight");
  kill(credited, {other});
  credited.st->phase_reap();
  ASSERT_EQ(credited.st->spawn_queue.size(), 2u);
  for (const PendingSpawn& p : credited.st->spawn_queue) EXPECT_EQ(p.source, credited.row("Knight"));
}

// The skip list holds back a death bomb as it holds back members.
TEST(DeathSpawn, ASkippedUnitLaysNoDeathBomb) {
  for (const bool skipped : {false, true}) {
    Board b = field();
    const EntityId balloon = b.put(Team::Blue, "Balloon", {90000, 300000});
    kill(b, {balloon});
    if (skipped) b.st->scratch.death_spawn_skip.push_back(balloon);
    b.st->phase_reap();
    const auto bombs = std::count_if(b.st->spells.begin(), b.st->spells.end(),
                                     [&](const Spell& s) { return s.card == b.row("BalloonBomb"); });
    EXPECT_EQ(bombs, skipped ? 0 : 1);
    EXPECT_TRUE(b.st->scratch.death_spawn_skip.empty());
    if (skipped) continue;
    // The bomb falls where the unit died, on the bomb unit's deploy time, at its level's damage.
    const CardDef& bomb = b.db->card(b.row("BalloonBomb"));
    const auto level = unit_level(*b.db, b.row("Balloon"), b.row("BalloonBomb"), std::nullopt, 11);
    ASSERT_TRUE(level);
    const auto pct = level_multiplier(*b.db, b.row("BalloonBomb"), *level);
    ASSERT_TRUE(pct);
    ASSERT_EQ(b.st->spells.size(), 1u);
    const Spell& s = b.st->spells[0];
    EXPECT_GT(bomb.death_damage, 0);
    EXPECT_EQ(s.damage, bomb.death_damage * *pct / 100);
    EXPECT_EQ(s.level, *level);
    const auto* flight = std::get_if<FlightMotion>(&s.motion);
    ASSERT_NE(flight, nullptr);
    EXPECT_GT(bomb.deploy_time_ms, 0);
    EXPECT_EQ(flight->delay_ms, bomb.deploy_time_ms);
    EXPECT_EQ(flight->pos, (Vec2{90000, 300000}));
    EXPECT_EQ(flight->aim, (Vec2{90000, 300000}));
  }
}

TEST(DeathSpawn, TableCardsReleaseTheirUnits) {
  struct Case {
    const char* card;
    const char* unit;
    std::size_t count;
  };
  for (const Case c : {Case{"Golem", "Golemite", 2}, Case{"LavaHound", "LavaPups", 6}, Case{"GoblinCage", "GoblinBrawler", 1},
                       Case{"BarbarianHut", "Barbarian", 1}, Case{"Tombstone", "Skeleton", 4},
                       Case{"ElixirGolem", "ElixirGolem2", 2}, Case{"ElixirGolem2", "ElixirBlob", 2}}) {
    Board b = field({}, next_phase);
    kill(b, {b.put(Team::Red, c.card, {90000, 400000})});
    b.st->phase_reap();
    EXPECT_EQ(queued_names(b), std::vector<std::string>(c.count, c.unit)) << c.card;
  }
}

TEST(DeathSpawn, ListedUnitsLayAFixedRingWhateverTheirHeading) {
  for (const Team team : {Team::Blue, Team::Red}) {
    Board b = field({}, next_phase);
    const Vec2 at{160000, team == Team::Blue ? 200000 : 380000};
    const EntityId golem = b.put(team, "ElixirGolem", at);
    b.st->ents.facing[golem.index] = {181, 181};
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u);
    for (std::int32_t k = 0; k < 2; ++k) {
      const PendingSpawn& p = b.st->spawn_queue[static_cast<std::size_t>(k)];
      EXPECT_EQ(p.pos, Vec2::checked_add(at, from_native(ring_point(k, 2, 1000)))) << k;
      EXPECT_EQ(p.facing, std::nullopt);
    }
  }
}

// A rider point moves the members but keeps their heading; only an emission point, a slide or the
// fixed ring drop it.
TEST(DeathSpawn, MembersOfARiderStandOnItsPointWithTheirHeading) {
  for (const Team team : {Team::Blue, Team::Red}) {
    for (const bool mounted : {false, true}) {
      Board b = field({}, next_phase);
      const Vec2 at{90000, team == Team::Blue ? 200000 : 380000};
      const Vec2 mount_at{200000, team == Team::Blue ? 240000 : 340000};
      const EntityId golem = b.put(team, "Golem", at);
      const EntityId giant = b.put(team, "Giant", mount_at);
      if (mounted) b.st->ents.attached_to[golem.index] = giant;
      kill(b, {golem});
      b.st->phase_reap();
      ASSERT_EQ(b.st->spawn_queue.size(), 2u);
      for (const PendingSpawn& p : b.st->spawn_queue) {
        EXPECT_EQ(p.facing, (Vec2{0, team == Team::Blue ? 256 : -256})) << mounted;
        if (mounted) {
          EXPECT_EQ(p.pos, mount_at);
        }
      }
      if (!mounted) {
        EXPECT_NE(b.st->spawn_queue[0].pos, b.st->spawn_queue[1].pos);
      }
    }
  }
  // Only the rounded facing ring hands the heading on.
  for (const auto layout : {DeathSpawnLayout::FacingRing, DeathSpawnLayout::EngineGridWithinRadius}) {
    Board b = field({}, [&](Calib& c) {
      next_phase(c);
      c.death_spawn_layout = layout;
    });
    kill(b, {b.put(Team::Blue, "Golem", {90000, 200000})});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u);
    for (const PendingSpawn& p : b.st->spawn_queue) EXPECT_EQ(p.facing, std::nullopt);
  }
}

// A clone's members are clones under cloned_at_clone_hitpoints when the card globals' flag for
// the members' kind is set.
TEST(DeathSpawn, ACloneLeavesCloneMembersByTheFlagOfTheirKind) {
  struct Case {
    CloneDeathSpawns arm;
    bool units_flag, buildings_flag;
    const char* member;
    bool cloned;
  };
  const Case cases[] = {
      {CloneDeathSpawns::ClonedAtCloneHitpoints, true, false, "Golemite", true},
      {CloneDeathSpawns::ClonedAtCloneHitpoints, false, true, "Golemite", false},
      {CloneDeathSpawns::ClonedAtCloneHitpoints, false, true, "Cannon", true},
      {CloneDeathSpawns::ClonedAtCloneHitpoints, true, false, "Cannon", false},
      {CloneDeathSpawns::Ordinary, true, true, "Golemite", false},
  };
  for (const Case& c : cases) {
    Board b = field(
        [&](CardDb& db) {
          db.globals.clone_flags[3] = c.units_flag;
          db.globals.clone_flags[4] = c.buildings_flag;
          card(db, "Golem").death_spawn->unit = *db.find(c.member);
        },
        [&](Calib& calib) {
          next_phase(calib);
          calib.clone_death_spawns = c.arm;
        });
    const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
    b.st->ents.cloned[golem.index] = true;
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u) << c.member;
    for (const PendingSpawn& p : b.st->spawn_queue) EXPECT_EQ(p.cloned, c.cloned) << c.member << c.units_flag;
  }
}

// Without a radius of its own the ring is the dying unit's collision radius, or nothing.
TEST(DeathSpawn, TheRingRadiusDefaultsToTheUnitsOwnOrZero) {
  for (const auto rule : {DeathSpawnRadiusDefault::OwnCollisionRadius, DeathSpawnRadiusDefault::Zero}) {
    Board b = field([](CardDb& db) { card(db, "ElixirGolem").death_spawn->radius.reset(); },
                    [&](Calib& c) {
                      next_phase(c);
                      c.death_spawn_radius_default = rule;
                    });
    const Vec2 at{160000, 200000};
    kill(b, {b.put(Team::Blue, "ElixirGolem", at)});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u);
    const std::int32_t native = rule == DeathSpawnRadiusDefault::Zero ? 0 : 750;  // 750 millitiles
    for (std::int32_t k = 0; k < 2; ++k)
      EXPECT_EQ(b.st->spawn_queue[static_cast<std::size_t>(k)].pos,
                Vec2::checked_add(at, from_native(ring_point(k, 2, native))))
          << k;
  }
}

// The direction the members are headed by: the unit's step, its facing while it walks, or its
// target, by the calibration's arm; the heading is that direction scaled to 256.
TEST(DeathSpawn, HeadingFollowsTheDirectionArm) {
  struct Case {
    const char* name;
    DeathRingDirection arm;
    Vec2 step;    // position less the start-of-tick one; none when (0, 0)
    bool pushed;  // the step was a ladder step
    std::int32_t walk;  // the requested walk step of this tick
    bool target;  // a live target straight to the east
    Vec2 heading;
  };
  const Case cases[] = {
      {"step", DeathRingDirection::Client15535WalkStep, {-1800, 0}, false, 0, true, {-256, 0}},
      {"ladder step", DeathRingDirection::Client15535WalkStep, {-1800, 0}, true, 0, true, {256, 0}},
      {"no step", DeathRingDirection::Client15535WalkStep, {0, 0}, false, 0, false, {0, 256}},
      {"walking facing", DeathRingDirection::Client15535Facing, {0, 0}, false, 1, true, {0, 256}},
      {"standing facing", DeathRingDirection::Client15535Facing, {0, 0}, false, 0, true, {256, 0}},
      {"target", DeathRingDirection::TargetFirst, {-1800, 0}, false, 1, true, {256, 0}},
      {"no target", DeathRingDirection::TargetFirst, {-1800, 0}, false, 1, false, {0, 256}},
  };
  for (const Case& c : cases) {
    Board b = field({}, [&](Calib& calib) {
      next_phase(calib);
      calib.death_ring_direction = c.arm;
    });
    const Vec2 at{90000, 200000};
    const EntityId golem = b.put(Team::Blue, "Golem", at);
    const EntityId foe = b.put(Team::Red, "Knight", {150000, 200000});
    const std::uint32_t u = golem.index;
    b.st->ents.facing[u] = {0, 256};
    if (c.target) b.st->ents.target[u] = foe;
    auto& sc = b.st->scratch;
    sc.pre.assign(b.st->ents.slot_count(), Vec2{});
    sc.pre[u] = Vec2::checked_sub(at, c.step);
    if (c.step == Vec2{}) sc.pre.clear();
    sc.pushed.assign(b.st->ents.slot_count(), 0);
    sc.pushed[u] = c.pushed ? 1 : 0;
    sc.walk_step.assign(b.st->ents.slot_count(), 0);
    sc.walk_step[u] = c.walk;
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u) << c.name;
    for (const PendingSpawn& p : b.st->spawn_queue) EXPECT_EQ(p.facing, c.heading) << c.name;
  }
}

// The ring is laid along the heading under client15535_unit_heading and along the raw direction
// under raw_direction; the two differ once the direction's native truncation turns it.
TEST(DeathSpawn, TheRingAxisIsTheHeadingOrTheRawDirection) {
  for (const auto axis : {DeathRingAxis::Client15535UnitHeading, DeathRingAxis::RawDirection}) {
    Board b = field({}, [&](Calib& c) {
      next_phase(c);
      c.death_ring_axis = axis;
    });
    const Vec2 at{90000, 200000};
    const EntityId golem = b.put(Team::Blue, "Golem", at);
    const Vec2 raw{1800, 30};
    b.st->ents.facing[golem.index] = raw;
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u);
    const CardDef& golemite = b.db->card(b.row("Golemite"));
    const Vec2 along = axis == DeathRingAxis::RawDirection ? raw : Vec2{256, 0};
    const DeathSpawnShape shape{along, 2, golemite.collision_radius, 0, 18000, false, false, false};
    const auto points = death_spawn_points(b.st->arena, death_spawn_laws(b.st->calib), 0, at, shape);
    ASSERT_EQ(points.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(b.st->spawn_queue[k].pos, points[k]) << k;
    const DeathSpawnShape other{axis == DeathRingAxis::RawDirection ? Vec2{256, 0} : raw, 2,
                                golemite.collision_radius, 0, 18000, false, false, false};
    EXPECT_NE(death_spawn_points(b.st->arena, death_spawn_laws(b.st->calib), 0, at, other), points);
  }
}

// Where the members stand when a rider point, an emission point or the fixed ring decides, and
// who keeps a heading; a count of 0 is one member.
TEST(DeathSpawn, MemberPointsByPrecedence) {
  struct Case {
    const char* name;
    const char* unit;
    Vec2 at;
    combat_test::CardEdit cards;
    combat_test::CalibEdit calib;
    bool mounted;
    std::size_t members;
    bool faces;
  };
  const auto count0 = [](const char* name) {
    return [name](CardDb& db) { card(db, name).death_spawn->count = 0; };
  };
  const auto shifted = [](CardDb& db) { card(db, "ElixirGolem").formation.spawn_angle_shift_deg = 30; };
  const auto ring_off = [](Calib& c) { c.death_ring = DeathRing::None; };
  const Case cases[] = {
      {"fixed ring, count 0", "ElixirGolem", {160000, 200000}, count0("ElixirGolem"), {}, false, 1, false},
      {"rider point, count 0", "Golem", {90000, 200000}, count0("Golem"), {}, true, 1, true},
      {"emission point, count 0", "Tombstone", {90000, 200000}, count0("Tombstone"), {}, false, 1, false},
      {"rider point before emission point", "Tombstone", {90000, 200000}, {}, {}, true, 4, false},
      {"a shift leaves the fixed ring", "ElixirGolem", {160000, 200000}, shifted, {}, false, 2, true},
      {"no ring arm", "ElixirGolem", {160000, 200000}, {}, ring_off, false, 2, true},
  };
  for (const Case& c : cases) {
    Board b = field(c.cards, [&](Calib& calib) {
      next_phase(calib);
      if (c.calib) c.calib(calib);
    });
    const EntityId dying = b.put(Team::Blue, c.unit, c.at);
    const Vec2 mount_at{200000, 240000};
    if (c.mounted) b.st->ents.attached_to[dying.index] = b.put(Team::Blue, "Giant", mount_at);
    kill(b, {dying});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), c.members) << c.name;
    for (const PendingSpawn& p : b.st->spawn_queue) {
      EXPECT_EQ(p.facing.has_value(), c.faces) << c.name;
      if (c.mounted) {
        EXPECT_EQ(p.pos, mount_at) << c.name;
      }
    }
    if (std::string_view(c.name).starts_with("fixed ring")) {
      EXPECT_EQ(b.st->spawn_queue[0].pos, Vec2::checked_add(c.at, from_native(ring_point(0, 1, 1000))));
    }
    if (std::string_view(c.name).starts_with("a shift") || std::string_view(c.name).starts_with("no ring")) {
      EXPECT_NE(b.st->spawn_queue[0].pos, Vec2::checked_add(c.at, from_native(ring_point(0, 2, 1000)))) << c.name;
    }
  }
}

// Only the listed spawners lay their members on their emission point, moved onto land.
TEST(DeathSpawn, EmissionPointsAreForListedSpawnersAndOnLand) {
  // A Tombstone by the river emits within a Skeleton's radius of the water: its members come out
  // on land.
  Board b = field({}, next_phase);
  const EntityId tomb = b.put(Team::Blue, "Tombstone", {150000, 275000});
  const SpawnerDef& sp = *b.db->card(b.row("Tombstone")).spawner;
  const Vec2 raw = b.st->spawn_point(tomb.index, sp);
  const Vec2 land = grid_points_on_land(b.st->arena, 0, 1, b.db->card(sp.unit).collision_radius, false, raw)[0];
  ASSERT_NE(raw, land);
  kill(b, {tomb});
  b.st->phase_reap();
  for (const PendingSpawn& p : b.st->spawn_queue) EXPECT_EQ(p.pos, land);

  // A spawner that is not listed lays its member where it dies.
  Board hut = field({}, next_phase);
  const Vec2 at{90000, 150000};
  const EntityId h = hut.put(Team::Blue, "BarbarianHut", at);
  ASSERT_TRUE(hut.db->card(hut.row("BarbarianHut")).spawner);
  kill(hut, {h});
  hut.st->phase_reap();
  ASSERT_EQ(hut.st->spawn_queue.size(), 1u);
  EXPECT_NE(hut.st->spawn_queue[0].pos, hut.st->spawn_point(h.index, *hut.db->card(hut.row("BarbarianHut")).spawner));
}

// A ring point off the arena goes to the nearest passable ground.
TEST(DeathSpawn, AFixedRingAtTheEdgeStaysOnTheBoard) {
  Board b = field({}, next_phase);
  kill(b, {b.put(Team::Blue, "ElixirGolem", {4000, 200000})});
  b.st->phase_reap();
  ASSERT_EQ(b.st->spawn_queue.size(), 2u);
  for (const PendingSpawn& p : b.st->spawn_queue) {
    EXPECT_GE(p.pos.x, 0);
    EXPECT_EQ(b.st->arena.bits_at(p.pos) & b.st->arena.bit_water, 0);
  }
}

// A unit that does not push on death lays a blocker for the members' first update, in native
// units; one that pushes lays none.
TEST(DeathSpawn, DyingParentBlockers) {
  for (const bool pushes : {false, true}) {
    Board b = field([&](CardDb& db) { card(db, "Golem").death_spawn_pushback = pushes; });
    kill(b, {b.put(Team::Red, "Golem", {90018, 400036})});
    b.st->phase_reap();
    const auto& blockers = reap_lists().blockers;
    if (pushes) {
      EXPECT_TRUE(blockers.empty());
      continue;
    }
    ASSERT_EQ(blockers.size(), 1u);
    EXPECT_EQ(blockers[0].x, 5001);
    EXPECT_EQ(blockers[0].y, 22224);
    EXPECT_EQ(blockers[0].radius, b.db->card(b.row("Golem")).collision_radius / 18);
    EXPECT_EQ(blockers[0].team, 1);
  }
}

TEST(DeathSpawn, TombstoneMembersComeOutAtItsEmissionPoint) {
  Board b = field({}, next_phase);
  const EntityId tomb = b.put(Team::Red, "Tombstone", {90000, 400000});
  const SpawnerDef& sp = *b.db->card(b.row("Tombstone")).spawner;
  const CardDef& skeleton = b.db->card(sp.unit);
  const Vec2 emission = grid_points_on_land(b.st->arena, 1, 1, skeleton.collision_radius, false,
                                            b.st->spawn_point(tomb.index, sp))[0];
  kill(b, {tomb});
  b.st->phase_reap();
  ASSERT_EQ(b.st->spawn_queue.size(), 4u);
  for (const PendingSpawn& p : b.st->spawn_queue) {
    EXPECT_EQ(p.pos, emission);
    EXPECT_EQ(p.facing, std::nullopt);  // an emission point drops the heading
    EXPECT_TRUE(p.acquire_delay);
    EXPECT_TRUE(p.first_update);
  }
}

TEST(DeathSpawn, WaveHandsOverBlueFirstThenByCreationMembersBeforeBuffs) {
  Board b = field({}, next_phase);
  const EntityId red = b.put(Team::Red, "Golem", {90000, 400000});
  const EntityId blue = b.put(Team::Blue, "Golem", {90000, 200000});
  b.st->ents.team_seq[red.index] = 3;
  b.st->ents.team_seq[blue.index] = 9;
  std::size_t first = 0;
  edit_cards(b, [&](CardDb& db) {
    first = db.buffs.size();
    for (const char* unit : {"Skeleton", "Barbarian"}) {
      BuffDef d;
      d.death_spawn = BuffDeathSpawn{*db.find(unit), 1, false, false, true};
      db.buffs.push_back(d);
    }
  });
  // Slot 2 holds the Barbarian's buff, slot 0 the Skeleton's.
  b.st->ents.buff(blue.index, 2).id = static_cast<std::uint16_t>(first + 2);
  b.st->ents.buff(blue.index, 0).id = static_cast<std::uint16_t>(first + 1);
  b.st->ents.buff(blue.index, 0).src_level = 11;
  b.st->ents.buff(blue.index, 2).src_level = 11;
  kill(b, {red, blue});
  b.st->phase_reap();
  EXPECT_EQ(queued_names(b),
            (std::vector<std::string>{"Golemite", "Golemite", "Skeleton", "Barbarian", "Golemite", "Golemite"}));
  ASSERT_EQ(b.st->spawn_queue.size(), 6u);
  EXPECT_EQ(b.st->spawn_queue[0].team, Team::Blue);
  EXPECT_EQ(b.st->spawn_queue[4].team, Team::Red);
  // A buff's unit stands at the victim, comes deployed and credits no card.
  EXPECT_EQ(b.st->spawn_queue[2].pos, (Vec2{90000, 200000}));
  EXPECT_EQ(b.st->spawn_queue[2].deploy_ms, 0);
  EXPECT_EQ(b.st->spawn_queue[2].source, kNoCard);
}

// Within a side the earlier-created victim's members come first, whatever the death order.
TEST(DeathSpawn, ASidesReleasesGoByCreation) {
  Board b = field({}, next_phase);
  const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
  const EntityId hound = b.put(Team::Blue, "LavaHound", {200000, 200000});
  b.st->ents.team_seq[golem.index] = 9;
  b.st->ents.team_seq[hound.index] = 3;
  kill(b, {golem, hound});
  b.st->phase_reap();
  const auto names = queued_names(b);
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names.front(), "LavaPups");
  EXPECT_EQ(names.back(), "Golemite");
}

// The bodies of the wave's dying units that laid nothing, for the first update of the units the
// Reap makes; a parent and a parent's mount are left out, and under hidden nobody.
TEST(DeathSpawn, DyingBodiesLeaveOutParentsAndTheirMounts) {
  for (const auto law : {FirstStepDying::Seen, FirstStepDying::Hidden}) {
    Board b = field({}, [&](Calib& c) { c.first_step_dying = law; });
    const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
    const EntityId giant = b.put(Team::Blue, "Giant", {120000, 200000});
    const EntityId knight = b.put(Team::Blue, "Knight", {150000, 200000});
    b.st->ents.attached_to[golem.index] = giant;
    const auto body = move16402::Body::of_entity(*b.st, knight.index);
    kill(b, {golem, giant, knight});
    b.st->phase_reap();
    const auto& dying = reap_lists().dying;
    ASSERT_EQ(dying.size(), law == FirstStepDying::Seen ? 1u : 0u);
    if (!dying.empty()) {
      EXPECT_EQ(dying[0].pos, body.pos);
      EXPECT_EQ(dying[0].seq, body.seq);
    }
  }
}

// Under rider_position, or with the mount gone, a rider's members are laid where it dies.
TEST(DeathSpawn, NoRiderPointWithoutALiveMountOrUnderRiderPosition) {
  for (const bool mount_gone : {false, true}) {
    Board b = field({}, [&](Calib& c) {
      next_phase(c);
      if (!mount_gone) c.rider_dismount_point = RiderDismountPoint::RiderPosition;
    });
    const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
    const EntityId giant = b.put(Team::Blue, "Giant", {200000, 240000});
    b.st->ents.attached_to[golem.index] = giant;
    if (mount_gone) b.st->ents.remove(giant);
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u);
    EXPECT_NE(b.st->spawn_queue[0].pos, b.st->spawn_queue[1].pos) << mount_gone;
  }
}

TEST(DeathSpawn, SlideFromARadiusAbove4500) {
  for (const std::int32_t radius : {4500, 4501}) {
    Board b = field(
        [&](CardDb& db) {
          CardDef& golem = card(db, "Golem");
          golem.death_spawn_pushback = true;
          golem.death_spawn->radius = radius;
        },
        next_phase);
    const EntityId golem = b.put(Team::Blue, "Golem", {90000, 200000});
    kill(b, {golem});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 2u) << radius;
    for (const PendingSpawn& p : b.st->spawn_queue) {
      EXPECT_FALSE(p.first_update);  // a sliding member takes no first update
      EXPECT_EQ(p.facing, std::nullopt);
      if (radius == 4500) {
        EXPECT_EQ(p.slide_radius, 0);
        EXPECT_EQ(p.slide_ticks, 0);
      } else {
        EXPECT_EQ(p.slide_radius, 4501);
        EXPECT_EQ(p.slide_centre, (Vec2{90000, 200000}));
        EXPECT_GE(p.slide_ticks, 1);
        EXPECT_NE(p.slide_end, Vec2{});
      }
    }
  }
  // Under on_reach a slide is not counted in moves.
  Board reach = field(
      [](CardDb& db) {
        CardDef& golem = card(db, "Golem");
        golem.death_spawn_pushback = true;
        golem.death_spawn->radius = 9000;
      },
      [](Calib& c) {
        next_phase(c);
        c.death_slide_stop = DeathSlideStop::OnReach;
      });
  kill(reach, {reach.put(Team::Blue, "Golem", {90000, 200000})});
  reach.st->phase_reap();
  ASSERT_EQ(reach.st->spawn_queue.size(), 2u);
  for (const PendingSpawn& p : reach.st->spawn_queue) {
    EXPECT_EQ(p.slide_radius, 9000);
    EXPECT_EQ(p.slide_ticks, 0);
  }
  // A building never slides: its members are laid on the ring with their heading.
  Board b = field(
      [](CardDb& db) {
        CardDef& golem = card(db, "Golem");
        golem.death_spawn_pushback = true;
        golem.death_spawn->radius = 9000;
        golem.death_spawn->unit = *db.find("Cannon");
      },
      next_phase);
  kill(b, {b.put(Team::Blue, "Golem", {90000, 200000})});
  b.st->phase_reap();
  ASSERT_EQ(b.st->spawn_queue.size(), 2u);
  for (const PendingSpawn& p : b.st->spawn_queue) {
    EXPECT_EQ(p.slide_radius, 0);
    EXPECT_EQ(p.facing, (Vec2{0, 256}));
  }
}

TEST(DeathSpawn, SlideMoveCount) {
  struct Case {
    std::int32_t distance;
    std::uint8_t moves;
  };
  for (const Case c : {Case{0, 1}, Case{250, 1}, Case{251, 2}, Case{500, 2}, Case{501, 3}, Case{100000, 255}})
    EXPECT_EQ(slide_move_count(c.distance), c.moves) << c.distance;
}

// No card of the table dies with a bottle or a projectile, so a Knight is given each.
TEST(DeathSpells, ABottlesFuseHopsOneTickAndAProjectileHitsAtTheLevelPercent) {
  struct Case {
    DeathFuseStart start;
    std::int32_t fuse_ms;
  };
  for (const Case c : {Case{DeathFuseStart::OneTickHop, 1050}, Case{DeathFuseStart::NextTick, 1000}}) {
    Board b = field(
        [](CardDb& db) {
          card(db, "Knight").death_area_effect = SpellDef{shape::Fuse{1000, SpellShape{shape::AreaEffect{}}}};
        },
        [&](Calib& calib) { calib.death_fuse_start = c.start; });
    const EntityId knight = b.put(Team::Blue, "Knight", {90000, 200000});
    kill(b, {knight});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spells.size(), 1u);
    const auto* fuse = std::get_if<FuseMotion>(&b.st->spells[0].motion);
    ASSERT_NE(fuse, nullptr);
    EXPECT_EQ(fuse->ms, c.fuse_ms);
    EXPECT_EQ(fuse->pos, (Vec2{90000, 200000}));
  }

  for (const auto arm : {DeathSpawnProjectile::ClientProjectile, DeathSpawnProjectile::None}) {
    Board b = field(
        [](CardDb& db) {
          SpellHit hit;
          hit.damage = 1000;
          card(db, "Knight").death_projectile = SpellDef{shape::Projectile{600, hit}};
        },
        [&](Calib& calib) { calib.death_spawn_projectile = arm; });
    const EntityId knight = b.put(Team::Red, "Knight", {90000, 400000}, 9);
    kill(b, {knight});
    b.st->phase_reap();
    if (arm == DeathSpawnProjectile::None) {
      EXPECT_TRUE(b.st->spells.empty());
      continue;
    }
    ASSERT_EQ(b.st->spells.size(), 1u);
    const Spell& s = b.st->spells[0];
    const auto p = level_multiplier(*b.db, b.row("Knight"), 9);
    ASSERT_TRUE(p);
    EXPECT_EQ(s.damage, 1000 * *p / 100);
    EXPECT_EQ(s.pulse, 0);
    EXPECT_EQ(s.level, 9);
    EXPECT_EQ(s.team, Team::Red);
    EXPECT_EQ(s.card, b.row("Knight"));
    const auto* flight = std::get_if<FlightMotion>(&s.motion);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->pos, (Vec2{90000, 400000}));
    EXPECT_EQ(flight->aim, (Vec2{90000, 400000}));
    EXPECT_EQ(flight->delay_ms, 0);
  }
}

// A buff's death spawn: its level, deploy time, side and point by the buff row and the arms.
TEST(DeathSpawn, BuffDeathSpawnByRowAndArm) {
  struct Case {
    const char* name;
    BuffDeathSpawn spawn;  // unit filled in below
    combat_test::CalibEdit calib;
    Team victim_side;
    Vec2 at;
    std::int32_t src_level;
    std::size_t released;  // 0 or 1
    std::int32_t level;
    bool unit_deploy_time;  // else 0
    Team side;
    std::int32_t dy;        // the point's move along y, in both radii (+1, -1 or 0)
  };
  const auto arm = [](auto field, auto value) {
    return [field, value](Calib& c) { c.*field = value; };
  };
  const Case cases[] = {
      {"shipped", {0, 1, false, false, false}, {}, Team::Blue, {90000, 200000}, 9, 1, 9, false, Team::Blue, 1},
      {"victim level", {0, 1, false, false, false},
       arm(&Calib::buff_death_spawn_level, BuffDeathSpawnLevel::VictimLevel), Team::Blue, {90000, 200000}, 9, 1, 11,
       false, Team::Blue, 1},
      {"no such level", {0, 1, false, false, false}, {}, Team::Blue, {90000, 200000}, 99, 0, 0, false, Team::Blue, 0},
      {"delayed", {0, 1, false, true, false}, {}, Team::Blue, {90000, 200000}, 9, 1, 9, true, Team::Blue, 1},
      {"delayed, zero", {0, 1, false, true, false}, arm(&Calib::buff_death_spawn_deploy, BuffDeathSpawnDeploy::Zero),
       Team::Blue, {90000, 200000}, 9, 1, 9, false, Team::Blue, 1},
      {"other side", {0, 1, true, false, false}, {}, Team::Blue, {90000, 200000}, 9, 1, 9, false, Team::Red, 1},
      {"Red victim", {0, 1, false, false, false}, {}, Team::Red, {90000, 380000}, 9, 1, 9, false, Team::Red, -1},
      {"same location", {0, 1, false, false, true}, {}, Team::Blue, {90000, 200000}, 9, 1, 9, false, Team::Blue, 0},
      {"death position", {0, 1, false, false, false},
       arm(&Calib::buff_death_spawn_point, BuffDeathSpawnPoint::DeathPosition), Team::Blue, {90000, 200000}, 9, 1, 9,
       false, Team::Blue, 0},
  };
  for (const Case& c : cases) {
    Board b = field({}, [&](Calib& calib) {
      next_phase(calib);
      if (c.calib) c.calib(calib);
    });
    const EntityId victim = b.put(c.victim_side, "Knight", c.at, 11);
    std::size_t row = 0;
    edit_cards(b, [&](CardDb& db) {
      BuffDef d;
      d.death_spawn = c.spawn;
      d.death_spawn->unit = *db.find("Skeleton");
      db.buffs.push_back(d);
      row = db.buffs.size();
    });
    b.st->ents.buff(victim.index, 1).id = static_cast<std::uint16_t>(row);
    b.st->ents.buff(victim.index, 1).src_level = c.src_level;
    kill(b, {victim});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), c.released) << c.name;
    if (c.released == 0) continue;
    const PendingSpawn& p = b.st->spawn_queue[0];
    const CardDef& skeleton = b.db->card(b.row("Skeleton"));
    const std::int32_t radii = b.db->card(b.row("Knight")).collision_radius + skeleton.collision_radius;
    EXPECT_EQ(p.level, c.level) << c.name;
    if (c.unit_deploy_time) { EXPECT_GT(skeleton.deploy_time_ms, 0); }
    EXPECT_EQ(p.deploy_ms, c.unit_deploy_time ? skeleton.deploy_time_ms : 0) << c.name;
    EXPECT_EQ(p.team, c.side) << c.name;
    EXPECT_EQ(p.pos, (Vec2{c.at.x, c.at.y + c.dy * radii})) << c.name;
    EXPECT_EQ(p.source, kNoCard) << c.name;
  }
}

// A buff death spawn's point stays on the board and off the water.
TEST(DeathSpawn, BuffDeathSpawnPointsStayOnLand) {
  for (const Vec2 at : {Vec2{90000, 575000}, Vec2{150000, 270000}}) {
    Board b = field({}, next_phase);
    const EntityId victim = b.put(Team::Blue, "Knight", at);
    std::size_t row = 0;
    edit_cards(b, [&](CardDb& db) {
      BuffDef d;
      d.death_spawn = BuffDeathSpawn{*db.find("Skeleton"), 1, false, false, false};
      db.buffs.push_back(d);
      row = db.buffs.size();
    });
    b.st->ents.buff(victim.index, 0).id = static_cast<std::uint16_t>(row);
    b.st->ents.buff(victim.index, 0).src_level = 11;
    kill(b, {victim});
    b.st->phase_reap();
    ASSERT_EQ(b.st->spawn_queue.size(), 1u);
    const Vec2 p = b.st->spawn_queue[0].pos;
    EXPECT_LE(p.y, b.st->arena.height);
    EXPECT_GT(p.y, at.y - 20000);
    EXPECT_EQ(b.st->arena.bits_at(p) & b.st->arena.bit_water, 0) << p.x << "," << p.y;
  }
  // A flying one, which no ground search moves, is held to the board's edge.
  Board b = field({}, next_phase);
  const Vec2 at{90000, 575000};
  const EntityId victim = b.put(Team::Blue, "Knight", at);
  std::size_t row = 0;
  edit_cards(b, [&](CardDb& db) {
    BuffDef d;
    d.death_spawn = BuffDeathSpawn{*db.find("Minions"), 1, false, false, false};
    db.buffs.push_back(d);
    row = db.buffs.size();
  });
  ASSERT_GE(b.db->card(b.row("Minions")).flying_height, 1);
  b.st->ents.buff(victim.index, 0).id = static_cast<std::uint16_t>(row);
  b.st->ents.buff(victim.index, 0).src_level = 11;
  kill(b, {victim});
  b.st->phase_reap();
  ASSERT_EQ(b.st->spawn_queue.size(), 1u);
  EXPECT_EQ(b.st->spawn_queue[0].pos, (Vec2{at.x, b.st->arena.height}));
}

// The flag is the last unit's of a play: a flag unit plants none itself, and a unit older than
// its side's last flag play plants none.
TEST(DeathSpawn, FlagsAreNotPlantedByFlagsOrOlderPlays) {
  for (const bool older : {false, true}) {
    Board b = field({}, next_phase);
    const EntityId knight = b.put(Team::Blue, "Knight", {90000, 200000});
    const EntityId skeleton = b.put(Team::Blue, "Skeleton", {120000, 200000});
    edit_cards(b, [](CardDb& db) {
      AbilityDef ability;
      effect::FlagSpawns flag;
      flag.flag = *db.find("Skeleton");
      ability.effect = flag;
      card(db, "Knight").ability = ability;
      card(db, "Skeleton").ability = ability;
    });
    if (older) b.st->warps.flag_plays.emplace_back(Team::Blue, b.row("Knight"), b.st->ents.spawn_tick[knight.index] + 1);
    kill(b, {skeleton});
    b.st->phase_reap();
    EXPECT_TRUE(b.st->spawn_queue.empty());
    kill(b, {knight});
    b.st->phase_reap();
    EXPECT_EQ(queued_names(b), older ? std::vector<std::string>{} : std::vector<std::string>{"Skeleton"}) << older;
  }
}

TEST(DeathSpawn, OneFlagPerSidePerWave) {
  Board b = field({}, next_phase);
  const EntityId a = b.put(Team::Blue, "Knight", {90000, 200000});
  const EntityId c = b.put(Team::Blue, "Knight", {120000, 200000});
  const EntityId r = b.put(Team::Red, "Knight", {90000, 400000});
  const EntityId alive = b.put(Team::Red, "Knight", {150000, 400000});
  edit_cards(b, [](CardDb& db) {
    AbilityDef ability;
    effect::FlagSpawns flag;
    flag.flag = *db.find("Skeleton");
    ability.effect = flag;
    card(db, "Knight").ability = ability;
  });
  kill(b, {a, c, r});
  b.st->phase_reap();
  // Red's other Knight still stands: its dying Knight was not the last of its play.
  ASSERT_EQ(queued_names(b), (std::vector<std::string>{"Skeleton"}));
  EXPECT_EQ(b.st->spawn_queue[0].team, Team::Blue);
  EXPECT_TRUE(b.st->spawn_queue[0].action_made);
  EXPECT_TRUE(b.st->ents.is_live(alive));
}

// Knights whose fall leaves a Skeleton rage ghost; with `buffed` the ghost takes a buff row of
// its own for 3000 ms, and that row is returned. `unit` names the ghost's card instead.
std::size_t knights_leave_rage_ghosts(Board& b, bool buffed = false, const char* unit = "Skeleton") {
  std::size_t buff = 0;
  edit_cards(b, [&](CardDb& db) {
    EvoDef evo;
    RageGhostDef ghost;
    ghost.ghost.unit = *db.find(unit);
    if (buffed) {
      db.buffs.emplace_back();
      buff = db.buffs.size() - 1;
      ghost.buff = BuffApply{static_cast<BuffRow>(buff), 3000};
    }
    evo.rage_ghost = ghost;
    card(db, "Knight").evo = evo;
  });
  return buff;
}

TEST(EndOfReap, RageGhostTwelveTicksAfterItsDeath) {
  Board b = field();
  const EntityId a = b.put(Team::Red, "Knight", {90000, 400000});
  const EntityId c = b.put(Team::Red, "Knight", {100000, 400000});
  knights_leave_rage_ghosts(b);
  b.st->tick = 40;
  kill(b, {a, c});
  b.st->phase_reap();
  ASSERT_EQ(b.st->evo.rage_ghosts.size(), 2u);
  EXPECT_EQ(b.st->evo.rage_ghosts[0].made, 40u);
  EXPECT_EQ(b.st->evo.rage_ghosts[1].pos, (Vec2{100000, 400000}));
  for (std::uint32_t t = 41; t <= 51; ++t) {
    b.st->tick = t;
    b.st->phase_reap();
    EXPECT_FALSE(b.st->evo.rage_ghosts[0].ghost) << t;
  }
  b.st->tick = 52;
  b.st->phase_reap();
  // Each run claims its own ghost, the nearer one first.
  ASSERT_EQ(b.st->evo.rage_ghosts.size(), 2u);
  const auto g0 = b.st->evo.rage_ghosts[0].ghost;
  const auto g1 = b.st->evo.rage_ghosts[1].ghost;
  ASSERT_TRUE(g0 && g1);
  EXPECT_NE(*g0, *g1);
  EXPECT_EQ(b.st->ents.pos[g0->index], (Vec2{90000, 400000}));
  EXPECT_EQ(b.st->evo.rage_ghosts[0].last_in, 52u);
}

// A unit that is its own ghost leaves none.
TEST(EndOfReap, NoRageGhostForAUnitThatIsItsOwnGhost) {
  Board b = field();
  const EntityId a = b.put(Team::Red, "Knight", {90000, 400000});
  knights_leave_rage_ghosts(b, false, "Knight");
  kill(b, {a});
  b.st->phase_reap();
  EXPECT_TRUE(b.st->evo.rage_ghosts.empty());
}

bool holds_buff(const BattleState& st, std::uint32_t slot, std::size_t row) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buff(slot, k).id == row + 1) return true;
  return false;
}

// Two ghosts due at one point claim two units, the lower slot first, and each takes its buff.
TEST(EndOfReap, GhostsDueTogetherClaimApartAndTakeTheirBuff) {
  Board b = field();
  const EntityId a = b.put(Team::Red, "Knight", {90000, 400000});
  const EntityId c = b.put(Team::Red, "Knight", {90000, 400000});
  const std::size_t buff = knights_leave_rage_ghosts(b, true);
  b.st->tick = 40;
  kill(b, {a, c});
  b.st->phase_reap();
  b.st->tick = 52;
  b.st->phase_reap();
  ASSERT_EQ(b.st->evo.rage_ghosts.size(), 2u);
  const auto g0 = b.st->evo.rage_ghosts[0].ghost;
  const auto g1 = b.st->evo.rage_ghosts[1].ghost;
  ASSERT_TRUE(g0 && g1);
  EXPECT_LT(g0->index, g1->index);
  EXPECT_TRUE(holds_buff(*b.st, g0->index, buff));
  EXPECT_TRUE(holds_buff(*b.st, g1->index, buff));
}

// A claim takes the nearest unit of the card made this tick; of two equally near, the lower slot.
TEST(EndOfReap, AClaimTiesToTheLowerSlot) {
  Board b = field({}, next_phase);
  edit_cards(b, [](CardDb& db) {
    AbilityDef ability;
    effect::Guard guard;
    guard.unit = *db.find("Skeleton");
    guard.spawn_delay_ms = 0;
    ability.effect = guard;
    card(db, "Knight").ability = ability;
  });
  b.st->tick = 30;
  // The guard itself waits on the spawn queue; two Skeletons made this tick stand either side of
  // its point.
  const Vec2 point{90000 + 324, 100000 - 34992};
  const EntityId right = b.put(Team::Blue, "Skeleton", Vec2::checked_add(point, {1000, 0}));
  const EntityId left = b.put(Team::Blue, "Skeleton", Vec2::checked_add(point, {-1000, 0}));
  b.st->ents.spawn_tick[right.index] = 30;
  b.st->ents.spawn_tick[left.index] = 30;
  b.st->warps.guards.push_back(
      GuardRun{Team::Blue, b.row("Knight"), 11, 30, {90000, 100000}, std::nullopt, 0, std::nullopt, {}});
  b.st->phase_reap();
  ASSERT_EQ(b.st->warps.guards.size(), 1u);
  ASSERT_TRUE(b.st->warps.guards[0].guard);
  EXPECT_EQ(*b.st->warps.guards[0].guard, right);
}

TEST(EndOfReap, GuardIsReleasedOnItsDueTickAndClaimed) {
  Board b = field();
  edit_cards(b, [](CardDb& db) {
    AbilityDef ability;
    effect::Guard guard;
    guard.unit = *db.find("Skeleton");
    guard.spawn_delay_ms = 500;
    ability.effect = guard;
    card(db, "Knight").ability = ability;
  });
  const std::uint16_t knight = b.row("Knight");
  b.st->warps.guards.push_back(GuardRun{Team::Blue, knight, 11, 30, {90000, 100000}, std::nullopt, 0, std::nullopt, {}});
  b.st->warps.guards.push_back(GuardRun{Team::Red, knight, 11, 10, {90000, 400000}, std::nullopt, 0, std::nullopt, {}});
  b.st->tick = 39;
  b.st->phase_reap();
  // The Red run's due tick (20) passed unclaimed: it is gone; the Blue one waits for 40.
  ASSERT_EQ(b.st->warps.guards.size(), 1u);
  EXPECT_FALSE(b.st->warps.guards[0].guard);
  b.st->tick = 40;
  b.st->phase_reap();
  ASSERT_EQ(b.st->warps.guards.size(), 1u);
  const auto& run = b.st->warps.guards[0];
  ASSERT_TRUE(run.guard);
  EXPECT_EQ(run.born, 40u);
  EXPECT_EQ(b.st->ents.pos[run.guard->index], (Vec2{90000 + 324, 100000 - 34992}));
}

// Knights are soldiers whose fall leaves a Skeleton spectral while their general stands. With
// `buffed` the spectral takes a buff row of its own for 3000 ms (the Skeleton carries the army
// too), and that row is returned.
std::size_t knights_leave_spectrals(Board& b, bool buffed = false) {
  std::size_t buff = 0;
  edit_cards(b, [&](CardDb& db) {
    EvoDef evo;
    ArmyDef army;
    army.spectral.unit = *db.find("Skeleton");
    if (buffed) {
      db.buffs.emplace_back();
      buff = db.buffs.size() - 1;
      army.spectral_buff = BuffApply{static_cast<BuffRow>(buff), 3000};
    }
    evo.army = army;
    card(db, "Knight").evo = evo;
    if (buffed) card(db, "Skeleton").evo = evo;
  });
  return buff;
}

TEST(EndOfReap, ArmySoldierLeavesASpectralWhileItsGeneralStands) {
  Board b = field();
  const EntityId soldier = b.put(Team::Blue, "Knight", {90000, 200000});
  const EntityId lone = b.put(Team::Blue, "Knight", {150000, 200000});
  const EntityId general = b.put(Team::Blue, "Giant", {120000, 150000});
  knights_leave_spectrals(b);
  BattleState& st = *b.st;
  st.evo.armies = {{soldier, 1, ArmyRole::Soldier}, {lone, 2, ArmyRole::Soldier}, {general, 1, ArmyRole::General}};
  kill(b, {soldier, lone});
  st.phase_reap();
  // Only the led soldier leaves one, where it fell.
  ASSERT_EQ(st.evo.armies.size(), 2u);
  const ArmyMember spectral = st.evo.armies[1];
  EXPECT_EQ(spectral.role, ArmyRole::Spectral);
  EXPECT_EQ(spectral.group, 1u);
  ASSERT_TRUE(st.ents.is_live(spectral.id));
  EXPECT_EQ(st.ents.card[spectral.id.index], b.row("Skeleton"));
  EXPECT_EQ(st.ents.pos[spectral.id.index], (Vec2{90000, 200000}));
  EXPECT_EQ(st.ents.deploy_ms[spectral.id.index], 0);
  // The general's death takes its spectral along in the same wave.
  kill(b, {general});
  st.phase_reap();
  EXPECT_FALSE(st.ents.is_live(spectral.id));
  EXPECT_TRUE(st.evo.armies.empty());
}

// Wave by wave: a soldier's death leaves its spectral at its level and takes no other; a general
// dying with a soldier leaves that soldier none, and takes its spectrals but not its soldiers.
TEST(EndOfReap, ArmyDeathsWaveByWave) {
  Board b = field();
  const EntityId a = b.put(Team::Blue, "Knight", {90000, 200000});
  const EntityId c = b.put(Team::Blue, "Knight", {110000, 200000});
  const EntityId d = b.put(Team::Blue, "Knight", {130000, 200000});
  const EntityId e = b.put(Team::Blue, "Knight", {150000, 200000});
  const EntityId general = b.put(Team::Blue, "Giant", {120000, 150000});
  knights_leave_spectrals(b);
  BattleState& st = *b.st;
  st.evo.armies = {{a, 1, ArmyRole::Soldier},
                   {c, 1, ArmyRole::Soldier},
                   {d, 1, ArmyRole::Soldier},
                   {e, 1, ArmyRole::Soldier},
                   {general, 1, ArmyRole::General}};
  st.ents.level[a.index] = 7;
  const auto spectrals = [&] {
    std::vector<EntityId> out;
    for (const ArmyMember& m : st.evo.armies)
      if (m.role == ArmyRole::Spectral) out.push_back(m.id);
    return out;
  };
  kill(b, {a});
  st.phase_reap();
  ASSERT_EQ(spectrals().size(), 1u);
  const EntityId first = spectrals()[0];
  EXPECT_EQ(st.ents.level[first.index], 7);
  kill(b, {c});
  st.phase_reap();
  ASSERT_EQ(spectrals().size(), 2u);
  EXPECT_TRUE(st.ents.is_live(first)) << "a soldier's death takes no spectral";
  kill(b, {general, d});
  st.phase_reap();
  EXPECT_TRUE(spectrals().empty());
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    EXPECT_FALSE(st.ents.alive[s] && st.ents.card[s] == b.row("Skeleton")) << "no spectral for the fallen soldier";
  EXPECT_TRUE(st.ents.is_live(e));
  EXPECT_EQ(st.evo.armies, (std::vector<ArmyMember>{{e, 1, ArmyRole::Soldier}}));
}

// Spectrals made together take their first step as one group, seeing each other, or apart, each
// as if the others were not there.
TEST(EndOfReap, SpectralsStepTogetherOrApart) {
  for (const auto arm : {SpectralFirstUpdate::Client15535SameTick, SpectralFirstUpdate::Client15535SameTickApart}) {
    Board b = field({}, [&](Calib& c) { c.spectral_first_update = arm; });
    const Vec2 at{90000, 200000};
    const EntityId a = b.put(Team::Blue, "Knight", at);
    const EntityId c = b.put(Team::Blue, "Knight", at);
    const EntityId general = b.put(Team::Blue, "Giant", {120000, 150000});
    knights_leave_spectrals(b);
    BattleState& st = *b.st;
    st.evo.armies = {{a, 1, ArmyRole::Soldier}, {c, 1, ArmyRole::Soldier}, {general, 1, ArmyRole::General}};
    kill(b, {a, c});
    st.phase_reap();
    ASSERT_EQ(st.evo.armies.size(), 3u);
    const Vec2 p = st.ents.pos[st.evo.armies[1].id.index];
    const Vec2 q = st.ents.pos[st.evo.armies[2].id.index];
    if (arm == SpectralFirstUpdate::Client15535SameTickApart) {
      EXPECT_EQ(p, q);
    } else {
      EXPECT_NE(p, q);
    }
  }
}

// A spectral takes the army's buff; one born on water moves a native unit along x under
// client15535_water_nudge.
TEST(EndOfReap, SpectralBuffAndWaterNudge) {
  for (const auto birth : {SpectralBirthPoint::SoldierPoint, SpectralBirthPoint::Client15535WaterNudge}) {
    Board b = field({}, [&](Calib& c) { c.spectral_birth_point = birth; });
    const Vec2 water{150000, 288000};
    ASSERT_NE(b.st->arena.bits_at(water) & b.st->arena.bit_water, 0);
    const EntityId soldier = b.put(Team::Blue, "Knight", water);
    const EntityId general = b.put(Team::Blue, "Giant", {120000, 150000});
    const std::size_t buff = knights_leave_spectrals(b, true);
    BattleState& st = *b.st;
    st.evo.armies = {{soldier, 1, ArmyRole::Soldier}, {general, 1, ArmyRole::General}};
    kill(b, {soldier});
    st.phase_reap();
    ASSERT_EQ(st.evo.armies.size(), 2u);
    const EntityId spectral = st.evo.armies[1].id;
    const Vec2 born = birth == SpectralBirthPoint::SoldierPoint ? water : Vec2{150018, 288000};
    EXPECT_EQ(st.ents.pos[spectral.index], born);
    EXPECT_TRUE(holds_buff(st, spectral.index, buff));
  }
}

TEST(EndOfReap, ReRollStartsItsLogOnItsDueTick) {
  Board b = field();
  const EntityId hero = b.put(Team::Red, "Knight", {90000, 400000});
  edit_cards(b, [](CardDb& db) {
    AbilityDef ability;
    effect::ReRoll reroll;
    reroll.log = *db.find("Log");
    reroll.spawn_delay_ms = 100;
    ability.effect = reroll;
    card(db, "Knight").ability = ability;
    shape::Rolling roll;
    roll.speed = 10;
    roll.range = 20000;
    roll.hit.damage = 100;
    auto& spell = card(db, "Log").spell;
    if (!spell) spell.emplace();
    spell->shape.v = roll;
  });
  BattleState& st = *b.st;
  st.warps.rerolls.push_back(RerollRun{hero, b.row("Knight"), 11, 10, Vec2{90000, 380000}});
  st.tick = 11;
  st.phase_reap();
  EXPECT_TRUE(st.spells.empty());
  st.tick = 12;
  st.phase_reap();
  ASSERT_EQ(st.spells.size(), 1u);
  const Spell& log = st.spells[0];
  EXPECT_EQ(log.team, Team::Red);
  EXPECT_EQ(log.damage, 100 * *level_multiplier(*b.db, b.row("Log"), 11) / 100);
  // The first tick's stretch is already behind it: 20000 less 10 x 18.
  EXPECT_EQ(log.motion, SpellMotion{(RollingMotion{{90000, 380000}, 0, 19820, {}})});
  EXPECT_EQ(st.warps.rerolls.size(), 1u);  // the run stays
  // A delay shorter than a tick still waits one.
  edit_cards(b, [](CardDb& db) { std::get<effect::ReRoll>(card(db, "Knight").ability->effect).spawn_delay_ms = 20; });
  st.spells.clear();
  st.warps.rerolls = {RerollRun{hero, b.row("Knight"), 11, 20, Vec2{90000, 380000}}};
  st.tick = 20;
  st.phase_reap();
  EXPECT_TRUE(st.spells.empty());
  st.tick = 21;
  st.phase_reap();
  EXPECT_EQ(st.spells.size(), 1u);
}

TEST(Materialise, ReleasedSpellIsAnInternalError) {
  Board b = field();
  PendingSpawn p;
  p.card = b.row("Fireball");
  b.st->release(p);
  try {
    b.st->materialise_released();
    FAIL() << "no failure";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "internal error: entered unreachable code: a release is a unit, never a spell");
  }
}

PendingSpawn released_unit(const Board& b, const char* name, Vec2 at) {
  PendingSpawn p;
  p.team = Team::Blue;
  p.card = b.row(name);
  p.level = 11;
  p.pos = at;
  p.source = kNoCard;
  p.first_update = true;
  return p;
}

// A released building is a building; a morph's birth drains one step of its lifetime under
// one_drain_step, the hundredths carried.
TEST(Materialise, BuildingsAndMorphBirths) {
  for (const auto drain : {MorphBirthDrain::OneDrainStep, MorphBirthDrain::None}) {
    Board b = field({}, [&](Calib& c) { c.morph_birth_drain = drain; });
    PendingSpawn p = released_unit(b, "Tombstone", {90000, 150000});
    p.morph_birth = true;
    b.st->release(p);
    b.st->materialise_released();
    std::uint32_t s = 0;
    for (std::uint32_t k = 0; k < b.st->ents.slot_count(); ++k)
      if (b.st->ents.alive[k] && b.st->ents.card[k] == b.row("Tombstone")) s = k;
    EXPECT_EQ(b.st->ents.kind[s], EntityKind::Building);
    const std::int64_t max_hp = b.st->ents.max_hp[s];
    const std::int64_t d = max_hp * 100000 / 30000 / 20;  // its 30 s lifetime
    ASSERT_GT(d % 100, 0);
    if (drain == MorphBirthDrain::OneDrainStep) {
      EXPECT_EQ(b.st->ents.hp[s], max_hp - d / 100);
      EXPECT_EQ(b.st->lifetime_acc[s], d % 100);
    } else {
      EXPECT_EQ(b.st->ents.hp[s], max_hp);
      EXPECT_EQ(b.st->lifetime_acc[s], 0);
    }
  }
}

// Released troops take their first update each on its own (two at one point step alike), and
// none under the legacy order.
TEST(Materialise, FirstUpdatesApartAndNotUnderTheLegacyOrder) {
  for (const auto order : {TickOrder::Client16402, TickOrder::LegacyMoveBeforeAttack}) {
    Board b = field({}, [&](Calib& c) { c.tick_order = order; });
    const Vec2 at{90000, 150000};
    b.st->release(released_unit(b, "Knight", at));
    b.st->release(released_unit(b, "Knight", at));
    b.st->materialise_released();
    std::vector<Vec2> points;
    for (std::uint32_t k = 0; k < b.st->ents.slot_count(); ++k)
      if (b.st->ents.alive[k] && b.st->ents.card[k] == b.row("Knight")) points.push_back(b.st->ents.pos[k]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], points[1]);
    EXPECT_EQ(points[0] == at, order == TickOrder::LegacyMoveBeforeAttack);
  }
}

}  // namespace spawn_death_test
}  // namespace kobrant
