// Riders on their mounts: the Move phase's first step puts every attached rider where its
// mount's move of the previous tick left it, before anything in the phase moves the mount.
#include "move/riders.hpp"

#include "fixed/checked.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

Vec2 offset_in_mount_frame(Vec2 o, Vec2 f) {
  if (o == Vec2{}) return {};
  const std::int64_t x = checked_add(checked_mul<std::int64_t>(o.x, f.y), checked_mul<std::int64_t>(o.y, f.x)) / 256;
  const std::int64_t y = checked_sub(checked_mul<std::int64_t>(o.y, f.y), checked_mul<std::int64_t>(o.x, f.x)) / 256;
  return Vec2{checked_cast<std::int32_t>(x), checked_cast<std::int32_t>(y)};
}

void BattleState::carry_riders() {
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto attached_to = ents.attached_to.view(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    // A rider whose mount died or was replaced stays where it stands.
    if (!alive[r] || !attached_to[r] || !ents.is_live(*attached_to[r])) continue;
    const EntityId mount = *attached_to[r];
    const std::uint32_t m = mount.index;
    // The facing the previous tick left, for a mount that lays its riders on an arc.
    Vec2 f = ents.facing[m];
    for (const MountFacing& noted : scratch.mount_facings) {
      if (noted.slot == m && noted.generation == mount.generation) {
        f = noted.facing;
        break;
      }
    }
    const auto arc = card_of(ents.card[m]).attach_on_arc ? offset_on_mount(r, m, f) : std::nullopt;
    const Vec2 o = arc ? *arc : offset_in_mount_frame(ents.attach_offset[r], f);
    // A mount at an edge would carry its riders past it.
    ents.pos[r] = arena.held_inside(Vec2::checked_add(ents.pos[m], o));
    if (ents.attack_phase[r] == AttackPhase::Idle) ents.facing[r] = ents.facing[m];
  }
}

}  // namespace kobrant
