#pragma once
// The debug text of a side, as messages quote it: "Blue" or "Red", unquoted.
#include "entity/enums.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

template <>
struct dbg::Decl<Team> {
  static constexpr auto value = dbg::names<Team>("Blue", "Red");
};

}  // namespace kobrant
