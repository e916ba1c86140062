// Walking battles replayed tick by tick, each pinned by a digest of what the move pass and the
// Move phase write, and a pinned batch of searches: a faster index, heap or pass that changes
// one step, one meeting order or one route cell shows here.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "fixed/fnv.hpp"
#include "move_digest.hpp"
#include "move/contact.hpp"
#include "path/grid16402.hpp"
#include "spell/push.hpp"

namespace kobrant {
namespace move_replay_test {

using combat_test::board;
using combat_test::card;
using combat_test::feed_point;
using combat_test::feed_slots;

using move_digest::feed_tick;

struct Put {
  int tick;
  Team team;
  const char* name;
  Vec2 pos;
};

struct Case {
  const char* name;
  std::vector<Put> puts;
  combat_test::CalibEdit calib;
  std::uint64_t digest;
  int ticks = 400;
  bool sturdy = false;
  int knock_every = 0;  // a ladder or a stun on a unit every so many ticks
  int remove_at = -1;   // the first building put is taken away then
};

const char* const kSturdy[] = {"Knight", "Valkyrie", "Giant", "Archer", "MiniPekka", "Musketeer", "Minions"};

// What a replay went through, so a case that stops reaching ladders or replans is seen.
struct Seen {
  std::uint64_t digest = 0;
  int ladder_ticks = 0;
  int routed_ticks = 0;
  int plans = 0;
};

// `crossing`, when given, is a second battle stepped between every two ticks of the replay on
// the same thread, so any pass scratch kept between calls meets another board in turn.
Seen replay(const Case& c, combat_test::Board* crossing = nullptr) {
  auto b = board(
      [&](CardDb& db) {
        if (!c.sturdy) return;
        for (const char* n : kSturdy) card(db, n).hitpoints = 100000000;
      },
      c.calib);
  BattleState& st = *b.st;
  std::optional<EntityId> first_building;
  std::vector<EntityId> units;
  Fnv64 f;
  Seen seen;
  std::vector<std::uint32_t> planned;
  for (int t = 0; t < c.ticks; ++t) {
    for (const Put& p : c.puts) {
      if (p.tick != t) continue;
      const EntityId id = b.put(p.team, p.name, p.pos);
      if (st.ents.kind[id.index] == EntityKind::Building) {
        if (!first_building) first_building = id;
      } else {
        units.push_back(id);
      }
    }
    if (t == c.remove_at && first_building && st.ents.is_live(*first_building)) {
      st.ents.remove(*first_building);
      st.rebuild_grid();
    }
    if (c.knock_every > 0 && t % c.knock_every == 0 && !units.empty()) {
      const EntityId id = units[static_cast<std::size_t>(t / c.knock_every) % units.size()];
      if (st.ents.is_live(id)) {
        const Vec2 at{st.ents.pos[id.index].x / 18, st.ents.pos[id.index].y / 18};
        if ((t / c.knock_every) % 3 == 2) {
          st.effects.stuns.push_back({id, 500});
        } else {
          const Vec2 src{at.x + (t % 2 == 0 ? 300 : -400), at.y - 500};
          st.effects.knocks.push_back(KnockPush{id, src, 1200, Team::Red, t % 4 == 0});
        }
      }
    }
    st.tick_once();
    if (crossing) crossing->st->tick_once();
    feed_tick(f, st);
    planned.resize(st.ents.slot_count(), 0);
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
      if (!st.ents.alive[s]) continue;
      seen.ladder_ticks += st.ents.push_active[s] ? 1 : 0;
      seen.routed_ticks += st.ents.route[s].empty() ? 0 : 1;
      seen.plans += st.ents.last_plan_tick[s] != planned[s] ? 1 : 0;
      planned[s] = st.ents.last_plan_tick[s];
    }
  }
  seen.digest = f.value();
  return seen;
}

// A block of units of one card, cols to a row, 6000 apart, starting at (x, y).
std::vector<Put> block(int tick, Team team, const char* name, int count, int cols, std::int32_t x, std::int32_t y,
                       std::int32_t dy = 6000) {
  std::vector<Put> out;
  for (int i = 0; i < count; ++i) out.push_back(Put{tick, team, name, {x + 6000 * (i % cols), y + dy * (i / cols)}});
  return out;
}

std::vector<Put> join(std::initializer_list<std::vector<Put>> parts) {
  std::vector<Put> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Sixty Blue Knights before the left bridge and twenty Red units beyond it.
std::vector<Put> bridge_crowd() {
  return join({block(0, Team::Blue, "Knight", 60, 10, 30000, 150000),
               block(0, Team::Red, "Valkyrie", 10, 5, 40000, 400000),
               block(0, Team::Red, "Knight", 10, 5, 45000, 430000)});
}

TEST(MoveReplay, WalkingBattlesKeepTheirDigests) {
  const std::vector<Put> lanes = {
      {0, Team::Blue, "Knight", {63000, 150000}},     {0, Team::Blue, "Giant", {261000, 120000}},
      {0, Team::Blue, "Archer", {90000, 110000}},     {0, Team::Blue, "Minions", {240000, 160000}},
      {0, Team::Red, "MiniPekka", {63000, 430000}},   {0, Team::Red, "Musketeer", {255000, 450000}},
      {0, Team::Red, "Valkyrie", {100000, 470000}},   {30, Team::Red, "Knight", {250000, 400000}},
      {60, Team::Blue, "Musketeer", {160000, 90000}}, {90, Team::Red, "Giant", {160000, 480000}},
  };
  const std::vector<Put> crowd = bridge_crowd();
  const std::vector<Put> built = {
      {0, Team::Blue, "Giant", {63000, 120000}},   {0, Team::Blue, "Knight", {80000, 100000}},
      {0, Team::Blue, "Goblins", {250000, 150000}}, {0, Team::Red, "Knight", {63000, 460000}},
      {20, Team::Blue, "Cannon", {63000, 200000}},  {40, Team::Red, "Tesla", {250000, 380000}},
      {70, Team::Red, "Cannon", {70000, 350000}},   {110, Team::Blue, "Tesla", {255000, 220000}},
  };
  const std::vector<Put> knocked = join({block(0, Team::Blue, "Knight", 12, 4, 40000, 200000),
                                         block(0, Team::Red, "Valkyrie", 8, 4, 45000, 350000),
                                         block(0, Team::Blue, "Minions", 3, 3, 250000, 200000)});
  const Case cases[] = {
      {"lanes", lanes, {}, 0x5f6fb7db6b14bc93, 700},
      {"bridge crowd", crowd, {}, 0xa58760e1044a27eb, 300, true},
      {"bridge crowd, falling, strikes in turn", crowd,
       [](Calib& c) {
         c.tick_order = TickOrder::ClientSequentialStrike;
         c.dying_unit_visibility = DyingUnitVisibility::ClientDoomedStatic;
       },
       0xa8b99925ef662fa1, 300},
      {"bridge crowd, held out, frozen attackers, start-of-tick goals", crowd,
       [](Calib& c) {
         c.held_unit_contact = HeldUnitContact::OutOfThePass;
         c.attacking_unit_movement = AttackingUnitMovement::Frozen;
         c.goal_target_position = GoalTargetPosition::StartOfTick;
         c.stomp_schedule = StompSchedule::TickIndexMod;
       },
       0xc7c60dbdbc39708c, 200, true, 7},
      {"buildings on the routes", built, {}, 0xf63eec5b50d37a7c, 500, false, 0, 160},
      {"ladders and stuns", knocked, {}, 0xc83b6619a84025e2, 400, true, 5},
  };
  for (const Case& c : cases) {
    const Seen got = replay(c);
    EXPECT_EQ(got.digest, c.digest) << c.name << ": 0x" << std::hex << got.digest;
    EXPECT_GT(got.routed_ticks, c.ticks) << c.name;
    EXPECT_GT(got.plans, 0) << c.name;
    if (c.knock_every > 0) {
      EXPECT_GT(got.ladder_ticks, 20) << c.name;
    }
  }
}

TEST(MoveReplay, BattlesSteppedInTurnKeepTheirDigests) {
  const Case crowd{"bridge crowd", bridge_crowd(), {}, 0xa58760e1044a27eb, 300, true};
  // The same crowd some ticks ahead: as many bodies, filed elsewhere.
  auto ahead = board([](CardDb& db) {
    for (const char* n : kSturdy) card(db, n).hitpoints = 100000000;
  });
  for (const Put& p : crowd.puts) ahead.put(p.team, p.name, p.pos);
  for (int t = 0; t < 10; ++t) ahead.st->tick_once();
  EXPECT_EQ(replay(crowd, &ahead).digest, crowd.digest);
}

// Many searches on the shipped terrain with the towers and a few more buildings stamped: every
// route cell and the goal's cost, walkers, jumpers and the tunnel cost, goals off the grid too.
TEST(MoveReplay, SearchesKeepTheirRoutes) {
  auto b = board();
  BattleState& st = *b.st;
  st.build_obstacles();
  path16402::Grid16402& g = path16402::grid_for_pass(st);
  std::vector<Occluder> extra = {{3000, 9000, 750}, {14500, 12000, 1000}, {9000, 20000, 500}, {4000, 24000, 1250}};
  std::vector<std::int32_t> occ = g.occ;
  const std::vector<std::int32_t> more =
      path16402::occlusion_grid(g.terrain.cols, g.terrain.rows, extra, g.costs.building);
  for (std::size_t i = 0; i < occ.size(); ++i) occ[i] = std::max(occ[i], more[i]);
  path16402::OpenHeap& h = g.search;
  const std::int32_t cols = g.terrain.cols, rows = g.terrain.rows;
  std::uint64_t seed = 12345;
  auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  Fnv64 f;
  std::uint64_t routes = 0;
  for (int k = 0; k < 600; ++k) {
    const std::int32_t sc = next(0, cols - 1), sr = next(0, rows - 1);
    const std::int32_t gc = next(-2, cols + 1), gr = next(-2, rows + 1);
    std::span<const std::int32_t> r;
    switch (k % 3) {
      case 0: r = path16402::search(h, sc, sr, gc, gr, path16402::WalkerCost{&g.terrain, &occ, false}); break;
      case 1: r = path16402::search(h, sc, sr, gc, gr, path16402::WalkerCost{&g.terrain, &occ, true}); break;
      default: r = path16402::search(h, sc, sr, gc, gr, path16402::TunnelCost{&g.terrain, 8}); break;
    }
    f.u32(static_cast<std::uint32_t>(r.size()));
    for (const std::int32_t c : r) f.i32(c);
    if (!r.empty()) {
      f.i32(h.g[static_cast<std::size_t>(r.front())]);
      ++routes;
    }
  }
  EXPECT_GT(routes, 500u);
  EXPECT_EQ(f.value(), 0xbd33a332a481d485u) << "0x" << std::hex << f.value();
}

// Many contact queries on a scattered crowd that has moved off its filed points: every hit in
// its order. Bodies off the grid, of radius 0, wide and narrow filings, tied seqs and queries of a
// negative radius are among them.
TEST(MoveReplay, ContactQueriesKeepTheirOrder) {
  std::uint64_t seed = 777;
  auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  std::vector<move16402::Body> bodies(400);
  for (move16402::Body& b : bodies) {
    // Half of them crowd one bridge-sized patch, the rest spread over the arena and past it.
    const bool crowd = next(0, 1) == 0;
    b.index_pos = crowd ? Vec2{next(2000, 5000), next(14000, 17000)} : Vec2{next(-1500, 19500), next(-1500, 33500)};
    b.pos = Vec2{b.index_pos.x + next(-400, 400), b.index_pos.y + next(-400, 400)};
    b.radius = next(0, 9) == 0 ? 0 : next(100, 1400);
    b.seq = static_cast<std::uint32_t>(next(0, 150));
    b.mobile = next(0, 3) != 0;
    b.avoid_static = next(0, 5) == 0;
    b.group_walker = next(0, 7) == 0;
  }
  const move16402::Index ix = move16402::Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> hits;
  Fnv64 f;
  std::uint64_t met = 0;
  for (int k = 0; k < 3000; ++k) {
    const bool crowd = k % 2 == 0;
    const std::int32_t x = crowd ? next(1500, 5500) : next(-2000, 20000);
    const std::int32_t y = crowd ? next(13500, 17500) : next(-2000, 34000);
    ix.query(x, y, next(-300, 1600), hits);
    f.u32(static_cast<std::uint32_t>(hits.size()));
    for (const std::uint32_t h : hits) f.u32(h);
    met += hits.size();
  }
  EXPECT_GT(met, 90000u);
  EXPECT_EQ(f.value(), 0x7c01fb3a3eec654bu) << "0x" << std::hex << f.value();
}

}  // namespace move_replay_test
}  // namespace kobrant
