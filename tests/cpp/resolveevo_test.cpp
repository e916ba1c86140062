// The Resolve phase's evolution runs on made-up evolved forms: soul heals at the end of their
// flight, kill buffs by the victim's measure, attack areas, rage ghosts that fade away from
// where they rose, and drilling armies that hide and send out a wave per stage.
#include <gtest/gtest.h>

#include "card/level.hpp"
#include "card_table_support.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant {
namespace resolveevo_test {

using card_table_support::copy_named;
using card_table_support::push;

// Each enumerator is an offset from the fixture's first buff row, so its value picks the row;
// Count follows the last buff the tests use.
enum class EvoBuff : std::uint16_t {
  Heal,     // heals 333 a second every 300 ms, over-heal to 120 %
  Even,     // damages and heals alike
  Tier1,    // the kill tiers' buffs, told apart by their row
  Tier2,
  Tier3,
  Own,      // the attack area's self-buff
  Count,
};

// Every buff starts at speed_pct -5, and only Heal, Even and Tier3 add a pulse. Tier1, Tier2 and
// Own take the default arm and carry nothing else, so the tests tell them apart only by the row a
// slot names. Even's equal damage and heal rates are why the soul test expects no heal for
// TestSoulEven.
BuffDef evo_buff(EvoBuff b) {
  BuffDef d;
  d.speed_pct = -5;
  switch (b) {
    case EvoBuff::Heal:
      d.heal_per_second = 333;
      d.hit_frequency_ms = 300;
      d.over_heal_pct = 120;
      break;
    case EvoBuff::Even:
      d.damage_per_second = 50;
      d.heal_per_second = 50;
      d.hit_frequency_ms = 500;
      break;
    case EvoBuff::Tier3:
      d.heal_per_second = 100;
      d.hit_frequency_ms = 1000;
      break;
    default: break;
  }
  return d;
}

// Holds the shared table and the row of the first EvoBuff. buff adds the enumerator's value to it,
// so with first_buff 40, Tier3 (value 4) is row 44.
struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  BuffRow buff(EvoBuff b) const { return static_cast<BuffRow>(first_buff + static_cast<std::uint16_t>(b)); }
};

// The level the kill block measures a victim at. The measure test recomputes its bound from this
// same constant, so the two must agree.
constexpr std::int32_t kKillLevel = 9;

