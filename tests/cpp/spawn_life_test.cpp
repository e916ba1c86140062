// Life-state spawners, the extra waves of an evolved spawner and a furnace's spirits.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "spawn_support.hpp"

namespace kobrant {
namespace spawn_life_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

using spawn_test::edit_cards;

// A Tombstone turned into a life-state spawner of Skeletons with a reach of 5000.
Board life_board(const combat_test::CalibEdit& calib = {}, bool towers = false) {
  Board b = board(
      [](CardDb& db) {
        CardDef& c = card(db, "Tombstone");
        c.spawner.reset();
        c.death_spawn.reset();
        c.range = 5000 * 18;
        c.life_state = LifeStateDef{*db.find("Skeleton"), 1, 0, 1000, 36000, 30};
      },
      calib);
  if (!towers) b.clear_towers();
  return b;
}

std::vector<std::uint32_t> made_by(const Board& b, EntityId owner) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s)
    if (b.st->ents.alive[s] && b.st->ents.spawned_by[s] == owner) out.push_back(s);
  return out;
}

TEST(LifeState, IdlesThenSendsItsFirstWaveWithTheFullInterval) {
  Board b = life_board();
  const EntityId k = b.put(Team::Blue, "Tombstone", {160000, 200000});
  BattleState& st = *b.st;
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_state[k.index], 2);  // the first look found nobody
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_state[k.index], 2);
  const EntityId enemy = b.put(Team::Red, "Knight", {160000, 260000});
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_state[k.index], 3);
  EXPECT_EQ(st.ents.life_ms[k.index], 1000);
  EXPECT_EQ(st.ents.life_target[k.index], enemy);
  EXPECT_EQ(made_by(b, k).size(), 1u);
}

TEST(LifeState, AFirstLookThatFindsAWakerWaitsOneTickLess) {
  Board b = life_board();
  b.put(Team::Red, "Knight", {160000, 260000});
  const EntityId k = b.put(Team::Blue, "Tombstone", {160000, 200000});
  b.st->life_state_pass();
  EXPECT_EQ(b.st->ents.life_state[k.index], 3);
  EXPECT_EQ(b.st->ents.life_ms[k.index], 1000 - 50);
}

TEST(LifeState, WavesAlternateSides) {
  Board b = life_board([](Calib& c) { c.life_state_first_update = LifeStateFirstUpdate::NextTick; });
  b.put(Team::Red, "Knight", {160000, 290000});
  const EntityId k = b.put(Team::Blue, "Tombstone", {160000, 200000});
  std::vector<Vec2> points;
  for (int i = 0; i < 3; ++i) {
    b.st->ents.life_ms[k.index] = 0;
    b.st->life_state_pass();
    const auto made = made_by(b, k);
    ASSERT_EQ(made.size(), static_cast<std::size_t>(i + 1));
    // The newest: freed slots are taken again, so slot order is not creation order.
    const auto newest = *std::max_element(made.begin(), made.end(), [&](std::uint32_t x, std::uint32_t y) {
      return b.st->ents.creation_seq[x] < b.st->ents.creation_seq[y];
    });
    points.push_back(b.st->ents.pos[newest]);
  }
  // Straight up the line: the two sides differ in x, the first wave and the third agree.
  EXPECT_NE(points[0].x, points[1].x);
  EXPECT_EQ(points[0], points[2]);
  EXPECT_GT(points[0].x, points[1].x);  // on a level line the right side comes first
}

