#pragma once
// The `combo` block of a card row: successive hits run through a fixed sequence of stages.
// The sequence holds 64-bit stage indices, as the table writes them; the card database judges
// whether each names a stage.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawComboStage : ListedRecord<RawComboStage> {
  std::optional<std::int32_t> damage;
  std::int32_t pushback_milli = 0;  // absent gives 0; null is refused
  bool pushback_all = false;        // absent gives false; null is refused

  static constexpr auto json_record() {
    using R = RawComboStage;
    return json::record<R>("RawComboStage", json::optional("damage", &R::damage),
                           json::defaulted("pushback_milli", &R::pushback_milli),
                           json::defaulted("pushback_all", &R::pushback_all));
  }

  friend bool operator==(const RawComboStage&, const RawComboStage&) = default;
};

struct RawCombo : OptionalBlock<RawCombo> {
  std::vector<std::int64_t> sequence;
  std::vector<RawComboStage> stages;

  static constexpr auto json_record() {
    using R = RawCombo;
    return json::record<R>("RawCombo", json::required("sequence", &R::sequence),
                           json::required("stages", &R::stages));
  }

  static std::expected<std::vector<std::int64_t>, std::string> read_sequence_text(json::Cursor& cursor) {
    return json::read_text<std::vector<std::int64_t>>(cursor);
  }
  static std::expected<std::vector<std::int64_t>, std::string> read_sequence_value(json::Value&& value) {
    return json::from_value<std::vector<std::int64_t>>(std::move(value));
  }

  friend bool operator==(const RawCombo&, const RawCombo&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawComboStage);
KOBRANT_JSON_RECORD_EXTERN(RawCombo);

}  // namespace kobrant
