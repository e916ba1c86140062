/*
 * Checks how deploy scenarios turn card names into table rows and how a batch of setup spawns is
 * placed. Name lookup either returns the fixture's row or an error that names the unknown card or
 * gives the table's reason for refusing it. A batch creates the same units in the same order
 * whatever order its list is in, and a batch with a bad entry creates nothing and reports the
 * first bad entry's list index.
 */
#include <gtest/gtest.h>

#include "deploy_support.hpp"
#include "deploy/setup_spawn.hpp"

namespace kobrant {
namespace deploy_setup_spawn_test {

using namespace deploy_test;

TEST(DeploySetupSpawn, NamesToRows) {
  const CoreCards& cards = *fixture().cards;
  EXPECT_EQ(playable_card_row(SpawnPathfind::NotModelled, cards, "Knight"), fixture().row("Knight"));
  // A name absent from the table is an error, not an empty row, and its debug text quotes the
  // name.
  const auto unknown = playable_card_row(SpawnPathfind::NotModelled, cards, "Nobody");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(debug_text(unknown.error()), "UnknownCard(\"Nobody\")");
  // A row the card table refused carries the table's reason.
  const auto refused = playable_card_row(SpawnPathfind::NotModelled, cards, "TestRefused");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, DeployErrorKind::UnsupportedCard);
  EXPECT_EQ(refused.error().reason, "its mechanic is not simulated");
  // A card that travels underground is refused by name only where the battle does not run it.
  const auto digger = playable_card_row(SpawnPathfind::NotModelled, cards, "TestDigger");
  ASSERT_FALSE(digger);
  EXPECT_EQ(digger.error().kind, DeployErrorKind::UnsupportedCard);
  EXPECT_EQ(digger.error().text, "TestDigger");
  EXPECT_EQ(digger.error().reason,
            "movement.SPAWN_PATHFIND_STATES = not_modelled: a card that travels underground is not run");
}

TEST(DeploySetupSpawn, CanonicalOrderWhateverTheListOrder) {
  const Fixture& f = fixture();
  // Each run starts from a fresh battle, so the permutations below are compared from the same
  // starting state.
  const auto run = [&](std::vector<SetupSpawn> list) {
    auto st = battle({"Knight"});
    auto done = scenario_spawn_batch(*st, list);
    if (!done) internal_failure(done.error().second);
    std::vector<std::tuple<Team, std::uint16_t, Vec2, std::int32_t>> made;
    // Slots below 6 exist before the batch (a refused batch leaves the count at 6), so only the
    // units this batch made are read.
    for (std::uint32_t s = 6; s < st->ents.slot_count(); ++s)
      made.emplace_back(st->ents.team[s], st->ents.card[s], st->ents.pos[s], st->ents.hp[s]);
    return made;
  };
  // The two Blue Knights share a spot and differ only in hp, so their hp shows the tie-break
  // order.
  const SetupSpawn a{"Knight", {100000, 100000}, Team::Blue, 100};
  const SetupSpawn b{"Knight", {100000, 100000}, Team::Blue, 200};
  const SetupSpawn c{"Archer", {10000, 500000}, Team::Red, std::nullopt};
  const SetupSpawn d{"Archer", {50000, 120000}, Team::Blue, std::nullopt};
  const auto first = run({a, b, c, d});
  EXPECT_EQ(first, run({c, d, b, a}));
  EXPECT_EQ(first, run({b, c, a, d}));
  ASSERT_EQ(first.size(), 4u);
  // Blue by own-frame y: the two at y 100000 (hp 100 first), then the Archer; Red last.
  EXPECT_EQ(std::get<3>(first[0]), 100);
  EXPECT_EQ(std::get<3>(first[1]), 200);
  EXPECT_EQ(std::get<1>(first[2]), f.row("Archer"));
  EXPECT_EQ(std::get<0>(first[3]), Team::Red);
}

// The batch is refused as a whole: entry 1 lies one unit past the arena's x edge of 324000, and
// entry 2 is on water.
TEST(DeploySetupSpawn, RefusalsNameTheFirstBadEntryInListOrder) {
  auto st = battle({"Knight"});
  std::vector<SetupSpawn> list = {{"Knight", {100000, 100000}, Team::Red, std::nullopt},
                                  {"Knight", {324001, 0}, Team::Blue, std::nullopt},
                                  {"Knight", {162000, 280000}, Team::Blue, std::nullopt}};
  auto done = scenario_spawn_batch(*st, list);
  ASSERT_FALSE(done);
  // The error's first member is the list index of the bad entry, not its place in the canonical
  // order.
  EXPECT_EQ(done.error().first, 1u);
  EXPECT_EQ(done.error().second, "OutOfArena");
  EXPECT_EQ(st->ents.slot_count(), 6u);  // nothing created
  // With the out-of-arena entry removed, the water spot becomes index 1 and becomes the reported
  // refusal.
  list.erase(list.begin() + 1);
  done = scenario_spawn_batch(*st, list);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().first, 1u);
  EXPECT_EQ(done.error().second, "Water");
  // The same point takes a flying unit; the arena's far corner is inside.
  list = {{"Minions", {162000, 280000}, Team::Blue, std::nullopt}, {"Knight", {324000, 576000}, Team::Red, std::nullopt}};
  EXPECT_TRUE(scenario_spawn_batch(*st, list));
}

}  // namespace
}  // namespace kobrant
