// The evolved runs of the Projectile phase: uppercut victims on their push ladder and pin, and
// dart poison runs with their stacks, hits and crown-tower share.
#include <gtest/gtest.h>

#include <vector>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace projevo_test {

using combat_test::Board;

constexpr const char* kDarter = "Archer";

DartPoisonDef poison_def() {
  DartPoisonDef d;
  d.checks = {1, 3, 5};
  d.damages = {100, 200, 300};
  d.interval_ms = 1000;
  d.tower_ms = 2000;
  d.radius = 2000;
  d.first_ms = 100;
  d.delay_ms = 200;
  d.hits_air = false;
  d.hits_ground = true;
  d.crown_pct = 40;
  return d;
}

Board poison_board(const DartPoisonDef& def = poison_def()) {
  return combat_test::board([&](CardDb& db) {
    EvoDef e;
    e.dart_poison = def;
    combat_test::card(db, kDarter).evo = e;
  });
}

std::int32_t tick_ms(const Board& b) { return std::max(b.st->calib.tick_ms, 1); }

// --- uppercuts ---

// A Blue knight straight in line with its own king, far enough off that no ladder reaches it.
struct InLine {
  Board b = combat_test::board();
  Vec2 start;
  EntityId v;
  InLine() {
    b.clear_towers();
    const Vec2 king = b.st->arena.king_centre(0);
    start = {king.x, b.st->arena.height / 2 + 18 * 300};
    v = b.put(Team::Blue, "Knight", start);
  }
};

struct Ladder {
  std::int32_t push;
  std::vector<std::int32_t> moves;  // native units toward the own king, one per ladder tick
};

TEST(Uppercut, LadderMovesTheVictimTowardItsKingThenStops) {
  const std::vector<Ladder> cases = {
      {100, {50, 25, 0, -25}},
      {150, {50, 25, 0, -25}},
      {151, {75, 50, 25, 0, -25}},
      {1, {0, -25}},
      {0, {0, -25}},
      // The first steps of a long ladder are capped at 250.
      {25 * 20 * 21 / 2, {250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 225, 200, 175, 150, 125, 100, 75, 50, 25,
                          0, -25}},
  };
  for (const Ladder& c : cases) {
    InLine f;
    const Board& b = f.b;
    BattleState& st = *f.b.st;
    const Vec2 start = f.start;
    const EntityId v = f.v;
    const std::uint32_t mark = 100;
    st.evo.uppercuts.push_back(UppercutRun{v, mark, c.push, 0, 0, std::nullopt});
    const auto h = static_cast<std::uint32_t>(c.moves.size());
    std::int32_t y = start.y;
    for (std::uint32_t t = mark; t <= mark + h + 1; ++t) {
      st.tick = t;
      const bool moved = st.uppercut_pass();
      const bool ladder = t >= mark + 2 && t <= mark + h + 1;
      EXPECT_EQ(moved, ladder) << "push " << c.push << " tick " << t;
      if (ladder) y -= 18 * c.moves[t - mark - 2];  // the Blue king is below
      EXPECT_EQ(st.ents.pos[v.index], (Vec2{start.x, y})) << "push " << c.push << " tick " << t;
      if (t == mark + 2) {
        EXPECT_EQ(st.ents.stun_ms[v.index], static_cast<std::int32_t>(h) * tick_ms(b));
      }
      EXPECT_EQ(st.evo.uppercuts.size(), t < mark + h + 1 ? 1u : 0u) << "push " << c.push << " tick " << t;
    }
  }
}

