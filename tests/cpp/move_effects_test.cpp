#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "fixed/geometry.hpp"
#include "spell/push.hpp"

namespace kobrant {
namespace move_effects_test {

struct Field {
  combat_test::Board b;
  EntityId a;
  EntityId other;
};

Field two_knights() {
  Field f{combat_test::board(), {}, {}};
  f.b.clear_towers();
  f.a = f.b.put(Team::Blue, "Knight", {90000, 90000});
  f.other = f.b.put(Team::Red, "Knight", {200000, 300000});
  return f;
}

KnockPush push(EntityId id, Vec2 src, std::int32_t strength, bool now = false) {
  return KnockPush{id, src, strength, Team::Red, now};
}

TEST(MoveEffects, StunsLandOnceAtTheLongest) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  st.effects.stuns = {{f.a, 300}, {f.a, 800}, {f.a, 500}};
  st.apply_effects();
  EXPECT_EQ(st.ents.stun_ms[f.a.index], 800);
  EXPECT_TRUE(st.effects.empty());
}

TEST(MoveEffects, TheFirstPushWinsAndReleasesTheAttack) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  st.ents.attack_phase[s] = AttackPhase::Windup;
  st.ents.attack_ms[s] = 300;
  st.ents.attack_load_ms[s] = 120;
  st.ents.target[s] = f.other;
  st.ents.target_locked[s] = true;
  st.effects.knocks = {push(f.a, {5000, 4000}, 1000), push(f.a, {6000, 5000}, 5000)};
  st.apply_effects();
  EXPECT_TRUE(st.ents.push_active[s]);
  EXPECT_EQ(st.ents.push_target[s], (Vec2{5000, 6000}));  // the first push's
  EXPECT_EQ(st.ents.push_speed[s], 225);
  EXPECT_EQ(st.ents.attack_phase[s], AttackPhase::Idle);
  EXPECT_EQ(st.ents.attack_ms[s], 0);
  EXPECT_FALSE(st.ents.target_locked[s]);
  EXPECT_EQ(st.ents.target[s], f.other);          // kept
  EXPECT_EQ(st.ents.attack_load_ms[s], 120);      // runs on
  // A push on a running ladder does nothing, not even release the attack.
  st.ents.attack_phase[s] = AttackPhase::Windup;
  st.effects.knocks = {push(f.a, {5000, 4000}, 3000)};
  st.apply_effects();
  EXPECT_EQ(st.ents.push_speed[s], 225);
  EXPECT_EQ(st.ents.attack_phase[s], AttackPhase::Windup);
}

TEST(MoveEffects, BuffLandingsHoldsAndTheUnitsTheHitKills) {
  // Buff rows added at the end: a plain one, one with a death spawn, a full-stop clone hold.
  auto b = combat_test::board([](CardDb& db) {
    db.buffs.push_back(BuffDef{});
    BuffDef spawner;
    spawner.death_spawn = BuffDeathSpawn{};
    db.buffs.push_back(spawner);
    BuffDef hold;
    hold.speed_pct = -100;
    hold.hit_speed_pct = -100;
    hold.clone_hold = true;
    db.buffs.push_back(hold);
    combat_test::card(db, "Valkyrie").deprioritize_buff = static_cast<BuffRow>(db.buffs.size() - 3);
  });
  b.clear_towers();
  BattleState& st = *b.st;
  const auto row = [&](std::size_t from_end) { return static_cast<std::uint16_t>(b.db->buffs.size() - from_end); };
  const EntityId hunter = b.put(Team::Blue, "Valkyrie", {90000, 90000});
  const EntityId marked = b.put(Team::Red, "Knight", {90000, 100000});
  const EntityId killed = b.put(Team::Red, "Knight", {120000, 100000});
  const EntityId held = b.put(Team::Red, "Knight", {150000, 100000});
  st.ents.target[hunter.index] = marked;
  st.ents.hp[killed.index] = 0;
  st.ents.stun_ms[held.index] = 900;
  const auto hit = [](EntityId t, std::uint16_t buff, std::int32_t ms, bool before) {
    return BuffHit{t, buff, ms, 0, std::nullopt, std::nullopt, 0, before, 0, false};
  };
  st.effects.buffs = {hit(marked, row(3), 500, false),  // a plain buff: no hold, yet a landing
                      hit(killed, row(2), 500, true), hit(killed, row(3), 500, true),
                      hit(held, row(1), 400, false)};
  st.apply_effects();
  // The deprioritizing buff landed on the hunter's target: it looks again.
  EXPECT_FALSE(st.ents.target[hunter.index]);
  // On the unit the hit killed only the before-damage buff with a death spawn lands.
  const auto holds = [&](EntityId u, std::uint16_t r) {
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
      if (st.ents.buff(u.index, k).id == r + 1) return true;
    return false;
  };
  EXPECT_TRUE(holds(killed, row(2)));
  EXPECT_FALSE(holds(killed, row(3)));
  // A clone hold keeps the longer of the stun it had and its own time.
  EXPECT_EQ(st.ents.stun_ms[held.index], 900);
  // So does a grounding; and two displacements of one drain add up.
  st.ents.grounded_ms[held.index] = 900;
  const Vec2 at = st.ents.pos[marked.index];
  st.effects.grounds = {{held, 400}};
  st.effects.knocks = {KnockDisplacement{marked, {900, 0}}, KnockDisplacement{marked, {0, 1800}}};
  st.apply_effects();
  EXPECT_EQ(st.ents.grounded_ms[held.index], 900);
  EXPECT_EQ(st.ents.pos[marked.index], (Vec2{at.x + 900, at.y + 1800}));
}