TEST(LifeState, WakersByKindAndReach) {
  struct Case {
    const char* name;
    LifeStateWakeReach reach;
    std::int32_t beyond;  // millitiles beyond the reach
    bool wakes;
  };
  const Case cases[] = {
      {"building on the reach, 228 rule", LifeStateWakeReach::BuildingsFurther, 228, true},
      {"building 200 beyond, 228 rule", LifeStateWakeReach::BuildingsFurther, 200, true},
      {"building 200 beyond, plain reach", LifeStateWakeReach::Same, 200, false},
      {"building 229 beyond, 228 rule", LifeStateWakeReach::BuildingsFurther, 229, false},
  };
  for (const Case& c : cases) {
    Board b = life_board([&](Calib& cal) { cal.life_state_wake_reach = c.reach; });
    const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 180000});
    const std::int32_t reach = (5000 * 18 + b.st->ents.radius[k.index]) / 18;
    const EntityId cannon = b.put(Team::Red, "Cannon", {162000, 180000});
    const std::int32_t edge = reach + c.beyond;
    b.st->ents.pos[cannon.index].y = 180000 + (edge + b.st->ents.radius[cannon.index] / 18) * 18;
    const auto [wakes, got] = b.st->life_waker_edge(k.index, cannon.index);
    EXPECT_EQ(wakes, c.wakes) << c.name;
    EXPECT_EQ(got, edge) << c.name;
  }
  // A troop exactly on the reach wakes it; a building does not under enemy_troops_only.
  {
    Board b = life_board([](Calib& cal) { cal.life_state_wake_targets = LifeStateWakeTargets::TroopsOnly; });
    const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 180000});
    const std::int32_t reach = (5000 * 18 + b.st->ents.radius[k.index]) / 18;
    const EntityId knight = b.put(Team::Red, "Knight", {162000, 180000});
    b.st->ents.pos[knight.index].y = 180000 + (reach + b.st->ents.radius[knight.index] / 18) * 18;
    EXPECT_EQ(b.st->life_waker_edge(k.index, knight.index), (std::pair<bool, std::int64_t>{true, reach}));
    const EntityId cannon = b.put(Team::Red, "Cannon", {162000, 200000});
    EXPECT_FALSE(b.st->life_waker_edge(k.index, cannon.index).first);
  }
  // A crown tower never wakes it, however near.
  Board b = life_board({}, true);
  const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 180000});
  std::size_t towers = 0;
  for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s)
    if (b.st->ents.alive[s] && b.st->ents.kind[s] == EntityKind::PrincessTower && b.st->ents.team[s] == Team::Red) {
      b.st->ents.pos[s] = {162000, 200000};
      EXPECT_FALSE(b.st->life_waker_edge(k.index, s).first);
      ++towers;
    }
  EXPECT_EQ(towers, 2u);
}

// The newest unit the spawner made.
Vec2 newest_made(const Board& b, EntityId k) {
  const auto made = made_by(b, k);
  EXPECT_FALSE(made.empty());
  if (made.empty()) return {};
  const auto newest = *std::max_element(made.begin(), made.end(), [&](std::uint32_t x, std::uint32_t y) {
    return b.st->ents.creation_seq[x] < b.st->ents.creation_seq[y];
  });
  return b.st->ents.pos[newest];
}

TEST(LifeState, EqualEdgesGoToTheSmallerTeamSeq) {
  Board b = life_board();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 198000});
  // Mirror images across the spawner's x, whole millitiles apart: the same edge.
  const EntityId first = b.put(Team::Red, "Knight", {144000, 252000});
  const EntityId second = b.put(Team::Red, "Knight", {180000, 252000});
  ASSERT_EQ(st.life_waker_edge(k.index, first.index), st.life_waker_edge(k.index, second.index));
  // Freed slots are taken again: whichever comes later in slot order gets the smaller number.
  const EntityId later = first.index > second.index ? first : second;
  const EntityId earlier = later == first ? second : first;
  if (st.ents.team_seq[later.index] > st.ents.team_seq[earlier.index])
    std::swap(st.ents.team_seq[first.index], st.ents.team_seq[second.index]);
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_target[k.index], later);
}

