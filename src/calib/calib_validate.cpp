// Combinations of options the engine cannot run together, and the floors of the values it
// divides by, checked once every key is read and again on every battle's patched copy.
#include "calib/calib.hpp"
#include "calib/calib_limits.hpp"
#include "calib/calib_text.hpp"
#include "fixed/error.hpp"

namespace kobrant {

namespace {

// The values the engine divides by, steps with or counts down from, in the order the ledger's
// own checks test them: below the floor of its limit, a value is refused as an override past
// that limit is, by its key, or by its field when it comes in a snapshot's calibration copy.
struct Floor {
  std::string_view name;
  std::string_view path;
  std::optional<std::int32_t> value;
};

std::string below_floor(const Calib& c, CalibNames names) {
  const auto field = [&](CalibField f, std::int32_t v) {
    const CalibFieldInfo& info = kCalibFields[static_cast<std::size_t>(f)];
    // Unscaled, a key and the copy hold the same number.
    if (info.scale != 1) internal_failure(std::string(info.name) + " is scaled");
    return Floor{info.name, info.path, v};
  };
  const Floor floors[] = {
      field(CalibField::projectile_speed_to_subtiles_per_tick, c.projectile_speed_to_subtiles_per_tick),
      field(CalibField::knock_duration_ms, c.knock_duration_ms),
      field(CalibField::max_pushback_length, c.max_pushback_length),
      field(CalibField::tick_ms, c.tick_ms),
      field(CalibField::mana_regen_ms_1x, c.mana_regen_ms_1x),
      field(CalibField::mana_regen_ms_2x, c.mana_regen_ms_2x),
      Floor{"repath_interval_ticks", "pathfinding.REPATH_INTERVAL_TICKS.value", c.repath_interval_ticks},
      field(CalibField::path_cost_default, c.path_cost_default),
      field(CalibField::path_cost_road, c.path_cost_road),
      field(CalibField::path_cost_water, c.path_cost_water),
      field(CalibField::diag_num, c.diag_num),
      field(CalibField::diag_den, c.diag_den),
  };
  for (const Floor& f : floors) {
    const CalibLimit* limit = calib_limit_at(f.path);
    if (limit == nullptr) internal_failure("no limit for " + std::string(f.path));
    if (!f.value || *f.value >= limit->lo) continue;
    const std::string at = names == CalibNames::Copy ? "calib." + std::string(f.name) : std::string(f.path);
    return outside_limit(at, std::to_string(*f.value), limit->lo, limit->hi);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> Calib::validate(const Calib& c, CalibNames names) {
  auto refuse = [](std::string message) { return std::unexpected(std::move(message)); };
  if (c.tower_ladder_cap_level <= 0)
    return refuse("combat.TOWER_HITPOINT_LADDER.value.cap_level = " +
                  std::to_string(c.tower_ladder_cap_level) + " is not a tower level");
  // The engine runs client16402 with first_wins_while_active and fixed_distance with
  // vector_sum; the codes are laid out so that the two refused pairings have equal codes.
  if (static_cast<int>(c.knock_stacking) == static_cast<int>(c.knock_law))
    return refuse("knockback.STACKING = " + dbg::text(c.knock_stacking) +
                  " has no engine implementation under knockback.DISPLACEMENT_LAW = " + dbg::text(c.knock_law));
  if (c.variable_damage == VariableDamage::AttackProgressStages &&
      c.attack_cycle != AttackCycle::ProgressCredit)
    return refuse(
        "combat.VARIABLE_DAMAGE = client16402_attack_progress_stages has no engine implementation "
        "under combat.ATTACK_CYCLE other than progress_credit");
  if (c.load_first_hit == LoadFirstHit::LoadTimeFromDeployEnd &&
      c.attack_cycle != AttackCycle::ProgressCredit)
    return refuse(
        "combat.LOAD_FIRST_HIT = load_time_from_deploy_end has no engine implementation under "
        "combat.ATTACK_CYCLE other than progress_credit");
  if (c.attack_pushback == AttackPushback::LadderAwayFromTarget) {
    if (c.knock_law == KnockLaw::FixedDistance)
      return refuse(
          "knockback.ATTACK_PUSHBACK = ladder_away_from_target has no engine implementation "
          "under knockback.DISPLACEMENT_LAW other than client16402");
    if (c.attack_cycle != AttackCycle::ProgressCredit)
      return refuse(
          "knockback.ATTACK_PUSHBACK = ladder_away_from_target has no engine implementation "
          "under combat.ATTACK_CYCLE other than progress_credit");
  }
  if (auto floor = below_floor(c, names); !floor.empty()) return refuse(std::move(floor));
  // Past the ledger's own checks: the wait counts down in a 16-bit column from ticks - 1.
  if (c.post_kill_wait_ticks > 32768)
    return refuse("combat.POST_KILL_RETARGET_WAIT.value.ticks = " + std::to_string(c.post_kill_wait_ticks) +
                  " does not fit the 16-bit post-kill wait");
  return {};
}

}  // namespace kobrant
