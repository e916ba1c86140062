// Riders created on their mount: each stands on its place of the arc behind the mount (or on
// the mount's centre) and is attached to it.
#include "card/card_db.hpp"
#include "card/level.hpp"
#include "formation/spawn_points.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

// Returns nullopt when the mount's card has no attach or no attach radius. spawn_riders then uses
// a zero offset, which puts the rider on the spawn point.
std::optional<Vec2> BattleState::rider_arc_offset(std::uint32_t mount, std::uint16_t rider_card, std::int32_t k,
                                                  Vec2 facing) const {
  const CardDef& mount_card = def_of(ents.card[mount]);
  if (!mount_card.attach || !mount_card.attach->radius) return std::nullopt;
  const std::int32_t n = mount_card.attach->number;
  const CardDef& rider = def_of(rider_card);
  // A count of 0 or 1 becomes an arc of 1 place, and larger counts pass through unchanged. The
  // rider's own spawn angle shift and maximum angle shape the arc for place k.
  return kobrant::rider_arc_offset(calib.rider_offset_law, RiderArc{std::max(n, 1) < 2 ? 1 : n, *mount_card.attach->radius},
                                   rider.formation.spawn_angle_shift_deg, rider.formation.spawn_max_angle_deg, k,
                                   facing);
}

std::expected<void, std::string> BattleState::spawn_riders(EntityId mount, std::int32_t count, std::uint16_t rider_card,
                                                           Team team, std::int32_t level, std::int32_t x,
                                                           std::int32_t y) {
  const std::uint32_t m = mount.index;
  // The level comes from the mount's card and the given level. A failure returns before any rider
  // is made.
  const auto rider_level = unit_level(db(), ents.card[m], rider_card, std::nullopt, level);
  if (!rider_level) return std::unexpected(rider_level.error());
  for (std::int32_t i = 0; i < count; ++i) {
    const Vec2 off = rider_arc_offset(m, rider_card, i, ents.facing[m]).value_or(Vec2{});
    const std::uint16_t source = ents.source[m];
    // The source is the mount's own source when it has one, else the mount's card. It is set again
    // before every rider.
    spawn_source = source == kNoCard ? ents.card[m] : source;
    const Vec2 at = Vec2::checked_add(Vec2{x, y}, off);
    auto rider = spawn_now(team, rider_card, *rider_level, at.x, at.y, EntityKind::Troop, true);
    if (!rider) return std::unexpected(std::move(rider.error()));
    ents.attached_to[rider->index] = mount;
    // The arc offset is already in the rider's spawn position, so its attach offset starts at
    // zero.
    ents.attach_offset[rider->index] = Vec2{};
  }
  // Lockstep runs once, after every rider exists.
  if (calib.rider_deploy == RiderDeploy::MirrorMount) rider_deploy_lockstep();
  return {};
}

}  // namespace kobrant
