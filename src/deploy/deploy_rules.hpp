#pragma once
// Small rules of the deploy path shared by the check, the placement and the play.
#include <cstdint>

#include "card/card_def.hpp"
#include "calib/calib.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

inline constexpr std::int32_t kTile = fixed::kSubtilesPerTile;

// A spell whose placement is troop territory off buildings, relocated like a troop.
bool places_as_troop(const Calib& calib, const CardDef& card);
// A troop laid in a line keeps its own placement law.
bool lays_a_line(const CardDef& card);
// Whether a card that places as a troop is moved off own towers, buildings or live bottles.
bool relocates_taps(const Calib& calib);
// The variant of the card's spell shape, when it has one of that kind.
template <class S>
const S* spell_shape(const CardDef& card) {
  return card.spell ? card.spell->shape.get<S>() : nullptr;
}

// Footprint tiles of a radius: ceil(2r / tile) + 1.
std::int32_t footprint_tiles(std::int32_t radius);
// The one-tile (or n-tile) box centred on a point.
Rect box_around(Vec2 centre, std::int32_t tiles);
// Positive-area overlap; boxes that only touch do not overlap.
constexpr bool overlaps_open(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
// a comes strictly earlier than b going clockwise from -y.
bool clockwise_before(Vec2 a, Vec2 b);

}  // namespace kobrant
