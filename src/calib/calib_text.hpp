#pragma once
// The debug texts of the calibration options that messages quote by name.
#include "calib/calib_types.hpp"
#include "fixed/debug_text.hpp"

namespace kobrant {

template <>
struct dbg::Decl<KnockStacking> {
  static constexpr auto value = dbg::names<KnockStacking>("VectorSum", "FirstWinsWhileActive");
};

template <>
struct dbg::Decl<KnockLaw> {
  static constexpr auto value = dbg::names<KnockLaw>("Client16402", "FixedDistance");
};

}  // namespace kobrant