TEST(MoveEffects, ReleaseArmsOfAPush) {
  // Under reset_to_load_time a released unit reloads; under the release request arm a ground
  // unit files a request, owed when it holds a target and no route.
  for (const bool with_route : {false, true}) {
    Field f = two_knights();
    BattleState& st = *f.b.st;
    st.calib.push_load_timer = PushLoadTimer::ResetToLoadTime;
    st.calib.ladder_path_request = LadderPathRequest::Client15535OnRelease;
    const std::uint32_t s = f.a.index;
    st.ents.attack_phase[s] = AttackPhase::Windup;
    st.ents.attack_load_ms[s] = 120;
    st.ents.target[s] = f.other;
    if (with_route) st.ents.route[s] = {Vec2{90000, 99000}};
    st.effects.knocks = {push(f.a, {5000, 4000}, 1000)};
    st.apply_effects();
    EXPECT_EQ(st.ents.attack_load_ms[s], std::max(f.b.db->card(st.ents.card[s]).load_time_ms, 0));
    ASSERT_EQ(st.ladder_asks.size(), 1u);
    EXPECT_EQ(st.ladder_asks[0], (LadderAsk{f.a, !with_route, f.other}));
  }
  // A knock duration spreads a displacement: its whole vector waits in knock_rem.
  Field f = two_knights();
  BattleState& st = *f.b.st;
  st.calib.knock_duration_ms = 100;
  st.effects.knocks = {KnockDisplacement{f.a, {900, 0}}};
  st.apply_effects();
  EXPECT_EQ(st.ents.knock_ms[f.a.index], 100);
  EXPECT_EQ(st.ents.knock_rem[f.a.index], (Vec2{900, 0}));
  EXPECT_EQ(st.ents.pos[f.a.index], (Vec2{90000, 90000}));
}

// A push whose first step comes on its tick, under the ladder armed at the hit, takes back this
// tick's walk: the stomp clock and the walked ticks return to their values at the start of the
// Path phase, and under the held offset the avoidance offset too.
TEST(MoveEffects, AnArmedComboPushTakesBackTheClocksOfThisTicksWalk) {
  for (const ComboStepOffset offset : {ComboStepOffset::Unrotated, ComboStepOffset::Client15535HeldOffset}) {
    Field f = two_knights();
    BattleState& st = *f.b.st;
    st.calib.combo_pushback = ComboPushback::Client15535LadderArmedAtHit;
    st.calib.combo_step_offset = offset;
    const std::uint32_t s = f.a.index;
    st.ents.stomp_clock[s] = 5;
    st.ents.move_ticks[s] = 7;
    st.ents.avoid_offset[s] = 3;
    st.path_arm();
    st.ents.stomp_clock[s] = 50;
    st.ents.move_ticks[s] = 70;
    st.ents.avoid_offset[s] = 30;
    st.effects.knocks.push_back(push(f.a, {5000, 4000}, 1000, true));
    st.apply_effects();
    SCOPED_TRACE(static_cast<int>(offset));
    EXPECT_EQ(st.ents.stomp_clock[s], 5);
    EXPECT_EQ(st.ents.move_ticks[s], 7u);
    EXPECT_EQ(st.ents.avoid_offset[s], offset == ComboStepOffset::Client15535HeldOffset ? 3 : 30);
  }
}

TEST(MoveEffects, ADisplacementRefusesALaterPush) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  st.effects.knocks = {KnockDisplacement{f.a, {1800, 0}}, push(f.a, {5000, 4000}, 1000)};
  st.apply_effects();
  EXPECT_FALSE(st.ents.push_active[s]);
  EXPECT_EQ(st.ents.pos[s], (Vec2{91800, 90000}));  // moved at once: no knock duration
}