Fixture build() {
  Fixture out;
  // table_with_buffs writes the first buff row into out.first_buff, which the lambda below reads,
  // so this call must come first.
  CardDb db = card_table_support::table_with_buffs<EvoBuff>("EvoBuff", evo_buff, out.first_buff);
  // Takes the same offset as Fixture::buff, by hand, because out is still being built.
  const auto buff = [&](EvoBuff b) { return static_cast<BuffRow>(out.first_buff + static_cast<std::uint16_t>(b)); };
  // Collects every evolved row pushed, for the running summary built at the end.
  std::vector<CardRow> made;
  const CardRow knight = card_table_support::row_named(db, "Knight");
  const auto evolved = [&](const std::string& from, const std::string& name, EvoDef e) {
    card_table_support::push_evolved(db, made, from, name, std::move(e));
  };
  EvoDef soul;
  soul.soul_drain = SoulDrainDef{500, BuffApply{buff(EvoBuff::Heal), 0}, WitchWaves{}};
  evolved("Knight", "TestSoul", soul);
  // The same EvoDef is pushed again with only the heal buff swapped, so TestSoulEven differs from
  // TestSoul in nothing but the Even buff.
  soul.soul_drain->heal.buff = buff(EvoBuff::Even);
  evolved("Knight", "TestSoulEven", soul);

  EvoDef kill;
  // Bounds of {0, 0} put any victim measure of zero or more in the third tier. The tick test and
  // the killer-level check rely on that; the measure test overwrites the bounds per case.
  kill.kill_heal = KillHealDef{kKillLevel, {0, 0},
                               {BuffApply{buff(EvoBuff::Tier1), 1000}, BuffApply{buff(EvoBuff::Tier2), 2000},
                                BuffApply{buff(EvoBuff::Tier3), 3000}}};
  evolved("Knight", "TestKill", kill);

  EvoDef area;
  AttackAreaDef a;
  a.area.hit.damage = 100;
  a.area.hit.radius = 2000;
  a.area.hit.hits_ground = true;
  area.attack_area = a;
  evolved("Knight", "TestArea", area);
  // TestArea was pushed without a self-buff; the reused area gains one only for TestAreaBuff.
  a.self_buff = BuffApply{buff(EvoBuff::Own), 1500};
  area.attack_area = a;
  evolved("Knight", "TestAreaBuff", area);

  EvoDef ghost;
  // Checks every 2 ticks for 20 ticks; leaves 10 ticks after its last check inside; lives 60.
  ghost.rage_ghost = RageGhostDef{FormUnit{knight}, BuffApply{}, 3000, 1000, 100, 1000, 500};
  evolved("Knight", "TestGhost", ghost);
  // At 50 ms a tick, a 500 ms life is 10 ticks. That is where the short case's end at 122 comes
  // from, for a ghost that rose at 112.
  ghost.rage_ghost->life_ms = 500;
  evolved("Knight", "TestGhostShort", ghost);

  EvoDef drill;
  // Stages at 70 % and 30 %; hides 10 ticks; the wave 4 ticks after the dive.
  DrillDef d;
  d.thresholds = {70, 30};
  // Under the shipped arm, the army test sees waves[0] come out at x offsets 9000 and -18000, and
  // waves[1] as one unit at 27000.
  d.waves[0] = {1, -2};
  d.waves[1] = {0, 3};
  d.hide_ms = 500;
  // Waves are made of Knights, which the army test checks on every queued spawn.
  d.goblin = knight;
  d.spawn_ms = 200;
  drill.drill = d;
  evolved("Cannon", "TestDrill", drill);

  // The table is frozen as shared const, and the running summary is then built from it and the
  // made rows.
  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

const Fixture& fixture() {
  // Built once per test process and never changed. A test that needs another table copies it, as
  // the kill-measure test does.
  static const Fixture f = build();
  return f;
}

// Every battle here runs at 50 ms a tick, so the fixture's ms values fall on whole ticks: 500 ms
// is 10 ticks and 200 ms is 4.
std::unique_ptr<BattleState> battle() {
  return card_table_support::battle_at_50ms(fixture(), "the evolution run tests");
}

std::uint32_t put(BattleState& st, const std::string& card, Team team = Team::Blue, Vec2 at = Vec2{160000, 200000}) {
  return card_table_support::put_deployed(st, fixture(), card, team, at);
}

// A slot stores its buff row plus one, so an id of 0 is an empty slot and row 0 shows as 1. Only
// the unit's own kBuffSlotsPerUnit slots are scanned.
bool carries(const BattleState& st, std::uint32_t s, BuffRow row) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buffs[std::size_t{s} * kBuffSlotsPerUnit + k].id == row + 1) return true;
  return false;
}

