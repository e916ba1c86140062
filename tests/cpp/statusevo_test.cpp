// The evolution runs of the Status phase: barrel drops and falls, the fall runs a unit is born
// with, and the late fall transform of the Path arm.
#include <gtest/gtest.h>

#include <random>

#include "card/level.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace statusevo_test {

using combat_test::Board;

// Rows of the embedded table picked by what they are, not by name.
struct Rows {
  std::uint16_t bomb = 0;     // a death bomb: summoned only, with a spell and death damage
  std::uint16_t flyer = 0;    // a flying troop that is no summon
  std::uint16_t landing = 0;  // a card whose spell lands an area at its point
};

Rows rows_of(const CardDb& db) {
  Rows r;
  bool bomb = false, flyer = false, landing = false;
  for (std::uint16_t i = 0; i < db.cards.size(); ++i) {
    const CardDef& c = db.cards[i];
    if (!bomb && c.summon_only && c.spell && c.death_damage > 0 && c.deploy_time_ms > 0) r.bomb = i, bomb = true;
    if (!flyer && c.kind == CardKind::Troop && !c.summon_only && c.flying_height > 0 && !c.ability)
      r.flyer = i, flyer = true;
    if (!landing && !c.summon_only && c.spell && c.spell->shape.get<shape::AreaEffect>() != nullptr)
      r.landing = i, landing = true;
  }
  if (!bomb || !flyer || !landing) internal_failure("the embedded table lacks a fixture row");
  return r;
}

constexpr std::int32_t kBarrelPct = 50;
constexpr std::int32_t kFallPct = 40;

// Knights drop a barrel at half health; the flyer falls at 40 % into a Knight of no evolution
// form and lands the landing card's area. Both evolved rows are let through unit creation.
Board evo_board(FallGrounding arm = FallGrounding::StatusRebind, std::int32_t reset_path_ms = 500,
                const char* grounded = "Skeleton") {
  Board b = combat_test::board({}, [&](Calib& c) { c.fall_grounding = arm; });
  // Edited after the reset: the decks' Knight could not be dealt with an evolved form.
  auto copy = std::make_shared<CardDb>(*b.db);
  {
    CardDb& db = *copy;
    {
        const Rows r = rows_of(db);
        EvoDef knight;
        BarrelDef barrel;
        barrel.at_hp_pct = kBarrelPct;
        barrel.extra.unit = r.bomb;
        barrel.extra_offset_x = 1000;
        barrel.extra_offset_y = 2000;
        knight.barrel = barrel;
        combat_test::card(db, "Knight").evo = knight;
        EvoDef flyer;
        FallDef fall;
        fall.at_hp_pct = kFallPct;
        fall.transition_ms = 1000;
        fall.grounded.unit = *db.find(grounded);
        fall.landing = *db.card(r.landing).spell;
        fall.reset_path_ms = reset_path_ms;
        flyer.fall = fall;
        db.card_mut(r.flyer).evo = flyer;
    }
  }
  b.db = copy;
  b.st->cards = core_cards_of(copy);
  b.clear_towers();
  b.st->cards = combat_test::let_through(*b.st, b.row("Knight"));
  b.st->cards = combat_test::let_through(*b.st, rows_of(*b.db).flyer);
  b.st->tick = 100;
  return b;
}

void set_hp(Board& b, EntityId id, std::int32_t hp, std::int32_t max_hp) {
  b.st->ents.hp[id.index] = hp;
  b.st->ents.max_hp[id.index] = max_hp;
}

