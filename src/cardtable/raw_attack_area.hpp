#pragma once
// The attack area of an evolved form: the area-effect record it leaves where it attacks,
// whether that area follows it (kept as written: its kind is not settled), and the buff it
// gives itself meanwhile.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawAttackArea {
  std::optional<RawAreaEffect> area;
  std::optional<json::Value> follow;
  std::optional<std::int32_t> self_buff_ms;
  std::optional<RawBuff> self_buff;

  static constexpr auto json_record() {
    using R = RawAttackArea;
    return json::record<R>("RawAttackArea", json::optional("area", &R::area), json::optional("follow", &R::follow),
                           json::optional("self_buff_ms", &R::self_buff_ms),
                           json::optional("self_buff", &R::self_buff));
  }

  // Null gives none.
  static std::expected<std::optional<RawAttackArea>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawAttackArea"; }

  friend bool operator==(const RawAttackArea&, const RawAttackArea&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawAttackArea);

}  // namespace kobrant