TEST(LifeState, UnitsThatNeverWakeIt) {
  struct Case {
    const char* name;
    void (*edit)(Board&, EntityId enemy);
    bool wakes;
  };
  const Case cases[] = {
      {"a plain enemy", [](Board&, EntityId) {}, true},
      {"under ground", [](Board& b, EntityId e) { b.st->ents.tunnel_dest[e.index] = Vec2{162000, 100000}; }, false},
      {"riding a live mount",
       [](Board& b, EntityId e) { b.st->ents.attached_to[e.index] = b.put(Team::Red, "Giant", {100000, 300000}); },
       false},
      {"riding a dead mount",
       [](Board& b, EntityId e) {
         const EntityId mount = b.put(Team::Red, "Giant", {100000, 300000});
         b.st->ents.remove(mount);
         b.st->ents.attached_to[e.index] = mount;
       },
       true},
      {"on the spawner's side", [](Board& b, EntityId e) { b.st->ents.team[e.index] = Team::Blue; }, false},
  };
  for (const Case& c : cases) {
    Board b = life_board();
    const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 198000});
    const EntityId enemy = b.put(Team::Red, "Knight", {162000, 252000});
    c.edit(b, enemy);
    EXPECT_EQ(b.st->life_waker_edge(k.index, enemy.index).first, c.wakes) << c.name;
  }
}

TEST(LifeState, ALostAimIsRepickedBeforeTheNextWave) {
  Board b = life_board();
  BattleState& st = *b.st;
  const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 198000});
  const EntityId near = b.put(Team::Red, "Knight", {162000, 234000});
  const EntityId far = b.put(Team::Red, "Knight", {162000, 288000});
  st.ents.life_state[k.index] = 3;
  st.ents.life_ms[k.index] = 100000;  // no wave is due
  // An aim that still wakes the spawner stays, though a nearer enemy stands by, and a due wave
  // goes toward it.
  st.ents.life_target[k.index] = far;
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_target[k.index], far);
  st.ents.life_ms[k.index] = 0;
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_target[k.index], far);
  ASSERT_EQ(made_by(b, k).size(), 1u);
  for (const std::uint32_t m : made_by(b, k)) st.ents.remove(st.ents.id_of(m));
  st.ents.life_ms[k.index] = 100000;
  // Gone out of reach, it is replaced by the nearest waker at once.
  st.ents.pos[far.index] = {162000, 500000};
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_target[k.index], near);
  EXPECT_TRUE(made_by(b, k).empty());
  st.ents.remove(near);
  st.ents.pos[far.index] = {162000, 288000};
  st.life_state_pass();
  EXPECT_EQ(st.ents.life_target[k.index], far);
}

TEST(LifeState, TheFirstWaveAimsWhereItsAimStoodAtTheTopOfTheTick) {
  const Vec2 then{200000, 260000};
  const Vec2 now{130000, 270000};
  const auto first_wave = [&](Vec2 standing, std::optional<Vec2> looked) {
    Board b = life_board([](Calib& c) { c.life_state_first_update = LifeStateFirstUpdate::NextTick; });
    const EntityId k = b.put(Team::Blue, "Tombstone", {162000, 198000});
    const EntityId enemy = b.put(Team::Red, "Knight", standing);
    if (looked) b.st->scratch.first_looks.push_back(FirstLook{enemy.index, enemy.generation, *looked});
    b.st->life_state_pass();
    EXPECT_TRUE(b.st->scratch.first_looks.empty());
    return newest_made(b, k);
  };
  EXPECT_EQ(first_wave(now, then), first_wave(then, std::nullopt));
  EXPECT_NE(first_wave(now, then), first_wave(now, std::nullopt));
}

TEST(LifeState, TheWavePointByOption) {
  // Spawner (8888, 11111) and aim (10888, 14111) in millitiles: offset 2000 turned by 30 degrees.
  struct Case {
    LifeStateWavePoint law;
    Vec2 first;
  };
  const Case cases[] = {
      {LifeStateWavePoint::NormaliseThenRotate, {10680 * 18, 11997 * 18}},
      {LifeStateWavePoint::OneDivision, {10681 * 18, 11997 * 18}},
  };
  for (const Case& c : cases) {
    Board b = life_board([&](Calib& cal) {
      cal.life_state_first_update = LifeStateFirstUpdate::NextTick;
      cal.life_state_wave_point = c.law;
    });
    const EntityId k = b.put(Team::Blue, "Tombstone", {160000, 200000});
    b.put(Team::Red, "Knight", {196000, 254000});
    b.st->life_state_pass();
    EXPECT_EQ(newest_made(b, k), c.first) << static_cast<int>(c.law);
  }
}

