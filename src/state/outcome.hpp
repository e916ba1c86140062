#pragma once
// How a battle ended, stored in one byte: 255 undecided, 0 Blue wins, 1 Red wins, 2 a draw.
#include <cstdint>

#include "entity/enums.hpp"

namespace kobrant {

enum class Outcome : std::uint8_t { BlueWins = 0, RedWins = 1, Draw = 2, Undecided = 255 };

constexpr Outcome winner(Team t) { return t == Team::Blue ? Outcome::BlueWins : Outcome::RedWins; }
constexpr bool decided(Outcome o) { return o != Outcome::Undecided; }

}  // namespace kobrant