TEST(ResolveEvo, ASoulHealsItsUnitWhenItArrives) {
  // The heal's pulse under each arm: -333 a second every 300 ms at the unit's percent.
  struct Case {
    const char* what;
    const char* card;
    // law is the pulse arm under test. until is the soul's landing tick, read against the tick of
    // 100 set below: 101 is still in flight, while 100 or 90 has landed.
    BuffPulseAmount law;
    std::uint32_t until;
    std::int32_t hp;
    bool stays;
    bool heals;
  };
  const Case cases[] = {
      {"still in flight", "TestSoul", BuffPulseAmount::ScaledPerSecondTimesFrequency, 101, 500, true, false},
      {"arrives, shipped arm", "TestSoul", BuffPulseAmount::ScaledPerSecondTimesFrequency, 100, 500, false, true},
      {"arrives, per second arm", "TestSoul", BuffPulseAmount::PerSecondTimesFrequency, 100, 500, false, true},
      {"arrives, per pulse arm", "TestSoul", BuffPulseAmount::PerPulse, 90, 500, false, true},
      {"equal rates", "TestSoulEven", BuffPulseAmount::ScaledPerSecondTimesFrequency, 100, 500, false, false},
      {"no soul block", "Knight", BuffPulseAmount::ScaledPerSecondTimesFrequency, 100, 500, false, false},
      {"the unit is down", "TestSoul", BuffPulseAmount::ScaledPerSecondTimesFrequency, 101, 0, false, false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.buff_pulse_amount = c.law;
    const std::uint32_t u = put(*st, c.card);
    // At hp 0 the unit is down, and its soul is dropped with no heal even while still in flight
    // (until 101).
    st->ents.hp[u] = c.hp;
    st->tick = 100;
    st->evo.souls = {IdU32{st->ents.id_of(u), c.until}};
    // Cleared so that only this call's heals are counted.
    st->scratch.buff_heals.clear();
    st->evo_soul_heals();
    EXPECT_EQ(st->evo.souls.size(), c.stays ? 1u : 0u) << c.what;
    ASSERT_EQ(st->scratch.buff_heals.size(), c.heals ? 1u : 0u) << c.what;
    if (!c.heals) continue;
    const std::int64_t p = *level_multiplier(*fixture().db, st->ents.card[u], st->ents.level[u]);
    // The scaled arm applies the level before the frequency; the others take the per-pulse amount
    // first. With p 110 that is (36630/100)*300/1000 = 109 against (99900/1000)*110/100 = 108. The
    // per-pulse case expects the second form too.
    const std::int64_t want = c.law == BuffPulseAmount::ScaledPerSecondTimesFrequency ? (p * 333 / 100) * 300 / 1000
                                                                                     : (333 * 300 / 1000) * p / 100;
    const BuffHeal& h = st->scratch.buff_heals[0];
    EXPECT_EQ(h.unit, st->ents.id_of(u)) << c.what;
    EXPECT_EQ(h.amount, want) << c.what;
    EXPECT_EQ(h.over_heal_pct, 120) << c.what;
  }
}

// Each case sets the two bounds around the measure. Below the first bound gives Tier1, at the
// first gives Tier2, and at the second gives Tier3, so a bound equal to the measure already counts
// as passed.
TEST(ResolveEvo, AKillBuffFollowsTheVictimsMeasure) {
  // The victim's measure is its card's hitpoints at the block's level.
  const CardRow knight = fixture().row("Knight");
  const std::int64_t measure =
      std::int64_t{fixture().db->card(knight).hitpoints} * *level_multiplier(*fixture().db, knight, kKillLevel) / 100;
  struct Case {
    const char* what;
    std::int64_t first;
    std::int64_t second;
    EvoBuff tier;
  };
  const Case cases[] = {
      {"below the first bound", measure + 1, measure + 2, EvoBuff::Tier1},
      {"at the first bound", measure, measure + 1, EvoBuff::Tier2},
      {"at the second bound", measure - 1, measure, EvoBuff::Tier3},
  };
  for (const Case& c : cases) {
    // Works on a copy of the shared fixture with its own card table, so the static fixture keeps
    // bounds of {0, 0}.
    auto fx = fixture();
    auto db = std::make_shared<CardDb>(*fx.db);
    auto& kh = *db->cards[fx.row("TestKill")].evo->kill_heal;
    kh.below = {static_cast<std::int32_t>(c.first), static_cast<std::int32_t>(c.second)};
    fx.db = db;
    // The summary is rebuilt from the changed table and holds only the TestKill row.
    fx.cards = card_table_support::summary_running(fx.db, {fx.row("TestKill")});
    auto st = card_table_support::plain_battle(fx);
    const std::uint32_t k = card_table_support::put_deployed(*st, fx, "TestKill", Team::Blue, Vec2{160000, 200000});
    const std::uint32_t v = card_table_support::put_deployed(*st, fx, "Knight", Team::Red, Vec2{160000, 201000});
    // A victim at 0 hp counts as dead. The pair booked below is what evo_kill_buffs reads and
    // empties.
    st->ents.hp[v] = 0;
    st->scratch.kill_heals = {{st->ents.id_of(k), st->ents.id_of(v)}};
    st->evo_kill_buffs();
    EXPECT_TRUE(st->scratch.kill_heals.empty());
    // Exactly the case's tier is carried, and neither of the other two.
    for (const EvoBuff b : {EvoBuff::Tier1, EvoBuff::Tier2, EvoBuff::Tier3})
      EXPECT_EQ(carries(*st, k, fx.buff(b)), b == c.tier) << c.what;
  }
}

TEST(ResolveEvo, AKillBuffNeedsALiveKillerAndADeadVictim) {
  struct Case {
    const char* what;
    std::int32_t killer_hp;
    std::int32_t victim_hp;
    std::int32_t killer_level;
    const char* killer;
    bool buffed;
  };
  // Each failing case breaks one need: the victim above 0 hp, the killer at 0 hp, a level 99 the
  // killer's card lacks, or a killer with no kill block. In every case the booked pair is consumed
  // anyway.
  const Case cases[] = {
      {"a kill", 500, 0, 11, "TestKill", true},
      {"the victim stands", 500, 1, 11, "TestKill", false},
      {"the killer is down", 0, 0, 11, "TestKill", false},
      {"a level the killer's card lacks", 500, 0, 99, "TestKill", false},
      {"no kill block", 500, 0, 11, "Knight", false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t k = put(*st, c.killer);
    const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 201000});
    st->ents.hp[k] = c.killer_hp;
    st->ents.hp[v] = c.victim_hp;
    st->ents.level[k] = c.killer_level;
    st->scratch.kill_heals = {{st->ents.id_of(k), st->ents.id_of(v)}};
    st->evo_kill_buffs();
    bool any = false;
    // Any non-empty slot counts here; which tier it holds is not checked.
    for (std::size_t i = 0; i < kBuffSlotsPerUnit; ++i) any |= st->ents.buffs[std::size_t{k} * kBuffSlotsPerUnit + i].id != 0;
    EXPECT_EQ(any, c.buffed) << c.what;
    EXPECT_TRUE(st->scratch.kill_heals.empty()) << c.what;
  }
  // A heal tier's buff carries its pulse at the killer's level (bounds of 0: the third tier).
  auto st = battle();
  const std::uint32_t k = put(*st, "TestKill");
  const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 201000});
  // Below zero counts as dead as well.
  st->ents.hp[v] = -5;
  st->scratch.kill_heals = {{st->ents.id_of(k), st->ents.id_of(v)}};
  st->evo_kill_buffs();
  const BuffRow tier3 = fixture().buff(EvoBuff::Tier3);
  ASSERT_TRUE(carries(*st, k, tier3));
  const std::int64_t p = *level_multiplier(*fixture().db, st->ents.card[k], st->ents.level[k]);
  for (std::size_t i = 0; i < kBuffSlotsPerUnit; ++i) {
    const BuffSlot& slot = st->ents.buffs[std::size_t{k} * kBuffSlotsPerUnit + i];
    if (slot.id == tier3 + 1) {
      // Tier3 heals 100 a second every 1000 ms, stored as a negative amount at the killer's level:
      // with p 120 the slot holds -120.
      EXPECT_EQ(slot.pulse_amount, -((p * 100 / 100) * 1000 / 1000));
    }
  }
}

