#pragma once
// The mechanics the live units' rows carry: a per-unit pass whose mechanic no live unit has
// returns after one test instead of walking every slot.
#include <cstdint>

namespace kobrant {

class BattleState;

namespace row_marks {
inline constexpr std::uint16_t kEnchant = 1;
inline constexpr std::uint16_t kIdleBuff = 2;
inline constexpr std::uint16_t kBarrel = 4;
inline constexpr std::uint16_t kTransform = 8;
inline constexpr std::uint16_t kHide = 16;
inline constexpr std::uint16_t kHeroForm = 32;  // a row at or past the first hero form's
inline constexpr std::uint16_t kCharge = 64;
inline constexpr std::uint16_t kSpawns = 128;  // a spawner or a life state, in either summary of the row
inline constexpr std::uint16_t kArcMount = 256;  // lays its riders on an arc
inline constexpr std::uint16_t kManaCollect = 512;
}  // namespace row_marks

// The marks of every live unit's row, or-ed; 0 without a card database. Read again from the rows
// only when a unit was put down or removed since the last reading, or the reading was forgotten.
std::uint16_t live_row_marks(BattleState& st);

// Forgets the last reading: whatever changes a live unit's row in place calls it.
void forget_row_marks(BattleState& st);

}  // namespace kobrant
