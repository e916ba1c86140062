// What a landing does to evolved forms: the first-hit buff comes once in a unit's life, to a
// unit the hit leaves standing, and a broken shield lets its blast go off; the sequential
// strikes' lists join Resolve's, and a death blow landed at once gives both at the Reap.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace evo_hits_test {

using combat_test::Board;

constexpr std::int32_t kBuffMs = 1500;

BuffRow first_buff_row(const CardDb& db) { return static_cast<BuffRow>(db.buffs.size() - 1); }

// The Mini Pekka's evolved form gets a first-hit buff; the Valkyrie's a shield blast (the Zap's
// effect) and the same buff.
void evolve(CardDb& db) {
  BuffDef marker;
  marker.speed_pct = 10;
  db.buffs.push_back(marker);
  db.buff_names.push_back("FirstHitMark");
  const auto row = first_buff_row(db);
  const CardRow knight = *db.find("Knight");
  EvoDef first;
  first.base = knight;
  first.first_hit = BuffApply{row, kBuffMs};
  combat_test::card(db, "MiniPekka").evo = first;
  EvoDef blast = first;
  blast.shield_blast = *combat_test::card(db, "Zap").spell;
  combat_test::card(db, "Valkyrie").evo = blast;
}

Board evolved_board(const combat_test::CalibEdit& calib = {}, const combat_test::CardEdit& more = {}) {
  Board b = combat_test::board(
      [&](CardDb& db) {
        evolve(db);
        if (more) more(db);
      },
      calib);
  for (const char* name : {"MiniPekka", "Valkyrie"}) b.st->cards = combat_test::let_through(*b.st, b.row(name));
  b.clear_towers();
  return b;
}

// The time left on the unit's first-hit buff, or -1 without one.
std::int32_t first_hit_ms(const Board& b, EntityId id) {
  const auto want = static_cast<std::uint16_t>(first_buff_row(*b.db) + 1);
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (b.st->ents.buff(id.index, k).id == want) return b.st->ents.buff(id.index, k).ms;
  return -1;
}

std::size_t spells_of(const BattleState& st, std::uint16_t card) {
  return static_cast<std::size_t>(
      std::count_if(st.spells.begin(), st.spells.end(), [&](const Spell& s) { return s.card == card; }));
}

TEST(EvoHits, FirstHitBuffOnceToAUnitLeftStanding) {
  Board b = evolved_board();
  BattleState& st = *b.st;
  const EntityId hit = b.put(Team::Blue, "MiniPekka", {100000, 200000});
  const EntityId killed = b.put(Team::Blue, "MiniPekka", {140000, 200000});
  const EntityId plain = b.put(Team::Blue, "Archer", {180000, 200000});
  st.dmg.hits = {Hit{hit, 100, false, false}, Hit{killed, 1000000, false, false}, Hit{plain, 10, false, false}};
  st.phase_resolve();
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{hit});
  EXPECT_GT(first_hit_ms(b, hit), 0);
  EXPECT_EQ(first_hit_ms(b, killed), -1);  // a lethal hit gives nothing
  // The buff comes once in the unit's life: taken off, a later hit does not give it again.
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) st.ents.buff(hit.index, k) = BuffSlot{};
  st.dmg.hits = {Hit{hit, 100, false, false}};
  st.phase_resolve();
  EXPECT_EQ(first_hit_ms(b, hit), -1);
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{hit});
  // A unit gone from its slot leaves the memory; the next unit in that slot is a new one.
  st.ents.remove(hit);
  const EntityId next = b.put(Team::Blue, "MiniPekka", {100000, 200000});
  ASSERT_EQ(next.index, hit.index);
  st.dmg.hits = {Hit{next, 100, false, false}};
  st.phase_resolve();
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{next});
  EXPECT_GT(first_hit_ms(b, next), 0);
  // A unit still in its slot at 0 hitpoints takes nothing.
  const EntityId spent = b.put(Team::Blue, "MiniPekka", {60000, 200000});
  st.ents.hp[spent.index] = 0;
  std::vector<EntityId> listed{spent};
  st.first_hit(listed);
  EXPECT_EQ(first_hit_ms(b, spent), -1);
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{next});
}

TEST(EvoHits, FirstHitBuffCountdownArms) {
  struct Case {
    FirstHitBuffCountdown countdown;
    BuffExpiry expiry;
    std::int32_t extra;  // beyond the block's time, before the Resolve timers run
  };
  const Case cases[] = {
      {FirstHitBuffCountdown::LandingTick, BuffExpiry::CeilFromNextTick, 0},
      {FirstHitBuffCountdown::Client15535FromNextTick, BuffExpiry::CeilFromNextTick, 50},
      {FirstHitBuffCountdown::Client15535FromNextTick, BuffExpiry::OneTickShort, 0},
  };
  for (const Case& c : cases) {
    Board b = evolved_board([&](Calib& cal) {
      cal.first_hit_buff_countdown = c.countdown;
      cal.buff_expiry = c.expiry;
    });
    BattleState& st = *b.st;
    const EntityId u = b.put(Team::Blue, "MiniPekka", {100000, 200000});
    std::vector<EntityId> list{u};
    st.first_hit(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(first_hit_ms(b, u), kBuffMs + c.extra) << static_cast<int>(c.countdown) << static_cast<int>(c.expiry);
  }
}

TEST(EvoHits, ShieldBreakReleasesTheBlast) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> hits;
    std::int32_t shield, hp;  // after the landing
    std::size_t blasts;
  };
  // Two hits of 300 and 200 break a shield of 400; what exceeds it is lost.
  const Case cases[] = {{"broken", {300, 200}, 0, 1000, 1}, {"held", {300}, 100, 1000, 0}};
  for (const Case& c : cases) {
    Board b = evolved_board();
    BattleState& st = *b.st;
    const EntityId v = b.put(Team::Blue, "Valkyrie", {100000, 200000});
    st.ents.shield[v.index] = 400;
    st.ents.hp[v.index] = 1000;
    for (const std::int32_t a : c.hits) st.dmg.hits.push_back(Hit{v, a, false, false});
    st.phase_resolve();
    EXPECT_EQ(st.ents.shield[v.index], c.shield) << c.name;
    EXPECT_EQ(st.ents.hp[v.index], c.hp) << c.name;
    EXPECT_EQ(spells_of(st, b.row("Valkyrie")), c.blasts) << c.name;
    // A hit on the shield is a hit the unit stands: the first-hit buff comes with it.
    EXPECT_GT(first_hit_ms(b, v), 0) << c.name;
  }
}

