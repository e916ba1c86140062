#pragma once
// What the shots and spells of the Projectile phase leave to follow them: units to put down,
// spells to append, copies to make, units to move. Filled while the lists are stepped, applied
// after them in a fixed order, empty between ticks.
#include <cstdint>
#include <optional>
#include <vector>

#include "card/spell_def.hpp"
#include "entity/entity_id.hpp"
#include "fixed/vec2.hpp"
#include "state/records_spell.hpp"

namespace kobrant {

// Units a landing releases at its point.
struct LandingSpawn {
  std::optional<std::int32_t> deploy_ms;
  std::int32_t level = 0;
  Vec2 at;
  std::int32_t count = 0;
  std::uint16_t card = 0;    // the unit's row
  std::uint16_t source = 0;  // the row they come from
  Team team = Team::Blue;
};

// A unit a scheduled area puts down at an offset from its point.
struct PointSpawn {
  SpawnOffset offset;
  std::optional<std::int32_t> deploy_ms;
  std::int32_t level = 0;
  Vec2 at;
  std::uint16_t card = 0;
  std::uint16_t source = 0;
  Team team = Team::Blue;
  std::uint8_t mode = 0;  // the entry's way of spawning
};

struct CloneMark {
  EntityId unit;
  std::int32_t level = 0;
  std::uint16_t card = 0;  // the clone spell's row
};

// A container whose units come out at its point.
struct FuseRelease {
  std::int32_t level = 0;
  Vec2 at;
  std::uint16_t card = 0;
  Team team = Team::Blue;
};

// An area a landing casts at its point; with a code, the card's evolved area that code names
// (a buff area), bound to the source unit.
struct ReleasedArea {
  std::optional<EntityId> source;
  std::int32_t level = 0;
  Vec2 at;
  std::optional<std::uint8_t> code;
  std::uint16_t card = 0;
  Team team = Team::Blue;
};

struct Relocation {
  EntityId unit;
  Vec2 pos;
};

struct PhaseOutcomes {
  std::vector<LandingSpawn> landing_spawns;
  std::vector<PointSpawn> point_spawns;
  std::vector<Spell> new_spells;
  std::vector<CloneMark> clone_marks;
  std::vector<FuseRelease> fuse_releases;
  std::vector<Relocation> relocations;
  std::vector<ReleasedArea> released_areas;
  void clear() {
    landing_spawns.clear();
    point_spawns.clear();
    new_spells.clear();
    clone_marks.clear();
    fuse_releases.clear();
    relocations.clear();
    released_areas.clear();
  }
};

}  // namespace kobrant
