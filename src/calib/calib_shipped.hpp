#pragma once
// The shipped calibration, built once per process from the compiled-in text, and the
// calibration each new battle runs under.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "calib/calib.hpp"

namespace kobrant {

// Built on first use, under the runtime's one-time initialisation, and never changed after.
// A compiled-in text the engine cannot build is an internal failure on every use.
const Calib& shipped_calib();
Calib shipped_calib_clone();
void force_shipped_calib();

// The shipped-calibration build itself: an internal failure "shipped calibration.json must
// parse: ..." when the text does not build.
Calib build_shipped_calib(std::string_view text);

// The five per-object law choices a `Battle` may make, each written over its field.
struct CalibOptions {
  std::optional<PathSearch> path_search;
  std::optional<FormationGroundYClamp> ground_y_clamp;
  std::optional<FormationGroundDeployPoint> ground_deploy_point;
  std::optional<DeathSpawnPushback> death_spawn_pushback;
  std::optional<PlacementTapSnap> tap_snap;
};

// Reads the five options from their option texts (absent stays absent), in this order, refusing
// an unlisted text with "path_search {} has no engine implementation" and the like (quoted).
std::expected<CalibOptions, std::string> parse_calib_options(
    std::optional<std::string_view> path_search, std::optional<std::string_view> ground_y_clamp,
    std::optional<std::string_view> ground_deploy_point,
    std::optional<std::string_view> death_spawn_pushback, std::optional<std::string_view> tap_snap);

// A copy of the object's own calibration, or of the shipped one, with the options written over
// it and validated again.
std::expected<Calib, std::string> effective_calib(const Calib* own, const CalibOptions& options);

// The one territory model the engine implements; forces the shipped calibration first.
std::string_view territory_model();

}  // namespace kobrant
