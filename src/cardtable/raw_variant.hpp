#pragma once
// The `variant` block of a spell: the card puts down one of several forms, each another card of
// the table, chosen by elixir.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_block.hpp"

namespace kobrant {

struct RawVariantOption : ListedRecord<RawVariantOption> {
  std::optional<std::int32_t> trigger_milli;  // thousandths of an elixir
  std::optional<std::int32_t> precast_pending_ms;
  std::optional<std::string> card;

  static constexpr auto json_record() {
    using R = RawVariantOption;
    return json::record<R>("RawVariantOption", json::optional_may_end("trigger_milli", &R::trigger_milli),
                           json::optional_may_end("precast_pending_ms", &R::precast_pending_ms),
                           json::optional_may_end("card", &R::card));
  }

  friend bool operator==(const RawVariantOption&, const RawVariantOption&) = default;
};

struct RawVariant : OptionalBlock<RawVariant> {
  std::vector<RawVariantOption> options;  // absent gives the empty list; null is refused
  std::optional<bool> use_projected_time_summon;
  std::optional<bool> mirror_uses_root_spell;

  static constexpr auto json_record() {
    using R = RawVariant;
    return json::record<R>("RawVariant", json::defaulted("options", &R::options),
                           json::optional_may_end("use_projected_time_summon", &R::use_projected_time_summon),
                           json::optional_may_end("mirror_uses_root_spell", &R::mirror_uses_root_spell));
  }

  friend bool operator==(const RawVariant&, const RawVariant&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawVariantOption);
KOBRANT_JSON_RECORD_EXTERN(RawVariant);

}  // namespace kobrant