TEST(ResolveEvo, AKillerTakesItsBuffOnTheTickItsVictimFalls) {
  // The Attack phase books the pair; Resolve reads it once the death queue is set.
  auto st = battle();
  const std::uint32_t k = put(*st, "TestKill", Team::Blue, Vec2{160000, 200000});
  // The victim sits 1200 away at 1 hp, so any blow that lands fells it.
  const std::uint32_t v = put(*st, "Knight", Team::Red, Vec2{160000, 201200});
  const EntityId victim = st->ents.id_of(v);
  st->ents.hp[v] = 1;
  bool fell = false;
  for (int i = 0; i < 100 && !fell; ++i) {
    st->tick_once();
    fell = !st->ents.is_live(victim);
    // The buff must show on the very tick the victim stops being live, and never a tick earlier.
    EXPECT_EQ(carries(*st, k, fixture().buff(EvoBuff::Tier3)), fell) << i;
  }
  EXPECT_TRUE(fell);
}

TEST(ResolveEvo, AnAttackAreaGoesOffOnItsUnit) {
  struct Case {
    const char* card;
    bool alive;
    bool area;
    bool own_buff;
  };
  // A dead unit's queued area is still cleared, but it makes no spell and gives no self-buff. A
  // Knight has no area block at all.
  const Case cases[] = {{"TestArea", true, true, false}, {"TestAreaBuff", true, true, true},
                        {"TestAreaBuff", false, false, false}, {"Knight", true, false, false}};
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t u = put(*st, c.card);
    // alive is set directly, so the unit keeps its hp but reads as gone.
    st->ents.alive[u] = c.alive;
    st->spells.clear();
    // The run list is filled by hand. In every case below, evo_attack_areas leaves it empty.
    st->evo.attack_areas = {st->ents.id_of(u)};
    st->evo_attack_areas();
    EXPECT_TRUE(st->evo.attack_areas.empty()) << c.card;
    ASSERT_EQ(st->spells.size(), c.area ? 1u : 0u) << c.card;
    if (c.area) {
      const Spell& sp = st->spells[0];
      EXPECT_EQ(sp.card, st->ents.card[u]);
      EXPECT_EQ(sp.team, Team::Blue);
      // The area rides its unit: its motion is attached, with the unit as parent.
      const auto* m = std::get_if<AttachedMotion>(&sp.motion);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->parent, st->ents.id_of(u));
    }
    EXPECT_EQ(carries(*st, u, fixture().buff(EvoBuff::Own)), c.own_buff) << c.card;
  }
}

