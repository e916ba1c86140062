/*
 * Builds the shipped calibration once from the compiled-in text and derives each battle's
 * calibration from it. Option texts are parsed into codes. effective_calib then copies a battle's
 * own calibration, or the shipped one, writes the chosen options over it and validates the result
 * again. territory_model forces the shipped build before answering.
 */
#include "calib/calib_shipped.hpp"

#include "fixed/error.hpp"
#include "calib/calib_quote.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace kobrant {

Calib build_shipped_calib(std::string_view text) {
  auto built = Calib::from_json(text);
  // A build error becomes an internal failure rather than a returned error. Its message is quoted,
  // so control characters in it are escaped.
  if (!built) internal_failure("shipped calibration.json must parse: " + calib_quoted(built.error()));
  return std::move(*built);
}

const Calib& shipped_calib() {
  // A throwing initialiser leaves the static uninitialised, so a broken text fails every use.
  static const Calib shipped = build_shipped_calib(embedded::calibration_json);
  return shipped;
}

// Returns by value: a copy of the shared shipped calibration that the caller may change.
Calib shipped_calib_clone() { return shipped_calib(); }

void force_shipped_calib() { (void)shipped_calib(); }

namespace {

template <CalibEnumType E>
std::expected<void, std::string> parse_one(std::string_view name, std::optional<std::string_view> text,
                                           std::optional<E>& out) {
  // An absent option text leaves `out` empty and is not an error.
  if (!text) return {};
  auto code = option_code<E>(*text);
  if (!code)
    return std::unexpected(std::string(name) + " " + calib_quoted(*text) +
                           " has no engine implementation");
  out = *code;
  return {};
}

}  // namespace

std::expected<CalibOptions, std::string> parse_calib_options(
    std::optional<std::string_view> path_search, std::optional<std::string_view> ground_y_clamp,
    std::optional<std::string_view> ground_deploy_point,
    std::optional<std::string_view> death_spawn_pushback, std::optional<std::string_view> tap_snap) {
  CalibOptions o;
  // All five are parsed left to right as the braced list is built. The loop then returns the first
  // refusal in that order.
  for (auto r : {parse_one("path_search", path_search, o.path_search),
                 parse_one("ground_y_clamp", ground_y_clamp, o.ground_y_clamp),
                 parse_one("ground_deploy_point", ground_deploy_point, o.ground_deploy_point),
                 parse_one("death_spawn_pushback", death_spawn_pushback, o.death_spawn_pushback),
                 parse_one("tap_snap", tap_snap, o.tap_snap)})
    if (!r) return std::unexpected(std::move(r.error()));
  return o;
}

std::expected<Calib, std::string> effective_calib(const Calib* own, const CalibOptions& options) {
  // A null `own` falls back to the shipped calibration. Either way `c` is a copy, so neither
  // source changes.
  Calib c = own != nullptr ? *own : shipped_calib();
  if (options.path_search) {
    c.path_search = *options.path_search;
    // The trace-fitted search was fitted under the fixed-distance knockback and its companions.
    if (*options.path_search == PathSearch::TraceFittedAstar) {
      c.knock_law = KnockLaw::FixedDistance;
      c.knock_stacking = KnockStacking::VectorSum;
      c.knock_zero_vector = KnockZeroVector::CasterForward;
      c.attack_pushback = AttackPushback::None;
    }
  }
  if (options.ground_y_clamp) c.formation_ground_y_clamp = *options.ground_y_clamp;
  if (options.ground_deploy_point) c.formation_ground_deploy_point = *options.ground_deploy_point;
  if (options.death_spawn_pushback) c.death_spawn_pushback = *options.death_spawn_pushback;
  if (options.tap_snap) c.placement_tap_snap = *options.tap_snap;
  // Validation runs after every option is written, because an option can create a pairing that
  // validate refuses.
  if (auto ok = Calib::validate(c); !ok) return std::unexpected(std::move(ok.error()));
  return c;
}

std::string_view territory_model() {
  force_shipped_calib();
  return CalibEnum<TerritoryModel>::options[0];
}

}  // namespace kobrant
