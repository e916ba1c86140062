#pragma once
// Calibration overrides: a `Battle`'s own calibration, built from the compiled-in registry text
// with single keys' values replaced.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "calib/calib.hpp"

namespace kobrant {

struct CalibOverride {
  std::string name;  // section.KEY
  std::string json;  // the new value as JSON text
};

struct OverriddenCalib {
  Calib calib;
  // Each applied override, name and parsed value, in ascending byte order of the names.
  std::vector<std::pair<std::string, json::Value>> applied;
};

// Applies the overrides (names unique; the caller passes at least one) to the compiled-in
// registry text, in ascending byte order of their names, and builds the result.
std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::span<const CalibOverride> overrides);

// The same over a given registry text.
std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::string_view registry, std::span<const CalibOverride> overrides);

}  // namespace kobrant