TEST(ResolveEvo, ARageGhostFadesAwayFromWhereItRose) {
  // Died at 100, rose at 112 with last_in 112.
  struct Case {
    const char* what;
    const char* card;
    bool inside;
    std::uint32_t ends;  // the tick it joins the death queue
  };
  const Case cases[] = {
      // Checks at 112, 114, ..., 130 keep last_in; it leaves 15 ticks after the last.
      {"stays near its point", "TestGhost", true, 145},
      {"wanders off", "TestGhost", false, 127},
      {"a short life", "TestGhostShort", true, 122},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const Vec2 pos{160000, 200000};
    // The two spots lie about 943 and 1001 from pos, on either side of a distance of 1000.
    const std::uint32_t g = put(*st, "Knight", Team::Blue, c.inside ? Vec2{160500, 200800} : Vec2{160000, 201001});
    // The first run has risen (ghost g, died at 100, last_in 112); the second has no ghost yet.
    st->evo.rage_ghosts = {RageGhostRun{Team::Blue, fixture().row(c.card), 11, pos, 100, st->ents.id_of(g), 112},
                           RageGhostRun{Team::Blue, fixture().row(c.card), 11, pos, 100, std::nullopt, 0}};
    std::optional<std::uint32_t> ended;
    // death_queue is cleared each tick, so ended holds the first tick the ghost is queued.
    for (std::uint32_t t = 112; t < 200 && !ended; ++t) {
      st->tick = t;
      st->death_queue.clear();
      st->rage_ghost_pass();
      if (!st->death_queue.empty()) ended = t;
    }
    EXPECT_EQ(ended, c.ends) << c.what;
    // The run not yet started stays as it was.
    ASSERT_EQ(st->evo.rage_ghosts.size(), 1u) << c.what;
    // The ended run is gone from the list, leaving only the unstarted one, still without a ghost.
    EXPECT_FALSE(st->evo.rage_ghosts[0].ghost) << c.what;
  }
}

TEST(ResolveEvo, AnArmyPassesOneStageATimeAndSendsItsWaves) {
  // From 100 % to 10 % in one tick: only the first stage passes; the second once it is up again.
  struct Case {
    const char* what;
    RelativeSpawnOffset offset;
    ActionGroupSpawnOrder order;
    std::vector<std::int32_t> first_wave;  // x offsets, in subtiles, as created
  };
  const Case cases[] = {
      {"shipped arms", RelativeSpawnOffset::HalfTileOwnerLeft, ActionGroupSpawnOrder::Listed, {9000, -18000}},
      {"tiles in the owner's frame", RelativeSpawnOffset::TilesOwnerFrame, ActionGroupSpawnOrder::Listed, {18000, -36000}},
      {"reversed group order", RelativeSpawnOffset::HalfTileOwnerLeft, ActionGroupSpawnOrder::Client15535Reversed,
       {-18000, 9000}},
  };
  for (const Case& c : cases) {
    auto st = battle();
    // Both calibrations change only the layout of the first wave. The second wave's single unit
    // moves only with the offset arm.
    st->calib.relative_spawn_offset = c.offset;
    st->calib.action_group_spawn_order = c.order;
    st->calib.spawner_emission_timing = SpawnerEmissionTiming::SpawnPhaseNextTick;
    const Vec2 at{160000, 200000};
    // Putting the drill down adds its run to evo.drills.
    const std::uint32_t u = put(*st, "TestDrill", Team::Blue, at);
    ASSERT_EQ(st->evo.drills.size(), 1u);
    st->spawn_queue.clear();
    // A tenth of max hp, at least 1, is under both the 70 % and the 30 % stage at once.
    st->ents.hp[u] = std::max(st->ents.max_hp[u] / 10, 1);
    std::vector<std::uint32_t> dives;
    std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>> waves;
    for (std::uint32_t t = 100; t < 150; ++t) {
      st->tick = t;
      const std::size_t before = st->spawn_queue.size();
      const std::uint8_t stage = st->evo.drills[0].next;
      st->army_waves();
      // A change of next marks a dive, and the unit must be hidden on that same tick.
      if (st->evo.drills[0].next != stage) {
        dives.push_back(t);
        EXPECT_EQ(st->ents.hide[u], HideState::Hidden) << c.what;
      }
      if (st->spawn_queue.size() > before) {
        std::vector<std::int32_t> xs;
        for (std::size_t i = before; i < st->spawn_queue.size(); ++i) {
          // Offsets are taken relative to where the drill stands, in queue order.
          xs.push_back(st->spawn_queue[i].pos.x - at.x);
          EXPECT_EQ(st->spawn_queue[i].pos.y, at.y);
          EXPECT_EQ(st->spawn_queue[i].card, fixture().row("Knight"));
        }
        waves.emplace_back(t, xs);
      }
    }
    // Up again at 100 + 10 + 19 = 129, and diving at once for its second stage.
    EXPECT_EQ(dives, (std::vector<std::uint32_t>{100, 129})) << c.what;
    ASSERT_EQ(waves.size(), 2u) << c.what;
    // The first wave comes 4 ticks after the dive at 100, and the second 4 ticks after the dive at
    // 129.
    EXPECT_EQ(waves[0], (std::pair<std::uint32_t, std::vector<std::int32_t>>{104, c.first_wave})) << c.what;
    // waves[1] gives one unit at 27000, which becomes 54000 in the owner's tile frame.
    EXPECT_EQ(waves[1], (std::pair<std::uint32_t, std::vector<std::int32_t>>{133, {c.offset == RelativeSpawnOffset::TilesOwnerFrame ? 54000 : 27000}}))
        << c.what;
  }
}

