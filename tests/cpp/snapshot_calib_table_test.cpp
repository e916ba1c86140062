// The copy table generated from the calibration declaration: its counts, its rules and the
// field matcher.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_table.hpp"

namespace kobrant {
namespace snapshot_calib_table_test {

// Field numbers (1-based) as ranges.
std::set<std::size_t> numbers(std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  // Every number from a to b inclusive is added for each pair, so {390, 390} adds just 390. The
  // result is a set, so overlapping ranges merge.
  std::set<std::size_t> out;
  for (auto [a, b] : ranges)
    for (std::size_t n = a; n <= b; ++n) out.insert(n);
  return out;
}

// Position i in the table is reported as number i + 1, so the result can be compared with the
// 1-based ranges that numbers() builds.
std::set<std::size_t> numbers_where(bool (*pick)(const CalibCopyField&)) {
  std::set<std::size_t> out;
  auto fields = calib_copy_fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (pick(fields[i])) out.insert(i + 1);
  return out;
}

// These ranges add up to 115 numbers (8 + 6 + 15 + 2 + 16 + 3 + 9 + 2 + 2 + 2 + 13 + 22 + 1 + 5 +
// 1 + 7 + 1), which matches the required count pinned below.
const std::set<std::size_t> kRequired =
    numbers({{1, 8}, {11, 16}, {21, 35}, {46, 47}, {51, 66}, {325, 327}, {331, 339}, {341, 342}, {345, 346},
             {348, 349}, {351, 363}, {367, 388}, {390, 390}, {392, 396}, {398, 398}, {422, 428}, {430, 430}});

TEST(CalibCopyTable, CountsArePinned) {
  // 430 is also the value calib_field_index gives for a key it does not know, as
  // FieldMatcherTakesExactKeysOnly checks.
  EXPECT_EQ(calib_copy_fields().size(), 430u);
  auto required = numbers_where([](const CalibCopyField& f) { return f.required; });
  auto in_array = numbers_where([](const CalibCopyField& f) { return f.required_in_array; });
  auto own = numbers_where([](const CalibCopyField& f) { return f.own_defaults > 0; });
  // Of the 221 fields whose legacy is not Shipped, 218 are Variant. The other 3 are the rule-based
  // fields that LegacyValuesAreVariantsOfTheirFields lists by key.
  auto legacy = numbers_where([](const CalibCopyField& f) { return f.legacy != CopyLegacy::Shipped; });
  auto legacy_names = numbers_where([](const CalibCopyField& f) { return f.legacy == CopyLegacy::Variant; });
  EXPECT_EQ(required.size(), 115u);
  EXPECT_EQ(in_array.size(), 116u);
  EXPECT_EQ(own.size(), 12u);
  EXPECT_EQ(legacy.size(), 221u);
  EXPECT_EQ(legacy_names.size(), 218u);

  EXPECT_EQ(required, kRequired);
  // The array form needs every field the object form requires plus field 17, so it has 116
  // numbers.
  auto array_set = kRequired;
  array_set.insert(17);  // repath_interval_ticks: absent in the object form, needed in the array
  EXPECT_EQ(in_array, array_set);
  EXPECT_EQ(own, (std::set<std::size_t>{49, 50, 68, 129, 142, 176, 184, 323, 391, 406, 407, 408}));
}

TEST(CalibCopyTable, FieldsByForm) {
  // std::map's operator[] starts each form at zero. The counts below add up to 430, the table
  // size, so every field has one of these fourteen forms.
  std::map<CopyForm, std::size_t> count;
  for (const CalibCopyField& f : calib_copy_fields()) ++count[f.form];
  EXPECT_EQ(count[CopyForm::I32], 35u);
  EXPECT_EQ(count[CopyForm::Bool], 20u);
  EXPECT_EQ(count[CopyForm::NullableI32], 2u);
  EXPECT_EQ(count[CopyForm::Option], 358u);
  EXPECT_EQ(count[CopyForm::Code], 2u);
  EXPECT_EQ(count[CopyForm::Territory], 1u);
  EXPECT_EQ(count[CopyForm::CancelRange], 1u);
  EXPECT_EQ(count[CopyForm::Names], 4u);
  EXPECT_EQ(count[CopyForm::Percents], 2u);
  for (CopyForm f : {CopyForm::Triple, CopyForm::Pair, CopyForm::CardValues, CopyForm::Text, CopyForm::Offsets})
    EXPECT_EQ(count[f], 1u);
}

TEST(CalibCopyTable, LegacyValuesAreVariantsOfTheirFields) {
  std::set<std::string_view> strings;
  std::vector<std::string_view> rules;
  for (const CalibCopyField& f : calib_copy_fields()) {
    // Only Option and CancelRange fields may carry a named legacy value, and that name must be one
    // of the field's own variants.
    if (f.legacy == CopyLegacy::Variant) {
      EXPECT_TRUE(f.form == CopyForm::Option || f.form == CopyForm::CancelRange) << f.key;
      bool listed = false;
      // Once a match is found, the || keeps listed true through the rest of the loop.
      for (std::string_view v : f.variants) listed = listed || v == f.legacy_variant;
      EXPECT_TRUE(listed) << f.key << " " << f.legacy_variant;
      // Duplicate names collapse here, so 218 Variant fields give only 157 distinct strings.
      strings.insert(f.legacy_variant);
    } else if (f.legacy != CopyLegacy::Shipped) {
      // The rule-based fields are collected in table order, so the expected vector below must list
      // them in that same order.
      rules.push_back(f.key);
    }
  }
  EXPECT_EQ(strings.size(), 157u);
  EXPECT_EQ(rules, (std::vector<std::string_view>{"projectile_speed_to_subtiles_per_tick", "death_ring_units",
                                                  "spawn_pathfind_reach_from_speed"}));
}

TEST(CalibCopyTable, OwnDefaultsAreNotTheShippedValues) {
  // These defaults differ from the shipped calibration only in the fields with own_defaults. The
  // twelve checks below cover them, and the checks after them test a sample of the rest.
  const Calib& d = calib_copy_defaults();
  EXPECT_EQ(d.mana_triple_after_overtime_s, 60);
  EXPECT_EQ(d.hand_refill_ms, (I32Triple{1000, 500, 350}));
  EXPECT_EQ(d.placement_illegal_tap, PlacementIllegalTap::Refuse);
  EXPECT_EQ(d.deploying_heading, DeployingHeading::Zeroed);
  EXPECT_EQ(d.release_timing, ReleaseTiming::NextSpawnPhase);
  EXPECT_EQ(d.dash_chain_cooldown_ms, OptI32(11000));
  EXPECT_TRUE(d.stun_pauses_production);
  EXPECT_EQ(d.clone_hitpoints, (I32Pair{1, 1}));
  EXPECT_EQ(variant_name(d.formation_ground_deploy_point), "None");
  EXPECT_EQ(d.kamikaze_time, KamikazeTime::NotTaken);
  EXPECT_EQ(d.death_bomb_spawn_timing, DeathBombSpawnTiming::WithTheHit);
  EXPECT_EQ(d.death_pushback, DeathPushback::NotRead);
  // Everything else is the zero of its form.
  EXPECT_EQ(d.mana_regen_ms_3x, 0);
  EXPECT_FALSE(d.spawn_pathfind_reach_from_speed);
  EXPECT_FALSE(d.repath_interval_ticks);
  EXPECT_EQ(d.struck_contact_order, StruckContactOrder::WholePass);
  EXPECT_EQ(variant_name(d.card_values), "None");
  EXPECT_TRUE(d.post_kill_wait_units.empty());
  EXPECT_TRUE(d.pulsing_area_offsets.empty());
  EXPECT_TRUE(d.card_values_table.empty());
  EXPECT_EQ(d.tower_cancel_range, TowerCancelRange::global());
}

TEST(CalibCopyTable, FieldMatcherTakesExactKeysOnly) {
  auto fields = calib_copy_fields();
  std::set<std::string_view> keys;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // calib_field_index must return each key's own position, so it works as the exact inverse of
    // the table.
    EXPECT_EQ(calib_field_index(fields[i].key), i);
    EXPECT_GE(fields[i].key.size(), 7u);
    EXPECT_LE(fields[i].key.size(), 37u);
    // insert returns false for a second equal key, so every key in the table must be different.
    EXPECT_TRUE(keys.insert(fields[i].key).second);
  }
  EXPECT_EQ(fields.front().key, "tick_ms");
  EXPECT_EQ(fields.back().key, "stomp_schedule");
  // Each near miss (case changes, added spaces, a prefix, an extra letter, the empty key, an
  // unrelated word) must give 430, one past the last index.
  for (std::string_view key : {"Tick_ms", "tick_ms ", " tick_ms", "tick_m", "tick_mss", "", "calib", "TICK_MS"})
    EXPECT_EQ(calib_field_index(key), 430u) << key;
}

}  // namespace
}  // namespace kobrant
