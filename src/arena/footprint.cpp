// Building footprints under the footprint model.
#include "arena/arena.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"

namespace kobrant {

namespace {

// A square of half-side h around c, with both corners computed under checked arithmetic.
Rect square(Vec2 c, std::int32_t h) { return Rect{Vec2::checked_sub(c, {h, h}), Vec2::checked_add(c, {h, h})}; }

}  // namespace

// Circle and box models ignore king. The bitmap model returns the king block for king 0 or 1. For
// any other building it returns a square sized from r. Any king outside 0 to 2 fails.
Footprint Arena::building_footprint(arena_laws::FootprintModel model, Vec2 centre, std::int32_t r,
                                   int king) const {
  if (king < 0 || king > 2) internal_failure("king block index out of range");
  switch (model) {
    case arena_laws::FootprintModel::CollisionRadiusCircle:
      return Footprint::circle(centre, r);
    case arena_laws::FootprintModel::TileSizeOverrideBox:
      return Footprint::box(square(centre, r));
    case arena_laws::FootprintModel::StaticBitmap:
      break;
  }
  if (king < 2) {
    if (static_cast<std::size_t>(king) >= king_blocks.size()) internal_failure("king block index out of range");
    return Footprint::box(king_blocks[static_cast<std::size_t>(king)]);
  }
  // The radius rounded up to whole half-tile cells.
  const std::int32_t h = checked_mul(checked_add(r, cell - 1) / cell, cell);
  return Footprint::box(square(centre, h));
}

}  // namespace kobrant
