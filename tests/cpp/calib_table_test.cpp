// The declaration of the calibration record and the shipped calibration built from the
// compiled-in texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "json/value.hpp"
#include "calib/calib.hpp"
#include "calib/calib_build.hpp"
#include "calib/calib_keys.hpp"
#include "calib/calib_shipped.hpp"

namespace kobrant::embedded {
// Declares the compiled-in calibration text; the key-coverage test and the build test both read
// this one string.
extern const std::string_view calibration_json;
}

namespace kobrant {
namespace calib_table_test {

// Scans every row of kCalibFields and counts the rows of the given kind; count_if returns a signed
// difference, so the result is cast to size_t.
std::size_t count_kind(CalibKind kind) {
  return static_cast<std::size_t>(std::count_if(std::begin(kCalibFields), std::end(kCalibFields),
                                                [&](const CalibFieldInfo& f) { return f.kind == kind; }));
}

// These totals pin the table's shape, so adding or removing a field or key must update them. The
// kinds checked here add up to 356 + 2 + 2 + 1 = 361 of the 430 rows; the other rows are of kinds
// not counted here.
TEST(CalibTable, Counts) {
  EXPECT_EQ(kCalibFieldCount, 430u);
  // Option enums: the common option keys and the two enums the build decodes itself.
  EXPECT_EQ(count_kind(CalibKind::Option) + count_kind(CalibKind::Decoded), 358u);
  EXPECT_EQ(count_kind(CalibKind::Option), 356u);
  EXPECT_EQ(count_kind(CalibKind::Code), 2u);
  EXPECT_EQ(count_kind(CalibKind::Unit), 1u);
  // kEarlySingleLawKeys is a plain count, compared here as a number rather than as an array size.
  EXPECT_EQ(std::size(kSingleLawKeys), 42u);
  EXPECT_EQ(kEarlySingleLawKeys, 17u);
  EXPECT_EQ(std::size(kUnreadKeys), 28u);
}

// calib_visit calls the generic lambda once per field with its value. After cv and reference
// stripping, if constexpr counts only fields whose type is exactly int32_t or bool, so pairs,
// triples, enums and lists are not counted.
TEST(CalibTable, FieldKindsByValueForm) {
  std::size_t i32 = 0, bools = 0;
  // A default-constructed Calib holds the declared values; here only the types of its fields
  // matter.
  const Calib declared;
  calib_visit(declared, [&](CalibField, const auto& v) {
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::int32_t>) ++i32;
    if constexpr (std::is_same_v<T, bool>) ++bools;
  });
  EXPECT_EQ(i32, 35u);
  EXPECT_EQ(bools, 20u);
}

// A field's number is its enum value plus one. For example tick_ms has value 0, so it is number 1
// and kCalibFields[0].name must be "tick_ms"; stomp_schedule is number 430, the last row.
TEST(CalibTable, OrderAndNamesHoldTheirPlaces) {
  // A field's place is its position in the snapshot's array form.
  const std::pair<CalibField, std::string_view> places[] = {
      {CalibField::tick_ms, "tick_ms"},
      {CalibField::preserve_target_scope, "preserve_target_scope"},
      {CalibField::territory_model, "territory_model"},
      {CalibField::card_values, "card_values"},
      {CalibField::clone_hitpoints, "clone_hitpoints"},
      {CalibField::tower_dmg_pct, "tower_dmg_pct"},
      {CalibField::stomp_schedule, "stomp_schedule"},
  };
  const std::size_t numbers[] = {1, 9, 66, 90, 323, 386, 430};
  for (std::size_t i = 0; i < std::size(places); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(places[i].first) + 1, numbers[i]);
    EXPECT_EQ(kCalibFields[numbers[i] - 1].name, places[i].second);
  }
  std::set<std::string_view> names;
  // set::insert returns false in .second for a name already seen, and the streamed name identifies
  // the duplicate.
  for (const auto& f : kCalibFields) EXPECT_TRUE(names.insert(f.name).second) << f.name;
}

