/*
 * Tests mana_of, which turns an optional elixir block and the card kind into a refusal or an
 * optional ManaDef. An accepted result is compared whole against a ManaDef holding the optional
 * production pair, the on-death amount and the opponent's on-death amount. A refusal is compared
 * by its exact text.
 */
#include <gtest/gtest.h>

#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_mana_test {

using testing::block;
using testing::refusal;

TEST(CarddbBlockMana, Values) {
  // No block gives no mana, while an empty block (the last case) gives a present, default ManaDef.
  EXPECT_EQ(mana_of(std::nullopt, CardKind::Building), std::nullopt);
  struct Case {
    const char* text;
    CardKind kind;
    ManaDef want;
  };
  // Production needs both collect_amount and generate_time_ms and is accepted on a Building;
  // on-death amounts of 0 are accepted.
  const Case cases[] = {
      {R"({"collect_amount":1,"generate_time_ms":13000})", CardKind::Building, {std::pair{1, 13000}, 0, 0}},
      {R"({"on_death_for_opponent":1000})", CardKind::Troop, {std::nullopt, 0, 1000}},
      {R"({"on_death":0,"on_death_for_opponent":0})", CardKind::Troop, {std::nullopt, 0, 0}},
      {R"({"collect_amount":1,"generate_time_ms":8500,"on_death":2})", CardKind::Building, {std::pair{1, 8500}, 2, 0}},
      {R"({})", CardKind::Troop, {}},
  };
  for (const auto& c : cases) {
    auto m = mana_of(block<RawMana>(c.text), c.kind);
    // m must be accepted and hold a value; refusal prints the text when it is not.
    ASSERT_TRUE(m && *m) << c.text << ": " << refusal(m);
    EXPECT_EQ(**m, c.want) << c.text;
  }
}

TEST(CarddbBlockMana, Refusals) {
  struct Case {
    const char* text;
    CardKind kind;
    const char* want;
  };
  // Production is refused on a Troop, when either half is absent, or when the amount or time is
  // zero or negative; the message prints each half as Some(n) or None. Negative on-death amounts
  // are refused with their own message.
  const Case cases[] = {
      {R"({"collect_amount":1,"generate_time_ms":13000})", CardKind::Troop,
       "elixir production ManaCollectAmount Some(1) / ManaGenerateTimeMs Some(13000) on a Troop is not simulated"},
      {R"({"collect_amount":1})", CardKind::Building,
       "elixir production ManaCollectAmount Some(1) / ManaGenerateTimeMs None on a Building is not simulated"},
      {R"({"generate_time_ms":1000})", CardKind::Building,
       "elixir production ManaCollectAmount None / ManaGenerateTimeMs Some(1000) on a Building is not simulated"},
      {R"({"collect_amount":0,"generate_time_ms":1000})", CardKind::Building,
       "elixir production ManaCollectAmount Some(0) / ManaGenerateTimeMs Some(1000) on a Building is not simulated"},
      {R"({"collect_amount":1,"generate_time_ms":-1})", CardKind::Building,
       "elixir production ManaCollectAmount Some(1) / ManaGenerateTimeMs Some(-1) on a Building is not simulated"},
      {R"({"collect_amount":1,"generate_time_ms":0})", CardKind::Building,
       "elixir production ManaCollectAmount Some(1) / ManaGenerateTimeMs Some(0) on a Building is not simulated"},
      {R"({"on_death":-1})", CardKind::Troop, "ManaOnDeath -1 < 0"},
      {R"({"on_death_for_opponent":-5})", CardKind::Troop, "ManaOnDeathForOpponent -5 < 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(mana_of(block<RawMana>(c.text), c.kind)), c.want) << c.text;
}

}  // namespace
}  // namespace kobrant