TEST(Uppercut, EdgeCases) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const Vec2 king = st.arena.king_centre(0);
  // Standing on its king's centre: nothing to push along.
  const EntityId on_king = b.put(Team::Blue, "Knight", king);
  // A longer stun already held is kept.
  const EntityId far = b.put(Team::Blue, "Knight", {king.x, st.arena.height / 2});
  st.ents.stun_ms[far.index] = 100000;
  st.evo.uppercuts.push_back(UppercutRun{on_king, 10, 100, 0, 0, std::nullopt});
  st.evo.uppercuts.push_back(UppercutRun{far, 10, 100, 0, 0, std::nullopt});
  st.evo.uppercut_counts.push_back({on_king, 2});
  st.tick = 12;
  EXPECT_TRUE(st.uppercut_pass());
  EXPECT_EQ(st.ents.pos[on_king.index], king);
  EXPECT_EQ(st.ents.stun_ms[far.index], 100000);
  // A dead victim ends its run and its count at once; the other run goes on.
  st.ents.remove(on_king);
  st.tick = 13;
  EXPECT_TRUE(st.uppercut_pass());
  ASSERT_EQ(st.evo.uppercuts.size(), 1u);
  EXPECT_EQ(st.evo.uppercuts[0].id, far);
  EXPECT_TRUE(st.evo.uppercut_counts.empty());
}

TEST(Uppercut, ClampedIntoTheArena) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  // The last step backs away from the king; at the far edge it stops at the unit's radius.
  const Vec2 king = st.arena.king_centre(0);
  const EntityId v = b.put(Team::Blue, "Knight", {king.x, st.arena.height - 100});
  const std::int32_t r = st.ents.radius[v.index];
  st.evo.uppercuts.push_back(UppercutRun{v, 0, 1, 0, 0, std::nullopt});
  st.tick = 2;
  st.uppercut_pass();
  EXPECT_EQ(st.ents.pos[v.index].y, st.arena.height - r);
  st.tick = 3;
  st.uppercut_pass();
  EXPECT_EQ(st.ents.pos[v.index].y, st.arena.height - r);
}

TEST(Uppercut, PinHoldsTheVictimFromItsFirstTick) {
  InLine f;
  BattleState& st = *f.b.st;
  const Vec2 start = f.start;
  const EntityId v = f.v;
  // Ladder on ticks 2 to 5; the pin from tick 3 until tick 8.
  st.evo.uppercuts.push_back(UppercutRun{v, 0, 100, 3, 8, std::nullopt});
  const Vec2 after_first{start.x, start.y - 18 * 50};
  const Vec2 pinned{start.x, start.y - 18 * 75};
  struct Step {
    std::uint32_t tick;
    Vec2 pos;
    bool moved;
    bool kept;
  };
  const std::vector<Step> steps = {
      {2, after_first, true, true}, {3, pinned, true, true}, {4, pinned, true, true}, {5, pinned, true, true},
      {6, pinned, false, true},     {7, pinned, false, false},
  };
  for (const Step& s : steps) {
    st.tick = s.tick;
    EXPECT_EQ(st.uppercut_pass(), s.moved) << s.tick;
    EXPECT_EQ(st.ents.pos[v.index], s.pos) << s.tick;
    EXPECT_EQ(!st.evo.uppercuts.empty(), s.kept) << s.tick;
  }
  // Something else moving the victim during the pin is undone.
  st.evo.uppercuts.push_back(UppercutRun{v, 0, 100, 3, 20, pinned});
  st.ents.pos[v.index] = start;
  st.tick = 9;
  EXPECT_TRUE(st.uppercut_pass());
  EXPECT_EQ(st.ents.pos[v.index], pinned);
}

TEST(Uppercut, PinEndsTheTickBeforeItsEnd) {
  InLine f;
  BattleState& st = *f.b.st;
  // Pinned on ticks 3 and 4; on tick 5 the ladder's last step goes 25 back, unpinned.
  st.evo.uppercuts.push_back(UppercutRun{f.v, 0, 100, 3, 5, std::nullopt});
  for (std::uint32_t t = 2; t <= 5; ++t) {
    st.tick = t;
    st.uppercut_pass();
  }
  EXPECT_EQ(st.ents.pos[f.v.index], (Vec2{f.start.x, f.start.y - 18 * 50}));
}

// --- dart poison ---

struct Stacks {
  std::array<std::int32_t, 3> checks;
  std::uint32_t stacks;
  std::optional<std::int32_t> damage;  // unscaled; none: no hit scheduled
};