// variant_name gives the enum variant's own name, which can differ from its option text:
// KnockZeroVector::NoPush is named "NoPush", but its option text at index 2 is "none". The same
// text "client_next_tick" maps to variants of two different enums.
TEST(CalibTable, VariantsAreTakenFromTheTablesNotTheOptionText) {
  EXPECT_EQ(variant_name(KnockZeroVector::NoPush), "NoPush");
  EXPECT_EQ(CalibEnum<KnockZeroVector>::options[2], "none");
  EXPECT_EQ(variant_name(AttackPushback::None), "None");
  EXPECT_EQ(variant_name(JumpLandingContact::NextTick), "NextTick");
  EXPECT_EQ(option_code<JumpLandingContact>("client_next_tick"), JumpLandingContact::NextTick);
  EXPECT_EQ(option_code<AttractOnset>("client_next_tick"), AttractOnset::ClientNextTick);
  EXPECT_EQ(option_code<StompSchedule>(
                "k_plus_1_times_tick_ms_mod_period_strictly_greater_than_stop"),
            StompSchedule::TickIndexMod);
  EXPECT_EQ(option_code<RetargetProgress>("keep_when_dead"), RetargetProgress::KeepWhenDead);
  // Pins KeepWhenDead's underlying value, so reordering the enum's variants would fail here.
  EXPECT_EQ(static_cast<int>(RetargetProgress::KeepWhenDead), 1);
  EXPECT_EQ(option_code<PlacementTapSnap>("client16402_tile_centre"), PlacementTapSnap::TileCentre);
  EXPECT_EQ(CalibEnum<PathModel>::kind, CalibKind::Code);
  EXPECT_EQ(CalibEnum<FootprintModel>::kind, CalibKind::Decoded);
  EXPECT_EQ(CalibEnum<TerritoryModel>::variants.size(), 1u);
  // Two fields of identical options keep distinct enums.
  static_assert(!std::is_same_v<FlyerGoalWater, FlyerGoalBuildings>);
}

// The read order keeps declaration order except for fields moved next to others; each check below
// pins one field's place relative to another.
TEST(CalibTable, ReadOrderIsTheDeclarationWithThreeMoves) {
  const auto order = calib_read_order();
  // Returns the field's index, or order.size() when the field is absent, as a signed distance.
  auto pos = [&](CalibField f) {
    return std::find(order.begin(), order.end(), f) - order.begin();
  };
  // A missing field would shrink the set below kCalibFieldCount.
  std::set<CalibField> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), kCalibFieldCount);
  EXPECT_EQ(pos(CalibField::repath_interval_ticks), pos(CalibField::flyer_goal_buildings) + 1);
  EXPECT_EQ(pos(CalibField::centre_lane_frame), pos(CalibField::attract_while_held) + 1);
  EXPECT_EQ(pos(CalibField::buff_speed_composition), pos(CalibField::same_buff_reapply) + 1);
  EXPECT_EQ(pos(CalibField::stomp_schedule) + 1, pos(CalibField::stun_pauses_deploy));
  // flyer_goal_water stays ahead of flyer_goal_buildings, so repath_interval_ticks follows both.
  EXPECT_LT(pos(CalibField::flyer_goal_water), pos(CalibField::flyer_goal_buildings));
}

// Every key of the shipped document is read by the build or declared unread, and the reverse.
TEST(CalibTable, ShippedKeysAreReadOrDeclaredUnread) {
  // Each top-level member is a section whose value is an object of keys, flattened to
  // "section.key". The "$comment" member is not a section.
  auto doc = json::parse(embedded::calibration_json);
  ASSERT_TRUE(doc) << doc.error();
  std::set<std::string> in_document;
  for (const auto& [section, keys] : *doc->as_object()) {
    if (section == "$comment") continue;
    for (const auto& [key, v] : *keys.as_object()) in_document.insert(section + "." + key);
  }
  std::set<std::string> expected;
  for (auto k : calib_read_keys()) expected.insert(std::string(k));
  for (auto k : kUnreadKeys) {
    // A key may not be both read by the build and declared unread.
    EXPECT_FALSE(expected.contains(std::string(k))) << k;
    expected.insert(std::string(k));
  }
  // Set equality fails both for a document key that nothing reads or declares, and for a read or
  // declared key that the document lacks.
  EXPECT_EQ(in_document, expected);
}

