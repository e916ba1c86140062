// How far the frame-planned separation moves a pair in a tick where our rules depart from the plain
// straight push: what a stalled or leaving walker passed into it leaves at walking pace, while any
// contact made by walking is parted whole; and two walkers meeting head-on at a contact give way to
// their right by no more than a walk, while a pair laid deep is parted straight.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// A walker pressing into a foe that fights it from where it stands, stalled or not: the fight holds
// them solid, and the walker waits behind the foe until the fight ends, pushed straight back, never
// deeper than a contact and never aside.
TEST(FrameParting, AWalkerHeldByAFoeThatFightsItWaitsBehindIt) {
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
        for (int t = 0; t < 150; ++t) {
          // The foe stands and swings; only the walker walks, straight up.
          move(*b.st, {{walker, Vec2{0, e.speed[walker]}}}, goal);
          EXPECT_LE(depth(e, walker, foe), pace) << "tick " << t;
          EXPECT_EQ(e.pos[walker].x, at.x) << "tick " << t;
          EXPECT_LT(e.pos[walker].y, e.pos[foe].y) << "tick " << t;
          if (stalled) e.stall_ticks[walker] = collide::kStallTicks;  // still stalled, whatever it made
        }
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
          // About a pace a tick.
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

// Two walkers meeting head-on, laid into each other before the tick's walks (a spawn, a push-out or
// a crowd puts them deep): across the line of their centres as the separation finds them, a pair that
// lay deeper than a contact (their pace) is parted straight, and one that lay no deeper gives way to
// its right, each unit no further than it walks. Under every planned arm and push model.
TEST(FrameParting, HeadOnWalkersLaidDeepAreNotThrownAside) {
  struct Pair {
    const char* blue;
    const char* red;
  };
  constexpr Pair kPairs[] = {{"Giant", "Giant"}, {"HogRider", "Golem"}, {"Golem", "HogRider"},
                             {"RoyalGiant", "GoblinGiant"}};
  // How deep the pair lies before the walks: past its pace by this much (a contact when not past
  // it), and how far beside the line of the walks the Red one stands.
  struct Lay {
    std::int32_t past_pace;
    std::int32_t beside;
  };
  constexpr Lay kLays[] = {{-500, 0}, {0, 0}, {1, 0}, {5000, 0}, {12000, 0}, {20000, 0}, {5000, 3000}, {12000, 3000}};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const Pair& pair : kPairs) {
        for (const Lay& lay : kLays) {
          SCOPED_TRACE(testing::Message() << arm.name << ", " << pair.blue << " / " << pair.red << ", push model "
                                          << static_cast<int>(push) << ", past the pace by " << lay.past_pace
                                          << ", beside " << lay.beside);
          combat_test::Board b = field(arm, push);
          Entities& e = b.st->ents;
          const Vec2 at{63000, 240000};
          const std::uint32_t blue = b.put(Team::Blue, pair.blue, at).index;
          const std::uint32_t red = b.put(Team::Red, pair.red, at).index;
          const std::int64_t pace = collide::pace(e, blue, red);
          const std::int64_t reach = std::int64_t{e.radius[blue]} + e.radius[red] - pace - lay.past_pace;
          const std::int64_t dy = isqrt(reach * reach - std::int64_t{lay.beside} * lay.beside);
          e.pos[red] = Vec2{at.x + lay.beside, at.y + static_cast<std::int32_t>(dy)};
          ASSERT_EQ(lay.beside != 0 || depth(e, blue, red) == pace + lay.past_pace, true);
          BattleState& st = *b.st;
          st.scratch.path_steps.assign(e.slot_count(), Vec2{});
          st.scratch.path_steps[blue] = Vec2{0, e.speed[blue]};
          st.scratch.path_steps[red] = Vec2{0, -e.speed[red]};
          st.walk_planned(true);
          const Vec2 blue_at = e.pos[blue], red_at = e.pos[red];
          st.separate_units();
          const std::int64_t lx = std::int64_t{red_at.x} - blue_at.x, ly = std::int64_t{red_at.y} - blue_at.y;
          const std::int64_t len = isqrt(lx * lx + ly * ly);
          const auto across = [&](Vec2 from, Vec2 to) {
            const std::int64_t mx = std::int64_t{to.x} - from.x, my = std::int64_t{to.y} - from.y;
            return std::abs(mx * ly - my * lx) / len;
          };
          if (lay.past_pace > 0) {
            EXPECT_LE(across(blue_at, e.pos[blue]), 2);
            EXPECT_LE(across(red_at, e.pos[red]), 2);
          } else {
            // At a contact both give way, the lighter one at least, each no further than its walk.
            EXPECT_GT(across(blue_at, e.pos[blue]) + across(red_at, e.pos[red]), 2);
            EXPECT_LE(across(blue_at, e.pos[blue]), e.speed[blue] + 2);
            EXPECT_LE(across(red_at, e.pos[red]), e.speed[red] + 2);
          }
        }
      }
    }
  }
}

