#pragma once
// How tests print the shared point, so that every test that compares points shows them alike.
#include <ostream>

#include "fixed/vec2.hpp"

namespace kobrant {
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace kobrant
