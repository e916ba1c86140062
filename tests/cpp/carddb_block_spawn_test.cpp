/*
 * Tests the spawn block converters: spawner_of for periodic spawners, convert_attach for riders
 * fixed to a mount, and death_spawn_counts for units left on death. An accepted block comes out as
 * a definition whose unit is kUnresolved, paired with the character name so the loader can bind it
 * to a row later. Refusal texts list every judged column, printing unset optional ones as None.
 */
#include <gtest/gtest.h>

#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_spawn_test {

using testing::block;
using testing::refusal;

TEST(CarddbBlockSpawn, SpawnerValues) {
  auto s = spawner_of(block<RawSpawner>(
      R"({"character":"Skeleton","number":4,"interval_ms":100,"start_time_ms":1000,"pause_time_ms":7000,"limit":8,"radius_milli":700})"));
  ASSERT_TRUE(s && *s) << refusal(s);
  // first is the SpawnerDef and second the character name.
  const auto& [def, unit] = **s;
  EXPECT_EQ(unit, "Skeleton");
  // Radius 700 is scaled to 12600, and the source is marked as coming from columns.
  EXPECT_EQ(def, (SpawnerDef{kUnresolved, 4, 100, 1000, 7000, 8, 700 * 18, SpawnSource::Columns, {}, {}, {}}));

  // Without an interval, start time or limit, the interval defaults to 0 and the others stay
  // empty.
  auto bare = spawner_of(block<RawSpawner>(R"({"character":"Goblin","number":1,"pause_time_ms":5000,"radius_milli":0})"));
  ASSERT_TRUE(bare && *bare) << refusal(bare);
  EXPECT_EQ((*bare)->first.interval_ms, 0);
  EXPECT_EQ((*bare)->first.start_time_ms, std::nullopt);
  EXPECT_EQ((*bare)->first.limit, std::nullopt);
  EXPECT_EQ((*bare)->first.radius, 0);  // only a negative radius is out of range
}

TEST(CarddbBlockSpawn, SpawnerWithoutOne) {
  EXPECT_EQ(spawner_of(std::nullopt), std::nullopt);
  // These blocks give an accepted empty result, not a refusal: no columns, attach set false, a
  // character alone, or a character with an interval and a second character but no number.
  for (const char* text : {R"({})", R"({"attach":false})", R"({"character":"Goblin"})",
                           R"({"character":"Goblin","interval_ms":100,"character2":"Other"})"}) {
    auto s = spawner_of(block<RawSpawner>(text));
    ASSERT_TRUE(s) << text << ": " << s.error();
    EXPECT_FALSE(*s) << text;
  }
}

TEST(CarddbBlockSpawn, SpawnerRefusals) {
  // Spawn columns without a character are refused; with one, number and pause time are required.
  // The range check rejects a number or pause time of 0, a negative interval or start time, a
  // limit of 0 and a negative radius.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"limit":3})", "spawner block with Spawn* columns but no SpawnCharacter"},
      {R"({"character":"G","pause_time_ms":5000})", "spawner G: no SpawnNumber"},
      {R"({"character":"G","number":2})", "spawner G: no SpawnPauseTime"},
      {R"({"character":"G","number":0,"pause_time_ms":5000,"start_time_ms":1000})",
       "spawner G: SpawnNumber 0 / SpawnPauseTime 5000 / SpawnInterval 0 / SpawnStartTime Some(1000) / SpawnLimit None / "
       "SpawnRadius None out of range"},
      {R"({"character":"G","number":1,"pause_time_ms":0})",
       "spawner G: SpawnNumber 1 / SpawnPauseTime 0 / SpawnInterval 0 / SpawnStartTime None / SpawnLimit None / "
       "SpawnRadius None out of range"},
      {R"({"character":"G","number":1,"pause_time_ms":9,"interval_ms":-1})",
       "spawner G: SpawnNumber 1 / SpawnPauseTime 9 / SpawnInterval -1 / SpawnStartTime None / SpawnLimit None / "
       "SpawnRadius None out of range"},
      {R"({"character":"G","number":1,"pause_time_ms":9,"start_time_ms":-1})",
       "spawner G: SpawnNumber 1 / SpawnPauseTime 9 / SpawnInterval 0 / SpawnStartTime Some(-1) / SpawnLimit None / "
       "SpawnRadius None out of range"},
      {R"({"character":"G","number":1,"pause_time_ms":9,"limit":0})",
       "spawner G: SpawnNumber 1 / SpawnPauseTime 9 / SpawnInterval 0 / SpawnStartTime None / SpawnLimit Some(0) / "
       "SpawnRadius None out of range"},
      {R"({"character":"G","number":1,"pause_time_ms":9,"radius_milli":-5})",
       "spawner G: SpawnNumber 1 / SpawnPauseTime 9 / SpawnInterval 0 / SpawnStartTime None / SpawnLimit None / "
       "SpawnRadius Some(-5) out of range"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(spawner_of(block<RawSpawner>(text))), want) << text;
}

