#include "calib/calib_unrun.hpp"

#include <string_view>

namespace kobrant {

std::optional<std::string> unrun_calib_arm(const Calib& c) {
  // Only the sequential move pass moves units; the frame-planned path arms are not built.
  const auto unrun = [](std::string_view key, std::string_view arm) {
    return std::string(key) + " = " + std::string(arm) + " is not simulated yet";
  };
  if (c.path_model != PathModel::Oracle2026)
    return unrun("pathfinding.ALGORITHM", CalibEnum<PathModel>::options[static_cast<std::size_t>(c.path_model)]);
  return std::nullopt;
}

}  // namespace kobrant
