#pragma once
// The path arms that walk units, for the tests that run a battle under each: the sequential pass
// first, then every planned walk, each with the calibration edit that picks it.
#include <iterator>
#include <span>

#include "calib/calib.hpp"

namespace kobrant::path_arms {

struct Arm {
  const char* name;
  void (*edit)(Calib&);
};

inline constexpr Arm kArms[] = {
    {"sequential pass", [](Calib&) {}},
    {"lane flow", [](Calib& c) { c.path_model = PathModel::LaneFlow; }},
    {"grid A*", [](Calib& c) { c.path_model = PathModel::GridAStar; }},
    {"diagonal", [](Calib& c) { c.path_model = PathModel::Post2025Diagonal; }},
    {"trace-fitted A*", [](Calib& c) { c.path_search = PathSearch::TraceFittedAstar; }},
};

// The planned walks: every arm but the sequential pass.
inline constexpr std::span<const Arm> kPlannedWalks{std::begin(kArms) + 1, std::end(kArms)};

}  // namespace kobrant::path_arms