// A big walker that several light ones walk into from one point at a contact, head-on (skeletons
// laid down together): each pair would give it its own share aside, and the shares add up. Over all
// its pairs and passes it gives way no further than its walk, under every planned arm and push model,
// whatever the number of passes.
TEST(FrameParting, ManyWalkersMeetingOneMoveItAsideNoFurtherThanItsWalk) {
  struct Crowd {
    const char* big;
    const char* light;
    int count;
  };
  constexpr Crowd kCrowds[] = {{"MegaKnight", "Skeletons", 5}, {"Giant", "Skeletons", 5}, {"Pekka", "Goblins", 3},
                               {"Golem", "Skeletons", 2}};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const Crowd& crowd : kCrowds) {
        for (const std::int32_t passes : {1, 3}) {
          SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push) << ", "
                                          << crowd.count << " " << crowd.light << " into a " << crowd.big << ", "
                                          << passes << " pass(es)");
          combat_test::Board b = combat_test::board({}, [&](Calib& c) {
            c.path_model = arm.model;
            c.path_search = arm.search;
            c.push_model = push;
            c.separation_iterations = passes;
          });
          b.clear_towers();
          Entities& e = b.st->ents;
          const Vec2 at{162000, 200000};
          const std::uint32_t big = b.put(Team::Blue, crowd.big, at).index;
          std::vector<std::uint32_t> light;
          for (int k = 0; k < crowd.count; ++k) light.push_back(b.put(Team::Red, crowd.light, at).index);
          // Just ahead of the big one and a little to its left, touching it: each walks straight into
          // it and it into them.
          const std::int64_t reach = std::int64_t{e.radius[big]} + e.radius[light[0]] - 10;
          const Vec2 there{at.x - 2000, at.y + static_cast<std::int32_t>(isqrt(reach * reach - 2000 * 2000))};
          BattleState& st = *b.st;
          st.scratch.path_steps.assign(e.slot_count(), Vec2{});
          st.scratch.path_steps[big] = Vec2{0, e.speed[big]};
          for (const std::uint32_t s : light) {
            e.pos[s] = there;
            st.scratch.path_steps[s] = walk_to(e, s, at);
          }
          st.walk_planned(true);
          // Aside: across the line from the big one to the light ones as the separation finds them.
          const Vec2 was = e.pos[big], ahead = Vec2::checked_sub(e.pos[light[0]], was);
          const std::int64_t len = isqrt(len2(ahead));
          st.separate_units();
          const std::int64_t mx = std::int64_t{e.pos[big].x} - was.x, my = std::int64_t{e.pos[big].y} - was.y;
          EXPECT_LE(std::abs(mx * ahead.y - my * ahead.x) / len, e.speed[big] + 2 * passes);
        }
      }
    }
  }
}

