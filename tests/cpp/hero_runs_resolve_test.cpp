// The Resolve-phase runs of hero abilities: tether beams and their pulse ticks, flags that fade,
// are replaced or put their units down, and tombs that end on a press, a timeout or a reset.
#include <gtest/gtest.h>

#include "hero_runs_support.hpp"
#include "status/status_cards.hpp"

namespace kobrant {
namespace hero_runs_resolve_test {

using hero_runs_test::battle;
using hero_runs_test::fixture;
using hero_runs_test::put;

// Looks up a card row by name in the shared fixture, so the cases below can name their cards as
// strings.
CardRow row(const char* name) { return fixture().row(name); }

// The beam runs straight up the y axis from the doctor to the monster. A foe is hit within r + 500
// of that segment, and past an end the reach is measured from the end point. For the corner case
// with k = r + 500, each axis is off by 0.75k + 100, so the distance is about 1.06k + 141, which
// is more than k, and the foe is missed.
TEST(HeroRunsResolve, ATetherBeamHitsTheFoesNearItsSegment) {
  // Doctor at (100000, 200000), monster 40000 up; width 500 plus each unit's radius.
  auto st = battle();
  const std::uint32_t doctor = put(*st, "TestTether", Team::Blue, Vec2{100000, 200000});
  const std::uint32_t monster = put(*st, "Knight", Team::Blue, Vec2{100000, 240000});
  // The reach in every case is built from this one radius, read from the doctor's slot.
  const std::int32_t r = st->ents.radius[doctor];
  struct Case {
    const char* what;
    Vec2 at;
    bool hit;
  };
  const Case cases[] = {
      {"beside the middle", Vec2{100000 + r + 500, 220000}, true},
      {"just past the reach", Vec2{100000 + r + 501, 220000}, false},
      {"past the monster, measured from it", Vec2{100000, 240000 + r + 500}, true},
      {"level with the monster, measured from it", Vec2{100000 + r + 500, 240000}, true},
      {"past the monster, off its corner", Vec2{100000 + (r + 500) * 3 / 4 + 100, 240000 + (r + 500) * 3 / 4 + 100}, false},
      {"behind the doctor", Vec2{100000, 200000 - r - 500}, true},
      {"behind the doctor, out of reach", Vec2{100000, 200000 - r - 501}, false},
  };
  std::vector<std::uint32_t> foes;
  // foes[i] lines up with cases[i], so the loop below can report each case by its name.
  for (const Case& c : cases) foes.push_back(put(*st, "Knight", Team::Red, c.at));
  // A blue unit on the middle of the beam; the hit count below leaves no room for it to be struck.
  const std::uint32_t own = put(*st, "Knight", Team::Blue, Vec2{100000, 220000});
  (void)own;
  // The last field is the tick of the first pulse. The next test shows that no pulse comes before
  // it, so setting the tick to 100 makes this call pulse.
  st->warps.tethers = {TetherRun{st->ents.id_of(doctor), st->ents.id_of(monster), row("TestTether"), 11, 100}};
  st->tick = 100;
  st->tether_pulses();
  // The level-11 percentage for the card, used to scale each base damage.
  const std::int32_t pct = *st->cards->level_multiplier(row("TestTether"), 11);
  for (std::size_t i = 0; i < foes.size(); ++i) {
    const EntityId id = st->ents.id_of(foes[i]);
    const auto it = std::find_if(st->dmg.hits.begin(), st->dmg.hits.end(), [&](const Hit& h) { return h.target == id; });
    EXPECT_EQ(it != st->dmg.hits.end(), cases[i].hit) << cases[i].what;
    if (it != st->dmg.hits.end()) {
      // The base damage of 100 is scaled by the percentage, multiplied first and then divided, so
      // no fraction is lost before the division.
      EXPECT_EQ(it->amount, 100 * pct / 100) << cases[i].what;
      EXPECT_FALSE(it->ignores_hide);
      EXPECT_FALSE(it->own);
    }
  }
  // Cases 1, 3, 4 and 6 hit: exactly four, with neither the own unit nor the out-of-reach foes
  // among them.
  EXPECT_EQ(st->dmg.hits.size(), 4u);
  // A crown tower on the beam takes the tower damage.
  const std::uint32_t tower = put(*st, "Knight", Team::Red, Vec2{100000, 220000});
  // The new unit is made a princess tower after it is placed, sitting on the middle of the beam.
  st->ents.kind[tower] = EntityKind::PrincessTower;
  // The tick is still 100, so the second call pulses again; clearing keeps the old hits out of the
  // search.
  st->dmg.hits.clear();
  st->tether_pulses();
  const auto at_tower = std::find_if(st->dmg.hits.begin(), st->dmg.hits.end(),
                                     [&](const Hit& h) { return h.target == st->ents.id_of(tower); });
  ASSERT_NE(at_tower, st->dmg.hits.end());
  // Towers take a base of 40 instead of 100, scaled by the same percentage.
  EXPECT_EQ(at_tower->amount, pct * 40 / 100);
}

TEST(HeroRunsResolve, ATetherPulsesOnItsIntervalUntilItsDuration) {
  struct Case {
    const char* card;
    std::vector<std::uint32_t> pulses;  // ticks from first
    std::uint32_t ends;                 // first tick the run is gone, from first
  };
  // 300 ms = every 6 ticks for 1000 ms; 20 ms is shorter than a tick: every tick for 200 ms.
  const Case cases[] = {{"TestTether", {0, 6, 12, 18}, 20}, {"TestTetherFast", {0, 1, 2, 3}, 4}};
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t doctor = put(*st, c.card, Team::Blue, Vec2{100000, 200000});
    const std::uint32_t monster = put(*st, "Knight", Team::Blue, Vec2{100000, 240000});
    put(*st, "Knight", Team::Red, Vec2{100000, 220000});
    st->warps.tethers = {TetherRun{st->ents.id_of(doctor), st->ents.id_of(monster), row(c.card), 11, 200}};
    std::vector<std::uint32_t> seen;
    // Starts five ticks before the first pulse, at 200, to show no early pulse. Ends three ticks
    // after the run should be gone, to show it stays gone.
    for (std::uint32_t t = 195; t < 200 + c.ends + 3; ++t) {
      st->tick = t;
      st->dmg.hits.clear();
      st->tether_pulses();
      // Pulse ticks are stored relative to the first pulse tick, matching c.pulses.
      if (!st->dmg.hits.empty()) seen.push_back(t - 200);
      // With 50 ms ticks, TestTether's 1000 ms is 20 ticks, so its pulses at 0, 6, 12 and 18 are
      // the last ones before tick 20.
      EXPECT_EQ(st->warps.tethers.empty(), t >= 200 + c.ends) << c.card << " " << t;
    }
    EXPECT_EQ(seen, c.pulses) << c.card;
  }
}

TEST(HeroRunsResolve, ATetherEndsWithEitherOfItsUnits) {
  for (const int gone : {0, 1}) {
    auto st = battle();
    const std::uint32_t doctor = put(*st, "TestTether");
    const std::uint32_t monster = put(*st, "Knight");
    st->warps.tethers = {TetherRun{st->ents.id_of(doctor), st->ents.id_of(monster), row("TestTether"), 11, 100}};
    // gone = 0 kills the doctor and gone = 1 kills the monster; the run must end either way.
    st->ents.alive[gone == 0 ? doctor : monster] = false;
    st->tether_pulses();
    EXPECT_TRUE(st->warps.tethers.empty());
  }
}

TEST(HeroRunsResolve, AFlagFadesOrIsReplacedBeforeItIsTriggered) {
  // Made at 100: the window ends at 120, the fade at 130.
  struct Case {
    const char* what;
    std::uint32_t tick;
    std::vector<FlagPlay> plays;
    bool dies;
  };
  const Case cases[] = {
      {"within the fade", 129, {}, false},
      {"the fade is over", 130, {}, true},
      {"replaced in the window", 119, {FlagPlay{Team::Blue, row("TestFlag"), 101}}, true},
      {"an older play", 119, {FlagPlay{Team::Blue, row("TestFlag"), 100}}, false},
      {"the other side's play", 119, {FlagPlay{Team::Red, row("TestFlag"), 101}}, false},
      {"a play after the window", 120, {FlagPlay{Team::Blue, row("TestFlag"), 101}}, false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t flag = put(*st, "Knight");
    // Made at tick 100 and not yet triggered.
    st->warps.flags = {FlagRun{st->ents.id_of(flag), row("TestFlag"), 100, std::nullopt}};
    st->warps.flag_plays = c.plays;
    // Cleared so the size check counts only what this pass queues.
    st->death_queue.clear();
    st->tick = c.tick;
    // A fading or replaced flag leaves the run list and queues its unit for death in the same
    // pass.
    st->flag_pass();
    EXPECT_EQ(st->warps.flags.empty(), c.dies) << c.what;
    EXPECT_EQ(st->death_queue.size(), c.dies ? 1u : 0u) << c.what;
  }
}

TEST(HeroRunsResolve, ATriggeredFlagPutsDownItsUnitsThenDies) {
  auto st = battle();
  // The put-down timing the expected spawn ticks below assume.
  st->calib.release_timing = ReleaseTiming::NextSpawnPhase;
  const std::uint32_t flag = put(*st, "Knight");
  // Made at 90 and triggered at 100, so the loop starts on the trigger tick.
  st->warps.flags = {FlagRun{st->ents.id_of(flag), row("TestFlag"), 90, 100}};
  st->spawn_queue.clear();
  std::vector<std::uint32_t> put_down;
  for (std::uint32_t t = 100; t <= 109; ++t) {
    st->tick = t;
    const std::size_t before = st->spawn_queue.size();
    st->flag_pass();
    // A tick counts as a put-down when the spawn queue grew during its pass.
    if (st->spawn_queue.size() > before) put_down.push_back(t);
    // The run stays through tick 107 and is gone from 108 on, after both put-downs.
    EXPECT_EQ(st->warps.flags.empty(), t >= 108) << t;
  }
  // A spawn time of 0 releases on the trigger tick itself; 100 ms two ticks later.
  EXPECT_EQ(put_down, (std::vector<std::uint32_t>{100, 102}));
  ASSERT_EQ(st->spawn_queue.size(), 2u);
  for (const PendingSpawn& p : st->spawn_queue) {
    EXPECT_EQ(p.card, row("Knight"));
    EXPECT_EQ(p.level, 11);
    EXPECT_TRUE(p.acquire_delay);
    EXPECT_TRUE(p.first_update);
  }
  // The two units are put down at different points.
  EXPECT_NE(st->spawn_queue[0].pos, st->spawn_queue[1].pos);
  EXPECT_EQ(st->death_queue, (std::vector<EntityId>{st->ents.id_of(flag)}));
}

// a, b and c are put in that order; c is already queued, so joining it again must not add a second
// entry.
TEST(HeroRunsResolve, TheDeathQueueStaysInSlotOrderWithEachUnitOnce) {
  auto st = battle();
  const std::uint32_t a = put(*st, "Knight");
  const std::uint32_t b = put(*st, "Knight");
  const std::uint32_t c = put(*st, "Knight");
  st->death_queue = {st->ents.id_of(a), st->ents.id_of(c)};
  // b joins between a and c, not at the end.
  st->join_death_queue(st->ents.id_of(b));
  st->join_death_queue(st->ents.id_of(c));
  EXPECT_EQ(st->death_queue, (std::vector<EntityId>{st->ents.id_of(a), st->ents.id_of(b), st->ents.id_of(c)}));
}

TEST(HeroRunsResolve, ATombRunEndsOnItsPressTimeoutOrReset) {
  // Window 1000 + fade 520 = 1520 ms = 30 ticks (the sum divided once).
  struct Case {
    const char* what;
    std::optional<std::uint32_t> pressed;
    std::optional<std::uint32_t> gone;
    bool reset;
    bool tomb_alive;
    bool monster_alive;
    std::uint32_t tick;
    bool stays;
    const char* dies;  // "tomb", "monster" or ""
    bool kill_noted;
  };
  const Case cases[] = {
      {"pressed, before its turn", 100, {}, false, true, true, 101, true, "", false},
      {"pressed, its turn", 100, {}, false, true, true, 102, false, "tomb", true},
      {"pressed, the tomb already gone", 100, {}, false, false, true, 102, false, "", false},
      {"unpressed, waiting", {}, {}, false, true, true, 150, true, "", false},
      {"unpressed, reset", {}, {}, true, true, true, 150, false, "monster", false},
      {"unpressed, monster gone", {}, {}, false, true, false, 150, false, "", false},
      {"tomb gone, within its time", {}, 100, false, false, true, 129, true, "", false},
      {"tomb gone, its time over", {}, 100, false, false, true, 130, false, "monster", false},
      {"tomb gone, reset", {}, 100, true, false, true, 101, false, "monster", false},
      {"tomb gone, monster gone", {}, 100, false, false, false, 130, false, "", false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t tomb = put(*st, "Knight");
    const std::uint32_t monster = put(*st, "Knight");
    // The fields after the two ids are the made tick, the press tick, the tick the tomb went and
    // the reset mark.
    TombRun run{Team::Blue, row("TestTomb"), st->ents.id_of(tomb), st->ents.id_of(monster), 90, c.pressed, c.gone, c.reset};
    st->ents.alive[tomb] = c.tomb_alive;
    st->ents.alive[monster] = c.monster_alive;
    // A second run on the same units but with the Knight row sits beside the one under test; the
    // expected count is never more than one.
    st->warps.tombs = {run, TombRun{Team::Blue, row("Knight"), st->ents.id_of(tomb), st->ents.id_of(monster), 90}};
    st->death_queue.clear();
    // Seeded with one entry; the expected sizes of zero or one show the pass replaces the list
    // rather than appending to it.
    st->scratch.tomb_press_kills = {TombPressKill{}};
    st->tick = c.tick;
    // A press resolves two ticks later, at 102. A gone tomb's run ends 30 ticks after it went, so
    // 129 waits and 130 ends. A reset ends the run at once.
    st->tomb_resolve();
    EXPECT_EQ(st->warps.tombs.size(), c.stays ? 1u : 0u) << c.what;
    std::vector<EntityId> want;
    if (std::string(c.dies) == "tomb") want.push_back(st->ents.id_of(tomb));
    if (std::string(c.dies) == "monster") want.push_back(st->ents.id_of(monster));
    EXPECT_EQ(st->death_queue, want) << c.what;
    EXPECT_EQ(st->scratch.tomb_press_kills.size(), c.kill_noted ? 1u : 0u) << c.what;
    // The noted kill carries the tomb's position.
    if (c.kill_noted) { EXPECT_EQ(st->scratch.tomb_press_kills[0].pos, st->ents.pos[tomb]); }
  }
}

// A play of a tomb's form resets the side's tombs still waiting for their press, made before now.
TEST(HeroRunsResolve, APlayOfTheFormResetsAWaitingTomb) {
  struct Case {
    const char* what;
    const char* card;
    Team team;
    std::optional<std::uint32_t> pressed;
    std::uint32_t made;
    bool reset;
  };
  const Case cases[] = {
      {"the form, waiting", "TestTomb", Team::Blue, {}, 99, true},
      {"another card", "Knight", Team::Blue, {}, 99, false},
      {"made this tick", "TestTomb", Team::Blue, {}, 100, false},
      {"already pressed", "TestTomb", Team::Blue, 99, 99, false},
      {"the other side's tomb", "TestTomb", Team::Red, {}, 99, false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    const std::uint32_t tomb = put(*st, "Knight", c.team);
    const std::uint32_t monster = put(*st, "Knight", c.team);
    // No reset flag is given; the play must set it or leave it unset.
    st->warps.tombs = {TombRun{c.team, row("TestTomb"), st->ents.id_of(tomb), st->ents.id_of(monster), c.made, c.pressed}};
    // Player 0 plays for Blue, matching the deploy_slot call below.
    PlayerState& p = st->players[0];
    p.hand[0] = row(c.card);
    // Ten mana units, enough to pay for the card placed in hand slot 0.
    p.mana = checked_mul(std::int64_t{10}, st->mana_unit);
    // The play must succeed for the reset check to mean anything.
    ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, {120000, 200000})) << c.what;
    EXPECT_EQ(st->warps.tombs[0].reset, c.reset) << c.what;
  }
}

}  // namespace hero_runs_resolve_test
}  // namespace kobrant