// A Witch whose evolution sends two extra units every 7000 ms and a Knight whose evolution is a
// furnace of Skeletons; the units go down first, the evolutions are then given to their rows.
struct EvoBoard2 {
  Board b;
  EntityId witch, furnace;
};

EvoBoard2 evo_board() {
  EvoBoard2 e{board(), {}, {}};
  e.b.clear_towers();
  e.witch = e.b.put(Team::Blue, "Witch", {90000, 100000});
  e.furnace = e.b.put(Team::Blue, "Knight", {200000, 100000});
  edit_cards(e.b, [](CardDb& db) {
    EvoDef witch;
    SoulDrainDef drain;
    drain.waves = WitchWaves{0, 7000, 2};
    witch.soul_drain = drain;
    card(db, "Witch").evo = witch;
    EvoDef knight;
    knight.furnace = FurnaceDef{*db.find("Skeleton"), 100000, 1000, 600, 400, 100000, 1800, 1800};
    CardDef& k = card(db, "Knight");
    k.evo = knight;
    k.spawner = *card(db, "Tombstone").spawner;
    k.spawner->source = SpawnSource::ActionInterval;
  });
  return e;
}

TEST(EvoSpawners, WitchWavesEvery140Ticks) {
  EvoBoard2 e = evo_board();
  BattleState& st = *e.b.st;
  st.tick = 30;
  st.evo.witch_waves.emplace_back(e.witch, 30u);
  std::vector<std::uint32_t> waves;
  for (std::uint32_t t = 30; t < 320; ++t) {
    st.tick = t;
    const std::size_t before = made_by(e.b, e.witch).size();
    st.evo_spawner_pass();
    const std::size_t after = made_by(e.b, e.witch).size();
    if (after != before) {
      EXPECT_EQ(after - before, 2u);
      waves.push_back(t);
    }
  }
  EXPECT_EQ(waves, (std::vector<std::uint32_t>{30, 170, 310}));
  // A wave's units stand deployed, carry the Witch's source (its card when it has none) and take
  // their first update at once: they have a foe in sight before the tick ends.
  const EntityId foe = e.b.put(Team::Red, "Knight", {90000, 106000});
  st.ents.source[e.witch.index] = e.b.row("Knight");
  const std::size_t before = made_by(e.b, e.witch).size();
  st.tick = 450;
  st.evo_spawner_pass();
  const auto made = made_by(e.b, e.witch);
  ASSERT_EQ(made.size(), before + 2);
  for (const std::uint32_t m : made) EXPECT_EQ(st.ents.deploy_ms[m], 0);
  EXPECT_EQ(st.ents.source[made.front()], e.b.row("Witch"));
  EXPECT_EQ(st.ents.source[made.back()], e.b.row("Knight"));
  EXPECT_EQ(st.ents.target[made.back()], foe);
  st.ents.remove(foe);
  // The row goes with its unit, even when another Witch has taken the slot since.
  st.ents.remove(e.witch);
  const EntityId heir = e.b.put(Team::Blue, "Witch", {90000, 100000});
  ASSERT_EQ(heir.index, e.witch.index);
  st.tick = 600;
  st.evo_spawner_pass();
  for (const IdU32& row : st.evo.witch_waves) EXPECT_NE(row.first, e.witch);
  EXPECT_TRUE(made_by(e.b, heir).empty());
}

// The run the furnace's creation makes.
FurnaceRun furnace_run(const BattleState& st, EntityId id) {
  const std::uint32_t k = id.index;
  FurnaceRun run;
  run.id = id;
  run.team = st.ents.team[k];
  run.card = st.ents.card[k];
  run.level = st.ents.level[k];
  run.seq = st.ents.team_seq[k];
  run.at = st.ents.pos[k];
  run.right = true;
  return run;
}