// Builds the calibration from the embedded text and compares it with the default-constructed
// Calib, so the declared defaults and the shipped text must agree.
TEST(CalibShipped, BuildsToTheDeclaredShippedValues) {
  auto built = Calib::from_json(embedded::calibration_json);
  ASSERT_TRUE(built) << built.error();
  const Calib declared;
  // Field by field, so a difference names its field.
  std::vector<std::string_view> differing;
  // The visitor gives each field's enum value, which indexes kCalibFields to get its name.
  calib_visit_pair(*built, declared, [&](CalibField f, const auto& a, const auto& b) {
    if (!(a == b)) differing.push_back(kCalibFields[static_cast<std::size_t>(f)].name);
  });
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
  // This also checks the whole-record operator==, beyond the per-field comparison.
  EXPECT_TRUE(*built == declared);
}

TEST(CalibShipped, WorkedValues) {
  const Calib& c = shipped_calib();
  EXPECT_EQ(c.tick_ms, 50);
  EXPECT_EQ(c.deploy_lockout_ticks, 90);
  EXPECT_EQ(c.melee_range_limit, 34200);  // 1900 millitiles
  EXPECT_EQ(c.extra_sight_range_to_crown_towers, 36000);
  EXPECT_EQ(c.waypoint_arrive_radius, 18000);
  EXPECT_EQ(c.knock_rolling_contact_radius, 475);  // stays in millitiles
  EXPECT_EQ(c.tower_hp_pct, (TowerPercents{7, 8, 10}));
  EXPECT_EQ(c.tower_dmg_pct, (TowerPercents{8, 8, 10}));
  EXPECT_EQ(c.hand_refill_ms, (I32Triple{1000, 500, 350}));
  EXPECT_EQ(c.mana_speed_up_remaining_s, 60);
  EXPECT_TRUE(c.lane_id_based_deploy_sequence);
  EXPECT_EQ(c.push_model, PushModel::MassWeighted);
  EXPECT_EQ(c.footprint_model, FootprintModel::CollisionRadiusCircle);
  EXPECT_EQ(c.path_model, PathModel::Oracle2026);
  EXPECT_EQ(static_cast<int>(c.path_model), 3);
  // These two fields are tested only for falseness.
  EXPECT_FALSE(c.repath_interval_ticks);
  EXPECT_FALSE(c.dash_chain_cooldown_ms);
  EXPECT_TRUE(c.preserve_target_if_hit_started);
  EXPECT_EQ(c.preserve_target_scope, PreserveTargetScope::ProjectileAttackersOnly);
  EXPECT_EQ(c.tower_cancel_range, TowerCancelRange::global());
  EXPECT_EQ(c.clone_hitpoints, (I32Pair{1, 1}));
  EXPECT_EQ(c.post_kill_wait, PostKillWait::AttackFinish);
  // 13 names, the first of them "Skeleton".
  EXPECT_EQ(c.post_kill_wait_units.size(), 13u);
  EXPECT_EQ(c.post_kill_wait_units.front(), "Skeleton");
  EXPECT_EQ(c.post_kill_wait_override_units.size(), 6u);
  EXPECT_EQ(c.death_ring_units, (UnitNames{"GoblinDrill", "ElixirGolem1", "ElixirGolem2"}));
  EXPECT_EQ(c.death_spawn_at_emission_units, (UnitNames{"Tombstone", "TombstoneHero"}));
  EXPECT_EQ(c.pulsing_area_offsets, (NamedOffsets{{"Poison", 250}, {"Tornado", 50}}));
  EXPECT_EQ(c.card_values, CardValues::Client16402);
  EXPECT_EQ(c.card_values_table, "cards-15535.1");
  EXPECT_TRUE(c.card_value_overrides.empty());
  EXPECT_EQ(c.tower_ladder_cap_level, 9);
  EXPECT_EQ(c.path_cost_blocked, 50);
  EXPECT_EQ(c.diag_num, 1414);
  EXPECT_EQ(c.spawner_spawn_point, SpawnPoint::ClientRoundedFacingDegree);
  EXPECT_EQ(c.occluded_cells, OccludedCells::Cost50);
  EXPECT_EQ(c.stomp_schedule, StompSchedule::MsClock);
}

TEST(CalibShipped, PathCellIsTheShippedArenasHalfTile) {
  EXPECT_EQ(shipped_calib_sources().arena_cell, 9000);
}

// Reads the lane-id row from the compiled-in table on its own; true agrees with
// lane_id_based_deploy_sequence in WorkedValues.
TEST(CalibShipped, LaneIdRowOfTheCompiledInTable) {
  auto v = Calib::parse_lane_id_based_deploy_sequence();
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE(*v);
}

}  // namespace
}  // namespace kobrant
