#pragma once
// One side of a battle: elixir, hand, queue, refill timer and the forms it plays.
#include <cstdint>
#include <optional>
#include <vector>

#include "json/record.hpp"
#include "state/row_mark.hpp"

namespace kobrant {

// A hand slot emptied by a play, waiting for the refill.
inline constexpr std::uint16_t kEmptyHandSlot = 0xFFFF;
inline constexpr std::size_t kHandSize = 4;

// Per evolving card: its evolved form and how far its cycle has come.
struct EvoCounter {
  std::uint16_t card = 0;
  std::uint16_t form = 0;
  std::uint8_t plays = 0;   // held at 255
  std::uint8_t cycles = 2;  // what a form without an evolution block takes
  static constexpr auto json_record() {
    using R = EvoCounter;
    return json::record<R>("EvoCounter", json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("form", &R::form).marked(row_mark::kCard),
                           json::required("plays", &R::plays), json::defaulted("cycles", &R::cycles));
  }
  friend bool operator==(const EvoCounter&, const EvoCounter&) = default;
};

struct PlayerState {
  std::int64_t mana = 0;  // internal units; mana_unit to one elixir
  std::vector<std::uint16_t> hand;
  std::vector<std::uint16_t> queue;  // front refills the hand
  std::int32_t refill_ms = 0;
  std::optional<std::uint16_t> last_played;
  std::vector<EvoCounter> evo;
  std::vector<std::uint16_t> heroes;
  std::vector<std::uint16_t> champions;
  static constexpr auto json_record() {
    using R = PlayerState;
    return json::record<R>("PlayerState", json::required("mana", &R::mana), json::required("hand", &R::hand).marked(row_mark::kCardOrNone),
                           json::required("queue", &R::queue).marked(row_mark::kCard), json::defaulted("refill_ms", &R::refill_ms),
                           json::optional_may_end("last_played", &R::last_played).marked(row_mark::kCard), json::defaulted("evo", &R::evo),
                           json::defaulted("heroes", &R::heroes).marked(row_mark::kCard), json::defaulted("champions", &R::champions).marked(row_mark::kCard));
  }
  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::EvoCounter);
KOBRANT_JSON_RECORD_EXTERN(kobrant::PlayerState);