TEST(EvoHits, LandingAtOnceListsEachUnitOnceInTheOrderMet) {
  Board b = evolved_board();
  BattleState& st = *b.st;
  const EntityId v = b.put(Team::Blue, "Valkyrie", {100000, 200000});
  const EntityId k = b.put(Team::Blue, "MiniPekka", {140000, 200000});
  const EntityId dead = b.put(Team::Blue, "MiniPekka", {180000, 200000});
  st.ents.shield[v.index] = 100;
  st.ents.shield[k.index] = 500;
  const std::vector<Hit> hits{Hit{k, 100, false, false}, Hit{v, 60, false, false}, Hit{v, 40, false, false},
                              Hit{v, 40, false, false}, Hit{dead, 1000000, false, false}, Hit{k, 50, false, false}};
  std::vector<EntityId> first_hits, blasts;
  const EvoStruck struck{first_hits, blasts};
  land_at_once(st.ents, *b.db, st.calib, hits, st.tick, &struck);
  // k's hits stay on its shield; v's shield breaks on the second hit, exactly at its size.
  EXPECT_EQ(first_hits, (std::vector<EntityId>{k, v}));
  EXPECT_EQ(blasts, std::vector<EntityId>{v});
  EXPECT_EQ(st.ents.shield[k.index], 350);
}

TEST(EvoHits, SequentialStrikesJoinResolvesListsInSlotOrder) {
  Board b = evolved_board();
  BattleState& st = *b.st;
  const EntityId a = b.put(Team::Blue, "MiniPekka", {100000, 200000});
  const EntityId c = b.put(Team::Blue, "Valkyrie", {140000, 200000});
  const EntityId down = b.put(Team::Blue, "MiniPekka", {180000, 200000});
  st.ents.hp[down.index] = 0;
  st.scratch.first_hit_list = {c};
  st.scratch.strike_first_hits = {down, c, a, c};
  st.scratch.strike_shield_breaks = {c, c};
  st.fold_strikes();
  EXPECT_EQ(st.scratch.first_hit_list, (std::vector<EntityId>{a, c}));
  EXPECT_EQ(st.scratch.blast_list, std::vector<EntityId>{c});
  EXPECT_TRUE(st.scratch.strike_first_hits.empty());
  EXPECT_TRUE(st.scratch.strike_shield_breaks.empty());
}

TEST(EvoHits, SequentialStrikeGivesTheBuffInResolve) {
  Board b = evolved_board([](Calib& c) { c.tick_order = TickOrder::ClientSequentialStrike; });
  BattleState& st = *b.st;
  b.put(Team::Red, "Knight", {150000, 300000});
  const EntityId v = b.put(Team::Blue, "Valkyrie", {150000, 301000});
  st.ents.shield[v.index] = 1;
  for (int i = 0; i < 60 && st.evo.first_hits.empty(); ++i) st.tick_once();
  // The strike broke the shield at once; Resolve gave the buff and let the blast go.
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{v});
  EXPECT_GT(first_hit_ms(b, v), 0);
  EXPECT_EQ(st.ents.shield[v.index], 0);
  EXPECT_EQ(spells_of(st, b.row("Valkyrie")), 1u);
}

TEST(EvoHits, DeathBlowLandedAtOnceGivesBuffAndBlastAtTheReap) {
  // The dying Knight's blow needs a radius.
  Board b = evolved_board([](Calib& c) { c.death_damage_tick = DeathDamageTick::Client15535DeathTick; },
                          [](CardDb& db) { combat_test::card(db, "Knight").death_damage_radius = 3000; });
  BattleState& st = *b.st;
  const EntityId bomber = b.put(Team::Red, "Knight", {150000, 300000});
  const EntityId v = b.put(Team::Blue, "Valkyrie", {150000, 301000});
  st.ents.death_damage[bomber.index] = 50;
  st.ents.shield[v.index] = 20;
  st.death_queue = {bomber};
  st.phase_reap();
  EXPECT_EQ(st.ents.shield[v.index], 0);
  EXPECT_EQ(st.evo.first_hits, std::vector<EntityId>{v});
  EXPECT_EQ(spells_of(st, b.row("Valkyrie")), 1u);
}

}  // namespace evo_hits_test
}  // namespace kobrant
