// Every snapshot record, declared once: the declared counts, and random values written then read
// back from text and from a kept value.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "snapshot_record_support.hpp"

namespace kobrant {
namespace snapshot_record_property_test {

using namespace snapshot_record_support;

// The records a snapshot holds below its top level, with their texts in messages.
using Records =
    std::tuple<EntityId, Rng, Vec2, Spell, EffectBuffer, Captive, PendingCommand, EvoCounter, EvoBoard, RageGhostRun,
               RingRun, ArmyMember, WindState, RamState, UppercutRun, DrillRun, FurnaceRun, PoisonRun, PoisonHit, NetRun,
               CageRun, PlayerState, TombRun, DismountRun, RerollRun, TetherRun, RampRun, GuardRun, FlagRun, WarpRun,
               StrikeRun, SiegeRun, MagicRun, TauntBoard, TauntRun, HeroUnit, ThrowRun, ChainRun, FallRun, QuestRun,
               LiftRun, SlapBoard, SlapRun, WarpBoard, SoulKing, SoulRun, LaneRun, Taunted, SpinRun, PendingSpawn,
               Scheduled, GridSaved, Hit, DamageBuffer, Projectile, SpearTrail, EnchantPayload, Carrier, BounceHop,
               ChainHop, EvoHop, Straight, EnchantSlot, Entities, BuffSlot, BuffApply, BuffHit, Pulse, Occluder>;
// Each text pairs with the type at the same position in Records, since the check below compares
// the two index by index. A record added to Records needs its text at the same position, and the
// literal 69 must change at all three places it appears. A record with one field reads "1
// element", as SlapBoard and DamageBuffer do.
constexpr std::string_view kRecordTexts[] = {
    "struct EntityId with 2 elements",      "struct Rng with 2 elements",          "struct Vec2 with 2 elements",
    "struct Spell with 8 elements",         "struct EffectBuffer with 6 elements", "struct Captive with 3 elements",
    "struct PendingCommand with 5 elements", "struct EvoCounter with 4 elements",  "struct EvoBoard with 28 elements",
    "struct RageGhostRun with 7 elements",  "struct RingRun with 7 elements",      "struct ArmyMember with 3 elements",
    "struct WindState with 7 elements",     "struct RamState with 4 elements",     "struct UppercutRun with 6 elements",
    "struct DrillRun with 5 elements",      "struct FurnaceRun with 15 elements",  "struct PoisonRun with 8 elements",
    "struct PoisonHit with 5 elements",     "struct NetRun with 5 elements",       "struct CageRun with 6 elements",
    "struct PlayerState with 8 elements",   "struct TombRun with 8 elements",      "struct DismountRun with 7 elements",
    "struct RerollRun with 5 elements",     "struct TetherRun with 5 elements",    "struct RampRun with 4 elements",
    "struct GuardRun with 9 elements",      "struct FlagRun with 4 elements",      "struct WarpRun with 6 elements",
    "struct StrikeRun with 3 elements",     "struct SiegeRun with 3 elements",     "struct MagicRun with 4 elements",
    "struct TauntBoard with 2 elements",    "struct TauntRun with 3 elements",     "struct HeroUnit with 6 elements",
    "struct ThrowRun with 12 elements",     "struct ChainRun with 7 elements",     "struct FallRun with 3 elements",
    "struct QuestRun with 6 elements",      "struct LiftRun with 3 elements",      "struct SlapBoard with 1 element",
    "struct SlapRun with 6 elements",       "struct WarpBoard with 15 elements",   "struct SoulKing with 2 elements",
    "struct SoulRun with 9 elements",       "struct LaneRun with 2 elements",      "struct Taunted with 3 elements",
    "struct SpinRun with 9 elements",       "struct PendingSpawn with 19 elements", "struct Scheduled with 2 elements",
    "struct GridSaved with 3 elements",     "struct Hit with 4 elements",          "struct DamageBuffer with 1 element",
    "struct Projectile with 30 elements",   "struct SpearTrail with 4 elements",   "struct EnchantPayload with 3 elements",
    "struct Carrier with 5 elements",       "struct BounceHop with 4 elements",    "struct ChainHop with 5 elements",
    "struct EvoHop with 2 elements",        "struct Straight with 12 elements",    "struct EnchantSlot with 5 elements",
    "struct Entities with 108 elements",    "struct BuffSlot with 8 elements",     "struct BuffApply with 2 elements",
    "struct BuffHit with 10 elements",      "struct Pulse with 3 elements",        "struct Occluder with 3 elements",
};

// The variants whose payload is a record of its own.
using StructVariants =
    std::tuple<FlightMotion, RollingMotion, CaptureRollMotion, AreaMotion, FuseMotion, StrikesMotion, ScheduledMotion,
               AttachedMotion, AirborneMotion, KnockPush, DeployCommand, AbilityCommand, TransformAction, BuffAction,
               AbilityAction, DamageAction>;
// This array is paired by position with StructVariants. Each text names the enclosing variant and
// the alternative, as in SpellMotion::Flight, which the count text of the payload record carries.
constexpr std::string_view kVariantTexts[] = {
    "struct variant SpellMotion::Flight with 4 elements",       "struct variant SpellMotion::Rolling with 4 elements",
    "struct variant SpellMotion::CaptureRoll with 4 elements",  "struct variant SpellMotion::Area with 1 element",
    "struct variant SpellMotion::Fuse with 2 elements",         "struct variant SpellMotion::Strikes with 5 elements",
    "struct variant SpellMotion::Scheduled with 3 elements",    "struct variant SpellMotion::Attached with 5 elements",
    "struct variant SpellMotion::Airborne with 5 elements",     "struct variant Knock::Push with 5 elements",
    "struct variant CommandKind::Deploy with 2 elements",       "struct variant CommandKind::Ability with 1 element",
    "struct variant ScheduledAction::Transform with 3 elements", "struct variant ScheduledAction::Buff with 3 elements",
    "struct variant ScheduledAction::Ability with 5 elements",  "struct variant ScheduledAction::Damage with 3 elements",
};

// The pack expansion makes one count_text() call per tuple element, in tuple order. Entry i
// therefore belongs to tuple_element_t<i>; for example, entry 0 of Records is EntityId's "struct
// EntityId with 2 elements".
template <class Tuple, std::size_t... I>
std::vector<std::string> count_texts(std::index_sequence<I...>) {
  // Each count_text() result becomes a vector element, so the vector's size equals the number of
  // indices passed in.
  return {json::RecordInfo<std::tuple_element_t<I, Tuple>>::count_text()...};
}

TEST(SnapshotRecordCounts, EveryRecordDeclaredWithItsFields) {
  // These asserts keep the tuple and the text array the same length at compile time, so the loop
  // can index kRecordTexts by the vector's position.
  static_assert(std::tuple_size_v<Records> == 69);
  static_assert(std::size(kRecordTexts) == 69);
  auto texts = count_texts<Records>(std::make_index_sequence<69>{});
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], kRecordTexts[i]);

