/*
 * Tests the loader's small rule helpers one at a time, each fed hand-built CardDef, SpawnerDef,
 * shape or buff values. rider_shape returns a refusal text for an attached rider the battle cannot
 * play, and none for a plain troop. The predicates look up hero rows, filter lists, sort names and
 * test action names and card rows. keep_if_matches compares a furnace's figures with a spawner,
 * shape_leaf finds the area under nested spell shapes, and is_blank_block sorts buff blocks by the
 * fields they set.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "card/loader_rules.hpp"

namespace kobrant {
namespace carddb_rules_test {

// A bare troop named R; each rider case starts from it and changes one field.
CardDef rider() {
  CardDef c;
  c.name = "R";
  c.kind = CardKind::Troop;
  return c;
}

TEST(CarddbRules, RiderShape) {
  EXPECT_FALSE(rider_shape(rider(), false, "R"));
  CardDef building = rider();
  building.kind = CardKind::Building;
  building.dash = DashDef{};
  EXPECT_EQ(rider_shape(building, false, "R"), "units.R: an attached rider that is a building is not simulated");
  CardDef blow = rider();
  blow.death_damage = 1;
  EXPECT_EQ(rider_shape(blow, false, "R"),
            "units.R: an attached rider that leaves something on the board of its own besides its dismount (a spawn, "
            "an area, a projectile or a death blow) is not simulated");
  CardDef dismount = rider();
  dismount.death_spawn = DeathSpawnDef{kUnresolved, 1};
  // A death spawn of a single unit counts as the dismount and passes, while two units are refused.
  EXPECT_FALSE(rider_shape(dismount, false, "R"));
  dismount.death_spawn->count = 2;
  EXPECT_EQ(rider_shape(dismount, false, "R"), "units.R: an attached rider that leaves 2 units where it dies is not simulated");
  CardDef hook = rider();
  hook.special = SpecialDef{};
  EXPECT_EQ(rider_shape(hook, false, "R"),
            "units.R: an attached rider that moves on its own (a charge, a leap, a dash or a hook) is not simulated");
  CardDef bomber = rider();
  bomber.kamikaze = true;
  EXPECT_EQ(rider_shape(bomber, false, "R"), "units.R: an attached rider that dies on its own hit is not simulated");
}

TEST(CarddbRules, Predicates) {
  // Only an exact match of the name followed by _hero counts, with case and suffix both mattering,
  // so only the third entry fits and its reason z comes back.
  const std::vector<Refusal> refused = {{"Knight_hero2", "x"}, {"knight_hero", "y"}, {"Knight_hero", "z"}};
  ASSERT_TRUE(hero_row_of(refused, "Knight"));
  EXPECT_EQ(hero_row_of(refused, "Knight")->second, "z");
  EXPECT_FALSE(hero_row_of(refused, "Archer"));

  using L = std::vector<std::int32_t>;
  // The list comes back only when it is non-empty and every entry is above zero.
  EXPECT_EQ(positive_list(L{100, 50}), (L{100, 50}));
  EXPECT_FALSE(positive_list(L{100, 0}));
  EXPECT_FALSE(positive_list(L{}));
  EXPECT_FALSE(positive_list(std::nullopt));

  // Lists such as -1, 1 or a lone -1 are not flagged, while an empty list, a 2, or a third entry
  // is. The lowest int32 value throws InternalError instead of giving an answer.
  EXPECT_FALSE(has_non_unit_entry({{-1, 1}, {-1}}));
  EXPECT_TRUE(has_non_unit_entry({{-1, 1, 1}}));
  EXPECT_TRUE(has_non_unit_entry({{}}));
  EXPECT_TRUE(has_non_unit_entry({{2}}));
  EXPECT_THROW(has_non_unit_entry({{-2147483647 - 1}}), InternalError);

  // name_not_in is true when some name of the first list is missing from the second. The two
  // action lists name actions the loader takes, and any other name is flagged, such as ActionDash,
  // or ActionKill for the spear check.
  EXPECT_TRUE(name_not_in({"ActionGroup"}, {}));
  EXPECT_FALSE(name_not_in({}, {}));
  EXPECT_FALSE(is_unsupported_action({"ActionKill", "ActionGroup", "ActionSpawn", "ActionPlayEffect", "ActionSpawnToLocation",
                                      "ActionRunOnMatchingUnitsInGroup", "ActionRunActionIfUnitGroupContains"}));
  EXPECT_FALSE(has_unread_spear_action({"ActionGroup", "ActionFilter", "ActionInterval", "ActionPlayEffect", "ActionSetVariable",
                                        "ActionWaitToActivate", "ActionSetAnimationModifier", "ActionSetAttackSequenceIndex"}));
  EXPECT_TRUE(is_unsupported_action({"ActionDash"}));
  EXPECT_TRUE(has_unread_spear_action({"ActionKill"}));

  EXPECT_EQ(sorted_names({"B", "AB", "A"}), (std::vector<std::string>{"A", "AB", "B"}));
  EXPECT_EQ(name_or_default(std::nullopt, std::string("f")), "f");

  std::vector<CardDef> cards(1);
  cards[0].kind = CardKind::Troop;
  cards[0].summon_only = true;
  // The row is an index into cards, so row 3 of a one-card list throws InternalError, and a
  // missing row is not a troop.
  EXPECT_TRUE(is_troop_row(CardRow{0}, cards));
  EXPECT_FALSE(is_not_summon_only(CardRow{0}, cards));
  EXPECT_FALSE(is_troop_row(std::nullopt, cards));
  EXPECT_THROW(is_troop_row(CardRow{3}, cards), InternalError);
}

// The furnace figures keep_if_matches compares with a spawner; any of them may be absent.
struct Furnace {
  std::optional<std::int32_t> start_counter_at_ms, interval_ms, deploy_time_ms, mirrored_x, mirrored_y;
};

TEST(CarddbRules, FurnaceMatchesTheBaseSpawn) {
  SpawnerDef s;
  s.source = SpawnSource::ActionInterval;
  s.pause_time_ms = 5000;
  s.emit_deploy_ms = 100;
  // The interval and deploy time must equal the spawner's pause and deploy time, and a start
  // counter of 1950 refuses the match. Once the spawner spawns to a location, both mirror
  // coordinates must be given and equal it. With Columns as the source, the same figures no longer
  // match.
  EXPECT_TRUE(keep_if_matches(s, Furnace{std::nullopt, 5000, 100, std::nullopt, std::nullopt}));
  EXPECT_FALSE(keep_if_matches(s, Furnace{1950, 5000, 100, std::nullopt, std::nullopt}));
  EXPECT_TRUE(keep_if_matches(s, Furnace{std::nullopt, 5000, 100, std::nullopt, 3}));  // only one mirror given
  s.to_location = std::pair{0, 3};
  EXPECT_FALSE(keep_if_matches(s, Furnace{std::nullopt, 5000, 100, std::nullopt, 3}));
  EXPECT_TRUE(keep_if_matches(s, Furnace{std::nullopt, 5000, 100, 0, 3}));
  s.source = SpawnSource::Columns;
  EXPECT_FALSE(keep_if_matches(s, Furnace{std::nullopt, 5000, 100, 0, 3}));
}

TEST(CarddbRules, ShapeLeafAndBlankBuffs) {
  shape::ScheduledArea area{500, {}};
  // The area sits inside a Fuse inside an Echo, and shape_leaf reaches through both to it; a lone
  // projectile has no area leaf.
  SpellShape chain(shape::Echo{SpellHit{}, Box<SpellShape>(SpellShape(shape::Fuse{0, Box<SpellShape>(SpellShape(area))}))});
  ASSERT_TRUE(shape_leaf(chain));
  EXPECT_EQ(shape_leaf(chain)->life_ms, 500);
  EXPECT_FALSE(shape_leaf(SpellShape(shape::Projectile{})));

  BuffDef invisible;
  invisible.invisible = true;
  // Invisibility alone or a crown share alone leaves a block blank, while a damage reduction does
  // not.
  EXPECT_TRUE(is_blank_block(invisible));
  BuffDef share;
  share.crown_pct = 50;
  EXPECT_TRUE(is_blank_block(share));
  BuffDef armour;
  armour.damage_reduction = 10;
  EXPECT_FALSE(is_blank_block(armour));
}

}  // namespace
}  // namespace kobrant
