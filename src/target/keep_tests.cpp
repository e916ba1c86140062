// The keep and drop tests of the Target phase's decision chain; each a pure function of the
// entity store and the calibration.
#include "card/card_db.hpp"
#include "target/targeting.hpp"

namespace kobrant {

bool keeps_locked_target(const TargetCtx& ctx, std::uint32_t h, EntityId t) {
  if (ctx.calib.doomed_drop_swing == DoomedDropSwing::Cancel) return false;
  if (!ctx.ents.is_live(t) || !ctx.doomed.has(t.index)) return false;
  TargetCtx clear = ctx;
  clear.doomed = SlotMask{};
  return can_target(clear, h, t.index, target_in_keep_reach(ctx, h, t.index));
}

std::int32_t cancel_hit_extension(const Entities& ents, const Calib& calib, std::uint32_t h) {
  if (is_crown_tower(ents.kind[h]) && calib.tower_cancel_range.kind == TowerCancelRange::Kind::Beyond)
    return calib.tower_cancel_range.beyond;
  return calib.cancel_hit_from_long_distance_range;
}

}  // namespace kobrant
