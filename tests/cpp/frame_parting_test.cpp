// How far the frame-planned separation moves a pair in a tick where our rules depart from the plain
// straight push: what a stalled or leaving walker passed into it leaves at walking pace, while any
// contact made by walking is parted whole; and two walkers meeting head-on give way to their right
// by no more than a walk, however deep they lie.
#include <gtest/gtest.h>

#include <string>

#include "combat_support.hpp"
#include "fixed/geometry.hpp"
#include "move/collide.hpp"

namespace kobrant {
namespace frame_parting_test {

struct Arm {
  const char* name;
  PathModel model;
  PathSearch search;
};
constexpr Arm kArms[] = {{"lane flow", PathModel::LaneFlow, PathSearch::Client16402},
                         {"grid A*", PathModel::GridAStar, PathSearch::Client16402},
                         {"diagonal", PathModel::Post2025Diagonal, PathSearch::Client16402},
                         {"trace-fitted", PathModel::Oracle2026, PathSearch::TraceFittedAstar}};
constexpr PushModel kPushes[] = {PushModel::MassWeighted, PushModel::SpeedWeighted, PushModel::EqualSplit};

combat_test::Board field(const Arm& arm, PushModel push) {
  combat_test::Board b = combat_test::board({}, [&](Calib& c) {
    c.path_model = arm.model;
    c.path_search = arm.search;
    c.push_model = push;
  });
  b.clear_towers();
  return b;
}

std::int64_t apart(const Entities& e, std::uint32_t a, std::uint32_t b) { return isqrt(dist2(e.pos[a], e.pos[b])); }
std::int64_t depth(const Entities& e, std::uint32_t a, std::uint32_t b) {
  return std::int64_t{e.radius[a]} + e.radius[b] - apart(e, a, b);
}

// A unit's walk of this tick: its speed toward a point.
Vec2 walk_to(const Entities& e, std::uint32_t s, Vec2 to) {
  const std::int64_t dx = std::int64_t{to.x} - e.pos[s].x, dy = std::int64_t{to.y} - e.pos[s].y;
  const std::int64_t d = isqrt(dx * dx + dy * dy);
  if (d == 0) return {};
  return Vec2{static_cast<std::int32_t>(dx * e.speed[s] / d), static_cast<std::int32_t>(dy * e.speed[s] / d)};
}

// The Move phase's stall count, walk and separation over the walks given, as a tick runs them.
void move(BattleState& st, const std::vector<std::pair<std::uint32_t, Vec2>>& walks, Vec2 goal) {
  st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
  st.scratch.walk_goals.assign(st.ents.slot_count(), std::nullopt);
  for (const auto& [s, w] : walks) {
    st.scratch.path_steps[s] = w;
    st.scratch.walk_goals[s] = goal;
  }
  st.build_obstacles();
  st.track_stalls();
  st.walk_planned(true);
  st.separate_units();
  ++st.tick;
}

// A Blue walker heading up the arena that a Red Barbarian in its way fights, walking into it every
// tick. The walker is stalled, or leaving a stalled Giant of its own that it lies deep inside, or let
// go deep inside a friend it walks into; whatever it is, the Barbarian never gets deeper into it than
// a contact, and neither is thrown: no unit moves further in a tick than its walk and what a contact
// gives (the pair's depth after both walks, at most three paces, and the give-way, at most one).
TEST(FrameParting, AFoeThatFightsAStalledOrLeavingWalkerNeverWalksIntoIt) {
  enum Kind { Stalled, LeavingAStalledFriend, LeavingAFriend };
  const Vec2 at{100000, 120000}, goal{100000, 500000};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const Kind kind : {Stalled, LeavingAStalledFriend, LeavingAFriend}) {
        SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push) << ", case " << kind);
        combat_test::Board b = field(arm, push);
        BattleState& st = *b.st;
        Entities& e = st.ents;
        const std::uint32_t walker = b.put(Team::Blue, kind == Stalled ? "Giant" : "RoyalGiant", at).index;
        std::optional<std::uint32_t> friend_;
        if (kind != Stalled) {
          friend_ = b.put(Team::Blue, kind == LeavingAStalledFriend ? "Giant" : "Golem", {at.x + 1500, at.y + 1000}).index;
          e.stall_leaving[walker] = true;
          combat_test::let_in(e, walker, *friend_);
        }
        const auto stall = [&](std::uint32_t s) {
          // Ahead of where it stands: it makes no way, so it stays stalled.
          e.stall_ticks[s] = collide::kStallTicks;
          e.stall_from[s] = Vec2{e.pos[s].x, e.pos[s].y + 40000};
        };
        if (kind == Stalled) stall(walker);
        if (kind == LeavingAStalledFriend) stall(*friend_);
        const std::uint32_t foe = b.put(Team::Red, "Barbarians", {at.x, at.y}).index;
        // Touching the walker, in its way.
        e.pos[foe].y = at.y + e.radius[walker] + e.radius[foe] - 100;
        e.target[foe] = e.id_of(walker);
        const std::int64_t pace = collide::pace(e, walker, foe);
        for (int t = 0; t < 40; ++t) {
          const Vec2 was_walker = e.pos[walker], was_foe = e.pos[foe];
          std::vector<std::pair<std::uint32_t, Vec2>> walks{{walker, walk_to(e, walker, goal)},
                                                            {foe, walk_to(e, foe, e.pos[walker])}};
          // The stalled friend walks too, the way it stalled.
          if (kind == LeavingAStalledFriend) walks.emplace_back(*friend_, walk_to(e, *friend_, goal));
          move(st, walks, goal);
          EXPECT_LE(depth(e, walker, foe), pace) << "tick " << t;
          EXPECT_LE(isqrt(dist2(was_walker, e.pos[walker])), e.speed[walker] + 4 * pace + 2) << "tick " << t;
          EXPECT_LE(isqrt(dist2(was_foe, e.pos[foe])), e.speed[foe] + 4 * pace + 2) << "tick " << t;
        }
        // A stalled friend it passes through does not keep it leaving; a friend it must part from
        // does, until it is out.
        if (kind == LeavingAStalledFriend) { EXPECT_FALSE(e.stall_leaving[walker]); }
      }
    }
  }
}