TEST(DartPoison, StacksChooseTheHit) {
  const std::vector<Stacks> cases = {
      {{1, 3, 5}, 1, 100}, {{1, 3, 5}, 2, 100}, {{1, 3, 5}, 3, 200}, {{1, 3, 5}, 5, 300},
      {{1, 3, 5}, 9, 300}, {{2, 4, 6}, 1, std::nullopt}, {{2, 4, 6}, 2, 100}, {{2, 4, 6}, 6, 300},
  };
  for (const Stacks& c : cases) {
    DartPoisonDef def = poison_def();
    def.checks = c.checks;
    Board b = poison_board(def);
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId target = b.put(Team::Red, "Knight", {100000, 200000});
    PoisonRun r;
    r.target = target;
    r.team = Team::Blue;
    r.card = b.row(kDarter);
    r.level = 11;
    r.stacks = c.stacks;
    r.next_spawn = 50;
    st.evo.poisons.push_back(r);
    st.tick = 50;
    st.poison_pass();
    ASSERT_EQ(st.evo.poisons.size(), 1u);
    const PoisonRun& got = st.evo.poisons[0];
    // The interval moves on whether or not a hit was made.
    EXPECT_EQ(got.next_spawn, 50 + static_cast<std::uint32_t>(def.interval_ms / tick_ms(b)));
    ASSERT_EQ(got.hits.size(), c.damage ? 1u : 0u) << c.stacks;
    if (!c.damage) continue;
    const PoisonHit& h = got.hits[0];
    EXPECT_EQ(h.damage, scaled_by_level(*b.db, b.row(kDarter), 11, *c.damage));
    EXPECT_EQ(h.pos, (Vec2{100000, 200000}));
    EXPECT_EQ(h.pick_at, 50 + static_cast<std::uint32_t>(def.first_ms / tick_ms(b)));
    EXPECT_EQ(h.due, h.pick_at + static_cast<std::uint32_t>(def.delay_ms / tick_ms(b)));
  }
}

TEST(DartPoison, HitPicksAroundThePointAndLandsOnHitpointsWhenDue) {
  Board b = poison_board();
  b.clear_towers();
  BattleState& st = *b.st;
  const std::int32_t t = tick_ms(b);
  const EntityId target = b.put(Team::Red, "Knight", {100000, 200000});
  const EntityId near = b.put(Team::Red, "Knight", {101000, 200000});
  const EntityId far = b.put(Team::Red, "Knight", {140000, 200000});
  const EntityId flyer = b.put(Team::Red, "Minions", {100500, 200000});
  const EntityId own = b.put(Team::Blue, "Knight", {99000, 200000});
  st.ents.shield[near.index] = 500;  // no shield stands in the poison's way
  const std::uint16_t card = b.row(kDarter);
  st.tick = 40;
  st.add_poison_stack(target, Team::Blue, card, 11);
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  ASSERT_EQ(st.evo.poisons[0].hits.size(), 1u);  // made and stepped at once
  const PoisonHit first = st.evo.poisons[0].hits[0];
  // The target walks off; the hit still falls where it stood.
  st.ents.pos[target.index] = {100000, 180000};
  st.rebuild_grid();
  std::vector<std::int32_t> hp;
  for (const EntityId id : {target, near, far, flyer, own}) hp.push_back(st.ents.hp[id.index]);
  for (std::uint32_t now = 41; now <= first.due; ++now) {
    st.tick = now;
    st.poison_pass();
    if (now == first.pick_at) {
      ASSERT_EQ(st.evo.poisons[0].hits.size(), 1u);
      EXPECT_EQ(st.evo.poisons[0].hits[0].victims, std::vector<EntityId>{near});
    }
  }
  EXPECT_TRUE(st.evo.poisons[0].hits.empty());
  EXPECT_EQ(st.ents.hp[near.index], hp[1] - first.damage);
  EXPECT_EQ(st.ents.shield[near.index], 500);
  for (const std::size_t k : {0u, 2u, 3u, 4u}) EXPECT_EQ(st.ents.hp[(std::vector<EntityId>{target, near, far, flyer, own})[k].index], hp[k]);
  // A second dart adds a stack to the same run.
  st.add_poison_stack(target, Team::Blue, card, 11);
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  EXPECT_EQ(st.evo.poisons[0].stacks, 2u);
  EXPECT_FALSE(st.evo.poisons[0].until);
  // The next hit comes an interval after the first.
  st.tick = 40 + static_cast<std::uint32_t>(poison_def().interval_ms / t);
  st.poison_pass();
  EXPECT_EQ(st.evo.poisons[0].hits.size(), 1u);
  // Once the target is gone and no hit is pending, the run ends.
  st.ents.remove(target);
  for (std::uint32_t now = st.tick + 1; !st.evo.poisons.empty() && now < st.tick + 100; ++now) {
    st.tick = now;
    st.poison_pass();
  }
  EXPECT_TRUE(st.evo.poisons.empty());
}

