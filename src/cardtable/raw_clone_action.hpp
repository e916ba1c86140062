#pragma once
// What a cloning area does to each copy it makes: the action run on the copy, in the shipped
// table the buff that holds it. Read as stored; the card database decides what it accepts.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawOnCloned {
  std::optional<std::string> spawn_type;
  std::optional<std::string> spawn;
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> spawn_time_ms;

  static constexpr auto json_record() {
    using R = RawOnCloned;
    return json::record<R>("RawOnCloned", json::optional_may_end("spawn_type", &R::spawn_type),
                           json::optional_may_end("spawn", &R::spawn), json::optional_may_end("buff", &R::buff),
                           json::optional_may_end("spawn_time_ms", &R::spawn_time_ms));
  }

  // Null gives none.
  static std::expected<std::optional<RawOnCloned>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawOnCloned>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawOnCloned"; }

  friend bool operator==(const RawOnCloned&, const RawOnCloned&) = default;
};

struct RawCloneAction {
  std::optional<RawOnCloned> on_cloned;

  static constexpr auto json_record() {
    using R = RawCloneAction;
    return json::record<R>("RawCloneAction", json::optional_may_end("on_cloned", &R::on_cloned));
  }

  // Null gives none.
  static std::expected<std::optional<RawCloneAction>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawCloneAction>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawCloneAction"; }

  friend bool operator==(const RawCloneAction&, const RawCloneAction&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawOnCloned);
KOBRANT_JSON_RECORD_EXTERN(RawCloneAction);

}  // namespace kobrant