// A walker let go deep inside a friend that stands still, as it walks on through it: the two part
// at walking pace, neither moves further in a tick than its walk and the pair's pace, and they end
// no deeper than a contact.
TEST(FrameParting, AWalkerLetGoDeepInsideAFriendLeavesItAtWalkingPace) {
  const Vec2 at{100000, 120000}, goal{100000, 500000};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push));
      combat_test::Board b = field(arm, push);
      Entities& e = b.st->ents;
      const std::uint32_t walker = b.put(Team::Blue, "Giant", at).index;
      const std::uint32_t golem = b.put(Team::Blue, "Golem", {at.x + 1000, at.y + 2000}).index;
      e.stall_leaving[walker] = true;
      combat_test::let_in(e, walker, golem);
      const std::int64_t pace = collide::pace(e, walker, golem);
      const std::int64_t deep = depth(e, walker, golem);
      int t = 0;
      for (; t < 100 && depth(e, walker, golem) > pace; ++t) {
        const Vec2 was_walker = e.pos[walker], was_golem = e.pos[golem];
        move(*b.st, {{walker, walk_to(e, walker, goal)}}, goal);
        EXPECT_LE(isqrt(dist2(was_walker, e.pos[walker])), e.speed[walker] + pace + 2) << "tick " << t;
        EXPECT_LE(isqrt(dist2(was_golem, e.pos[golem])), pace + 2) << "tick " << t;
      }
      EXPECT_LE(depth(e, walker, golem), pace);
      // Parted over ticks, at about the pace: not at once.
      EXPECT_GE(t, deep / (2 * pace));
    }
  }
}

// A stalled walker pressing into a foe that fights it from where it stands: the fight holds them
// solid, so straight back it would press on until one of them fell. It steps round the foe to its
// right instead, no more than a walk a tick, never deeper than a contact, and is past it in time.
// A walker that is not stalled presses on, as the plain push has it.
TEST(FrameParting, AStalledWalkerHeldByAFoeThatFightsItStepsRoundIt) {
  const Vec2 at{100000, 120000}, goal{100000, 500000};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const bool stalled : {true, false}) {
        SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push)
                                        << (stalled ? ", stalled" : ", not stalled"));
        combat_test::Board b = field(arm, push);
        Entities& e = b.st->ents;
        const std::uint32_t walker = b.put(Team::Blue, "Giant", at).index;
        const std::uint32_t foe = b.put(Team::Red, "Knight", at).index;
        e.pos[foe].y = at.y + e.radius[walker] + e.radius[foe] - 100;
        e.target[foe] = e.id_of(walker);
        if (stalled) {
          e.stall_ticks[walker] = collide::kStallTicks;
          e.stall_from[walker] = Vec2{at.x, at.y + 40000};
        }
        const std::int64_t pace = collide::pace(e, walker, foe);
        bool past = false;
        for (int t = 0; t < 150 && !past; ++t) {
          const Vec2 was = e.pos[walker];
          // The foe stands and swings; only the walker walks, straight up.
          move(*b.st, {{walker, Vec2{0, e.speed[walker]}}}, goal);
          EXPECT_LE(depth(e, walker, foe), pace) << "tick " << t;
          EXPECT_LE(std::abs(e.pos[walker].x - was.x), pace + 2) << "tick " << t;
          past = e.pos[walker].y > e.pos[foe].y;
          if (stalled) e.stall_ticks[walker] = collide::kStallTicks;  // still stalled, whatever it made
        }
        EXPECT_EQ(past, stalled);
      }
    }
  }
}

