#pragma once
// One side of a battle: elixir, hand, queue, refill timer and the forms it plays.
#include <cstdint>
#include <optional>
#include <vector>

namespace kobrant {

// A hand slot emptied by a play, waiting for the refill.
inline constexpr std::uint16_t kEmptyHandSlot = 0xFFFF;
inline constexpr std::size_t kHandSize = 4;

// Per evolving card: its evolved form and how far its cycle has come.
struct EvoCounter {
  std::uint16_t card = 0;
  std::uint16_t form = 0;
  std::uint8_t plays = 0;
  std::uint8_t cycles = 0;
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
  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

}  // namespace kobrant