// Our separation against the straight push from the same points (the stall's pass-through kept in
// both): whatever our rules add, no unit ends further from where it stood before its walk than the
// straight push puts it by more than its walk, both before the buildings' push-out and where the tick
// leaves it, each with its own push-out. Meetings by the river's bank, where a step aside that ends in
// the water must not take the push back with it; a walker leaving a foe it passed through while hogs
// walk into it from the other side, where holding back the deep pair's push would leave the hogs'
// pushes alone to carry it off; and a Cannon put down on a unit just beside where the straight push
// leaves it, where our step aside, or the push our slow parting holds back, carries the unit past the
// footprint's centre and the push-out throws it out the far side: there the straight push holds for
// that unit, and elsewhere ours is kept (a step aside away from the centre), with the pairs a stall
// let in as ours leaves them.
TEST(FrameParting, OurRulesMoveNoUnitFurtherThanTheStraightPushByMoreThanItsWalk) {
  struct Unit {
    Team team;
    const char* card;
    Vec2 at, walk;
    bool leaving = false;
  };
  struct Case {
    const char* what;
    std::vector<PushModel> pushes;
    std::vector<Unit> units;
    bool let_in_first_two = false;
    std::optional<Vec2> cannon;
  };
  const std::vector<PushModel> all(std::begin(kPushes), std::end(kPushes));
  const Case cases[] = {
      {"a Pekka on the bank meeting a Giant", {PushModel::SpeedWeighted, PushModel::EqualSplit},
       {{Team::Red, "Pekka", {317701, 269949}, {-56, -808}}, {Team::Blue, "Giant", {313455, 243242}, {-128, 799}}}},
      {"a Knight on the far bank meeting a Knight", {PushModel::MassWeighted},
       {{Team::Blue, "Knight", {20000, 306040}, {100, 1070}}, {Team::Red, "Knight", {17200, 323950}, {-50, -1075}}}},
      {"hogs walking into a walker leaving a Giant", {PushModel::SpeedWeighted},
       {{Team::Blue, "ElectroGiant", {278941, 279835}, {0, 0}, true},
        {Team::Red, "Giant", {277867, 279436}, {0, 0}},
        {Team::Red, "RoyalHogs", {264382, 293662}, {1733, -1289}},
        {Team::Red, "RoyalHogs", {277902, 301711}, {90, -2158}}},
       true},
      {"two Giants meeting head-on at a contact, a Cannon put down just to the right of the Blue one", all,
       {{Team::Blue, "Giant", {150000, 200000}, {0, 810}}, {Team::Red, "Giant", {150000, 226990}, {0, -810}}},
       false, Vec2{150600, 200000}},
      {"the same, the Cannon just to the left of the Blue one", all,
       {{Team::Blue, "Giant", {150000, 200000}, {0, 810}}, {Team::Red, "Giant", {150000, 226990}, {0, -810}}},
       false, Vec2{149400, 200000}},
      {"a Golem leaving a Skeleton it passed into, a Cannon put down just ahead of it", {PushModel::MassWeighted},
       {{Team::Blue, "Golem", {150000, 200000}, {0, 810}, true}, {Team::Blue, "Skeletons", {150000, 211280}, {0, 0}}},
       true, Vec2{150000, 200500}},
  };
  for (const Arm& arm : kArms) {
    for (const Case& c : cases) {
      for (const PushModel push : c.pushes) {
        SCOPED_TRACE(testing::Message() << arm.name << ", " << c.what << ", push model " << static_cast<int>(push));
        combat_test::Board b = field(arm, push);
        BattleState& st = *b.st;
        Entities& e = st.ents;
        std::vector<std::uint32_t> slots;
        for (const Unit& u : c.units) slots.push_back(b.put(u.team, u.card, u.at).index);
        if (c.cannon) b.put(Team::Red, "Cannon", *c.cannon);
        st.scratch.path_steps.assign(e.slot_count(), Vec2{});
        for (std::size_t k = 0; k < c.units.size(); ++k) {
          st.scratch.path_steps[slots[k]] = c.units[k].walk;
          e.stall_leaving[slots[k]] = c.units[k].leaving;
        }
        if (c.let_in_first_two) combat_test::let_in(e, slots[0], slots[1]);
        st.build_obstacles();
        st.walk_planned(true);
        BattleState straight = st, parted = st;
        straight.part_units(false);
        parted.part_units(true);
        const auto further = [&](const BattleState& ours, std::size_t k) {
          const Vec2 from = c.units[k].at;
          return isqrt(dist2(from, ours.ents.pos[slots[k]])) - isqrt(dist2(from, straight.ents.pos[slots[k]]));
        };
        for (std::size_t k = 0; k < c.units.size(); ++k)
          EXPECT_LE(further(parted, k), isqrt(len2(c.units[k].walk))) << c.units[k].card << ", before the push-out";
        straight.push_out_units();
        BattleState kept = parted;
        kept.push_out_units();
        st.separate_units();
        for (std::size_t k = 0; k < c.units.size(); ++k) {
          const std::uint32_t s = slots[k];
          const std::int64_t walk = isqrt(len2(c.units[k].walk));
          EXPECT_LE(further(st, k), walk) << c.units[k].card << ", at the tick's end";
          EXPECT_EQ(e.pos[s], further(kept, k) > walk ? straight.ents.pos[s] : kept.ents.pos[s]) << c.units[k].card;
          EXPECT_EQ(e.stall_through[s], parted.ents.stall_through[s]) << c.units[k].card;
        }
      }
    }
  }
}

