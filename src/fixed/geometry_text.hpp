#pragma once
// The debug text of the shared point and box.
#include "fixed/debug_text.hpp"
#include "fixed/rect.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

template <>
struct dbg::Decl<Vec2> {
  using R = Vec2;
  static constexpr auto value = dbg::record<R>("Vec2", KOBRANT_DEBUG_FIELD(x), KOBRANT_DEBUG_FIELD(y));
};

template <>
struct dbg::Decl<Rect> {
  using R = Rect;
  static constexpr auto value = dbg::record<R>("Rect", KOBRANT_DEBUG_FIELD(min), KOBRANT_DEBUG_FIELD(max));
};

}  // namespace kobrant