TEST(EvoSpawners, FurnaceLaunchesAtItsRhythm) {
  EvoBoard2 e = evo_board();
  BattleState& st = *e.b.st;
  const std::uint32_t k = e.furnace.index;
  st.evo.furnaces.push_back(furnace_run(st, e.furnace));
  const std::uint32_t start = 100;
  std::vector<std::uint32_t> launched;
  std::vector<bool> sides;
  st.ents.attack_phase[k] = AttackPhase::Windup;
  for (std::uint32_t t = start; t <= start + 36; ++t) {
    st.tick = t;
    const std::size_t before = st.evo.furnaces[0].launches.size();
    st.furnace_pass();
    if (st.evo.furnaces[0].launches.size() != before) {
      launched.push_back(t - start);
      sides.push_back(st.evo.furnaces[0].launches.back().second);
    }
  }
  EXPECT_EQ(launched, (std::vector<std::uint32_t>{12, 19, 27, 35}));
  EXPECT_EQ(sides, (std::vector<bool>{true, false, true, false}));
  // Its ordinary spawner stands still while the quick rhythm runs.
  st.ents.spawn_ms[k] = 500;
  st.spawner_pass();
  EXPECT_EQ(st.ents.spawn_ms[k], 500);
}

// Walking idle for its move time ends a furnace's quick rhythm and holds its ordinary spawner for
// its delay and a tick; walking while it attacks, or standing, counts nothing. The rhythm starts
// when an attack starts, not on each tick of one.
TEST(EvoSpawners, AFurnaceWalkingIdleEndsItsRhythm) {
  struct Step {
    AttackPhase phase;
    bool walks;
    std::uint32_t moving;
    bool quick;
    std::uint32_t hold_until;
    std::uint32_t next = 112;  // the first launch: 600 ms after the attack's start at tick 100
  };
  const auto run_steps = [](std::int32_t move_ms, const std::vector<Step>& steps) {
    EvoBoard2 e = evo_board();
    edit_cards(e.b, [&](CardDb& db) { card(db, "Knight").evo->furnace->move_ms = move_ms; });
    BattleState& st = *e.b.st;
    const std::uint32_t k = e.furnace.index;
    st.evo.furnaces.push_back(furnace_run(st, e.furnace));
    for (std::size_t i = 0; i < steps.size(); ++i) {
      st.tick = 100 + static_cast<std::uint32_t>(i);
      st.ents.attack_phase[k] = steps[i].phase;
      if (steps[i].walks) st.ents.pos[k].x += 18;
      st.furnace_pass();
      const FurnaceRun& r = st.evo.furnaces.at(0);
      EXPECT_EQ(r.moving, steps[i].moving) << move_ms << " tick " << st.tick;
      EXPECT_EQ(r.quick, steps[i].quick) << move_ms << " tick " << st.tick;
      EXPECT_EQ(r.hold_until, steps[i].hold_until) << move_ms << " tick " << st.tick;
      EXPECT_EQ(r.next, steps[i].next) << move_ms << " tick " << st.tick;
      EXPECT_EQ(r.attacking, steps[i].phase != AttackPhase::Idle) << move_ms << " tick " << st.tick;
      EXPECT_EQ(r.at, st.ents.pos[k]);
    }
  };
  const AttackPhase idle = AttackPhase::Idle, windup = AttackPhase::Windup;
  // 150 ms: three passes; the hold lasts 1000 ms (20 ticks) and one more.
  run_steps(150, {{windup, true, 0, true, 0},
                  {idle, true, 1, true, 0},
                  {idle, false, 0, true, 0},
                  {idle, true, 1, true, 0},
                  {idle, true, 2, true, 0},
                  {idle, true, 3, false, 105 + 20 + 1}});
  // With no move time the rhythm ends on every pass that does not walk; the attack going on does
  // not start it again.
  run_steps(0, {{windup, false, 0, false, 100 + 21}, {windup, false, 0, false, 101 + 21}, {windup, false, 0, false, 102 + 21}});
}