TEST(MoveEffects, AHitTickStepTakesTheLaddersFirstStep) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  st.effects.knocks = {push(f.a, {5000, 4000}, 1000, true)};
  st.apply_effects();
  EXPECT_EQ(st.ents.push_speed[s], 200);
  EXPECT_EQ(st.ents.pos[s], (Vec2{90000, 90000 + 200 * 18}));
}

TEST(MoveEffects, WhoAnEffectReaches) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  EXPECT_TRUE(st.effect_reaches(s, f.a.generation, false));
  EXPECT_FALSE(st.effect_reaches(s, f.a.generation + 1, false));
  st.ents.hp[s] = 0;  // alive, but struck to nothing
  EXPECT_FALSE(st.effect_reaches(s, f.a.generation, true));
  st.ents.hp[s] = 1;
  st.ents.hide[s] = HideState::Hidden;
  EXPECT_FALSE(st.effect_reaches(s, f.a.generation, false));
  EXPECT_TRUE(st.effect_reaches(s, f.a.generation, true));
  st.ents.hide[s] = HideState::Up;
  st.ents.attached_to[s] = f.other;  // a rider on a live mount
  EXPECT_FALSE(st.effect_reaches(s, f.a.generation, false));
  st.effects.stuns = {{f.a, 500}};
  st.effects.knocks = {push(f.a, {5000, 4000}, 1000)};
  st.apply_effects();
  EXPECT_EQ(st.ents.stun_ms[s], 0);
  EXPECT_FALSE(st.ents.push_active[s]);
  st.ents.attached_to[s].reset();
  st.ents.tunnel_dest[s] = Vec2{1, 1};
  EXPECT_FALSE(st.effect_reaches(s, f.a.generation, true));
}

TEST(MoveEffects, Settle) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const Arena& a = st.arena;
  std::vector<Obstacle> none;
  // Clamped to the arena; a flier only so.
  EXPECT_EQ(spell::settle(a, none, Team::Blue, 9000, true, {1000, 1000}, {-50, 600000}), (Vec2{0, 576000}));
  // A ground unit pushed out of a building's circle.
  Obstacle o;
  o.footprint = Footprint::circle({100000, 100000}, 18000);
  std::vector<Obstacle> one{o};
  const Vec2 out = spell::settle(a, one, Team::Blue, 9000, false, {90000, 100000}, {95000, 100000});
  EXPECT_EQ(out, (Vec2{73000, 100000}));
  // Water moves a ground unit to the nearest passable ground of its column or row.
  std::int32_t r = 0;
  while ((a.cell_at(0, r) & a.bit_water) == 0) ++r;
  const Vec2 wet{4500, r * 9000 + 4500};
  const Vec2 dry = spell::settle(a, none, Team::Blue, 9000, false, {4500, 9000}, wet);
  EXPECT_EQ(a.bits_at(dry) & a.bit_water, 0);
  // Pushed out of one building into the one beside it, the unit is settled by a later attempt.
  Obstacle left, right;
  left.footprint = Footprint::circle({150000, 300000}, 10000);
  right.footprint = Footprint::circle({170000, 300000}, 10000);
  const std::vector<Obstacle> pair{left, right};
  const Vec2 from{100000, 300000};
  const Vec2 settled = spell::settle(a, pair, Team::Blue, 5000, false, from, {152000, 300000});
  EXPECT_NE(settled, from);
  for (const Obstacle& ob : pair) EXPECT_FALSE(shape_within_reach(ob.footprint, settled, 0));
  // With no ground anywhere the unit stays where it was.
  Arena flooded = a;
  std::fill(flooded.cells.begin(), flooded.cells.end(), flooded.bit_water);
  EXPECT_EQ(spell::settle(flooded, none, Team::Blue, 9000, false, {4500, 9000}, wet), (Vec2{4500, 9000}));
}

TEST(MoveEffects, KnockSlides) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  st.ents.knock_ms[s] = 120;
  st.ents.knock_rem[s] = Vec2{900, 0};
  const std::int32_t steps[] = {375, 375, 150};
  for (const std::int32_t want : steps) {
    const Vec2 before = st.ents.pos[s];
    st.step_knock_slides();
    EXPECT_EQ(st.ents.pos[s].x - before.x, want);
  }
  EXPECT_EQ(st.ents.knock_ms[s], 0);
  EXPECT_EQ(st.ents.knock_rem[s], Vec2{});
}