// A foe that fights a stalled walker from a contact, pushed deep into it by a crowd or a unit put
// down beside it: no stall let it in, so the separation parts the pair whole in the next tick, as any
// pair. The same depth that a stall let in (a foe that turned on the walker while it passed through)
// is parted at walking pace. And what the walker passes through is what the next tick's separation
// knows as let in, both ways.
TEST(FrameParting, OnlyWhatAStallLetInIsPartedSlowly) {
  const Vec2 at{100000, 120000}, goal{100000, 500000};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const bool let_in : {false, true}) {
        SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push)
                                        << (let_in ? ", let in" : ", pushed in"));
        combat_test::Board b = field(arm, push);
        Entities& e = b.st->ents;
        const std::uint32_t walker = b.put(Team::Blue, "Giant", at).index;
        // A friend it passes through, behind it, clear of the foe.
        const std::uint32_t friend_ = b.put(Team::Blue, "Knight", {at.x, at.y - 3000}).index;
        const std::uint32_t foe = b.put(Team::Red, "Knight", at).index;
        e.pos[foe].y = at.y + e.radius[walker] + e.radius[foe] - 8000;
        e.target[foe] = e.id_of(walker);
        e.stall_ticks[walker] = collide::kStallTicks;
        e.stall_from[walker] = Vec2{at.x, at.y + 40000};
        if (let_in) combat_test::let_in(e, walker, foe);
        const std::int64_t pace = collide::pace(e, walker, foe);
        const std::int64_t deep = depth(e, walker, foe);
        move(*b.st, {{walker, walk_to(e, walker, goal)}}, goal);
        if (let_in) {
          // About a pace a tick; the step round the foe takes a little more.
          EXPECT_GE(depth(e, walker, foe), deep - 2 * pace);
        } else {
          EXPECT_LE(depth(e, walker, foe), 2);
        }
        std::vector<EntityId> kept{e.id_of(friend_)};
        if (let_in) kept.push_back(e.id_of(foe));
        std::ranges::sort(kept, {}, &EntityId::index);
        EXPECT_EQ(e.stall_through[walker], kept);
        EXPECT_EQ(e.stall_through[friend_], std::vector<EntityId>{e.id_of(walker)});
      }
    }
  }
}

// Two walkers laid deep into each other as they meet head-on (a spawn, a push-out or a crowd puts
// them there): the separation parts them straight, and the give-way to the right moves neither
// across the line of their centres (after the walks) further than the pair's pace in the tick. At
// a contact the give-way is what it always was.
TEST(FrameParting, HeadOnWalkersLaidDeepAreNotThrownAside) {
  struct Pair {
    const char* blue;
    const char* red;
  };
  constexpr Pair kPairs[] = {{"Giant", "Giant"}, {"HogRider", "Golem"}, {"Golem", "HogRider"},
                             {"RoyalGiant", "GoblinGiant"}};
  for (const PushModel push : kPushes) {
    for (const Pair& pair : kPairs) {
      for (const std::int32_t overlap : {5000, 12000, 20000}) {
        for (const std::int32_t beside : {0, 3000}) {
          SCOPED_TRACE(testing::Message() << pair.blue << " / " << pair.red << ", push model "
                                          << static_cast<int>(push) << ", overlap " << overlap << ", beside "
                                          << beside);
          combat_test::Board b = field(kArms[0], push);
          Entities& e = b.st->ents;
          const Vec2 at{63000, 240000};
          const std::uint32_t blue = b.put(Team::Blue, pair.blue, at).index;
          const std::uint32_t red = b.put(Team::Red, pair.red, at).index;
          const std::int64_t reach = std::int64_t{e.radius[blue]} + e.radius[red] - overlap;
          const std::int64_t dy = isqrt(reach * reach - std::int64_t{beside} * beside);
          e.pos[red] = Vec2{at.x + beside, at.y + static_cast<std::int32_t>(dy)};
          BattleState& st = *b.st;
          st.scratch.path_steps.assign(e.slot_count(), Vec2{});
          st.scratch.path_steps[blue] = Vec2{0, e.speed[blue]};
          st.scratch.path_steps[red] = Vec2{0, -e.speed[red]};
          st.walk_planned(true);
          const Vec2 blue_at = e.pos[blue], red_at = e.pos[red];
          st.separate_units();
          const std::int64_t pace = collide::pace(e, blue, red);
          // Across the line of their centres as the separation finds them.
          const std::int64_t lx = std::int64_t{red_at.x} - blue_at.x, ly = std::int64_t{red_at.y} - blue_at.y;
          const std::int64_t len = isqrt(lx * lx + ly * ly);
          const auto across = [&](Vec2 from, Vec2 to) {
            const std::int64_t mx = std::int64_t{to.x} - from.x, my = std::int64_t{to.y} - from.y;
            return std::abs(mx * ly - my * lx) / len;
          };
          EXPECT_LE(across(blue_at, e.pos[blue]), pace + 2);
          EXPECT_LE(across(red_at, e.pos[red]), pace + 2);
        }
      }
    }
  }
}

}  // namespace frame_parting_test
}  // namespace kobrant