// 710 of 1000 hp is 71 % and passes no stage. 700 is exactly 70 % and passes the first, so a stage
// goes at its threshold, not only below it.
TEST(ResolveEvo, AnArmyStageAtItsThresholdDivesAndItsWaveWaitsATick) {
  auto st = battle();
  st->calib.spawner_emission_timing = SpawnerEmissionTiming::SpawnPhaseNextTick;
  // A tick longer than the wave's delay: the wave still waits one tick.
  st->calib.tick_ms = 250;
  const Vec2 at{160000, 200000};
  const std::uint32_t u = put(*st, "TestDrill", Team::Blue, at);
  st->spawn_queue.clear();
  st->ents.max_hp[u] = 1000;
  st->ents.hp[u] = 710;
  st->tick = 100;
  st->army_waves();
  EXPECT_EQ(st->evo.drills[0].next, 0);
  st->ents.hp[u] = 700;
  st->army_waves();
  EXPECT_EQ(st->evo.drills[0].next, 1);
  EXPECT_TRUE(st->spawn_queue.empty());
  st->tick = 101;
  st->army_waves();
  // On the next tick the first wave's two units are queued.
  EXPECT_EQ(st->spawn_queue.size(), 2u);
}

// Half hp passes only the 70 % stage. Its wave at 104 comes out at -9000 and 18000, the Blue
// offsets of 9000 and -18000 negated, and the first unit queued is Red.
TEST(ResolveEvo, ARedArmyWavesOutMirrored) {
  auto st = battle();
  st->calib.spawner_emission_timing = SpawnerEmissionTiming::SpawnPhaseNextTick;
  const Vec2 at{160000, 300000};
  const std::uint32_t u = put(*st, "TestDrill", Team::Red, at);
  st->spawn_queue.clear();
  st->ents.hp[u] = st->ents.max_hp[u] / 2;
  st->tick = 100;
  st->army_waves();
  st->tick = 104;
  st->army_waves();
  ASSERT_EQ(st->spawn_queue.size(), 2u);
  EXPECT_EQ(st->spawn_queue[0].pos.x - at.x, -9000);
  EXPECT_EQ(st->spawn_queue[1].pos.x - at.x, 18000);
  EXPECT_EQ(st->spawn_queue[0].team, Team::Red);
}

// With alive false and nothing else set up, the drill's entry is dropped on the next army_waves.
TEST(ResolveEvo, AnArmyEntryOfAGoneUnitIsDropped) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestDrill");
  st->ents.alive[u] = false;
  st->army_waves();
  EXPECT_TRUE(st->evo.drills.empty());
}

}  // namespace resolveevo_test
}  // namespace kobrant
