// Travel under ground: the sub-steps and node drops of one tick, the plan over the terrain, the
// play, the creation at the king block, the trip and the coming up as a troop or a building.
#include <gtest/gtest.h>

#include <algorithm>

#include "deploy_support.hpp"
#include "move/contact.hpp"
#include "path/grid16402.hpp"

namespace kobrant {
namespace {

using namespace deploy_test;

// Native units to subtiles.
Vec2 sub(Vec2 native) { return Vec2{native.x * 18, native.y * 18}; }

// Gives the row a tunnel speed in the battle's own card summary.
void set_tunnel_speed(BattleState& st, CardRow row, std::int32_t speed) {
  auto cards = std::make_shared<CoreCards>(*st.cards);
  cards->cards.at(row).tunnel_speed = speed;
  st.cards = std::move(cards);
}

// A Miner under ground at `at` (native), bound for a far cell whose plan is already made: the
// route is the given nodes (native), the last walked first.
std::uint32_t traveller(BattleState& st, Vec2 at, std::vector<Vec2> nodes) {
  const auto id = st.spawn_now(Team::Blue, fixture().row("Miner"), 11, at.x * 18, at.y * 18, EntityKind::Troop, true);
  if (!id) internal_failure(id.error());
  const std::uint32_t s = id->index;
  const Vec2 dest{300000, 500000};
  st.ents.tunnel_dest[s] = dest;
  st.ents.route_goal[s] = Vec2{dest.x / 9000, dest.y / 9000};
  st.ents.route[s].clear();
  for (const Vec2 n : nodes) st.ents.route[s].push_back(sub(n));
  return s;
}

TEST(Tunnel, SubstepsAimAtTheLastNodeAndDropItWithinReach) {
  struct Case {
    const char* name;
    std::int32_t speed;
    SpawnPathfindStep arm;
    std::vector<Vec2> nodes;  // native, walked from the back
    Vec2 end;                 // native
    std::size_t left;         // nodes left
    bool arrived;
    std::optional<Vec2> facing = std::nullopt;  // after the step
  };
  const Vec2 far{1200, 9000};
  const std::vector<Case> cases = {
      // 250 then 250 reach 651 of the first node and drop it; the last 150 go to the next one.
      {"650: 250, 250, 150", 650, SpawnPathfindStep::Client250Substeps, {{1500, 3000}, {2151, 1000}}, {1500, 1150}, 1,
       false},
      // 652 away after two sub-steps: kept, and the third sub-step still aims at it.
      {"650: reach + 2 is kept", 650, SpawnPathfindStep::Client250Substeps, {{1500, 3000}, {2152, 1000}},
       {1650, 1000}, 1, false, Vec2{256, 0}},
      // 300 is 250 then 50; the first drops its node at 301 away.
      {"300: 250, 50", 300, SpawnPathfindStep::Client250Substeps, {{1250, 3000}, {1551, 1000}}, {1250, 1050}, 1,
       false},
      // Two nodes in reach of the start: one drop per sub-step.
      {"one node a sub-step", 650, SpawnPathfindStep::Client250Substeps, {far, {1200, 1000}, {1100, 1000}},
       {1200, 1150}, 1, false},
      {"the last node dropped arrives", 650, SpawnPathfindStep::Client250Substeps, {{1400, 1000}}, {1250, 1000}, 0,
       true},
      // One step of the whole speed, then every node within reach (not reach + 1) drops.
      {"one step: reach drops", 650, SpawnPathfindStep::OneStep, {far, {2300, 1000}}, {1650, 1000}, 1, false,
       Vec2{256, 0}},
      {"one step: reach + 1 stays", 650, SpawnPathfindStep::OneStep, {{2301, 1000}, {2300, 1000}}, {1650, 1000}, 1,
       false},
      {"one step: both in reach", 650, SpawnPathfindStep::OneStep, {{1700, 1000}, {2300, 1000}}, {1650, 1000}, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = battle({});
    st->calib.spawn_pathfind_step = c.arm;
    set_tunnel_speed(*st, fixture().row("Miner"), c.speed);
    const std::uint32_t s = traveller(*st, {1000, 1000}, c.nodes);
    EXPECT_EQ(st->tunnel_step(s), c.arrived);
    EXPECT_EQ(st->ents.pos[s], sub(c.end));
    EXPECT_EQ(st->ents.route[s].size(), c.left);
    if (c.facing) {
      EXPECT_EQ(st->ents.facing[s], *c.facing);
    }
  }
}

TEST(Tunnel, ReachFromTheArriveRadiusWhenNotFromSpeed) {
  auto st = battle({});
  st->calib.spawn_pathfind_reach_from_speed = false;
  set_tunnel_speed(*st, fixture().row("Miner"), 300);
  // 250 on, the node is 1000 away: the arrive radius of 1000, plus one, drops it.
  const std::uint32_t s = traveller(*st, {1000, 1000}, {{1000, 9000}, {2250, 1000}});
  EXPECT_FALSE(st->tunnel_step(s));
  EXPECT_EQ(st->ents.route[s].size(), 1u);
}

TEST(Tunnel, NoTunnelSpeedComesUpAtOnce) {
  auto st = battle({});
  set_tunnel_speed(*st, fixture().row("Miner"), 0);
  const std::uint32_t s = traveller(*st, {1000, 1000}, {{5000, 5000}});
  EXPECT_TRUE(st->tunnel_step(s));
  EXPECT_EQ(st->ents.pos[s], sub({1000, 1000}));
}

// The cells of a fresh plan from `from` to `to` (subtiles), goal first: a traveller of speed 1
// drops none of them on its first step.
std::vector<Vec2> plan(BattleState& st, Vec2 from, Vec2 to, Team team = Team::Blue) {
  set_tunnel_speed(st, fixture().row("Miner"), 1);
  const auto id = st.spawn_now(team, fixture().row("Miner"), 11, from.x, from.y, EntityKind::Troop, true);
  if (!id) internal_failure(id.error());
  st.ents.tunnel_dest[id->index] = to;
  st.tunnel_step(id->index);
  std::vector<Vec2> cells;
  for (const Vec2 c : st.ents.route[id->index]) cells.push_back(Vec2{c.x / 9000, c.y / 9000});
  return cells;
}

bool crosses_water(const BattleState& st, const std::vector<Vec2>& cells) {
  return std::any_of(cells.begin(), cells.end(),
                     [&](Vec2 c) { return (st.arena.cell_at(c.x, c.y) & st.arena.bit_water) != 0; });
}

TEST(Tunnel, RouteGoesRoundWaterUnlessCrossingIsCheaper) {
  // Straight over the middle of the river: four water rows at 50 a cell cost more than the way
  // round by a bridge at 8 a cell, so the route keeps to dry cells.
  const Vec2 from{162000, 265000}, to{162000, 306000};
  auto st = battle({});
  const std::vector<Vec2> round = plan(*st, from, to);
  ASSERT_FALSE(round.empty());
  EXPECT_FALSE(crosses_water(*st, round));
  EXPECT_GT(round.size(), 10u);
  // Water priced just above dry ground: crossing is cheaper, and the route goes straight over.
  auto cheap = battle({}, {}, [](Calib& c) { c.path_cost_blocked = 9; });
  const std::vector<Vec2> across = plan(*cheap, from, to);
  EXPECT_TRUE(crosses_water(*cheap, across));
  EXPECT_EQ(across.size(), 5u);  // rows 30 to 34
  // The goal is the cell holding the destination, first in the route.
  EXPECT_EQ(across.front(), (Vec2{to.x / 9000, to.y / 9000}));
}

TEST(Tunnel, RouteIgnoresLanesAndBuildings) {
  auto st = battle({});
  const Vec2 from{160000, 40000}, to{160000, 200000};
  const std::vector<Vec2> open = plan(*st, from, to);
  // A building standing on the straight line changes nothing under ground.
  ASSERT_TRUE(st->spawn_now(Team::Red, fixture().row("Cannon"), 11, 160000, 120000, EntityKind::Building, true));
  st->tick_once();
  const std::vector<Vec2> blocked = plan(*st, from, to);
  EXPECT_EQ(open, blocked);
  // Nothing but the column: lanes do not bend it.
  for (const Vec2 c : open) EXPECT_EQ(c.x, from.x / 9000);
}

TEST(Tunnel, SameCellRouteIsItsCentre) {
  auto st = battle({});
  EXPECT_EQ(plan(*st, {100000, 100000}, {101000, 101000}), (std::vector<Vec2>{{11, 11}}));
  // At full speed the centre is within reach after the first sub-step: it comes up at once.
  auto fast = battle({});
  const auto id = fast->spawn_now(Team::Blue, fixture().row("Miner"), 11, 100000, 100000, EntityKind::Troop, true);
  ASSERT_TRUE(id);
  fast->ents.tunnel_dest[id->index] = Vec2{101000, 101000};
  EXPECT_TRUE(fast->tunnel_step(id->index));
  fast->surface(id->index);
  EXPECT_EQ(fast->ents.pos[id->index], (Vec2{101000, 101000}));
}

TEST(Tunnel, ATroopWithNoDeployTimeIsDeployedAsItComesUp) {
  // Its deploy end gives it a lane window of 500 ms from now; a troop still to deploy keeps the
  // endless window it came up with until its countdown ends.
  for (const std::int32_t deploy_ms : {0, 1000}) {
    auto st = battle({});
    auto cards = std::make_shared<CoreCards>(*st->cards);
    cards->cards.at(fixture().row("Miner")).deploy_time_ms = deploy_ms;
    st->cards = std::move(cards);
    const std::uint32_t s = traveller(*st, {1000, 1000}, {});
    st->surface(s);
    EXPECT_EQ(st->ents.deploy_ms[s], deploy_ms);
    ASSERT_NE(st->ents.spawn_lane[s], 0);
    EXPECT_EQ(st->ents.lane_window_end[s], deploy_ms == 0 ? st->tick + 10 : UINT32_MAX) << deploy_ms;
  }
}

TEST(Tunnel, RedPlansInTheArenaFrameUnlessTheTraceFittedSearchRuns) {
  // Shipped: Red's route is the same cells as Blue's over the same two points.
  auto st = battle({});
  const Vec2 from{100000, 500000}, to{250000, 100000};
  EXPECT_EQ(plan(*st, from, to, Team::Red), plan(*st, from, to, Team::Blue));
  // Trace-fitted: Red searches in its own frame and maps the cells back, so its route is the
  // mirror of Blue's search between the mirrored points.
  auto traced = battle({}, {}, [](Calib& c) { c.path_search = PathSearch::TraceFittedAstar; });
  const Vec2 mfrom{324000 - from.x, 576000 - from.y}, mto{324000 - to.x, 576000 - to.y};
  std::vector<Vec2> blue = plan(*traced, mfrom, mto, Team::Blue);
  for (Vec2& c : blue) c = Vec2{35 - c.x, 63 - c.y};
  EXPECT_EQ(plan(*traced, from, to, Team::Red), blue);
}

TEST(Tunnel, RedGoalOnACellEdgeFollowsItsFrame) {
  // The point on a corner of four cells: the arena frame takes the cell above and right of it,
  // Red's own frame the one below and left once mapped back.
  const Vec2 edge{9000 * 10, 9000 * 20};
  for (const auto& [arm, goal] : {std::pair{PathSearch::Client16402, Vec2{10, 20}},
                                  std::pair{PathSearch::TraceFittedAstar, Vec2{9, 19}}}) {
    auto st = battle({});
    st->calib.path_search = arm;
    const auto id = st->spawn_now(Team::Red, fixture().row("Miner"), 11, 100000, 500000, EntityKind::Troop, true);
    ASSERT_TRUE(id);
    st->ents.tunnel_dest[id->index] = edge;
    st->tunnel_step(id->index);
    EXPECT_EQ(st->ents.route_goal[id->index], goal);
    EXPECT_EQ(st->ents.route[id->index].front(), (Vec2{goal.x * 9000 + 4500, goal.y * 9000 + 4500}));
  }
}

Vec2 king_centre(const BattleState& st, Team team) { return st.arena.king_centre(team_index(team)); }

std::optional<std::uint32_t> slot_of(const BattleState& st, CardRow row) {
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.card[s] == row) return s;
  return std::nullopt;
}

TEST(Tunnel, PlayQueuesOneTravellerAtThePoint) {
  auto st = battle({"Miner", "GoblinDrill"});
  const auto at = st->deploy_slot(Team::Blue, 0, {160000, 400000});
  ASSERT_TRUE(at);
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  EXPECT_EQ(st->spawn_queue[0].card, fixture().row("Miner"));
  EXPECT_EQ(st->spawn_queue[0].pos, *at);
  // The other arm takes the point the card's formation would lay its first unit at.
  auto ground = battle({"GoblinDrill"}, {},
                       [](Calib& c) { c.spawn_pathfind_destination = SpawnPathfindDestination::OrdinaryGroundDeployPoint; });
  const auto g = ground->deploy_slot(Team::Blue, 0, {160000, 400000});
  ASSERT_TRUE(g);
  ASSERT_EQ(ground->spawn_queue.size(), 1u);
  const auto members = ground->formation_members(Team::Blue, fixture().row("GoblinDrill"), 11, *g);
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(ground->spawn_queue[0].pos, members.front().pos);
}

TEST(Tunnel, CreatedAtTheKingBlockWithItsFirstStepUnderTheShippedStart) {
  for (const auto arm : {SpawnPathfindStart::KingCentreStepAtCreation, SpawnPathfindStart::KingCentreNoCreationStep}) {
    auto st = battle({});
    st->calib.spawn_pathfind_start = arm;
    PendingSpawn e;
    e.team = Team::Red;
    e.card = fixture().row("Miner");
    e.level = 11;
    e.pos = Vec2{160000, 100000};
    st->spawn_queue.push_back(e);
    st->phase_spawn();
    const auto s = slot_of(*st, e.card);
    ASSERT_TRUE(s);
    EXPECT_EQ(st->ents.tunnel_dest[*s], e.pos);
    EXPECT_EQ(st->ents.kind[*s], EntityKind::Troop);
    const bool stepped = st->ents.pos[*s] != king_centre(*st, Team::Red);
    EXPECT_EQ(stepped, arm == SpawnPathfindStart::KingCentreStepAtCreation);
    EXPECT_EQ(st->ents.route[*s].empty(), !stepped);
  }
}

TEST(Tunnel, TravelsUntouchedAndComesUpOnThePointToDeploy) {
  auto st = battle({"Miner"});
  const CardRow miner = fixture().row("Miner");
  const auto at = st->deploy_slot(Team::Blue, 0, {120000, 380000});
  ASSERT_TRUE(at) << debug_text(at.error());
  st->tick_once();
  const auto s = slot_of(*st, miner);
  ASSERT_TRUE(s);
  const std::int32_t hp = st->ents.hp[*s];
  const std::int32_t deploy = st->card_of(miner).deploy_time_ms;
  int ticks = 1;
  bool in_tower_range = false;
  while (st->ents.tunnel_dest[*s]) {
    ASSERT_LT(ticks, 400);
    // Red's princess towers reach 7500 millitiles; the trip passes within that of one.
    for (std::size_t k = 1; k < 3; ++k) {
      const Vec2 d = Vec2::checked_sub(st->ents.pos[st->towers[1][k]->index], st->ents.pos[*s]);
      in_tower_range |= std::int64_t{d.x} * d.x + std::int64_t{d.y} * d.y <= std::int64_t{135000} * 135000;
    }
    // Nobody, tower or troop, takes it as a target while it is under ground.
    for (std::uint32_t o = 0; o < st->ents.slot_count(); ++o) {
      if (st->ents.alive[o] && st->ents.target[o]) {
        EXPECT_NE(st->ents.target[o]->index, *s);
      }
    }
    EXPECT_EQ(st->ents.hp[*s], hp);
    EXPECT_EQ(st->ents.deploy_ms[*s], deploy);
    st->tick_once();
    ++ticks;
  }
  EXPECT_TRUE(in_tower_range);
  EXPECT_EQ(st->ents.pos[*s], *at);
  EXPECT_TRUE(st->ents.route[*s].empty());
  EXPECT_FALSE(st->ents.route_goal[*s]);
  // It came up in this tick's Path phase; the Move phase's countdown has run once since.
  EXPECT_EQ(st->ents.deploy_ms[*s], deploy - st->calib.tick_ms);
  EXPECT_EQ(st->ents.spawn_lane[*s], st->spawn_lane_at(Team::Blue, *at));
}

TEST(Tunnel, BuildingTunnellerComesUpAsItsMorphAndLeavesSilently) {
  auto st = battle({"GoblinDrill"});
  const CardRow drill = fixture().row("GoblinDrill");
  const auto def = fixture().db->card(drill).spawn_pathfind;
  ASSERT_TRUE(def && def->morph);
  const CardRow morph = *def->morph;
  // The building sends goblins out while it stands and lays its death spawn on the fixed ring.
  EXPECT_TRUE(fixture().db->card(morph).spawner);
  EXPECT_TRUE(fixture().db->card(morph).spawn_area_effect);
  const auto& ring = st->calib.death_ring_units;
  EXPECT_NE(std::find(ring.begin(), ring.end(), fixture().db->card(morph).unit_name), ring.end());
  const auto at = st->deploy_slot(Team::Blue, 0, {160000, 200000});
  ASSERT_TRUE(at);
  st->tick_once();
  const auto s = slot_of(*st, drill);
  ASSERT_TRUE(s);
  const std::uint32_t made = st->ents.creation_seq[*s];
  int ticks = 1;
  while (st->ents.alive[*s] && st->ents.card[*s] == drill) {
    ASSERT_LT(ticks, 400);
    st->tick_once();
    ++ticks;
  }
  // The tunneller went in the Reap of its arrival tick; the building waits in the spawn queue.
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  const PendingSpawn& e = st->spawn_queue[0];
  EXPECT_EQ(e.card, morph);
  EXPECT_EQ(e.pos, *at);
  EXPECT_TRUE(e.morph_birth);
  EXPECT_EQ(e.source, drill);
  EXPECT_TRUE(st->death_queue.empty());
  st->tick_once();
  const auto b = slot_of(*st, morph);
  ASSERT_TRUE(b);
  EXPECT_EQ(st->ents.kind[*b], EntityKind::Building);
  EXPECT_EQ(st->ents.pos[*b], *at);
  EXPECT_GT(st->ents.creation_seq[*b], made);
}

TEST(Tunnel, ADestinationOnTheArenasFarEdgeLiesInTheLastCell) {
  auto st = battle({});
  set_tunnel_speed(*st, fixture().row("Miner"), 1);
  const auto id = st->spawn_now(Team::Blue, fixture().row("Miner"), 11, 160000, 40000, EntityKind::Troop, true);
  ASSERT_TRUE(id);
  st->ents.tunnel_dest[id->index] = Vec2{st->arena.width, st->arena.height};
  st->tunnel_step(id->index);
  EXPECT_EQ(st->ents.route_goal[id->index], (Vec2{st->arena.cols - 1, st->arena.rows - 1}));
}

TEST(Tunnel, TravellersStepInCreationOrderWhateverTheirSlots) {
  // Two building tunnellers with no tunnel speed come up on their step: their buildings are
  // queued in the order the travellers were made, not in slot order.
  auto st = battle({});
  const CardRow drill = fixture().row("GoblinDrill");
  set_tunnel_speed(*st, drill, 0);
  std::vector<std::uint32_t> slots;
  for (const std::int32_t x : {100000, 200000}) {
    const auto id = st->spawn_now(Team::Blue, drill, 11, 160000, 40000, EntityKind::Troop, true);
    ASSERT_TRUE(id);
    st->ents.tunnel_dest[id->index] = Vec2{x, 200000};
    slots.push_back(id->index);
  }
  std::swap(st->ents.creation_seq[slots[0]], st->ents.creation_seq[slots[1]]);  // the higher slot made first
  // A tunneller let go by another card hands its building that card as the source.
  const CardRow giver = fixture().row("Miner");
  st->ents.source[slots[1]] = giver;
  const std::uint32_t first = st->ents.creation_seq[slots[0]] < st->ents.creation_seq[slots[1]] ? slots[0] : slots[1];
  st->phase_tunnel();
  ASSERT_EQ(st->spawn_queue.size(), 2u);
  EXPECT_EQ(st->spawn_queue[0].pos.x, first == slots[0] ? 100000 : 200000);
  EXPECT_EQ(st->spawn_queue[1].pos.x, first == slots[0] ? 200000 : 100000);
  for (const PendingSpawn& e : st->spawn_queue) EXPECT_EQ(e.source, e.pos.x == 200000 ? giver : drill);
}

TEST(Tunnel, SurfacedBuildingIsNotSteppedAgain) {
  auto st = battle({});
  const CardRow drill = fixture().row("GoblinDrill");
  set_tunnel_speed(*st, drill, 0);
  PendingSpawn e;
  e.team = Team::Blue;
  e.card = drill;
  e.level = 11;
  e.pos = Vec2{160000, 200000};
  st->spawn_queue.push_back(e);
  st->phase_spawn();
  // It arrived at its creation step: listed to be reaped, its building queued once.
  ASSERT_EQ(st->scratch.surfaced.size(), 1u);
  ASSERT_EQ(st->spawn_queue.size(), 1u);
  const EntityId up = st->scratch.surfaced[0];
  // The building's spawn area is cast at once, to land in this tick's later phases.
  const CardRow morph = *fixture().db->card(drill).spawn_pathfind->morph;
  ASSERT_EQ(st->spells.size(), 1u);
  EXPECT_EQ(st->spells[0].card, morph);
  st->phase_tunnel();
  EXPECT_EQ(st->spawn_queue.size(), 1u);
  st->phase_reap();
  EXPECT_FALSE(st->ents.is_live(up));
  EXPECT_TRUE(st->scratch.surfaced.empty());
}

TEST(Tunnel, SetupSpawnStandsAsWhatComesUp) {
  const Fixture& f = fixture();
  auto st = battle({});
  std::vector<SetupSpawn> spawns = {SetupSpawn{"Miner", {100000, 100000}, Team::Blue, std::nullopt},
                                    SetupSpawn{"GoblinDrill", {200000, 100000}, Team::Blue, std::nullopt}};
  ASSERT_TRUE(scenario_spawn_batch(*st, spawns));
  const auto miner = slot_of(*st, f.row("Miner"));
  ASSERT_TRUE(miner);
  EXPECT_FALSE(st->ents.tunnel_dest[*miner]);
  EXPECT_EQ(st->ents.deploy_ms[*miner], 0);
  const CardRow morph = *f.db->card(f.row("GoblinDrill")).spawn_pathfind->morph;
  const auto hut = slot_of(*st, morph);
  ASSERT_TRUE(hut);
  EXPECT_EQ(st->ents.kind[*hut], EntityKind::Building);
  EXPECT_EQ(st->ents.pos[*hut], (Vec2{200000, 100000}));
  EXPECT_FALSE(slot_of(*st, f.row("GoblinDrill")));
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace {

using namespace deploy_test;

// A building whose evolution drills keeps a drill run from its creation, and is no body while it
// hides after a wave: from the run's `under_at` for the drill's hide time.
TEST(Tunnel, DrillingBuildingKeepsARunAndHidesItsBody) {
  auto db = std::make_shared<CardDb>(*fixture().db);
  const CardRow hut = *db->find("Cannon");
  db->card_mut(hut).evo = EvoDef{};
  db->card_mut(hut).evo->drill = DrillDef{};
  db->card_mut(hut).evo->drill->hide_ms = 1000;
  const ResetObject o = card_table_support::every_row(card_table_support::summary_running(db, {hut}));
  auto made = try_new(o, card_table_support::same_decks(*db, card_table_support::plain_deck()));
  ASSERT_TRUE(made) << made.error();
  BattleState& st = **made;
  const auto id = st.spawn_now(Team::Blue, hut, 11, 100000, 150000, EntityKind::Building, true);
  ASSERT_TRUE(id);
  ASSERT_EQ(st.evo.drills.size(), 1u);
  EXPECT_EQ(st.evo.drills[0], DrillRun{*id});
  // Not under ground yet: a body as any building.
  EXPECT_TRUE(move16402::Body::of_entity(st, id->index).collidable);
  st.evo.drills[0].under_at = st.tick;
  for (const auto& [after, body] : {std::pair{0u, false}, std::pair{19u, false}, std::pair{20u, true}}) {
    SCOPED_TRACE(after);
    const std::uint32_t start = st.evo.drills[0].under_at;
    st.tick = start + after;
    EXPECT_EQ(move16402::Body::of_entity(st, id->index).collidable, body);
    st.tick = start;
  }
  // A troop of the same card makes no run.
  ASSERT_TRUE(st.spawn_now(Team::Blue, hut, 11, 200000, 150000, EntityKind::Troop, true));
  EXPECT_EQ(st.evo.drills.size(), 1u);
}

}  // namespace
}  // namespace kobrant
