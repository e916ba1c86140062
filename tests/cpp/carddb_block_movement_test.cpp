/*
 * Tests the movement converters dash_of, jump_of and charge_of. Each takes an optional raw block
 * and the card kind and gives a refusal, no movement, or a definition. Each refusal names only the
 * first rule broken, so the cases pin the order of checks. For dash and charge the columns are
 * judged before the kind.
 */
#include <gtest/gtest.h>

#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_movement_test {

using testing::block;
using testing::refusal;

// The smallest column set a dash accepts; dash wraps it in braces after appending extra, which
// must start with a comma or be empty.
constexpr const char* kDash =
    R"("damage":200,"min_range_milli":3500,"max_range_milli":5000,"cooldown_ms":1000,"speed":400)";

std::string dash(const std::string& extra) { return std::string("{") + kDash + extra + "}"; }

TEST(CarddbBlockMovement, DashValues) {
  EXPECT_EQ(dash_of(std::nullopt, CardKind::Troop), std::nullopt);
  auto d = dash_of(block<RawDash>(dash(R"(,"radius_milli":2200,"pushback_milli":1000,"immune_to_damage_time_ms":100,)"
                                       R"("constant_time_ms":300,"landing_time_ms":150)")),
                   CardKind::Troop);
  ASSERT_TRUE(d && *d) << refusal(d);
  // Ranges and radius are scaled by 18 (radius 2200 gives 39600), while the pushback of 1000
  // appears as written.
  EXPECT_EQ(**d, (DashDef{200, 3500 * 18, 5000 * 18, 1000, 39600, 1000, 100, 400, 300, 150}));

  auto plain = dash_of(block<RawDash>(dash("")), CardKind::Troop);
  ASSERT_TRUE(plain && *plain) << refusal(plain);
  // Without optional columns every optional field is empty.
  EXPECT_FALSE((*plain)->radius || (*plain)->pushback_raw || (*plain)->immune_ms || (*plain)->constant_time_ms ||
               (*plain)->landing_time_ms);
  // A minimum range equal to the maximum is accepted.
  auto equal = dash_of(block<RawDash>(R"({"damage":1,"min_range_milli":4000,"max_range_milli":4000,"cooldown_ms":1,"speed":1})"),
                       CardKind::Troop);
  ASSERT_TRUE(equal && *equal) << refusal(equal);
}

TEST(CarddbBlockMovement, DashWithoutSpeedIsNoDash) {
  // A speed that is not written makes no dash; one written as null has no value.
  auto none = dash_of(block<RawDash>(R"({"damage":200,"cooldown_ms":-5})"), CardKind::Building);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
  EXPECT_EQ(refusal(dash_of(block<RawDash>(
                                R"({"damage":200,"min_range_milli":3500,"max_range_milli":5000,"cooldown_ms":1000,"speed":null})"),
                            CardKind::Troop)),
            "dash: no JumpSpeed");
}

TEST(CarddbBlockMovement, DashRefusals) {
  // Each case adds the next required column, so the refusals walk the checks in order: damage,
  // minimum range, maximum range, cooldown, positive speed, minimum not beyond maximum, then each
  // optional column must be positive.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"speed":400})", "dash: no DashDamage"},
      {R"({"damage":0,"speed":400})", "dash: DashDamage 0 is not positive"},
      {R"({"damage":1,"speed":400})", "dash: no DashMinRange"},
      {R"({"damage":1,"min_range_milli":-3,"speed":400})", "dash: DashMinRange -3 is not positive"},
      {R"({"damage":1,"min_range_milli":3,"speed":400})", "dash: no DashMaxRange"},
      {R"({"damage":1,"min_range_milli":3,"max_range_milli":4,"speed":400})", "dash: no DashCooldown"},
      {R"({"damage":1,"min_range_milli":3,"max_range_milli":4,"cooldown_ms":1,"speed":0})",
       "dash: JumpSpeed 0 is not positive"},
      {R"({"damage":1,"min_range_milli":5000,"max_range_milli":3500,"cooldown_ms":1,"speed":1})",
       "dash: DashMinRange 5000 is beyond DashMaxRange 3500"},
      {dash(R"(,"radius_milli":0)"), "dash: DashRadius 0 is not positive"},
      {dash(R"(,"pushback_milli":-1)"), "dash: DashPushBack -1 is not positive"},
      {dash(R"(,"immune_to_damage_time_ms":0)"), "dash: DashImmuneToDamageTime 0 is not positive"},
      {dash(R"(,"constant_time_ms":0)"), "dash: DashConstantTime 0 is not positive"},
      {dash(R"(,"landing_time_ms":0)"), "dash: DashLandingTime 0 is not positive"},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(refusal(dash_of(block<RawDash>(text), CardKind::Troop)), want) << text;
  // The kind is judged after the columns and before the optional ones.
  EXPECT_EQ(refusal(dash_of(block<RawDash>(dash(R"(,"radius_milli":0)")), CardKind::Building)),
            "dash block on a Building; only a troop dashes");
  // A missing damage is reported before the Building kind.
  EXPECT_EQ(refusal(dash_of(block<RawDash>(R"({"speed":4})"), CardKind::Building)), "dash: no DashDamage");
}

