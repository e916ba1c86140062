// The units a dart poison's hit takes, one at a time in slot order, so the caller can stop or go
// on where it left off.
#include "combat/combat.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

std::optional<EntityId> poison_victims(const Entities& ents, std::uint32_t& slot, Team team, Vec2 point,
                                       std::int32_t radius, bool hits_air, bool hits_ground) {
  for (; slot < ents.slot_count(); ++slot) {
    const std::uint32_t s = slot;
    if (!ents.alive[s] || ents.team[s] == team || ents.hp[s] <= 0) continue;
    // A flier brought down to the ground is taken as a ground unit.
    if (ents.in_air(s) ? !hits_air : !hits_ground) continue;
    if (dist2(ents.pos[s], point) > square64(std::int64_t{radius} + ents.radius[s])) continue;
    ++slot;
    return ents.id_of(s);
  }
  return std::nullopt;
}

}  // namespace kobrant
