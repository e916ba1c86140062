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

struct AbilityStep {
  std::int32_t delay_ms = 0;
  StepAction action;
  friend bool operator==(const AbilityStep&, const AbilityStep&) = default;
};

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

struct PowerArrow {
  RangeShotDef strike;
  std::int32_t speed = 1;
  std::int32_t damage = 1;
  std::int32_t crown_pct = 100;
  friend bool operator==(const PowerArrow&, const PowerArrow&) = default;
};

struct PowerShotDef {
  PowerArrow middle;
  PowerArrow side;
  std::int32_t count = 0;
  std::int32_t distance = 0;  // subtiles
  friend bool operator==(const PowerShotDef&, const PowerShotDef&) = default;
};

}  // namespace kobrant