TEST(BarrelDrop, DropsOnceAtItsShareOfHitpointsWhileIdle) {
  struct Case {
    const char* name;
    Team side;
    std::int32_t hp;
    AttackPhase phase;
    bool drops;
  };
  const std::vector<Case> cases = {
      {"exactly at the share", Team::Blue, 500, AttackPhase::Idle, true},
      {"below the share", Team::Blue, 120, AttackPhase::Idle, true},
      {"one above the share", Team::Blue, 501, AttackPhase::Idle, false},
      {"during a windup", Team::Blue, 400, AttackPhase::Windup, false},
      {"during a cooldown", Team::Blue, 400, AttackPhase::Cooldown, false},
      {"red mirrors the offset", Team::Red, 500, AttackPhase::Idle, true},
  };
  for (const Case& c : cases) {
    Board b = evo_board();
    const Rows r = rows_of(*b.db);
    const EntityId k = b.put(c.side, "Knight", {100000, 300000});
    set_hp(b, k, c.hp, 1000);
    b.st->ents.attack_phase[k.index] = c.phase;
    const std::size_t before = b.st->spells.size();
    b.st->barrel_pass();
    if (!c.drops) {
      EXPECT_EQ(b.st->spells.size(), before) << c.name;
      EXPECT_TRUE(b.st->evo.barrel_drops.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(b.st->spells.size(), before + 1) << c.name;
    const Spell& s = b.st->spells.back();
    const std::int32_t f = c.side == Team::Blue ? 1 : -1;
    const Vec2 at{100000 + f * 1000, 300000 + f * 2000};
    const CardDef& bomb = b.db->card(r.bomb);
    const auto level = unit_level(*b.db, b.row("Knight"), r.bomb, std::nullopt, 11);
    ASSERT_TRUE(level);
    const auto pct = level_multiplier(*b.db, r.bomb, *level);
    ASSERT_TRUE(pct);
    EXPECT_EQ(s.card, r.bomb) << c.name;
    EXPECT_EQ(s.team, c.side) << c.name;
    EXPECT_EQ(s.level, *level) << c.name;
    EXPECT_EQ(s.damage, static_cast<std::int32_t>(std::int64_t{bomb.death_damage} * *pct / 100)) << c.name;
    const auto* flight = std::get_if<FlightMotion>(&s.motion);
    ASSERT_NE(flight, nullptr) << c.name;
    EXPECT_EQ(flight->pos, at) << c.name;
    EXPECT_EQ(flight->aim, at) << c.name;
    EXPECT_EQ(flight->delay_ms, b.st->calib.tick_ms + bomb.deploy_time_ms) << c.name;
    EXPECT_EQ(b.st->evo.barrel_drops, std::vector<EntityId>{k}) << c.name;
    // Healed and wounded again, it has no second barrel.
    set_hp(b, k, 1000, 1000);
    b.st->barrel_pass();
    set_hp(b, k, 100, 1000);
    b.st->barrel_pass();
    EXPECT_EQ(b.st->spells.size(), before + 1) << c.name;
  }
}

TEST(BarrelDrop, ADropPastACornerFallsOnTheBoard) {
  Board b = evo_board();
  const EntityId k = b.put(Team::Blue, "Knight", {323500, 575000});
  set_hp(b, k, 100, 1000);
  b.st->barrel_pass();
  ASSERT_FALSE(b.st->spells.empty());
  const auto* flight = std::get_if<FlightMotion>(&b.st->spells.back().motion);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->pos, (Vec2{b.st->arena.width, b.st->arena.height}));
}

TEST(BarrelDrop, OnlyADeathBombDropsAndGoneUnitsLeaveTheList) {
  Board b = evo_board();
  const EntityId k = b.put(Team::Blue, "Knight", {100000, 300000});
  set_hp(b, k, 100, 1000);
  // A drop card that is no death bomb (a unit without a spell, a spell that is not summoned):
  // nothing this tick, and nothing recorded.
  for (const char* extra : {"Skeleton", "Fireball"}) {
    auto copy = std::make_shared<CardDb>(*b.db);
    combat_test::card(*copy, "Knight").evo->barrel->extra.unit = *copy->find(extra);
    const auto kept = b.db;
    b.db = copy;
    b.st->cards = core_cards_of(copy);
    const std::size_t before = b.st->spells.size();
    b.st->barrel_pass();
    EXPECT_EQ(b.st->spells.size(), before) << extra;
    EXPECT_TRUE(b.st->evo.barrel_drops.empty()) << extra;
    b.db = kept;
    b.st->cards = core_cards_of(kept);
  }
  b.st->barrel_pass();
  ASSERT_EQ(b.st->evo.barrel_drops.size(), 1u);
  b.st->ents.remove(k);
  b.st->barrel_pass();
  EXPECT_TRUE(b.st->evo.barrel_drops.empty());
}

TEST(Fall, EvolvedUnitsAreBornWithTheirFallAndStartingRingRuns) {
  Board b = evo_board();
  const Rows r = rows_of(*b.db);
  auto copy = std::make_shared<CardDb>(*b.db);
  RingDef ring;
  ring.on_start = true;
  combat_test::card(*copy, "Knight").evo->ring = ring;
  b.db = copy;
  b.st->cards = core_cards_of(copy);
  b.st->cards = combat_test::let_through(*b.st, b.row("Knight"));
  b.st->cards = combat_test::let_through(*b.st, r.flyer);
  const EntityId d = b.put(Team::Blue, b.db->card(r.flyer).name.c_str(), {100000, 300000});
  const EntityId k = b.put(Team::Red, "Knight", {120000, 300000}, 9);
  ASSERT_EQ(b.st->falls.size(), 1u);
  EXPECT_EQ(b.st->falls[0], (FallRun{d, r.flyer, std::nullopt}));
  ASSERT_EQ(b.st->evo.rings.size(), 1u);
  EXPECT_EQ(b.st->evo.rings[0], (RingRun{k, Team::Red, b.row("Knight"), 9, Vec2{120000, 300000}, 100, {}}));
}

// The landed unit walks even when the row it lands as flies.
TEST(Fall, TheLandedUnitWalksWhateverItsRow) {
  Board b = evo_board(FallGrounding::StatusRebind, 500, "Bat");
  const Rows r = rows_of(*b.db);
  BattleState& st = *b.st;
  const std::uint32_t s = b.put(Team::Blue, b.db->card(r.flyer).name.c_str(), {100000, 300000}).index;
  st.ents.max_hp[s] = 1000;
  st.ents.hp[s] = 400;
  st.tick = 200;
  st.fall_pass();
  st.tick = 221;
  st.fall_pass();
  EXPECT_EQ(st.ents.card[s], b.row("Bat"));
  EXPECT_FALSE(st.ents.flying[s]);
}

// A fall whose unit reaches its threshold at tick 200 with a 1000 ms transition at 50 ms ticks:
// what the unit is and what the run holds on each following tick, under both groundings.
TEST(Fall, TriggersLandsCastsAndResetsItsRoute) {
  struct Case {
    const char* name;
    FallGrounding arm;
    std::int32_t reset_path_ms;
    std::uint32_t dropped_at;  // the first tick the run is gone after its pass
  };
  const std::vector<Case> cases = {
      {"status rebind", FallGrounding::StatusRebind, 500, 231},
      {"status rebind, no reset time", FallGrounding::StatusRebind, 0, 222},
      {"late kept walk", FallGrounding::Client15535LateKeptWalk, 500, 231},
      {"late kept walk, no reset time", FallGrounding::Client15535LateKeptWalk, 0, 223},
  };
  for (const Case& c : cases) {
    Board b = evo_board(c.arm, c.reset_path_ms);
    const Rows r = rows_of(*b.db);
    const EntityId d = b.put(Team::Blue, b.db->card(r.flyer).name.c_str(), {100000, 300000});
    const std::uint32_t s = d.index;
    ASSERT_EQ(b.st->falls.size(), 1u) << c.name;
    BattleState& st = *b.st;
    st.ents.max_hp[s] = 1000;
    st.ents.hp[s] = 401;
    st.tick = 199;
    st.fall_pass();
    EXPECT_FALSE(st.falls[0].land_at) << c.name;
    st.tick = 200;
    st.ents.hp[s] = 400;
    st.fall_pass();
    ASSERT_EQ(st.falls.size(), 1u) << c.name;
    EXPECT_EQ(st.falls[0].land_at, std::optional<std::uint32_t>{221}) << c.name;
    const bool late = c.arm == FallGrounding::Client15535LateKeptWalk;
    const std::uint16_t skeleton = b.row("Skeleton");
    for (std::uint32_t t = 201; t <= 240; ++t) {
      st.tick = t;
      const std::size_t spells_before = st.spells.size();
      st.ents.route[s].assign(2, Vec2{1, 1});
      st.ents.route_goal[s] = Vec2{5, 5};
      st.ents.seg_dir[s] = Vec2{1, 0};
      st.late_falls();
      st.fall_pass();
      // Grounded on the landing tick, or one tick later by the Path arm.
      const std::uint32_t grounded_at = late ? 222 : 221;
      EXPECT_EQ(st.ents.card[s] == skeleton, t >= grounded_at) << c.name << ", tick " << t;
      if (!late && t >= grounded_at) {
        EXPECT_FALSE(st.ents.flying[s]) << c.name << ", tick " << t;
      }
      // The landing area is cast once, the tick after the landing.
      const bool cast_now = t == 222;
      EXPECT_EQ(st.spells.size() > spells_before, cast_now) << c.name << ", tick " << t;
      if (cast_now) {
        EXPECT_EQ(st.spells.back().card, r.flyer) << c.name;
      }
      const bool resets = t >= 221 + std::max<std::uint32_t>(static_cast<std::uint32_t>(c.reset_path_ms / 50), 1);
      // The rebind walks a fresh route of its own; the pass's reset is seen on the other ticks.
      if (t != grounded_at) {
        EXPECT_EQ(st.ents.route[s].empty(), resets) << c.name << ", tick " << t;
        EXPECT_EQ(st.ents.route_goal[s].has_value(), !resets) << c.name << ", tick " << t;
      }
      EXPECT_EQ(st.falls.empty(), t >= c.dropped_at) << c.name << ", tick " << t;
      if (st.falls.empty()) break;
    }
    EXPECT_TRUE(st.falls.empty()) << c.name;
  }
}

TEST(Fall, RunsEndWithTheirUnitOrTheirFallForm) {
  Board b = evo_board();
  const Rows r = rows_of(*b.db);
  const EntityId gone = b.put(Team::Blue, b.db->card(r.flyer).name.c_str(), {100000, 300000});
  const EntityId k = b.put(Team::Blue, "Knight", {120000, 300000});
  b.st->falls.push_back(FallRun{k, b.row("Knight"), std::nullopt});
  const EntityId waiting = b.put(Team::Blue, b.db->card(r.flyer).name.c_str(), {140000, 300000});
  ASSERT_EQ(b.st->falls.size(), 3u);
  b.st->ents.remove(gone);
  b.st->ents.hp[waiting.index] = b.st->ents.max_hp[waiting.index];
  b.st->fall_pass();
  // Only the live flyer above its threshold stays, unchanged.
  ASSERT_EQ(b.st->falls.size(), 1u);
  EXPECT_EQ(b.st->falls[0], (FallRun{waiting, r.flyer, std::nullopt}));
}

// Evolved Knights and flyers of both sides fighting in the middle: barrels drop, flyers fall.
Board fight(std::mt19937& rnd, FallGrounding arm) {
  Board b = evo_board(arm);
  const std::string flyer = b.db->card(rows_of(*b.db).flyer).name;
  const auto x = [&] { return static_cast<std::int32_t>(60000 + rnd() % 200000); };
  for (int i = 0; i < 3; ++i) {
    b.put(Team::Blue, "Knight", {x(), 290000});
    b.put(Team::Red, "Knight", {x(), 310000});
    b.put(Team::Blue, flyer.c_str(), {x(), 280000});
    b.put(Team::Red, flyer.c_str(), {x(), 320000});
  }
  return b;
}

TEST(StatusEvoBattle, SavedAndLoadedAtRandomTicksRunsOnAlike) {
  for (const FallGrounding arm : {FallGrounding::StatusRebind, FallGrounding::Client15535LateKeptWalk}) {
    for (const unsigned seed : {3u, 17u, 29u}) {
      std::mt19937 rnd(seed);
      Board a = fight(rnd, arm);
      std::mt19937 again(seed);
      Board twin = fight(again, arm);
      const auto save_at = static_cast<std::uint32_t>(1 + rnd() % 120);
      bool dropped = false, fell = false;
      for (std::uint32_t k = 0; k < save_at; ++k) {
        a.st->tick_once();
        twin.st->tick_once();
        ASSERT_EQ(twin.st->state_hash(false), a.st->state_hash(false)) << "seed " << seed << ", tick " << a.st->tick;
      }
      auto loaded = BattleState::load(a.st->save(), a.db, a.st->arena.clone());
      ASSERT_TRUE(loaded) << loaded.error();
      BattleState& c = *loaded;
      c.cards = a.st->cards;
      for (std::uint32_t k = 0; k < 300; ++k) {
        a.st->tick_once();
        c.tick_once();
        ASSERT_EQ(c.state_hash(false), a.st->state_hash(false)) << "seed " << seed << ", tick " << a.st->tick;
        dropped = dropped || !a.st->evo.barrel_drops.empty();
        for (const FallRun& run : a.st->falls) fell = fell || run.land_at.has_value();
      }
      // The battle is only worth its hashes when the runs it is about ran.
      EXPECT_TRUE(dropped) << "seed " << seed;
      EXPECT_TRUE(fell) << "seed " << seed;
    }
  }
}

}  // namespace statusevo_test
}  // namespace kobrant
