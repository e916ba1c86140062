#pragma once
// What the 16-bit numbers of a saved field stand for, marked on the field's declaration so that
// one walk over a loaded snapshot can hold every card and buff row against the card database.
#include <cstdint>

namespace kobrant::row_mark {

inline constexpr std::uint8_t kCard = 1;        // a card row
inline constexpr std::uint8_t kCardOrNone = 2;  // a card row, or 65535 for none
inline constexpr std::uint8_t kBuff = 3;        // a buff row
inline constexpr std::uint8_t kBuffPlusOne = 4; // a buff row plus one, 0 for none

}  // namespace kobrant::row_mark
