// Completing the calibration copy of a format-3 snapshot with the older laws.
#include <gtest/gtest.h>

#include <string>

#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace snapshot_calib_legacy_test {

using namespace calib_copy_test;

// The members are wrapped as {"calib":{...}}, completed in place, and the calib member is moved
// out; EXPECT is used because gtest ASSERT macros need a void function.
json::Value migrate(std::string_view calib_members) {
  auto snapshot = json::parse(cat("{\"calib\":{", calib_members, "}}"));
  EXPECT_TRUE(snapshot) << snapshot.error();
  auto done = complete_format3_calib(*snapshot);
  EXPECT_TRUE(done) << done.error();
  return std::move(*snapshot->find("calib"));
}

TEST(CalibCopyLegacy, OlderLawsFillOnlyWhatTheOldCopyLacks) {
  // The old copy has only speed and knock_law, plus an unknown key that must survive the
  // completion.
  json::Value calib = migrate("\"speed_to_subtiles_per_tick\":123,\"knock_law\":\"Client16402\",\"extra\":1");
  const json::Object& o = *calib.as_object();
  // The 431 members are the 430 fields plus "extra".
  EXPECT_EQ(o.size(), 431u);  // every field, and the unknown member kept
  EXPECT_TRUE(std::is_sorted(o.begin(), o.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
  auto text_of = [&](std::string_view key) { return json::write_compact(*calib.find(key)); };
  EXPECT_EQ(text_of("tick_order"), "\"LegacyMoveBeforeAttack\"");
  EXPECT_EQ(text_of("formation_ground_y_clamp"), "\"None\"");
  EXPECT_EQ(text_of("knock_attack_reset"), "\"ResetWindupKeepTarget\"");
  EXPECT_EQ(text_of("crown_rounding"), "\"Floor\"");
  EXPECT_EQ(text_of("tower_cancel_range"), "\"Global\"");
  EXPECT_EQ(text_of("death_ring_units"), "[]");
  EXPECT_EQ(text_of("spawn_pathfind_reach_from_speed"), "false");
  // When the old copy has no projectile speed, it takes the value of speed_to_subtiles_per_tick,
  // here 123.
  EXPECT_EQ(text_of("projectile_speed_to_subtiles_per_tick"), "123");
  EXPECT_EQ(text_of("knock_law"), "\"Client16402\"");
  // A field outside the table takes the shipped value.
  EXPECT_EQ(text_of("stun_attack_timer"),
            cat("\"", variant_name(shipped_calib().stun_attack_timer), "\""));
  // The completed copy reads.
  auto read = deserialize_calib_value(std::move(calib));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->tick_order, TickOrder::LegacyMoveBeforeAttack);
  EXPECT_EQ(read->projectile_speed_to_subtiles_per_tick, 123);
}

TEST(CalibCopyLegacy, OldValuesAreKept) {
  json::Value calib = migrate(
      "\"speed_to_subtiles_per_tick\":9,\"tick_order\":\"Client16402\",\"projectile_speed_to_subtiles_per_tick\":7");
  // Values already present are not overwritten: tick_order keeps its old text, and the projectile
  // speed stays 7 instead of taking 9.
  EXPECT_EQ(json::write_compact(*calib.find("tick_order")), "\"Client16402\"");
  EXPECT_EQ(json::write_compact(*calib.find("projectile_speed_to_subtiles_per_tick")), "7");
}

TEST(CalibCopyLegacy, Refusals) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", "format-3 snapshot: no calib"},
      {"{\"calib\":[]}", "format-3 snapshot: no calib"},
      {"{\"calib\":{\"projectile_speed_to_subtiles_per_tick\":1}}", "format-3 snapshot: no speed_to_subtiles_per_tick"},
  };
  // A missing calib and a calib that is not an object give the same refusal; a calib without
  // speed_to_subtiles_per_tick is refused too.
  for (const auto& [doc, error] : cases) {
    auto snapshot = json::parse(doc);
    EXPECT_EQ(complete_format3_calib(*snapshot).error(), error);
  }
}

}  // namespace
}  // namespace kobrant
