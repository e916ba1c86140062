#pragma once
// The units a card puts down besides its own: a second kind of unit (`second_summon` of a card
// row), the units of a spell (`summon` of the spell block) and the members of a formation, each
// at its own offset (`summon_members` of a card row).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawSecondSummon : OptionalBlock<RawSecondSummon> {
  std::optional<std::string> character;
  std::optional<std::int32_t> count;

  static constexpr auto json_record() {
    using R = RawSecondSummon;
    return json::record<R>("RawSecondSummon", json::optional_may_end("character", &R::character),
                           json::optional_may_end("count", &R::count));
  }

  friend bool operator==(const RawSecondSummon&, const RawSecondSummon&) = default;
};

struct RawSummon : OptionalBlock<RawSummon> {
  std::optional<std::string> character;
  std::optional<std::int32_t> count;

  static constexpr auto json_record() {
    using R = RawSummon;
    return json::record<R>("RawSummon", json::optional_may_end("character", &R::character),
                           json::optional_may_end("count", &R::count));
  }

  friend bool operator==(const RawSummon&, const RawSummon&) = default;
};

struct RawSummonMember {
  std::optional<std::string> character;
  std::optional<std::int32_t> offset_x_milli;
  std::optional<std::int32_t> offset_y_milli;

  static constexpr auto json_record() {
    using R = RawSummonMember;
    return json::record<R>("RawSummonMember", json::optional_may_end("character", &R::character),
                           json::optional_may_end("offset_x_milli", &R::offset_x_milli),
                           json::optional_may_end("offset_y_milli", &R::offset_y_milli));
  }

  // The list at a card row's key: null gives no list, which is not the empty list.
  static std::expected<std::optional<std::vector<RawSummonMember>>, std::string> deserialize_list_text(
      json::Cursor& cursor) {
    return json::read_text<std::optional<std::vector<RawSummonMember>>>(cursor);
  }
  static std::expected<std::optional<std::vector<RawSummonMember>>, std::string> deserialize_list_value(
      json::Value&& value) {
    return json::from_value<std::optional<std::vector<RawSummonMember>>>(std::move(value));
  }
  static std::string_view expecting() { return json::RecordInfo<RawSummonMember>::name_text(); }

  friend bool operator==(const RawSummonMember&, const RawSummonMember&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawSecondSummon);
KOBRANT_JSON_RECORD_EXTERN(RawSummon);
KOBRANT_JSON_RECORD_EXTERN(RawSummonMember);

}  // namespace kobrant
