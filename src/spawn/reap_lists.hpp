#pragma once
// The Reap's own working lists for the units it makes: the dying parents of the current wave,
// the blockers they leave and the bodies of the other dying units, read by the first update of
// the released units at the end of the same Reap, and the spectrals to make. They live for one
// call of the phase.
#include <cstdint>
#include <vector>

#include "entity/enums.hpp"
#include "formation/spawn_points.hpp"
#include "move/contact.hpp"

namespace kobrant {

struct Calib;

class BattleState;

// A spectral an army soldier's death asks for, made after the last wave.
struct SpectralToMake {
  std::int32_t level = 0;
  Vec2 pos;
  std::uint32_t group = 0;
  std::int32_t radius = 0;  // the soldier's
  std::uint16_t card = 0;   // the spectral's row
  Team team = Team::Blue;
  bool flying = false;
};

struct ReapLists {
  std::vector<std::uint32_t> parents;
  std::vector<move16402::Blocker> blockers;
  std::vector<move16402::Body> dying;
  std::vector<SpectralToMake> spectrals;
};

ReapLists& reap_lists();

// The laws a death spawn's members are laid under, from the battle's calibration.
DeathSpawnLaws death_spawn_laws(const Calib& calib);
// The moves a death slide of that length (native units) takes, 1 to 255.
std::uint8_t slide_move_count(std::int32_t native_distance);

}  // namespace kobrant
