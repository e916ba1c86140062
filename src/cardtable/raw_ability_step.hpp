#pragma once
// One step of a hero's action group: what it does (`do`), after which delay, with its buff,
// form, times and reach. Kinds of step stay text; the hero-form loader judges them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawAbilityStep {
  std::int32_t delay_ms = 0;
  std::string do_;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> time_ms;
  std::optional<std::string> form;
  std::optional<bool> override_attack_finish;
  std::optional<std::int32_t> attack_finish_time_ms;
  std::optional<std::int32_t> pct;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> life_ms;
  std::optional<bool> hits_air;
  std::optional<bool> hits_ground;
  std::optional<std::int32_t> troop_ms;
  std::optional<std::int32_t> tower_ms;
  std::optional<std::string> stop_if_row;

  static constexpr auto json_record() {
    using R = RawAbilityStep;
    return json::record<R>(
        "RawAbilityStep", json::required("delay_ms", &R::delay_ms), json::required("do", &R::do_),
        json::optional("buff", &R::buff), json::optional("time_ms", &R::time_ms), json::optional("form", &R::form),
        json::optional("override_attack_finish", &R::override_attack_finish),
        json::optional("attack_finish_time_ms", &R::attack_finish_time_ms), json::optional("pct", &R::pct),
        json::optional("radius_milli", &R::radius_milli), json::optional("life_ms", &R::life_ms),
        json::optional("hits_air", &R::hits_air), json::optional("hits_ground", &R::hits_ground),
        json::optional("troop_ms", &R::troop_ms), json::optional("tower_ms", &R::tower_ms),
        json::optional("stop_if_row", &R::stop_if_row));
  }

  // The `steps` list of an ability effect: null gives none; a null element is refused.
  static std::expected<std::optional<std::vector<RawAbilityStep>>, std::string> deserialize_list_text(
      json::Cursor& cursor);
  static std::expected<std::optional<std::vector<RawAbilityStep>>, std::string> deserialize_list_value(
      json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawAbilityStep"; }

  friend bool operator==(const RawAbilityStep&, const RawAbilityStep&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawAbilityStep);

}  // namespace kobrant