TEST(CarddbBlockSpawn, AttachedRiders) {
  // block's optional is dereferenced straight away, so these texts must read; the result pairs the
  // AttachDef with the rider's name.
  auto one = convert_attach(*block<RawSpawner>(R"({"character":"Rider","number":1,"attach":true})"));
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->second, "Rider");
  // One rider needs no radius.
  EXPECT_EQ(one->first, (AttachDef{kUnresolved, 1, std::nullopt}));
  auto eight = convert_attach(*block<RawSpawner>(R"({"character":"R","number":8,"radius_milli":600,"attach":true})"));
  ASSERT_TRUE(eight) << eight.error();
  // Radius 600 is scaled to 10800.
  EXPECT_EQ(eight->first, (AttachDef{kUnresolved, 8, 600 * 18}));

  // A number that is absent or 0 gives the same message. Unlike a spawner, a rider radius of 0 is
  // refused, and 8 riders pass while 9 are refused. Two or more riders need a radius.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"number":1})", "an attached-rider block with no SpawnCharacter"},
      {R"({"character":"R","number":1,"limit":2})",
       "attached rider R: a periodic cadence (SpawnPauseTime, SpawnInterval, SpawnStartTime or SpawnLimit) is not "
       "simulated"},
      {R"({"character":"R","number":1,"pause_time_ms":100})",
       "attached rider R: a periodic cadence (SpawnPauseTime, SpawnInterval, SpawnStartTime or SpawnLimit) is not "
       "simulated"},
      {R"({"character":"R"})", "attached rider R: no SpawnNumber"},
      {R"({"character":"R","number":0})", "attached rider R: no SpawnNumber"},
      {R"({"character":"R","number":2,"radius_milli":0})", "attached rider R: SpawnRadius 0 out of range"},
      {R"({"character":"R","number":9,"radius_milli":600})", "attached rider R: SpawnNumber 9 out of range"},
      {R"({"character":"R","number":2})",
       "attached rider R: 2 riders on one mount (SpawnNumber 2) with no SpawnRadius is not simulated"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(convert_attach(*block<RawSpawner>(text))), want) << text;
}

TEST(CarddbBlockSpawn, DeathSpawn) {
  // No block gives no death spawn, and an empty block gives an accepted empty result.
  EXPECT_EQ(death_spawn_counts(std::nullopt), std::nullopt);
  auto none = death_spawn_counts(block<RawDeathSpawn>("{}"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  auto one = death_spawn_counts(block<RawDeathSpawn>(R"({"character":"Golemite"})"));
  ASSERT_TRUE(one && *one) << refusal(one);
  EXPECT_EQ((*one)->second, "Golemite");
  // A character alone gives a count of 1, with radius and deploy time empty.
  EXPECT_EQ((*one)->first, (DeathSpawnDef{kUnresolved, 1, std::nullopt, std::nullopt}));
  auto full = death_spawn_counts(
      block<RawDeathSpawn>(R"({"character":"Skeleton","count":6,"radius_milli":0,"deploy_time_ms":0})"));
  ASSERT_TRUE(full && *full) << refusal(full);
  // A radius and deploy time of 0 are accepted and kept as 0, not as empty.
  EXPECT_EQ((*full)->first, (DeathSpawnDef{kUnresolved, 6, 0, 0}));
  auto far = death_spawn_counts(block<RawDeathSpawn>(R"({"character":"S","count":2,"radius_milli":1000})"));
  ASSERT_TRUE(far && *far);
  // Radius 1000 is scaled to 18000.
  EXPECT_EQ((*far)->first.radius, 18000);

  // Columns without a character are refused even when the only one is a deploy time of 0. The
  // range message shows the default count of 1 when no count is written.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"count":2})", "death_spawn block with DeathSpawn* columns but no DeathSpawnCharacter"},
      {R"({"deploy_time_ms":0})", "death_spawn block with DeathSpawn* columns but no DeathSpawnCharacter"},
      {R"({"character":"S","count":0})",
       "death_spawn S: DeathSpawnCount 0 / DeathSpawnRadius None / DeathSpawnDeployTime None out of range"},
      {R"({"character":"S","radius_milli":-1})",
       "death_spawn S: DeathSpawnCount 1 / DeathSpawnRadius Some(-1) / DeathSpawnDeployTime None out of range"},
      {R"({"character":"S","count":3,"deploy_time_ms":-2})",
       "death_spawn S: DeathSpawnCount 3 / DeathSpawnRadius None / DeathSpawnDeployTime Some(-2) out of range"},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(refusal(death_spawn_counts(block<RawDeathSpawn>(text))), want) << text;
}

}  // namespace
}  // namespace kobrant