TEST(DartPoison, CrownTowerTakesItsShareUntilTheStacksStop) {
  Board b = poison_board();
  BattleState& st = *b.st;
  const std::int32_t t = tick_ms(b);
  const DartPoisonDef def = poison_def();
  const EntityId tower = *st.towers[1][1];
  const std::uint16_t card = b.row(kDarter);
  st.tick = 10;
  st.add_poison_stack(tower, Team::Blue, card, 11);
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  EXPECT_EQ(st.evo.poisons[0].until, 10 + static_cast<std::uint32_t>(def.tower_ms / t));
  const PoisonHit hit = st.evo.poisons[0].hits.at(0);
  const std::int32_t before = st.ents.hp[tower.index];
  for (std::uint32_t now = 11; now <= hit.due; ++now) {
    st.tick = now;
    st.poison_pass();
  }
  EXPECT_EQ(st.ents.hp[tower.index], before - hit.damage * def.crown_pct / 100);
  // A later stack pushes the end back.
  st.tick = hit.due + 1;
  st.add_poison_stack(tower, Team::Blue, card, 11);
  const std::uint32_t until = st.tick + static_cast<std::uint32_t>(def.tower_ms / t);
  EXPECT_EQ(st.evo.poisons[0].until, until);
  // No hit is scheduled from the end on, and the run goes once its hits have landed.
  for (std::uint32_t now = st.tick + 1; now < until + 100 && !st.evo.poisons.empty(); ++now) {
    st.tick = now;
    st.poison_pass();
    for (const PoisonHit& h : st.evo.poisons.empty() ? std::vector<PoisonHit>{} : st.evo.poisons[0].hits)
      EXPECT_LT(h.pick_at - static_cast<std::uint32_t>(def.first_ms / t), until);
  }
  EXPECT_TRUE(st.evo.poisons.empty());
}

TEST(DartPoison, ReleasedStackRecordAddsToTheRun) {
  Board b = poison_board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId target = b.put(Team::Red, "Knight", {100000, 200000});
  const std::uint16_t card = b.row(kDarter);
  ReleasedArea r;
  r.source = target;
  r.level = 11;
  r.at = {100000, 200000};
  r.code = 250;
  r.card = card;
  r.team = Team::Blue;
  st.tick = 5;
  apply_released_areas(st, std::vector<ReleasedArea>{r, r});
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  EXPECT_EQ(st.evo.poisons[0].stacks, 2u);
  EXPECT_EQ(st.evo.poisons[0].level, 11);
  EXPECT_EQ(st.evo.poisons[0].team, Team::Blue);
  // A stack for a unit that is gone is skipped.
  st.ents.remove(target);
  apply_released_areas(st, std::vector<ReleasedArea>{r});
  EXPECT_EQ(st.evo.poisons[0].stacks, 2u);
}

TEST(DartPoison, RunOfACardWithoutTheBlockStandsStill) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId target = b.put(Team::Red, "Knight", {100000, 200000});
  PoisonRun r;
  r.target = target;
  r.card = b.row(kDarter);
  r.stacks = 5;
  st.evo.poisons.push_back(r);
  st.tick = 3;
  st.poison_pass();
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  EXPECT_EQ(st.evo.poisons[0], r);
}

}  // namespace projevo_test
}  // namespace kobrant
