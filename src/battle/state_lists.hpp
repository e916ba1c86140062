#pragma once
// Per-mechanic lists of the live entities taking part, and the debug rows of troops: all read
// through EntityState, in slot order.
#include <cstdint>
#include <string>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

struct MechanicLists {
  std::vector<std::int64_t> hidden;
  std::vector<std::array<std::int64_t, 3>> spawners;   // uid, spawn_ms, spawn_wave_left
  std::vector<std::array<std::int64_t, 4>> enchants;   // uid, source_uid, count, finish_ms
  std::vector<std::array<std::int64_t, 4>> enchant_timers;  // uid, enchant_state, enchant_ms, picks
  std::vector<std::array<std::int64_t, 3>> charges;    // uid, charged, charge_progress
  std::vector<std::array<std::int64_t, 3>> hides;      // uid, hide, hide_ms
  std::vector<std::array<std::int64_t, 2>> riders;     // uid, mount_uid
  std::vector<std::array<std::int64_t, 3>> clones;     // uid, cloned, grounded_ms
};

enum class MechanicList : std::uint8_t { Hidden, Spawner, Enchant, EnchantTimer, Charge, Hide, Rider, Clone };

// Fills the one list asked for.
void mechanic_list(const BattleState& state, MechanicList which, MechanicLists& out);

struct DebugUnit {
  std::int64_t uid = 0;
  std::string name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t deploy_ms = 0;
  std::int32_t speed = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> route_cells;
};
std::vector<DebugUnit> debug_units(const BattleState& state);
// uid, avoid_offset, seg_dir x and y, facing x and y.
std::vector<std::array<std::int64_t, 6>> debug_contact(const BattleState& state);
// Moves the live entity with that uid; false when there is none.
bool debug_nudge(BattleState& state, std::int64_t uid, std::int32_t dx, std::int32_t dy);

}  // namespace kobrant