TEST(MoveEffects, APushFromTheUnitsOwnPointGoesByTheZeroDirection) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  const std::uint32_t s = f.a.index;
  st.ents.team_seq[s] = 4;
  EXPECT_EQ(st.knock_zero_dir(s, Team::Red), (Vec2{1, 0}));  // even: +x
  st.ents.team_seq[s] = 5;
  EXPECT_EQ(st.knock_zero_dir(s, Team::Red), (Vec2{-1, 0}));
  st.calib.knock_zero_vector = KnockZeroVector::CasterForward;
  EXPECT_EQ(st.knock_zero_dir(s, Team::Blue), (Vec2{0, 1}));
  EXPECT_EQ(st.knock_zero_dir(s, Team::Red), (Vec2{0, -1}));
  st.calib.knock_zero_vector = KnockZeroVector::NoPush;
  EXPECT_FALSE(st.knock_zero_dir(s, Team::Red));
}

TEST(MoveEffects, PushForms) {
  Field f = two_knights();
  BattleState& st = *f.b.st;
  std::vector<Knock> knocks;
  spell::push_from(st, Team::Red, f.a.index, {90000, 72000}, 18000, 0, true, knocks);
  ASSERT_EQ(knocks.size(), 1u);
  EXPECT_EQ(std::get<KnockPush>(knocks[0]), (KnockPush{f.a, {5000, 4000}, 1000, Team::Red, true}));
  st.calib.knock_law = KnockLaw::FixedDistance;
  knocks.clear();
  spell::push_from(st, Team::Red, f.a.index, {90000, 72000}, 18000, 0, false, knocks);
  EXPECT_EQ(std::get<KnockDisplacement>(knocks[0]).by, (Vec2{0, 18000}));
  // A deploying unit is pushed under the shipped key; a building never.
  const EntityId cannon = f.b.put(Team::Blue, "Cannon", {150000, 150000});
  EXPECT_FALSE(spell::pushable(st, cannon.index, 1));
  st.ents.deploy_ms[f.a.index] = 500;
  EXPECT_TRUE(spell::pushable(st, f.a.index, 0));
  st.calib.knock_affects_deploying = false;
  EXPECT_FALSE(spell::pushable(st, f.a.index, 0));
  st.calib.knock_affects_deploying = true;
  // A rider on a live mount stays; a card that ignores pushback moves only for a knock of the
  // low bit.
  st.ents.attached_to[f.a.index] = f.b.put(Team::Blue, "Giant", {60000, 60000});
  EXPECT_FALSE(spell::pushable(st, f.a.index, 1));
  st.ents.attached_to[f.a.index].reset();
  auto cards = std::make_shared<CardDb>(*f.b.db);
  combat_test::card(*cards, "Knight").ignore_pushback = true;
  EXPECT_FALSE(spell::pushable(st.ents, cards.get(), st.calib, f.a.index, 0));
  EXPECT_TRUE(spell::pushable(st.ents, cards.get(), st.calib, f.a.index, 1));
  EXPECT_TRUE(spell::pushable(st.ents, cards.get(), st.calib, f.a.index, 3));

  // A fixed push along a slant keeps its length; one from the unit's own centre goes by the
  // calibration's zero-vector rule.
  knocks.clear();
  const Vec2 at = st.ents.pos[f.a.index];
  spell::push_from(st, Team::Red, f.a.index, {at.x - 3000, at.y - 4000}, 1000, 0, false, knocks);
  EXPECT_EQ(std::get<KnockDisplacement>(knocks[0]).by, (Vec2{600, 800}));
  struct Zero {
    KnockZeroVector rule;
    Team caster;
    bool odd;
    std::optional<Vec2> by;
  };
  for (const Zero& z : {Zero{KnockZeroVector::Client16402XByIdParity, Team::Red, false, Vec2{500, 0}},
                        Zero{KnockZeroVector::Client16402XByIdParity, Team::Red, true, Vec2{-500, 0}},
                        Zero{KnockZeroVector::CasterForward, Team::Blue, false, Vec2{0, 500}},
                        Zero{KnockZeroVector::CasterForward, Team::Red, true, Vec2{0, -500}},
                        Zero{KnockZeroVector::NoPush, Team::Blue, false, std::nullopt}}) {
    st.calib.knock_zero_vector = z.rule;
    st.ents.team_seq[f.a.index] = z.odd ? 7 : 8;
    knocks.clear();
    spell::push_from(st, z.caster, f.a.index, at, 500, 0, false, knocks);
    ASSERT_EQ(knocks.size(), z.by ? 1u : 0u);
    if (z.by) { EXPECT_EQ(std::get<KnockDisplacement>(knocks[0]).by, *z.by); }
  }
}

}  // namespace move_effects_test
}  // namespace kobrant