  static_assert(std::tuple_size_v<StructVariants> == 16);
  auto variants = count_texts<StructVariants>(std::make_index_sequence<16>{});
  for (std::size_t i = 0; i < variants.size(); ++i) EXPECT_EQ(variants[i], kVariantTexts[i]);
  // Knock::Displacement is a tuple variant rather than a struct variant, so it is checked on its
  // own, outside StructVariants.
  EXPECT_EQ(json::RecordInfo<KnockDisplacement>::count_text(), "tuple variant Knock::Displacement with 2 elements");
  // PulsingMotion is checked only for its declared kind, Newtype, not for a count text.
  EXPECT_EQ(json::RecordInfo<PulsingMotion>::kind, json::DeclKind::Newtype);

  // The entity table: 108 columns, 55 of which a snapshot may leave out.
  std::size_t may_miss = 0;
  // These are two views of the entity table: the columns a snapshot may leave out, and the fields
  // the record reader requires. The 55 optional columns and 53 required fields together make the
  // 108 columns.
  for (const ColumnInfo& c : kEntityColumns) may_miss += c.may_miss ? 1 : 0;
  EXPECT_EQ(kEntityColumns.size(), 108u);
  EXPECT_EQ(may_miss, 55u);
  std::size_t required = 0;
  for (bool r : json::RecordInfo<Entities>::required) required += r ? 1 : 0;
  EXPECT_EQ(required, 53u);
}

// Random values of each record and enum: written, read back from the text and from its kept
// value, equal; written again, the same bytes.
template <class T>
void round_trips(std::uint64_t seed) {
  // A fixed seed draws the same values on every run, so a failure repeats exactly.
  Draw d(seed);
  for (int i = 0; i < 40; ++i) {
    // fill walks only the fields in the record's declaration. A member left out of the declaration
    // keeps its default here, so the round trip does not test it.
    T value{};
    fill(d, value);
    const std::string text = json::to_text(value);
    // This is the first way back: reading straight from the written text.
    auto from_text = json::from_text<T>(text);
    // ASSERT ends this type's 40 draws at the first refusal, printing the reader's error and the
    // text that caused it.
    ASSERT_TRUE(from_text) << from_text.error() << "\n" << text;
    // same() uses == where the type has one; otherwise it compares the declared fields one by one.
    EXPECT_TRUE(same(*from_text, value)) << text;
    // Writing the value that was read back must give the same bytes, so nothing is lost or
    // reordered on the way through text.
    EXPECT_EQ(json::to_text(*from_text), text);
    // This is the second way back: parse into a kept JSON value, then read the record from it. The
    // value is moved in, so it is not used again.
    auto kept = json::parse(text);
    ASSERT_TRUE(kept) << kept.error();
    auto from_value = json::from_value<T>(std::move(*kept));
    ASSERT_TRUE(from_value) << from_value.error() << "\n" << text;
    EXPECT_TRUE(same(*from_value, value)) << text;
    // Writing the original a second time must match the first writing, which shows that to_text
    // gives the same text each time for one value.
    EXPECT_EQ(json::to_text(value), text);
  }
}

// Each record's seed is the base plus its index in the tuple. Reordering Records therefore changes
// which values each type draws, though each run of the test stays repeatable.
template <class Tuple, std::size_t... I>
void round_trip_all(std::index_sequence<I...>) {
  (round_trips<std::tuple_element_t<I, Tuple>>(0x5EED + I), ...);
}

TEST(SnapshotRecordProperty, RandomValuesComeBackEqual) {
  round_trip_all<Records>(std::make_index_sequence<std::tuple_size_v<Records>>{});
  // These types sit outside Records, so they are drawn with their own small fixed seeds. fill
  // picks a variant's alternative at random on each of the 40 draws.
  round_trips<SpellMotion>(1);
  round_trips<Knock>(2);
  round_trips<CommandKind>(3);
  round_trips<ScheduledAction>(4);
  round_trips<Outcome>(5);
  // Lists at the top level are drawn too. fill keeps nested lists empty past the second level.
  round_trips<std::vector<LadderAsk>>(6);
  round_trips<std::vector<FlagPlay>>(7);
  round_trips<std::vector<Team>>(8);
}

}  // namespace snapshot_record_property_test
}  // namespace kobrant
