/*
 * Tests spell casting, from the small rounding and pulse rules up to the records that
 * `spell::cast` and `spell::objects_for` append for each shape, which effect block a card yields
 * first, and units casting their own spawn and deploy blocks. Every test that needs a battle
 * builds a fresh `Board` through `combat_test::board`, which takes an optional edit of the card
 * database and an optional edit of the `Calib`. Because both edits are applied when the board is
 * made, a case that needs a different option builds a new board rather than changing the shared
 * one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "combat_support.hpp"
#include "spell/cast.hpp"
#include "spell/impact.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant {
namespace spell_cast_test {

using combat_test::Board;

// The first of each pair is a tick count: 120 ms at 50 ms a tick floors to 2, leaving 120 − 2 × 50
// = 20, and ceils to 3. A negative delay gives {0, 0}, and a tick of 0 ms hands the ms back as the
// count.
TEST(SpellCast, DelayTicks) {
  struct Case {
    std::int32_t tick_ms;
    SubTickDelayRounding rounding;
    std::int32_t ms;
    std::pair<std::int32_t, std::int32_t> want;
  };
  const Case cases[] = {
      {50, SubTickDelayRounding::FloorFromCreation, 120, {2, 20}},
      {50, SubTickDelayRounding::CeilToTick, 120, {3, 19}},
      {50, SubTickDelayRounding::FloorFromCreation, -30, {0, 0}},
      {0, SubTickDelayRounding::FloorFromCreation, 7, {7, 0}},
  };
  // The ms is streamed so that a failing row names its case.
  for (const Case& c : cases) EXPECT_EQ(spell::delay_ticks(c.tick_ms, c.rounding, c.ms), c.want) << c.ms;
}

// The rows fit the scaled law applying the level percent before the period, 30 × 150 / 100 = 45
// and then 45 × 250 / 1000 = 11, while the other two laws take the period first, 30 × 250 / 1000 =
// 7 and then 7 × 150 / 100 = 10. Heal per second gives the negative amount, equal damage and heal
// cancel to 0, and a period of 0 gives 0.
TEST(SpellCast, BuffPulseUnderEachLaw) {
  struct Case {
    std::int32_t dps, hps, period, pct;
    std::int32_t scaled, other;
  };
  const Case cases[] = {
      {100, 0, 1000, 110, 110, 110},
      {30, 0, 250, 150, 11, 10},
      {0, 30, 250, 150, -11, -10},
      {30, 30, 250, 150, 0, 0},
      {30, 0, 0, 150, 0, 0},
  };
  for (const Case& c : cases) {
    int asked = 0;
    // Counts calls to the level callback, so the test can show that a zero amount never asks for
    // the level.
    const auto pct = [&]() -> std::expected<std::int32_t, std::string> {
      ++asked;
      return c.pct;
    };
    EXPECT_EQ(*status::pulse_amount(BuffPulseAmount::ScaledPerSecondTimesFrequency, c.dps, c.hps, c.period, pct),
              c.scaled);
    // `PerSecondTimesFrequency` and `PerPulse` are expected to agree on every row.
    for (const auto law : {BuffPulseAmount::PerSecondTimesFrequency, BuffPulseAmount::PerPulse})
      EXPECT_EQ(*status::pulse_amount(law, c.dps, c.hps, c.period, pct), c.other);
    if (c.scaled == 0) {
      EXPECT_EQ(asked, 0) << "the level is read only for a pulse";
    }
  }
  // A refused level is passed back.
  const auto refused = [] { return std::expected<std::int32_t, std::string>(std::unexpected("no level")); };
  // The callback's error string comes back unchanged, not replaced by a message of
  // `pulse_amount`'s own.
  EXPECT_EQ(status::pulse_amount(BuffPulseAmount::PerPulse, 30, 0, 250, refused).error(), "no level");
}

// 35 % of 100 is exactly 35 under every rule. Of 101 it is 35.35, and only `CeilKeptShare` gives
// 36. Of 10 it is 3.5, where `Floor` gives 3 and the other two give 4.
TEST(SpellCast, CrownShareRounding) {
  struct Case {
    CrownRounding rounding;
    std::int32_t at100, at101, at10;  // 35 % of each; 3.5 is where a half rounds up
  };
  for (const Case& c : {Case{CrownRounding::CeilKeptShare, 35, 36, 4}, Case{CrownRounding::Floor, 35, 35, 3},
                        Case{CrownRounding::RoundHalfUp, 35, 35, 4}}) {
    EXPECT_EQ(spell::crown_share(c.rounding, 100, 35), c.at100);
    EXPECT_EQ(spell::crown_share(c.rounding, 101, 35), c.at101);
    EXPECT_EQ(spell::crown_share(c.rounding, 10, 35), c.at10);
  }
}

// A Red cast of Arrows yields three flights from the centre of `king_blocks[1]`, all aimed at the
// tap. They are spaced 200 ms apart, so their delays are 0, 200 and 400.
TEST(SpellCast, ArrowsCastsThreeWavesFromTheKingBlock) {
  Board b = combat_test::board();
  const BattleState& st = *b.st;
  std::vector<Spell> out;
  ASSERT_TRUE(spell::cast(*b.db, st.calib, st.arena, Team::Red, b.row("Arrows"), 11, {100000, 200000}, 0, out));
  ASSERT_EQ(out.size(), 3u);
  const Rect& king = st.arena.king_blocks[1];
  const Vec2 from{(king.min.x + king.max.x) / 2, (king.min.y + king.max.y) / 2};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& f = std::get<FlightMotion>(out[i].motion);
    EXPECT_EQ(f.pos, from);
    EXPECT_EQ(f.aim, (Vec2{100000, 200000}));
    EXPECT_EQ(f.delay_ms, 200 * static_cast<std::int32_t>(i));
    EXPECT_EQ(out[i].team, Team::Red);
    EXPECT_EQ(out[i].depth, 0);
  }
  // Level 11 of a common card: 48 x 256 / 100.
  EXPECT_EQ(out[0].damage, 48 * 256 / 100);
}

TEST(SpellCast, RefusalsOfBlocksThatAreNeverCast) {
  Board b = combat_test::board();
  const BattleState& st = *b.st;
  const CardRow arrows = b.row("Arrows");
  // `out` starts with one placeholder record, so that the size check at the end proves no refusal
  // appended anything.
  std::vector<Spell> out{Spell{}};
  const auto objects = [&](const SpellShape& block, const Arena* arena) {
    // The argument 1 after the level casts one step down a spell chain, which is what the
    // launch-point errors speak of when no arena is given.
    return spell::objects_for(*b.db, st.calib, arena, Team::Blue, arrows, 11, 1, block, {1, 2}, 0, out);
  };
  EXPECT_EQ(objects(b.db->card(arrows).spell->shape, nullptr).error(),
            "a projectile down a spell chain has no launch point");
  // Mirror and Variant are refused even with an arena present.
  EXPECT_EQ(objects(SpellShape(shape::Mirror{}), &st.arena).error(), "Arrows replays its side's last play; it is never cast");
  EXPECT_EQ(objects(SpellShape(shape::Variant{}), &st.arena).error(), "Arrows chooses a form at the play; it is never cast");
  EXPECT_EQ(objects(SpellShape(shape::CaptureRoll{}), nullptr).error(),
            "a capture roll down a spell chain has no launch point");
  // A summon succeeds yet adds no record.
  EXPECT_TRUE(objects(SpellShape(shape::Summon{}), &st.arena));
  // A chain whose child cannot be made takes its parent's record back out.
  shape::Echo echo;
  echo.then = b.db->card(arrows).spell->shape;
  EXPECT_EQ(objects(SpellShape(echo), nullptr).error(), "a projectile down a spell chain has no launch point");
  EXPECT_EQ(out.size(), 1u) << "a refusal or a summon appends nothing";
  // `spell::cast` refuses a card that has no spell block.
  EXPECT_EQ(spell::cast(*b.db, st.calib, st.arena, Team::Blue, b.row("Knight"), 11, {}, 0, out).error(),
            "Knight is not a spell");
}

// The record each shape makes at a point, under the options that choose it.
TEST(SpellCast, RecordsByShape) {
  // Each call makes its own board, because the calib options are fixed when the board is built.
  const Vec2 at{100000, 200000};
  const auto objects = [&](const SpellShape& block, Team team, const combat_test::CalibEdit& calib = {}) {
    Board b = combat_test::board({}, calib);
    std::vector<Spell> out;
    const auto r = spell::objects_for(*b.db, b.st->calib, &b.st->arena, team, b.row("Arrows"), 11, 0, block, at, 7, out);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return out;
  };
  shape::Rolling roll;
  roll.airborne_min_distance = 1800;
  roll.range = 10000;
  const auto launch = [](SpellAsDeployLaunch law) { return [law](Calib& c) { c.spell_as_deploy_launch = law; }; };
  using L = SpellAsDeployLaunch;
  // With an airborne minimum of 1800, launching from behind starts 1800 back on the caster's side:
  // y − 1800 = 198200 for Blue and y + 1800 = 201800 for Red.
  EXPECT_EQ(objects(SpellShape(roll), Team::Blue, launch(L::AirborneFromBehind))[0].motion,
            SpellMotion(AirborneMotion{{100000, 198200}, at, {}, at, 10000}));
  EXPECT_EQ(objects(SpellShape(roll), Team::Red, launch(L::AirborneFromBehind))[0].motion,
            SpellMotion(AirborneMotion{{100000, 201800}, at, {}, at, 10000}));
  // From the tap forward, the flight starts at the tap and comes down 1800 ahead at 201800. Its
  // range shrinks by the same amount, 10000 − 1800 = 8200.
  EXPECT_EQ(objects(SpellShape(roll), Team::Blue, launch(L::AirborneFromTapForward))[0].motion,
            SpellMotion(AirborneMotion{at, {100000, 201800}, {}, {100000, 201800}, 8200}));
  // Rolling at the tap skips the flight and rolls from the tap with the full range of 10000.
  EXPECT_EQ(objects(SpellShape(roll), Team::Red, launch(L::InstantRollAtTap))[0].motion,
            SpellMotion(RollingMotion{at, 0, 10000, {}}));

  // A fuse of 0 under with_parent makes its child at once, one step down the chain.
  shape::Fuse fuse;
  fuse.then = SpellShape(shape::AreaEffect{});
  const auto parent = [](AreaSpawnedAreaStart law) { return [law](Calib& c) { c.area_spawned_area_start = law; }; };
  // Under `WithParent`, a fuse of 0 makes no fuse record at all, only its area child at depth 1.
  const auto now = objects(SpellShape(fuse), Team::Blue, parent(AreaSpawnedAreaStart::WithParent));
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].motion, SpellMotion(AreaMotion{at}));
  EXPECT_EQ(now[0].depth, 1);
  // Under `OnParentFirstUpdate`, the same fuse is kept as a `FuseMotion` with 0 left.
  EXPECT_EQ(objects(SpellShape(fuse), Team::Blue, parent(AreaSpawnedAreaStart::OnParentFirstUpdate))[0].motion,
            SpellMotion(FuseMotion{at, 0}));

  // An echo's fuse child waits one tick longer than its own fuse.
  shape::Echo echo;
  fuse.fuse_ms = 300;
  echo.then = SpellShape(fuse);
  const auto echoed = objects(SpellShape(echo), Team::Blue);
  ASSERT_EQ(echoed.size(), 2u);
  // 350 is the fuse's 300 plus one tick of 50 ms. `echoed[0]` is the echo's own record.
  EXPECT_EQ(echoed[1].motion, SpellMotion(FuseMotion{at, 350}));

  StrikeDef strikes;
  strikes.life_ms = 3000;
  strikes.gaps_ms = {400, 200};
  // A strikes record takes the life of 3000 and the first gap, 400, as its first wait.
  EXPECT_EQ(objects(SpellShape(shape::Strikes{strikes}), Team::Blue)[0].motion,
            SpellMotion(StrikesMotion{at, 3000, 400, 0, {}}));
  EXPECT_EQ(objects(SpellShape(shape::ScheduledArea{}), Team::Blue)[0].motion, SpellMotion(ScheduledMotion{at, 7, 0}));

  shape::PulsingAreaEffect pulsing;
  pulsing.life_ms = 4000;
  pulsing.hit_speed_ms = 500;
  const auto first = [](PulsingAreaEffect law) { return [law](Calib& c) { c.pulsing_area_effect = law; }; };
  // A delayed first pulse comes one tick before the hit period, 500 − 50 = 450. Counting from
  // landing, it comes at 0.
  EXPECT_EQ(std::get<PulsingMotion>(objects(SpellShape(pulsing), Team::Blue, first(PulsingAreaEffect::Delayed))[0].motion)
                .pulse.next_ms,
            450);
  EXPECT_EQ(std::get<PulsingMotion>(objects(SpellShape(pulsing), Team::Blue, first(PulsingAreaEffect::FromLanding))[0].motion)
                .pulse.next_ms,
            0);
}

// Poison with an offset of 250 first applies at 250 − 50 = 200. An offset of 50 gives 0, and an
// unlisted card also starts at 0. The life of 8000 does not depend on the offset.
TEST(SpellCast, PulsingAreaFirstApplicationByOffset) {
  struct Case {
    const char* name;
    std::int32_t offset;  // listed for the card, or -1
    std::int32_t next_ms;
  };
  for (const Case& c : {Case{"Poison", 250, 200}, Case{"Poison", 50, 0}, Case{"Poison", -1, 0}}) {
    Board b = combat_test::board({}, [&](Calib& calib) {
      // The default list is cleared so that only this case's entry, or none, applies.
      calib.pulsing_area_offsets.clear();
      if (c.offset >= 0) calib.pulsing_area_offsets.emplace_back(c.name, c.offset);
    });
    std::vector<Spell> out;
    ASSERT_TRUE(spell::cast(*b.db, b.st->calib, b.st->arena, Team::Blue, b.row(c.name), 11, {5, 5}, 0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<PulsingMotion>(out[0].motion).pulse.next_ms, c.next_ms) << c.offset;
    EXPECT_EQ(std::get<PulsingMotion>(out[0].motion).pulse.life_ms, 8000);
  }
}

// Each block added here takes precedence over those already set: `death_projectile` over
// `deploy_area_effect`, and `spell` over both. A card with no blocks yields null.
TEST(SpellCast, FirstEffectBlockOrder) {
  CardDef c;
  SpellDef area{SpellShape(shape::AreaEffect{}), PlacementAnywhere{}};
  SpellDef proj{SpellShape(shape::Projectile{}), PlacementAnywhere{}};
  c.deploy_area_effect = area;
  EXPECT_EQ(first_effect_block(c), &*c.deploy_area_effect);
  c.death_projectile = proj;
  EXPECT_EQ(first_effect_block(c), &*c.death_projectile);
  c.spell = area;
  EXPECT_EQ(first_effect_block(c), &*c.spell);
  EXPECT_EQ(first_effect_block(CardDef{}), nullptr);
}

// Each block takes precedence over every block after it in the casting order.
TEST(SpellCast, FirstEffectBlockOfEveryKind) {
  // Each block's hit damage carries its place in the order, so the block returned shows which one
  // won.
  const auto area = [](std::int32_t id) {
    shape::AreaEffect a;
    a.hit.damage = id;
    return SpellDef{SpellShape(a), PlacementAnywhere{}};
  };
  CardDef c;
  // `evo` and `ability` are made present so that the blocks nested in them can be set.
  c.evo = EvoDef{};
  c.ability = AbilityDef{};
  // In the casting order; each entry gives its block the id of its place and takes it off again.
  const std::vector<std::pair<std::function<void(std::int32_t)>, std::function<void()>>> blocks = {
      {[&](std::int32_t i) { c.spell = area(i); }, [&] { c.spell.reset(); }},
      {[&](std::int32_t i) { c.death_area_effect = area(i); }, [&] { c.death_area_effect.reset(); }},
      {[&](std::int32_t i) { c.deploy_projectile = area(i); }, [&] { c.deploy_projectile.reset(); }},
      {[&](std::int32_t i) { c.death_projectile = area(i); }, [&] { c.death_projectile.reset(); }},
      {[&](std::int32_t i) { c.deploy_area_effect = area(i); }, [&] { c.deploy_area_effect.reset(); }},
      {[&](std::int32_t i) { c.spawn_area_effect = area(i); }, [&] { c.spawn_area_effect.reset(); }},
      {[&](std::int32_t i) { c.projectile_area = area(i); }, [&] { c.projectile_area.reset(); }},
      {[&](std::int32_t i) { c.evo->barrage = BarrageDef{{}, area(i), 0}; }, [&] { c.evo->barrage.reset(); }},
      {[&](std::int32_t i) { c.evo->ghost = GhostDef{0, {}, 0, area(i)}; }, [&] { c.evo->ghost.reset(); }},
      {[&](std::int32_t i) {
         c.evo->fall = FallDef{};
         c.evo->fall->landing = area(i);
       },
       [&] { c.evo->fall.reset(); }},
      {[&](std::int32_t i) { c.evo->shield_blast = area(i); }, [&] { c.evo->shield_blast.reset(); }},
      {[&](std::int32_t i) { c.idle_area = area(i); }, [&] { c.idle_area.reset(); }},
      {[&](std::int32_t i) { c.deploy_spawn_area = area(i); }, [&] { c.deploy_spawn_area.reset(); }},
      {[&](std::int32_t i) {
         SlapDef slap;
         slap.landing = area(i);
         c.ability->effect = slap;
       },
       [&] { c.ability->effect = effect::SelfBuff{}; }},
  };
  // All blocks are set at once. The loop then checks that block i wins once every block before it
  // has been taken off.
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].first(static_cast<std::int32_t>(i));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const SpellDef* first = first_effect_block(c);
    ASSERT_TRUE(first) << i;
    EXPECT_EQ(first->shape.get<shape::AreaEffect>()->hit.damage, static_cast<std::int32_t>(i));
    blocks[i].second();
  }
  // With all blocks removed the card yields nothing, so the `SelfBuff` left in the ability carries
  // no block.
  EXPECT_EQ(first_effect_block(c), nullptr);
}

// The numbered areas of an evolution (251 to 255) and of an ability (0 on).
TEST(SpellCast, EffectBlockSelectors) {
  // Each area's `life_ms` holds its selector, so the area a lookup returns is known by its life.
  const auto area = [](std::int32_t life) {
    AttachedArea a;
    a.life_ms = life;
    return a;
  };
  Board b = combat_test::board([&](CardDb& db) {
    EvoDef e;
    e.attack_area = AttackAreaDef{area(255), std::nullopt};
    e.impact_area = area(254);
    e.fireworks = FireworksDef{area(253), area(252)};
    e.freeze_volley = FreezeVolleyDef{};
    e.freeze_volley->area = area(251);
    CardDef& knight = combat_test::card(db, "Knight");
    knight.evo = e;
    knight.ability = AbilityDef{};
    knight.ability->effect = effect::Areas{{area(0), area(1)}, {}};
    CardDef& giant = combat_test::card(db, "Giant");
    giant.ability = AbilityDef{};
    effect::SpinChain spin;
    spin.area = area(7);
    giant.ability->effect = spin;
  });
  const auto life = [&](const char* card, std::uint8_t selector) -> std::int32_t {
    const AttachedArea* a = effect_block(*b.db, b.row(card), selector);
    return a ? a->life_ms : -1;
  };
  const std::uint8_t selectors[] = {255, 254, 253, 252, 251, 0, 1};
  for (const std::uint8_t s : selectors) EXPECT_EQ(life("Knight", s), s);
  // Knight has only two ability areas, so selector 2 finds nothing.
  EXPECT_EQ(life("Knight", 2), -1);
  // Giant's `SpinChain` area answers to selector 0, and there is no selector 1.
  EXPECT_EQ(life("Giant", 0), 7);
  EXPECT_EQ(life("Giant", 1), -1);
  EXPECT_EQ(life("Giant", 255), -1) << "no evolution";
  EXPECT_EQ(life("Arrows", 0), -1);
}

TEST(SpellCast, AttachedAreaOfAnAbsentBlock) {
  Board b = combat_test::board();
  // Knight has no ability, so selector 3 is refused with an error that names the number.
  const auto r = spell::attached_spell(*b.db, 0, BuffPulseAmount::PerPulse, Team::Blue, b.row("Knight"), 11,
                                       EntityId{}, {}, 3);
  EXPECT_EQ(r.error(), "Knight has no ability area 3");
}

TEST(SpellCast, UnitsLeftByAUnitsSpellArePlayable) {
  // RageBarbarian gets a death block whose projectile spawns 3 Knights, and GiantSkeletonBomb gets
  // a death spawn of 2 Knights.
  Board b = combat_test::board([](CardDb& db) {
    shape::Projectile barrel;
    barrel.speed = 400;
    barrel.spawn = SpawnDef{*db.find("Knight"), 3, {}, {}};
    combat_test::card(db, "RageBarbarian").death_area_effect = SpellDef{barrel, PlacementAnywhere{}};
    combat_test::card(db, "GiantSkeletonBomb").death_spawn = DeathSpawnDef{*db.find("Knight"), 2, {}, {}};
  });
  // The check reads `unbuilt` from the `CoreCards` built for the battle. All five cases expect the
  // same value.
  const CoreCards& cards = *b.st->cards;
  struct Case {
    const char* card;
    const char* unbuilt;
  };
  // Units a unit's spell, a spell card or a container leaves are queued and created now.
  for (const Case c : {Case{"RageBarbarian", ""}, Case{"GiantSkeleton", ""}, Case{"Balloon", ""},
                       Case{"Fireball", ""}, Case{"GoblinBarrel", ""}})
    EXPECT_EQ(cards.card(b.row(c.card)).unbuilt, c.unbuilt) << c.card;
}

TEST(SpellCast, UnitsCastTheirSpawnAndDeployBlocks) {
  Board b = combat_test::board([](CardDb& db) {
    // Zap's spell becomes Archer's spawn area and Knight's deploy area. Giant gets a deploy
    // projectile that carries Zap's hit.
    const SpellDef zap = *combat_test::card(db, "Zap").spell;
    combat_test::card(db, "Archer").spawn_area_effect = zap;
    combat_test::card(db, "Knight").deploy_area_effect = zap;
    SpellDef drop{SpellShape(shape::Projectile{0, zap.shape.get<shape::AreaEffect>()->hit, 1, 0, {}}), PlacementAnywhere{}};
    combat_test::card(db, "Giant").deploy_projectile = drop;
  });
  BattleState& st = *b.st;
  const Vec2 at{90000, 250000};
  // A fresh unit casts its spawn area where it stands.
  b.put(Team::Blue, "Archer", at);
  // Putting a unit down casts its spawn area at once, at the point where it stands.
  ASSERT_EQ(st.spells.size(), 1u);
  EXPECT_EQ(std::get<AreaMotion>(st.spells[0].motion).pos, at);
  // Cleared so that only the spells of the queued units are counted below.
  st.spells.clear();
  // Queued units: the deploy area lengthens the deploy by a tick; the deploy projectile falls after
  // 6 ticks, or 2 for a unit an action made.
  for (const char* name : {"Knight", "Giant"})
    for (const bool action : {false, true}) {
      PendingSpawn e;
      e.team = Team::Blue;
      e.card = b.row(name);
      e.level = 11;
      e.pos = at;
      e.action_made = action;
      // Queued in this order: Knight, Knight made by an action, Giant, Giant made by an action.
      st.spawn_queue.push_back(e);
    }
  st.phase_spawn();
  // The two Knight areas come first, at indices 0 and 1, then the Giant flights at 2 and 3.
  ASSERT_EQ(st.spells.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<AreaMotion>(st.spells[0].motion));
  // The plain Giant's projectile waits 6 ticks and the action-made one 2.
  EXPECT_EQ(std::get<FlightMotion>(st.spells[2].motion).delay_ms, 6 * st.calib.tick_ms);
  EXPECT_EQ(std::get<FlightMotion>(st.spells[3].motion).delay_ms, 2 * st.calib.tick_ms);
  // Counting back 4 from the slot count finds the first queued Knight, on the assumption that the
  // four units took the last slots in queue order.
  const std::uint32_t knight = static_cast<std::uint32_t>(st.ents.slot_count()) - 4;
  EXPECT_EQ(st.ents.deploy_ms[knight], b.db->card(b.row("Knight")).deploy_time_ms + st.calib.tick_ms);
}

}  // namespace spell_cast_test
}  // namespace kobrant
