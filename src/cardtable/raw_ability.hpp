#pragma once
// The ability button of a champion card or a hero form: its cost, charges, timing and effect.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_ability_effect.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawAbility {
  std::string name;
  std::int32_t mana_cost = 0;
  std::optional<std::int32_t> max_charges;
  std::optional<std::int32_t> cooldown_ms;
  std::int32_t cast_ms = 0;
  std::int32_t trigger_delay_ms = 0;
  bool keep_current_target = false;
  RawAbilityEffect effect;

  static constexpr auto json_record() {
    using R = RawAbility;
    return json::record<R>("RawAbility", json::required("name", &R::name), json::required("mana_cost", &R::mana_cost),
                           json::optional("max_charges", &R::max_charges),
                           json::optional("cooldown_ms", &R::cooldown_ms), json::required("cast_ms", &R::cast_ms),
                           json::required("trigger_delay_ms", &R::trigger_delay_ms),
                           json::required("keep_current_target", &R::keep_current_target),
                           json::required("effect", &R::effect));
  }

  // Where it stands in a row's text: null gives no ability.
  static std::expected<std::optional<RawAbility>, std::string> deserialize_text(json::Cursor& cursor);
  // A kept value that is not null (the row's reader tests for null first).
  static std::expected<RawAbility, std::string> deserialize_value(json::Value&& value);
  // The `effect` element of the array form: true with it read, false at the end; null is refused.
  static std::expected<bool, std::string> read_effect_text(json::SeqText& seq, RawAbilityEffect& out);
  static std::expected<bool, std::string> read_effect_value(json::SeqValue& seq, RawAbilityEffect& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawAbility"; }

  friend bool operator==(const RawAbility&, const RawAbility&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawAbility);

}  // namespace kobrant
