#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "combat_support.hpp"
#include "spell/cast.hpp"
#include "spell/impact.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant {
namespace spell_cast_test {

using combat_test::Board;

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
  for (const Case& c : cases) EXPECT_EQ(spell::delay_ticks(c.tick_ms, c.rounding, c.ms), c.want) << c.ms;
}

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
    const auto pct = [&]() -> std::expected<std::int32_t, std::string> {
      ++asked;
      return c.pct;
    };
    EXPECT_EQ(*status::pulse_amount(BuffPulseAmount::ScaledPerSecondTimesFrequency, c.dps, c.hps, c.period, pct),
              c.scaled);
    for (const auto law : {BuffPulseAmount::PerSecondTimesFrequency, BuffPulseAmount::PerPulse})
      EXPECT_EQ(*status::pulse_amount(law, c.dps, c.hps, c.period, pct), c.other);
    if (c.scaled == 0) {
      EXPECT_EQ(asked, 0) << "the level is read only for a pulse";
    }
  }
  // A refused level is passed back.
  const auto refused = [] { return std::expected<std::int32_t, std::string>(std::unexpected("no level")); };
  EXPECT_EQ(status::pulse_amount(BuffPulseAmount::PerPulse, 30, 0, 250, refused).error(), "no level");
}

TEST(SpellCast, CrownShareRounding) {
  struct Case {
    CrownRounding rounding;
    std::int32_t at100, at101;
  };
  for (const Case& c : {Case{CrownRounding::CeilKeptShare, 35, 36}, Case{CrownRounding::Floor, 35, 35},
                        Case{CrownRounding::RoundHalfUp, 35, 35}}) {
    EXPECT_EQ(spell::crown_share(c.rounding, 100, 35), c.at100);
    EXPECT_EQ(spell::crown_share(c.rounding, 101, 35), c.at101);
  }
}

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
  std::vector<Spell> out{Spell{}};
  const auto objects = [&](const SpellShape& block, const Arena* arena) {
    return spell::objects_for(*b.db, st.calib, arena, Team::Blue, arrows, 11, 1, block, {1, 2}, 0, out);
  };
  EXPECT_EQ(objects(b.db->card(arrows).spell->shape, nullptr).error(),
            "a projectile down a spell chain has no launch point");
  EXPECT_EQ(objects(SpellShape(shape::Mirror{}), &st.arena).error(), "Arrows replays its side's last play; it is never cast");
  EXPECT_EQ(objects(SpellShape(shape::Variant{}), &st.arena).error(), "Arrows chooses a form at the play; it is never cast");
  EXPECT_EQ(objects(SpellShape(shape::CaptureRoll{}), nullptr).error(),
            "a capture roll down a spell chain has no launch point");
  EXPECT_TRUE(objects(SpellShape(shape::Summon{}), &st.arena));
  EXPECT_EQ(out.size(), 1u) << "a refusal or a summon appends nothing";
  EXPECT_EQ(spell::cast(*b.db, st.calib, st.arena, Team::Blue, b.row("Knight"), 11, {}, 0, out).error(),
            "Knight is not a spell");
}

TEST(SpellCast, PulsingAreaFirstApplicationByOffset) {
  struct Case {
    const char* name;
    std::int32_t offset;  // listed for the card, or -1
    std::int32_t next_ms;
  };
  for (const Case& c : {Case{"Poison", 250, 200}, Case{"Poison", 50, 0}, Case{"Poison", -1, 0}}) {
    Board b = combat_test::board({}, [&](Calib& calib) {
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

TEST(SpellCast, AttachedAreaOfAnAbsentBlock) {
  Board b = combat_test::board();
  const auto r = spell::attached_spell(*b.db, 0, BuffPulseAmount::PerPulse, Team::Blue, b.row("Knight"), 11,
                                       EntityId{}, {}, 3);
  EXPECT_EQ(r.error(), "Knight has no ability area 3");
}

TEST(SpellCast, UnitsLeftByAUnitsSpellArePlayable) {
  Board b = combat_test::board([](CardDb& db) {
    shape::Projectile barrel;
    barrel.speed = 400;
    barrel.spawn = SpawnDef{*db.find("Knight"), 3, {}, {}};
    combat_test::card(db, "RageBarbarian").death_area_effect = SpellDef{barrel, PlacementAnywhere{}};
    combat_test::card(db, "GiantSkeletonBomb").death_spawn = DeathSpawnDef{*db.find("Knight"), 2, {}, {}};
  });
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
  ASSERT_EQ(st.spells.size(), 1u);
  EXPECT_EQ(std::get<AreaMotion>(st.spells[0].motion).pos, at);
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
      st.spawn_queue.push_back(e);
    }
  st.phase_spawn();
  ASSERT_EQ(st.spells.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<AreaMotion>(st.spells[0].motion));
  EXPECT_EQ(std::get<FlightMotion>(st.spells[2].motion).delay_ms, 6 * st.calib.tick_ms);
  EXPECT_EQ(std::get<FlightMotion>(st.spells[3].motion).delay_ms, 2 * st.calib.tick_ms);
  const std::uint32_t knight = static_cast<std::uint32_t>(st.ents.slot_count()) - 4;
  EXPECT_EQ(st.ents.deploy_ms[knight], b.db->card(b.row("Knight")).deploy_time_ms + st.calib.tick_ms);
}

}  // namespace spell_cast_test
}  // namespace kobrant
