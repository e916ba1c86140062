// Combinations of options the engine cannot run together, checked once every key is read and
// again on every battle's patched copy.
#include "calib/calib.hpp"
#include "calib/calib_text.hpp"

namespace kobrant {

std::expected<void, std::string> Calib::validate(const Calib& c) {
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
  if (!(c.projectile_speed_to_subtiles_per_tick > 0 && c.knock_duration_ms >= 0 &&
        c.max_pushback_length > 0))
    return refuse(
        "calibration.json: non-positive projectile speed / pushback cap or negative knockback "
        "duration");
  if (!(c.tick_ms > 0 && c.mana_regen_ms_1x > 0 && c.mana_regen_ms_2x > 0) ||
      (c.repath_interval_ticks && *c.repath_interval_ticks <= 0))
    return refuse("calibration.json: non-positive tick / regen / repath value");
  if (!(c.path_cost_default > 0 && c.path_cost_road > 0 && c.path_cost_water > 0 &&
        c.diag_num > 0 && c.diag_den > 0))
    return refuse("calibration.json: non-positive pathfinding cost or diagonal ratio");
  // Past the ledger's own checks: the wait counts down in a 16-bit column from ticks - 1.
  if (c.post_kill_wait_ticks > 32768)
    return refuse("combat.POST_KILL_RETARGET_WAIT.value.ticks = " + std::to_string(c.post_kill_wait_ticks) +
                  " does not fit the 16-bit post-kill wait");
  return {};
}

}  // namespace kobrant