TEST(CarddbBlockMovement, Jump) {
  EXPECT_EQ(jump_of(std::nullopt, CardKind::Troop), std::nullopt);
  // A height of 0 is accepted; only a negative height is refused.
  auto j = jump_of(block<RawJump>(R"({"speed":160,"height_raw":0})"), CardKind::Troop);
  ASSERT_TRUE(j && *j) << refusal(j);
  EXPECT_EQ(**j, (JumpDef{160, 0}));
  const std::pair<const char*, const char*> cases[] = {
      {R"({"height_raw":1})", "jump: no JumpSpeed"},
      {R"({"speed":0,"height_raw":1})", "jump: JumpSpeed 0 is not positive"},
      {R"({"speed":1})", "jump: no JumpHeight"},
      {R"({"speed":1,"height_raw":-1})", "jump: JumpHeight -1 is negative"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(jump_of(block<RawJump>(text), CardKind::Troop)), want);
  EXPECT_EQ(refusal(jump_of(block<RawJump>(R"({"speed":160,"height_raw":3})"), CardKind::Building)),
            "jump block on a Building; only a troop jumps");
}

TEST(CarddbBlockMovement, Charge) {
  EXPECT_EQ(charge_of(std::nullopt, CardKind::Troop), std::nullopt);
  auto c = charge_of(block<RawCharge>(R"({"damage_special":400,"charge_range_raw":300,"charge_speed_multiplier_percent":200})"),
                     CardKind::Troop);
  ASSERT_TRUE(c && *c) << refusal(c);
  // The distinct inputs show the order of ChargeDef: range 300, special damage 400, speed
  // multiplier 300 percent is not used, 200.
  EXPECT_EQ(**c, (ChargeDef{300, 400, 200}));
  const std::pair<const char*, const char*> cases[] = {
      {R"({"charge_range_raw":1,"charge_speed_multiplier_percent":1})", "charge: no DamageSpecial"},
      {R"({"damage_special":0})", "charge: DamageSpecial 0 is not positive"},
      {R"({"damage_special":1,"charge_speed_multiplier_percent":1})", "charge: no ChargeRange"},
      {R"({"damage_special":1,"charge_range_raw":-1})", "charge: ChargeRange -1 is not positive"},
      {R"({"damage_special":1,"charge_range_raw":1})", "charge: no ChargeSpeedMultiplier"},
  };
  // These run as a Building yet report their column errors, so charge columns are checked before
  // the kind; a Spell with every column set then meets the kind rule.
  for (const auto& [text, want] : cases) EXPECT_EQ(refusal(charge_of(block<RawCharge>(text), CardKind::Building)), want);
  EXPECT_EQ(refusal(charge_of(block<RawCharge>(R"({"damage_special":1,"charge_range_raw":1,"charge_speed_multiplier_percent":1})"),
                              CardKind::Spell)),
            "charge block on a Spell; only a troop charges");
}

}  // namespace
}  // namespace kobrant
