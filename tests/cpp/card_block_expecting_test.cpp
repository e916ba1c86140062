// The texts by which refusals name the records of a card row, and the count texts of those
// whose array form can be too short.
#include <gtest/gtest.h>

#include "cardtable/raw_cards_file.hpp"

namespace kobrant {
namespace card_block_expecting_test {

// Each record's expecting() text is the bare struct name, with no namespace. Type refusals end
// with it, as in "expected struct RawMana".
TEST(CardBlockExpecting, NamesAndCounts) {
  EXPECT_EQ(RawDeathSpawn::expecting(), "struct RawDeathSpawn");
  EXPECT_EQ(RawSecondSummon::expecting(), "struct RawSecondSummon");
  EXPECT_EQ(RawSummon::expecting(), "struct RawSummon");
  EXPECT_EQ(RawSummonMember::expecting(), "struct RawSummonMember");
  EXPECT_EQ(RawSpawnPathfind::expecting(), "struct RawSpawnPathfind");
  EXPECT_EQ(RawAttackSelect::expecting(), "struct RawAttackSelect");
  EXPECT_EQ(RawVariableDamage::expecting(), "struct RawVariableDamage");
  EXPECT_EQ(RawReflectedAttack::expecting(), "struct RawReflectedAttack");
  EXPECT_EQ(RawBuffOnDamage::expecting(), "struct RawBuffOnDamage");
  EXPECT_EQ(RawParry::expecting(), "struct RawParry");
  EXPECT_EQ(RawCombo::expecting(), "struct RawCombo");
  EXPECT_EQ(RawComboStage::expecting(), "struct RawComboStage");
  EXPECT_EQ(RawDash::expecting(), "struct RawDash");
  EXPECT_EQ(RawJump::expecting(), "struct RawJump");
  EXPECT_EQ(RawCharge::expecting(), "struct RawCharge");
  EXPECT_EQ(RawMana::expecting(), "struct RawMana");
  EXPECT_EQ(RawRamp::expecting(), "struct RawRamp");
  EXPECT_EQ(RawRampLevel::expecting(), "struct RawRampLevel");
  EXPECT_EQ(RawVariant::expecting(), "struct RawVariant");
  EXPECT_EQ(RawVariantOption::expecting(), "struct RawVariantOption");
  EXPECT_EQ(RawSpecial::expecting(), "struct RawSpecial");
  EXPECT_EQ(RawLifeState::expecting(), "struct RawLifeState");
  EXPECT_EQ(RawIdleBuff::expecting(), "struct RawIdleBuff");
  EXPECT_EQ(RawIdleArea::expecting(), "struct RawIdleArea");
  EXPECT_EQ(RawIdleInvisibility::expecting(), "struct RawIdleInvisibility");
  EXPECT_EQ(RawTransform::expecting(), "struct RawTransform");
  EXPECT_EQ(RawEnchantFriends::expecting(), "struct RawEnchantFriends");
  EXPECT_EQ(RawEnchantCollect::expecting(), "struct RawEnchantCollect");
  EXPECT_EQ(RawEnchantBolt::expecting(), "struct RawEnchantBolt");
  EXPECT_EQ(RawEnchantBuff::expecting(), "struct RawEnchantBuff");
  EXPECT_EQ(RawSpell::expecting(), "struct RawSpell");
  EXPECT_EQ(RawAreaEffect::expecting(), "struct RawAreaEffect");
  EXPECT_EQ(RawCard::expecting(), "struct RawCard");
  EXPECT_EQ(RawCardsFile::expecting(), "struct RawCardsFile");
  // count_text() adds how many elements the array form must hold. It shows up in short-array
  // refusals such as "invalid length 1, expected struct RawRamp with 2 elements". By this count,
  // RawCard's array form takes 101 positions.
  EXPECT_EQ(json::RecordInfo<RawCard>::count_text(), "struct RawCard with 101 elements");
  EXPECT_EQ(json::RecordInfo<RawCardsFile>::count_text(), "struct RawCardsFile with 10 elements");
  EXPECT_EQ(json::RecordInfo<RawCombo>::count_text(), "struct RawCombo with 2 elements");
  EXPECT_EQ(json::RecordInfo<RawComboStage>::count_text(), "struct RawComboStage with 3 elements");
  // RawRamp's two elements are grace_ms and levels, both required. RawRampLevel's three are at,
  // until and buff, and a level array such as [-1,null,null] must still list all three even where
  // two are null.
  EXPECT_EQ(json::RecordInfo<RawRamp>::count_text(), "struct RawRamp with 2 elements");
  EXPECT_EQ(json::RecordInfo<RawRampLevel>::count_text(), "struct RawRampLevel with 3 elements");
}

}  // namespace
}  // namespace kobrant
