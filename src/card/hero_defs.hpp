/*
 * Holds plain value types for a hero's ability effect: taunt settings, the four kinds of step an
 * action group takes, areas attached to the hero, and power-shot arrows. Each type compares by
 * defaulted member-wise equality, so two built effects can be checked field by field. The
 * dbg::Decl specializations at the end register each type's name and field list for debug output.
 * When a struct gains or loses a member, its Decl list has to be kept in step by hand.
 */
#pragma once
// The payloads a hero's ability effect gains from its builders: the steps of an action group,
// the areas it hangs on the hero, and the arrows of a power shot.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "card/attack_blocks.hpp"
#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

// All numbers default to zero and both hit flags to false, so a default TauntDef reaches neither
// air nor ground. stop_unit stays empty unless a card row is set.
struct TauntDef {
  std::int32_t radius = 0;  // subtiles
  std::int32_t life_ms = 0;
  bool hits_air = false;
  bool hits_ground = false;
  std::int32_t troop_ms = 0;
  std::int32_t tower_ms = 0;
  std::optional<CardRow> stop_unit;
  friend bool operator==(const TauntDef&, const TauntDef&) = default;
};

namespace step {
// Each step struct wraps a single payload, so StepAction's alternatives stay distinct types even
// where two payloads would look alike.
struct OwnBuff {
  BuffApply buff;
  friend bool operator==(const OwnBuff&, const OwnBuff&) = default;
};
struct FormWhileBuff {
  BuffRow buff = 0;
  bool finish_override = false;
  friend bool operator==(const FormWhileBuff&, const FormWhileBuff&) = default;
};
struct SetShield {
  std::int32_t shield = 0;
  std::int32_t pct = 0;
  friend bool operator==(const SetShield&, const SetShield&) = default;
};
struct Taunt {
  TauntDef taunt;
  friend bool operator==(const Taunt&, const Taunt&) = default;
};
}  // namespace step

using StepAction = std::variant<step::OwnBuff, step::FormWhileBuff, step::SetShield, step::Taunt>;

// Pairs a delay_ms with an action, which holds exactly one of the four step structs above.
struct AbilityStep {
  std::int32_t delay_ms = 0;
  StepAction action;
  friend bool operator==(const AbilityStep&, const AbilityStep&) = default;
};

// Two defaults are not zero: level_scaled starts true and life_ms starts at 1. end is either empty
// or holds an 8-bit value, the same type hero_area_of returns for an area it appends.
struct AttachedArea {
  SpellHit hit;
  bool level_scaled = true;
  std::int32_t life_ms = 1;
  std::int32_t hit_speed_ms = 0;
  std::int32_t first_ms = 0;
  bool follow = false;
  bool stay = false;
  std::optional<std::uint8_t> end;
  friend bool operator==(const AttachedArea&, const AttachedArea&) = default;
};

// speed and damage default to 1 and crown_pct to 100, so no field of a default arrow is zero.
struct PowerArrow {
  std::int32_t speed = 1;
  std::int32_t damage = 1;
  std::int32_t crown_pct = 100;
  RangeShotDef shot;
  friend bool operator==(const PowerArrow&, const PowerArrow&) = default;
};

// Holds one middle arrow and one side arrow definition, plus a count and a distance. count and
// distance both default to zero.
struct PowerShotDef {
  PowerArrow middle;
  PowerArrow side;
  std::int32_t count = 0;
  std::int32_t distance = 0;  // subtiles
  friend bool operator==(const PowerShotDef&, const PowerShotDef&) = default;
};

template <>
struct dbg::Decl<TauntDef> {
  using R = TauntDef;
  // Each KOBRANT_DEBUG_FIELD names one member, and this list must track TauntDef's members.
  static constexpr auto value = dbg::record<R>("TauntDef", KOBRANT_DEBUG_FIELD(radius), KOBRANT_DEBUG_FIELD(life_ms),
      KOBRANT_DEBUG_FIELD(hits_air), KOBRANT_DEBUG_FIELD(hits_ground), KOBRANT_DEBUG_FIELD(troop_ms),
      KOBRANT_DEBUG_FIELD(tower_ms), KOBRANT_DEBUG_FIELD(stop_unit));
};

template <>
struct dbg::Decl<step::OwnBuff> {
  // A single-member wrapper goes through dbg::tuple with a member pointer, not through a
  // named-field record.
  static constexpr auto value = dbg::tuple("OwnBuff", &step::OwnBuff::buff);
};

template <>
struct dbg::Decl<step::FormWhileBuff> {
  using R = step::FormWhileBuff;
  static constexpr auto value = dbg::record<R>("FormWhileBuff", KOBRANT_DEBUG_FIELD(buff),
      KOBRANT_DEBUG_FIELD(finish_override));
};

template <>
struct dbg::Decl<step::SetShield> {
  using R = step::SetShield;
  static constexpr auto value = dbg::record<R>("SetShield", KOBRANT_DEBUG_FIELD(shield), KOBRANT_DEBUG_FIELD(pct));
};

template <>
struct dbg::Decl<step::Taunt> {
  static constexpr auto value = dbg::tuple("Taunt", &step::Taunt::taunt);
};

template <>
struct dbg::Decl<AbilityStep> {
  using R = AbilityStep;
  static constexpr auto value = dbg::record<R>("AbilityStep", KOBRANT_DEBUG_FIELD(delay_ms),
      KOBRANT_DEBUG_FIELD(action));
};

template <>
struct dbg::Decl<AttachedArea> {
  using R = AttachedArea;
  // Lists all eight AttachedArea members, end included.
  static constexpr auto value = dbg::record<R>("AttachedArea", KOBRANT_DEBUG_FIELD(hit),
      KOBRANT_DEBUG_FIELD(level_scaled), KOBRANT_DEBUG_FIELD(life_ms), KOBRANT_DEBUG_FIELD(hit_speed_ms),
      KOBRANT_DEBUG_FIELD(first_ms), KOBRANT_DEBUG_FIELD(follow), KOBRANT_DEBUG_FIELD(stay),
      KOBRANT_DEBUG_FIELD(end));
};

template <>
struct dbg::Decl<PowerArrow> {
  using R = PowerArrow;
  static constexpr auto value = dbg::record<R>("PowerArrow", KOBRANT_DEBUG_FIELD(speed), KOBRANT_DEBUG_FIELD(damage),
      KOBRANT_DEBUG_FIELD(crown_pct), KOBRANT_DEBUG_FIELD(shot));
};

template <>
struct dbg::Decl<PowerShotDef> {
  using R = PowerShotDef;
  static constexpr auto value = dbg::record<R>("PowerShotDef", KOBRANT_DEBUG_FIELD(middle),
      KOBRANT_DEBUG_FIELD(side), KOBRANT_DEBUG_FIELD(count), KOBRANT_DEBUG_FIELD(distance));
};

}  // namespace kobrant