// Walkers meeting head-on at a contact on one line pass each other, under every planned arm and push
// model: neither stands before the other for good, nor is carried off.
TEST(FrameParting, HeadOnWalkersAtAContactPass) {
  struct Pair {
    const char* blue;
    const char* red;
  };
  constexpr Pair kPairs[] = {{"Giant", "Giant"},     {"HogRider", "Golem"}, {"Knight", "Knight"},
                             {"Skeletons", "Pekka"}, {"Golem", "Golem"},    {"MegaKnight", "Skeletons"}};
  const Vec2 at{162000, 200000};
  for (const Arm& arm : kArms) {
    for (const PushModel push : kPushes) {
      for (const Pair& pair : kPairs) {
        SCOPED_TRACE(testing::Message() << arm.name << ", push model " << static_cast<int>(push) << ", "
                                        << pair.blue << " / " << pair.red);
        combat_test::Board b = field(arm, push);
        Entities& e = b.st->ents;
        const std::uint32_t blue = b.put(Team::Blue, pair.blue, at).index;
        const std::uint32_t red = b.put(Team::Red, pair.red, at).index;
        e.pos[red].y = at.y + e.radius[blue] + e.radius[red] - 10;
        const Vec2 blue_goal{at.x, at.y + 60000}, red_goal{at.x, at.y - 60000};
        int t = 0;
        for (; t < 200 && e.pos[blue].y <= e.pos[red].y; ++t) {
          const std::int64_t was = e.pos[blue].y;
          move(*b.st, {{blue, walk_to(e, blue, blue_goal)}, {red, walk_to(e, red, red_goal)}}, blue_goal);
          EXPECT_LE(std::abs(e.pos[blue].y - was), e.speed[blue] + collide::pace(e, blue, red) + 2) << "tick " << t;
        }
        EXPECT_GT(e.pos[blue].y, e.pos[red].y) << "still face to face after " << t << " ticks";
      }
    }
  }
}

// Whether two units a stalled walker passes through touch or overlap: at a touch the separation lets
// nothing in, so the saved pairs stay empty; a subtile deeper both sides keep each other.
TEST(FrameParting, AStalledWalkerLetsInOnlyWhatItOverlaps) {
  for (const Arm& arm : kArms) {
    for (const std::int32_t gap : {22500, 22499}) {
      SCOPED_TRACE(testing::Message() << arm.name << ", centres " << gap << " apart");
      combat_test::Board b = field(arm, PushModel::MassWeighted);
      Entities& e = b.st->ents;
      const std::uint32_t giant = b.put(Team::Blue, "Giant", {100000, 120000}).index;
      const std::uint32_t knight = b.put(Team::Blue, "Knight", {100000 + gap, 120000}).index;
      ASSERT_EQ(std::int64_t{e.radius[giant]} + e.radius[knight], 22500);
      e.stall_ticks[giant] = collide::kStallTicks;
      b.st->scratch.path_steps.assign(e.slot_count(), Vec2{});
      b.st->separate_units();
      const std::vector<EntityId> none, giant_holds{e.id_of(knight)}, knight_holds{e.id_of(giant)};
      EXPECT_EQ(e.stall_through[giant], gap == 22500 ? none : giant_holds);
      EXPECT_EQ(e.stall_through[knight], gap == 22500 ? none : knight_holds);
    }
  }
}

}  // namespace frame_parting_test
}  // namespace kobrant