// Launches whose tick has come leave, whatever the deploy timer, and land ten ticks later beside
// and behind the furnace, right or left in its own frame; a ground spirit over water lands on
// the nearest land, a flying one where it falls.
TEST(EvoSpawners, AFurnacesSpiritsLeaveAndLand) {
  for (const Team team : {Team::Blue, Team::Red}) {
    EvoBoard2 e = evo_board();
    BattleState& st = *e.b.st;
    const std::uint32_t k = e.furnace.index;
    if (team == Team::Red) st.ents.team[k] = Team::Red;
    const std::int32_t s = team == Team::Blue ? 1 : -1;
    FurnaceRun run = furnace_run(st, e.furnace);
    run.quick = true;
    run.next = 100;  // due, but the furnace still deploys: no launch
    run.launches = {{100, true}, {99, false}, {101, true}};
    st.evo.furnaces.push_back(run);
    st.ents.deploy_ms[k] = 500;
    st.tick = 100;
    st.furnace_pass();
    const FurnaceRun& r = st.evo.furnaces.at(0);
    const Vec2 p = st.ents.pos[k];
    EXPECT_EQ(r.launches, (std::vector<TickFlag>{{101, true}}));
    EXPECT_EQ(r.landings, (std::vector<TickPoint>{{110, Vec2{p.x + s * 1800, p.y - s * 1800}},
                                                  {110, Vec2{p.x - s * 1800, p.y - s * 1800}}}));
    st.tick = 109;
    st.ents.remove(e.furnace);
    st.furnace_pass();
    ASSERT_EQ(st.evo.furnaces.size(), 1u) << "its spirits are still to land";
    EXPECT_TRUE(st.evo.furnaces[0].launches.empty()) << "a dead furnace launches no more";
    st.tick = 110;
    st.furnace_pass();
    EXPECT_TRUE(st.evo.furnaces.empty());
    EXPECT_EQ(made_by(e.b, e.furnace).size(), 2u);
  }
  // Over water: the ground Skeleton is put on land, a flying Bat where it fell.
  for (const char* spirit : {"Skeleton", "Bat"}) {
    EvoBoard2 e = evo_board();
    edit_cards(e.b, [&](CardDb& db) { card(db, "Knight").evo->furnace->spirit = *db.find(spirit); });
    BattleState& st = *e.b.st;
    Vec2 wet{-1, -1};
    for (std::int32_t y = 0; y < st.arena.height && wet.x < 0; y += 1800)
      for (std::int32_t x = 0; x < st.arena.width && wet.x < 0; x += 1800)
        if (st.arena.bits_at({x, y}) & st.arena.bit_water) wet = {x, y};
    ASSERT_GE(wet.x, 0);
    FurnaceRun run;
    run.id = e.furnace;
    run.card = st.ents.card[e.furnace.index];
    run.level = 11;
    run.landings = {{10, wet}};
    st.evo.furnaces.push_back(run);
    st.tick = 10;
    st.furnace_pass();
    const auto made = made_by(e.b, e.furnace);
    ASSERT_EQ(made.size(), 1u) << spirit;
    const Vec2 at = st.ents.pos[made[0]];
    EXPECT_EQ(at == wet, std::string(spirit) == "Bat") << spirit;
    EXPECT_EQ(st.arena.bits_at(at) & st.arena.bit_water, std::string(spirit) == "Bat" ? st.arena.bit_water : 0) << spirit;
  }
}

TEST(EvoSpawners, DeadFurnaceStillLandsItsSpirits) {
  EvoBoard2 e = evo_board();
  BattleState& st = *e.b.st;
  FurnaceRun run;
  run.id = e.furnace;
  run.card = st.ents.card[e.furnace.index];
  run.level = 11;
  run.launches.emplace_back(500u, true);
  run.landings.emplace_back(10u, Vec2{150000, 120000});
  st.evo.furnaces.push_back(run);
  st.ents.remove(e.furnace);
  st.tick = 10;
  st.furnace_pass();
  EXPECT_TRUE(st.evo.furnaces.empty());
  EXPECT_EQ(made_by(e.b, e.furnace).size(), 1u);
}

}  // namespace spawn_life_test
}  // namespace kobrant
