// The calibration copy's keys in order, its value forms and every option enum's variant names,
// held as literals against what the writers write and the readers take: a round trip alone
// passes whatever a name says. Also the older laws a format-3 copy takes for keys it lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "snapshot/calib_copy_access.hpp"
#include "snapshot_calib_support.hpp"

namespace kobrant {
namespace calib_copy_names_test {

using namespace calib_copy_test;

// The value shapes a calibration field can take in the copy, as this test names them. copy_form
// maps each one onto the library's CopyForm, and the order test compares that against what
// calib_copy_fields reports. Only Option and Territory rows carry variant names, and only those
// two shapes are rewritten in EveryVariantIsWrittenAndReadByItsName.
enum Form { Int, Bool, IntOrNull, Code, Option, Territory, CancelRange, Triple, Pair, Percents, Names, CardValues, Text,
            Offsets };

// One expected field of the calibration copy. kRows lists these in the same order as the written
// JSON members and as calib_copy_fields, so the tests use one shared index i for kRows, the
// members and the field list. A row out of place fails the order test and also misaligns every
// other check that walks by index.
struct Row {
  // The exact JSON key, compared as a literal against the written member name and passed to
  // calib_field_index. A renamed key in the writers fails here even when a write-then-read round
  // trip would still pass.
  std::string_view key;
  // Checked against the field's reported CopyForm through copy_form. It also decides which rows
  // the variant test rewrites: only Option and Territory rows.
  Form form;
  // Read only for Option and Territory rows, through split. For example "Demoted NotDemoted" gives
  // index 0 Demoted and index 1 NotDemoted. Those rows must list at least one name, because the
  // variant test takes names.size() - 1 as the last index.
  std::string_view names = {};  // the variants in index order, split at blanks
  // Stays at -1 when no choice is pinned. TheCompiledInCalibrationsChoices skips negative values
  // and expects exactly 186 rows to carry one, so pinning or unpinning a row changes that count.
  // The value indexes the split names: 1 on flyer_goal_water means NotDemoted.
  int shipped = -1;             // the variant the compiled-in calibration picks, where listed
};

// Every field in declaration order.
const Row kRows[] = {
    {"tick_ms", Int},
    {"speed_to_subtiles_per_tick", Int},
    {"add_character_range_to_radius", Bool},
    {"extra_sight_range_to_crown_towers", Int},
    {"extra_sight_range_to_building", Int},
    {"range_extension_to_keep_target", Int},
    {"cancel_hit_from_long_distance_range", Int},
    {"preserve_target_if_hit_started", Bool},
    {"preserve_target_scope", Option, "AllAttackers ProjectileAttackersOnly"},
    {"projectile_hold_scope", Option, "EveryTick ClientTroopInAttack"},
    {"xpos_based_tower_targeting", Bool},
    {"melee_range_limit", Int},
    {"push_model", Code},
    {"separation_iterations", Int},
    {"footprint_model", Option, "CollisionRadiusCircle TileSizeOverrideBox StaticBitmap"},
    {"path_model", Code},
    {"repath_interval_ticks", IntOrNull},
    {"goal_target_position", Option, "StartOfTick CreationOrder"},
    {"flyer_goal_water", Option, "Demoted NotDemoted", 1},
    {"flyer_goal_buildings", Option, "Demoted NotDemoted", 1},
    {"path_cost_default", Int},
    {"path_cost_road", Int},
    {"path_cost_blocked", Int},
    {"path_cost_water", Int},
    {"path_cost_building", Int},
    {"path_cost_heuristic", Int},
    {"diag_num", Int},
    {"diag_den", Int},
    {"waypoint_arrive_radius", Int},
    {"waypoint_arrive_rule", Option, "SegmentProjection EuclidPostMove"},
    {"occluded_cells", Option, "Block Cost50", 1},
    {"heuristic_form", Option, "ChebyshevOverGoalSet OctileOverGoalSet", 0},
    {"tie_break", Option, "OrthoFirstPlaceholder RowMajor DiagFirst"},
    {"path_search", Option, "Client16402 TraceFittedAstar"},
    {"jump_water_hop", Option, "Client16402 WalkPricedWater", 0},
    {"jump_landing_contact", Option, "LandingTick NextTick"},
    {"death_damage_tick", Option, "NextTick Client15535DeathTick", 0},
    {"ladder_end_route", Option, "Client16402Dropped Client15535Kept", 0},
    {"fly_direct_paths", Option, "NotRead Read", 1},
    {"held_facing", Option, "Unchanged Client15535TowardWaypoint"},
    {"doomed_own_update", Option, "Walks Client15535KamikazeStays", 0},
    {"struck_contact_order", Option, "WholePass Client15535AfterStriker Client15535BeforePass"},
    {"kamikaze_death_contact", Option, "AsDoomed Client15535AvoidedNotPushed"},
    {"knocked_doomed_avoidance", Option, "Static Client15535KnockedMover"},
    {"avoidance_obstacle_tag", Option, "NotRead Client15535UnpushedObstacle"},
    {"mana_regen_ms_1x", Int},
    {"mana_regen_ms_2x", Int},
    {"mana_regen_ms_3x", Int},
    {"mana_triple_after_overtime_s", Int},
    {"hand_refill_ms", Triple},
    {"start_mana", Int},
    {"max_mana", Int},
    {"king_activate_time_ms", Int},
    {"battle_start_cooldown_ms", Int},
    {"regular_time_s", Int},
    {"overtime_s", Int},
    {"three_crown_instant_win", Bool},
    {"overtime_tiebreak", Option, "LowestTowerHpAbsolute LowestTowerHpFraction NoneDraw ClientHpDrain", 3},
    {"centre_lane_frame", Option, "EngineFrameTieRight OwnFrameTieLeft", 1},
    {"attract_base", Option, "EffectiveSpeed BaseSpeed", 1},
    {"attract_while_held", Option, "Pulled Skipped", 0},
    {"deploy_lockout_ticks", Int},
    {"tick_order", Option, "Client16402 LegacyMoveBeforeAttack ClientSequentialStrike"},
    {"dying_unit_visibility", Option, "CreationOrderBeforeVictim WholeTick ClientDoomedStatic"},
    {"mana_speed_up_remaining_s", Int},
    {"territory_model", Territory, "EnemyTowerNoDeployRects"},
    {"placement_snap_even", Option, "PlacerFrame Absolute"},
    {"placement_illegal_tap", Option, "RelocateFirstFittingRing RelocateNearestOverall Refuse"},
    {"relocation_tie_order", Option, "PlacerFrameFirstFound Client15535ArenaClockwise Client15535InterleavedRing"},
    {"placement_tap_snap", Option, "None TileCentre"},
    {"placement_troop_tower_taps", Option, "ClosedBlock HalfOpenRelocate", 1},
    {"placement_tower_tap_push", Option, "RingNearest Client16402AxisPush", 1},
    {"placement_live_bottle_taps", Option, "NotBlocked Client16402Relocate", 1},
    {"placement_troop_building_taps", Option, "NotRelocated AsTowerTap"},
    {"placement_spell_as_deploy_taps", Option, "SpellPoint TroopRelocation"},
    {"hook_buildings", Option, "TroopsOnly ClientPullSelf", 1},
    {"hook_landing", Option, "OnVictim ClientHookPoint", 1},
    {"attract_onset", Option, "AreaFirstTick ClientNextTick", 0},
    {"retarget_wait_while_held", Option, "RunsThrough ClientPaused"},
    {"retarget_wait_reach_loss", Option,
     "KillOnly ClientAfterReachLoss Client15535AfterReachLossCombo Client15535AfterReachLossVariableRows"},
    {"pass_kill_chase", Option, "StartOfPass Client15535ChaserReadsPass", 0},
    {"clone_copy_deploy", Option, "Deployed ClientOriginalRemaining", 0},
    {"scheduled_unit_first_update", Option, "NextTick ClientCreationTick"},
    {"illegal_spell_tap", Option, "Refuse ClampToLegalEdge", 0},
    {"illegal_troop_tap", Option, "Refuse Client15535ClampToLegalEdge", 0},
    {"attacking_unit_movement", Option, "Frozen SeparationOnly"},
    {"hovering_water_rule", Option, "Walker PricedWaterNoHop"},
    {"hide_rise_law", Option, "EngineRisingPhase Client16402SurfaceAttacking"},
    {"area_buff_source_binding", Option, "NotRead ClientSourceBound"},
    {"card_values", Option, "None Client16402", 1},
    {"card_value_overrides", CardValues},
    {"card_values_table", Text},
    {"attack_facing", Option, "Kept TowardTarget", 1},
    {"projectile_step", Option, "FractionCarry ClientNativeTruncated", 1},
    {"range_projectile", Option, "ToTarget StraightToRange", 1},
    {"projectile_y_offset", Option, "NotRead ClientForwardY"},
    {"projectile_collisions", Option, "NotRead ClientColumns"},
    {"random_delay_stream", Option, "EngineOwn Client15535BattleStream"},
    {"custom_first_projectile", Option, "NotRead ClientFirstOfVolley"},
    {"multiple_projectiles", Option, "One ClientFan"},
    {"multiple_targets", Option, "NotRead ClientBoltsPerTarget", 1},
    {"deploy_projectile", Option, "NotRead ClientOnLanding ClientOnLandingActionAt2", 2},
    {"spawn_projectile", Option, "NotRead ClientSparkFan", 1},
    {"non_homing_aim", Option, "FollowsTarget FixedAtFire", 1},
    {"doomed_target_drop", Option,
     "Keep ProjectileAttackers ProjectileAttackersRescan ProjectileAttackersWalkDrop", 3},
    {"doomed_drop_swing", Option, "Cancel ClientKeepInReach", 1},
    {"doomed_lane_tower", Option, "Standing ProjectileWalkersTakeKing WalkersTakeKing", 1},
    {"chase_drop_range", Option, "SightPlusRadii ClientSightMinus1000", 1},
    {"chase_hold_past_limit", Option, "InsideOnly Client15535TroopsKept"},
    {"knocked_target_hold", Option, "HeldWhileKnocked Client15535SightKeep"},
    {"slap_flight_targetability", Option, "Ground Client15535Airborne"},
    {"chase_drop_knocked", Option, "DropsKnocked ClientHoldsKnocked", 1},
    {"chase_drop_walking_away", Option, "AnyTarget ClientWalkingAway Client15535GrowingAway"},
    {"leaping_unit_targetability", Option, "Ground Airborne"},
    {"minimum_range", Option, "NotRead Client16402EdgeDistance", 1},
    {"variable_damage_walk_reach", Option,
     "RangePlusBothRadii Client16402NoOwnRadiusWalking Client15535NoOwnRadiusWalkingEveryRow"},
    {"held_unit_contact", Option, "OutOfThePass Client16402SpeedZeroUpdate", 1},
    {"held_unit_avoidance", Option, "Scanned Masked"},
    {"target_rank_distance", Option, "CentreMinusTargetRadius Client16402Centre"},
    {"equal_distance_tie", Option, "OwnFrameLowX OwnFrameHighX Client15535LaterCreated", 1},
    {"first_tower_pick", Option, "CurrentX ClientSpawnLane ClientSpawnLaneOwnFrame", 1},
    {"fallen_lane_tower_pick", Option, "CurrentX Client16402SpawnLaneKing"},
    {"tower_cancel_range", CancelRange, "Global Beyond"},
    {"hit_beyond_cancel_range", Option, "Damage NoDamage"},
    {"launch_beyond_cancel_range", Option, "Launched NotLaunched"},
    {"doomed_set_shots", Option, "EveryShot ClientHomingOnly", 1},
    {"death_spawn_route", Option, "SlideEnd ClientAtBirth", 1},
    {"death_spawn_segment", Option, "Refrozen ClientBirthFrozen"},
    {"deploying_heading", Option, "Kept Zeroed", 0},
    {"variable_damage", Option, "NotModelled AttackProgressStages", 1},
    {"load_first_hit", Option, "None LoadTimeFromDeployEnd", 1},
    {"load_first_hit_leave", Option, "RunsOn Client15535WindupRefunded"},
    {"attack_pushback", Option, "None LadderAwayFromTarget", 1},
    {"attack_combo", Option, "NotRead SequenceAcrossTargets", 1},
    {"combo_pushback", Option, "NotRead LadderFromAttackerHitTick Client15535LadderArmedAtHit", 1},
    {"special_hook", Option, "NotRead ClientHookDrag", 1},
    {"hook_drag_route", Option, "Kept Client16402Dropped", 1},
    {"waiting_heading", Option, "Kept Zeroed StaticObstacle", 2},
    {"zero_step_waypoint_test", Option, "Skipped Run"},
    {"avoidance_drop_segment", Option, "Refrozen Client16402Kept"},
    {"samepath_segment", Option, "Kept ClientRestarted", 1},
    {"release_timing", Option, "EndOfEventPhase NextSpawnPhase", 0},
    {"emission_water_turn", Option, "None SidewaysAwayFromCentre"},
    {"spawn_area_object_scope", Option, "MorphTargetsOnly EveryRow"},
    {"death_spawn_projectile", Option, "None ClientProjectile"},
    {"deploy_area_effect", Option, "None ClientAreaEffect", 1},
    {"deploy_area_effect_deploy_time", Option, "UnitDeployTime OneTickLonger"},
    {"post_kill_wait", Option, "None MeasuredList AttackFinish", 2},
    {"post_kill_wait_units", Names},
    {"post_kill_wait_ticks", Int},
    {"post_kill_wait_override_units", Names},
    {"dash_attack", Option, "None ClientDash"},
    {"dash_first_sight_trigger", Option, "NextTick FirstSightTick"},
    {"dash_pushback", Option, "NotRead ClientLadderFromLanding", 1},
    {"summon_fuse_start", Option, "UnitDeployLaw DeathBombFlight", 0},
    {"child_area_birth", Option, "OnParentFirstUpdate WithParent", 0},
    {"own_side_area_scope", Option, "AllKinds ExceptCrownTowers TroopsOnly", 0},
    {"strike_timer_leftover", Option, "Carried Dropped", 0},
    {"strike_hp_rank", Option, "CurrentHp MaxHp", 0},
    {"strike_reach", Option, "EdgeNowAndNext RadiusPlusTarget", 0},
    {"strike_area_end", Option, "AtLifeEnd WithLastStrike", 0},
    {"roll_first_step", Option, "OnLandingTick TickAfterLanding HitOnLandingTickStepAfter", 2},
    {"evo_copy_point", Option, "AheadOnly ClientAheadOutwardBehind", 1},
    {"evo_copy_count", Option, "AfterReap Client15535AtHit", 0},
    {"ring_creation_order", Option, "AscendingAngle ClientDescendingAngle"},
    {"life_state_wake_reach", Option, "BuildingsFurther Same", 0},
    {"life_state_wake_targets", Option, "TroopsAndBuildings TroopsOnly", 0},
    {"action_spawner_spawn_speed", Option, "Buffed NotApplied", 0},
    {"spawn_spawner_spawn_speed", Option, "TickMs Buffed"},
    {"life_state_first_update", Option, "CreationTick NextTick"},
    {"life_state_wave_point", Option, "OneDivision NormaliseThenRotate"},
    {"life_state_first_look_aim", Option, "PostMove StartOfTickOnFirstWave"},
    {"life_state_aim_repick", Option, "OnWave OnAimLost"},
    {"ability_unit_first_update", Option, "CreationTick NextTick"},
    {"waited_press_cast", Option, "StatusStart AfterMove", 1},
    {"dash_chain_cooldown_ms", IntOrNull},
    {"dash_chain_end", Option, "KeepLastTarget ClientNoTargetTwoTicks", 1},
    {"dash_chain_attack_cycle", Option, "Kept ClientRestartFromLoad"},
    {"dash_chain_pending", Option, "WaitForGroundCharacter ClientRunToCurrentTarget", 1},
    {"damage_reduction", Option, "NotRead TruncatedFloorOne TruncatedNoFloor CeilFloorOne"},
    {"idle_buff", Option, "NotRead OffAfterHitWhileAttacking", 1},
    {"invisibility", Option, "ClientUntilHit NotRead", 0},
    {"production_rate", Option, "FixedInterval ScaledWithElixirRate", 0},
    {"stun_pauses_production", Bool},
    {"mana_for_opponent_unit", Option, "MilliElixir Elixir", 0},
    {"omit_from_starting_hand", Option, "SwapWithFirstEligibleInQueue NotModelled"},
    {"interval_start_origin", Option, "PlacementCounter ActivationDeployTime", 0},
    {"rider_deploy", Option, "MirrorMount OwnDeployTime", 0},
    {"rider_targetable", Option, "UntargetableImmune TargetableDamageable", 0},
    {"deprioritized_target_buff", Option, "RescanOnLandingKeepProgress RankLastOnly NotRead"},
    {"explicit_offsets_frame", Option, "OwnerFrameNegated OwnerFrameNegatedSide1LeftLaneXMirror"},
    {"attack_select_moment", Option, "AtSwingStart AtFire"},
    {"attack_select_range", Option, "RangePlusBothRadii CentreDistance"},
    {"variant_trigger_compare", Option, "AtLeast GreaterThan"},
    {"apply_buff_before_damage", Option, "LandsOnAUnitTheHitKills SurvivorsOnly"},
    {"buff_death_spawn_deploy", Option, "UnitDeployTime Zero"},
    {"buff_death_spawn_level", Option, "SourceLevel VictimLevel"},
    {"buff_death_spawn_point", Option, "SameLocationOrVictimForward DeathPosition"},
    {"crown_per_hit_scaling", Option, "LevelScaled Unscaled"},
    {"area_spawned_area_start", Option, "OnParentFirstUpdate WithParent", 0},
    {"area_projectile_ignore_buildings", Option, "ProjectileRow AreaRow"},
    {"strike_due", Option, "ClockAtOrBelowZero ClockBelowZero"},
    {"enchant_collect_delay_origin", Option, "FromCreation AtDeployEnd"},
    {"enchant_launch_delay", Option, "BuffDelayCeilPlusOne BuffDelayCeil AtPick"},
    {"enchant_pick_reach", Option, "Centre7550 Centre7000 Centre7750", 0},
    {"enchant_pick_order", Option, "NearestThenTeamSeq Creation", 0},
    {"enchant_slots", Option, "HeldAtOnce FreshPick", 0},
    {"enchant_empty_pick", Option, "RetryEachTick RestartCooldown", 0},
    {"enchant_cooldown_origin", Option, "FromLaunch FromPick"},
    {"enchant_stun_at_pick", Option, "PickWaitsForStunEnd TimerPauses Ignored"},
    {"enchant_bonus_attacks", Option, "EveryThirdFromEnchant FirstThree"},
    {"enchant_bonus_level", Option, "Instigator Carrier Flat"},
    {"enchant_multiplier", Option, "Level1ThenScaled OfScaled"},
    {"enchant_splash_bonus", Option, "EveryVictim PrimaryTargetOnly"},
    {"enchant_crown_bonus", Option, "CrownColumn AddedWithAttackerPercent"},
    {"enchant_instigator_death", Option, "FinishAfter EndsAtDeath"},
    {"enchant_buff_range_check", Option, "AtArrival NotChecked", 0},
    {"reflect_attack", Option, "NotRead ClientReflectStun", 1},
    {"transform_compare", Option, "AtOrBelow StrictlyBelow"},
    {"transform_timing", Option, "OwnUpdate CrossingTickResolve", 0},
    {"transform_attack_state", Option, "KeepUnlessResetTarget ResetAlways"},
    {"transform_redeploy", Option, "None NewRowDeployTime"},
    {"fall_grounding", Option, "StatusRebind Client15535LateKeptWalk", 0},
    {"cage_captive_shots", Option, "AfterShotsHiddenOnSnap Client15535BeforeShotsHiddenAfterSnap", 0},
    {"load_first_hit_kill_wait", Option, "Waits Client15535Skipped"},
    {"shot_at_hiding_building", Option, "Dropped Client15535Lands"},
    {"dash_chain_immunity", Option, "None Client15535WholeChain"},
    {"ghost_pair_first_frame", Option, "Targetable Client15535Untargetable"},
    {"evo_chain_hop_wait", Option, "AtOnce Client15535TwoTicks", 0},
    {"attract_water_edge", Option, "WalkRule Client15535PullStops", 0},
    {"cast_hold_heading", Option, "Counted Client15535NotCounted", 0},
    {"death_bomb_timing_scope", Option, "Containers Client15535EveryBomb"},
    {"chase_drop_measure", Option, "MaxAbs Client15535LaneDy", 0},
    {"load_timer_target_loss", Option, "RunsOn Client15535StandsAfterWalkLoss Client15535StandsWhileHeld"},
    {"hook_release", Option, "FreeNextTick ClientIdleTick", 1},
    {"snipe_repick", Option, "NearestAhead Client15535LastTargetFirst", 0},
    {"jump_landing_scope", Option, "MovePass Client15535WholeTick", 0},
    {"held_waypoint_test", Option, "NotRun Client15535Run", 0},
    {"spectral_first_update", Option, "None Client15535SameTick Client15535SameTickApart"},
    {"scan_reach", Option, "SightExtraMaxRadius Client15535PlusOwnRadius"},
    {"dismount_leap_step", Option, "RebindFirst Client15535LeapLandsFirst", 0},
    {"dismount_hop_water", Option, "KeepWater Client15535LandRowCentre", 0},
    {"dismount_mount_birth", Option, "FittedOffset Client15535HeroPoint"},
    {"clone_offset", Option, "OwnerAxisSlideOverHold Client15535ColumnEdgeSlide", 0},
    {"spectral_birth_point", Option, "SoldierPoint Client15535WaterNudge"},
    {"clone_hold_deploy", Option, "HoldTime Client15535CoversDeploy", 0},
    {"timed_jump_blow_stop", Option, "FliesToGoal Client15535StopsAtBlow"},
    {"first_hit_buff_countdown", Option, "LandingTick Client15535FromNextTick"},
    {"line_centre_search", Option, "RingCornerWalk Client15535InterleavedFirstRing", 0},
    {"cage_release_scan", Option, "Stunned Client15535ScansWhileHeld", 0},
    {"guard_charge_step", Option, "Rescaled Client15535SubstepsToAim", 0},
    {"siege_reset_hold", Option, "NextTick Client15535TwoTickHold", 0},
    {"death_ring_direction", Option, "TargetFirst Client15535WalkStep Client15535Facing"},
    {"dismount_mount_acquire", Option, "AtOnce Client15535EighthFrame"},
    {"death_bomb_avoidance", Option, "None Client15535StaticBlocker"},
    {"ramp_grace_move", Option, "PointChanged Client15535OwnWalk", 0},
    {"ramp_stun_restart", Option, "Paused Client15535Restart", 0},
    {"dismount_mount_hold_body", Option, "Collides Client15535NoBody"},
    {"knocked_lost_target", Option, "HeldNone Client15535Rescans"},
    {"slap_flight_sight_hold", Option, "Held Client15535LetGo"},
    {"death_blow_victim_reap", Option, "NextTick Client15535SameReap"},
    {"combo_step_offset", Option, "Unrotated Client15535HeldOffset", 0},
    {"doomed_read_in_pass", Option, "StartOfPass Client15535AtTurn", 0},
    {"net_cast_window", Option, "TargetHold Client15535ShotWindow", 0},
    {"attract_contact_mean", Option, "AfterMean Client15535InMean"},
    {"tomb_monster_step_scope", Option, "EveryPress Client15535TombStanding"},
    {"tomb_press_spawn_first_update", Option, "PostMove Client15535StartOfTick"},
    {"dash_range_target_point", Option, "StartOfTick Client15535PassPoint"},
    {"hero_tomb_emission_nudge", Option, "None Client15535RightOne"},
    {"dash_chain_aim", Option, "TargetCentre Client15535GoalCell", 0},
    {"kamikaze_launch_pass", Option, "Buffered Client15535GoneAtLaunch Client15535LauncherReadsStart"},
    {"straight_shot_building_reach", Option, "Circle Client15535RoundedSquare"},
    {"press_route", Option, "Kept Client15535Replanned Client15535ReplannedWithDash", 0},
    {"spin_begin", Option, "PressTick Client15535NextTick"},
    {"line_frame", Option, "Rotation Client15535YReflection"},
    {"troop_relocation_tie_order", Option, "PlacerFrameFirstFound Client15535ArenaClockwise"},
    {"first_step_dying_contact", Option, "Pushed Client15535AvoidanceOnly"},
    {"chain_landed_body", Option, "LandedBody Client15535NoBodyToEnd", 0},
    {"chase_rescan_pass_over", Option, "DropTick Client15535RecedingLaneWalk Client15535RecedingOrBehind"},
    {"direct_hit_buff_countdown", Option, "ResolveLanding Client15535LandingTick"},
    {"soul_point_base", Option, "PreMove Client15535PostMove", 0},
    {"walking_keep_reach", Option, "OwnRadius Client15535WalkingReach"},
    {"net_initial_cooldown", Option, "AfterDeploy Client15535FromCreation"},
    {"chase_hold_scope", Option, "EveryHolder Client15535WalkersOnly", 0},
    {"warp_hiding", Option, "Arrival Client15535FirstStep", 0},
    {"lost_target_swing", Option, "Cancelled Client15535RunsOnInReach", 0},
    {"evo_chain_shot_launch", Option, "FireTick Client15535NextTick"},
    {"action_group_spawn_order", Option, "Listed Client15535Reversed"},
    {"evo_chain_hop_reach", Option, "Inclusive Client15535Strict", 0},
    {"deflect_contact", Option, "Hidden Client15535Pushes", 0},
    {"deflect_stay_time", Option, "ActiveTime Client15535TickShort", 0},
    {"held_shot_test", Option, "Tested Client15535Untested", 0},
    {"held_press_route", Option, "Kept Client15535Replanned", 0},
    {"thrown_unit_death_blow", Option, "Reached Client15535Unreached"},
    {"spectral_parent_blocker", Option, "None Client15535Static Client15535StaticWalkerGroup"},
    {"heal_pulse_landing", Option, "AfterHits Client15535BeforeBufferedHits", 0},
    {"recoil_route", Option, "Kept Client15535Replanned", 0},
    {"ladder_path_request", Option, "LadderEnd Client15535OnLadder Client15535OnRelease"},
    {"soul_offset_rounding", Option, "Floor Client15535TowardZero"},
    {"far_shot_select_moment", Option, "AsAttackSelect Client15535AtLoadStart"},
    {"evo_chain_hop_first_step", Option, "NextTick Client15535CreationTick"},
    {"launch_beyond_position", Option, "StartOfTick Client15535AfterMove"},
    {"net_launch", Option, "ExtraAndWait Client15535EdgeNextTick"},
    {"line_lane", Option, "Tap Client15535LineCentre"},
    {"death_bomb_obstacle", Option, "None Client15535FusedBuilding"},
    {"troop_lifetime", Option, "SameAsBuildings ExpiryAtLifetime", 0},
    {"parry_hits", Option, "GroundMelee Melee"},
    {"parry_pick", Option, "FirstCreatedAttacker LargestAmount"},
    {"parry_self", Option, "AttackRestart None"},
    {"parry_cooldown_start", Option, "ParryTick LockEnd"},
    {"parry_ready_at", Option, "Spawn DeployEnd", 0},
    {"sub_actions_delay", Option, "FromGroupStart Cumulative", 0},
    {"sub_tick_delay_rounding", Option, "FloorFromCreation CeilToTick"},
    {"team_y_direction", Option, "AgainstForward Forward", 0},
    {"scheduled_spawn_invalid_point", Option, "ClampKeepWater ClampThenEjectToLand"},
    {"relative_spawn_offset", Option, "HalfTileOwnerLeft TilesOwnerFrame"},
    {"death_fuse_start", Option, "OneTickHop NextTick", 0},
    {"rider_offset_law", Option, "ArcBehindMount MountCentre", 0},
    {"rider_dismount_point", Option, "MountPositionPlusOffset RiderPosition"},
    {"clone_level", Option, "SpellLevel OriginalLevel"},
    {"clone_copy_buffs", Option, "CopiedExceptNotCloned None", 0},
    {"clone_death_spawns", Option, "ClonedAtCloneHitpoints Ordinary", 0},
    {"clone_hitpoints", Pair},
    {"air_to_ground_window", Option, "TotalPlusBothTransitions TotalDuration"},
    {"projectile_speed_to_subtiles_per_tick", Int},
    {"crown_rounding", Option, "CeilKeptShare Floor RoundHalfUp"},
    {"aoe_hit_test", Option, "EdgeInclusive CentreInRadius"},
    {"crown_tower_spell_reach", Option, "AoeHitTest Square1000Strict"},
    {"barrage_reach", Option, "Centre2500 DataRadiusEdge", 1},
    {"building_spell_reach", Option, "AoeHitTest SquareRadiusStrict"},
    {"spell_as_deploy_launch", Option, "AirborneFromBehind AirborneFromTapForward InstantRollAtTap", 0},
    {"rolling_hit_shape", Option, "RectVsCircleEdge RectContainsCentre ClientMaxYEdgeOpen", 2},
    {"spawning_spell_water", Option, "RefuseTouchingWater Anywhere", 0},
    {"knock_law", Option, "Client16402 FixedDistance"},
    {"knock_stacking", Option, "VectorSum FirstWinsWhileActive", 1},
    {"max_pushback_length", Int},
    {"knock_duration_ms", Int},
    {"knock_zero_vector", Option, "CasterForward Client16402XByIdParity NoPush", 1},
    {"knock_attack_reset", Option, "ResetAttackKeepTarget ResetWindupKeepTarget ResetWindupClearTarget", 0},
    {"push_load_timer", Option, "ResetToLoadTime ClientRunsOn", 1},
    {"knock_affects_deploying", Bool},
    {"knock_direction_rolling", Option,
     "RadialFromCentre TravelDirection RadialFromContactPoint RadialFromTickEndCentre", 3},
    {"projectile_spawn_formation", Option, "EngineGrid CountRingTight"},
    {"knock_rolling_contact_radius", Int},
    {"stun_attack_timer", Option, "Pause Reset", 0},
    {"stun_retarget_on_resume", Bool},
    {"stun_clears_target", Option, "Kept ClientCleared"},
    {"resume_retarget_windup", Option, "Cancel Carry", 1},
    {"retarget_progress", Option, "ResetAlways KeepWhenDead KeepWhenDeadOrInReach"},
    {"corpse_switch_reach", Option, "KeepsAny ClientInReachOnly"},
    {"buff_expiry", Option, "CeilFromNextTick OneTickShort"},
    {"same_buff_reapply", Option, "RefreshMax Replace", 0},
    {"stun_pauses_deploy", Bool},
    {"stun_pauses_building_lifetime", Bool},
    {"stun_pauses_king_activation", Bool},
    {"hide_starts_hidden", Bool},
    {"hide_rise_trigger", Option, "EnemyInSightRange EnemyInAttackRange", 0},
    {"hide_targetable_while_rising", Bool},
    {"hide_hidden_immune", Bool},
    {"hide_delay_meaning", Option, "IdleTimeWithoutTarget TimeSinceLastShot", 0},
    {"spawner_first_wave", Option, "AfterStartTimeOrImmediately AfterOnePause"},
    {"spawner_start_time_origin", Option, "FromActivation FromPlacement", 0},
    {"spawner_pause_anchor", Option, "AfterLastUnit AfterFirstUnit", 0},
    {"spawner_timer_leftover", Option, "Dropped Carried", 1},
    {"death_spawn_at_emission", Option, "None MeasuredList", 1},
    {"death_spawn_at_emission_units", Names},
    {"spawner_spawn_point", Option, "InFrontAtOwnRadius AtCentre ClientRoundedFacingDegree Client16402Measured", 2},
    {"spawner_stun_pauses", Bool},
    {"death_spawn_radius_default", Option, "OwnCollisionRadius Zero", 1},
    {"death_spawn_deploy_default", Option, "UnitOwnDeployTime Zero", 1},
    {"spawner_emission_timing", Option, "MovePhaseImmediate SpawnPhaseNextTick", 0},
    {"spawner_spawned_deploy_time", Option, "Zero UnitOwnDeployTime", 0},
    {"lifetime_hp_decay", Option, "LinearDrain ExpiryHit", 0},
    {"charge_range_unit", Option, "Centitiles Millitiles", 0},
    {"charge_accumulator", Option,
     "Client16402ProgressPermille WalkDeltaLength WalkDeltaTowardTarget NetMoveLength TimeMoving"},
    {"charge_multiplier_meaning", Option, "MovementWhenCharged MovementAlways AccumulationRate", 0},
    {"charge_progress_on_stop", Option, "Reset Hold", 0},
    {"charge_reset_on_attack", Bool},
    {"charge_reset_on_stun", Bool},
    {"charge_reset_on_knockback", Bool},
    {"charge_reset_on_retarget", Bool},
    {"charge_special_level_scaling", Option, "ScaleSpecialBase TwiceScaledDamage"},
    {"tower_ladder", Option, "GlobalsPercentPerLevelCompoundFloor CommonCardLadder", 0},
    {"tower_ladder_cap_level", Int},
    {"tower_hp_pct", Percents},
    {"tower_dmg_pct", Percents},
    {"formation_layout", Option, "Client16402 EngineGrid", 0},
    {"formation_deploy_stagger", Option, "Client16402 None", 0},
    {"formation_stagger_wait", Option, "Deploying Client16402", 1},
    {"formation_ground_y_clamp", Option, "Client16402DeployColumnRange DeployColumnRangeOwnFrame None", 0},
    {"formation_ground_deploy_point", Option, "Client16402OneUnit None"},
    {"lane_id_based_deploy_sequence", Bool},
    {"attack_range_rule", Option, "RangePlusBothRadii RangePlusTargetRadius", 0},
    {"attack_cycle", Option, "ProgressCredit WindupLoadTime", 0},
    {"charged_hit_timing", Option, "FirstAttackPassNoWindup AfterLoadTimeWindup", 0},
    {"projectile_launch", Option, "StartRadiusNextTick AttackerCentreSameTick"},
    {"launch_past_target", Option, "Clamped Client15535HomingUnclamped", 0},
    {"death_spawn_layout", Option, "FacingRing EngineGridWithinRadius FacingRingRounded", 2},
    {"death_spawn_ring_order", Option, "MemberZeroAtShift ClientOneStepOn"},
    {"death_ring_axis", Option, "RawDirection Client15535UnitHeading", 0},
    {"container_burst_push", Option, "None Client15535ContactPush"},
    {"death_spawn_pushback", Option, "NotRead ClientRingSlide"},
    {"death_slide_aim", Option, "CurrentRay FixedEndPoint", 1},
    {"death_slide_birth", Option, "SineTable StepTowardEnd", 1},
    {"death_slide_stop", Option, "OnReach MoveCount", 1},
    {"kamikaze_time", Option, "FlatDrainToZero FlatDrainThenExpire NotTaken", 0},
    {"death_bomb_spawn_timing", Option, "AtFuseEnd UnitsAtFuseEnd WithTheHit"},
    {"death_pushback", Option, "ContainersLadder NotRead EveryDeathBombLadder"},
    {"troop_death_pushback", Option, "NotRead Client15535Ladder"},
    {"spawned_unit_acquire_delay", Option, "None Client8thFrame Client8thFrameActionBuildings"},
    {"spawned_first_step", Option, "None SameTick"},
    {"first_step_dying", Option, "Hidden Seen", 1},
    {"death_ring", Option, "None ClientFixedRingListed", 1},
    {"death_ring_units", Names},
    {"spawn_pathfind", Option, "NotModelled Client16402ExplicitGoal", 1},
    {"spawn_pathfind_reach_from_speed", Bool},
    {"spawn_pathfind_start", Option, "KingCentreNoCreationStep KingCentreStepAtCreation"},
    {"spawn_pathfind_step", Option, "OneStep Client250Substeps"},
    {"spawn_pathfind_body", Option, "OrdinaryTroop Untouchable"},
    {"morph_birth_drain", Option, "None OneDrainStep", 1},
    {"spawn_pathfind_destination", Option, "OrdinaryGroundDeployPoint ClientTileCentreMorphFootprint"},
    {"buff_speed_composition", Option, "StrongestUpAndDown SingleMultiplierFloor", 0},
    {"hit_speed_buff", Option, "ProgressScaled None", 0},
    {"full_stop_buff_is_stun", Option, "StunTimer SpeedAndHitSpeedZero BuffOnly", 1},
    {"buff_pulse_amount", Option, "PerSecondTimesFrequency PerPulse ScaledPerSecondTimesFrequency", 2},
    {"buff_pulse_timing", Option, "AfterFirstPeriod OnApplication", 0},
    {"target_buff_on_splash", Option, "WholeSplash PrimaryTargetOnly", 0},
    {"pulsing_area_effect", Option, "FromLanding Delayed HitSpeedOffset", 2},
    {"pulsing_area_offsets", Offsets},
    {"stomp_schedule", Option, "MsClock TickIndexMod", 0},
};

// The older law a format-3 copy takes for a key it lacks: the value, then the fields.
const std::pair<std::string_view, std::string_view> kOlderLaws[] = {
    {"ActiveTime", "deflect_stay_time"},
    {"AfterDeploy", "net_initial_cooldown"},
    {"AfterHits", "heal_pulse_landing"},
    {"AfterLoadTimeWindup", "charged_hit_timing"},
    {"AfterMean", "attract_contact_mean"},
    {"AfterReap", "evo_copy_count"},
    {"AfterShotsHiddenOnSnap", "cage_captive_shots"},
    {"AheadOnly", "evo_copy_point"},
    {"AnyTarget", "chase_drop_walking_away"},
    {"AoeHitTest", "building_spell_reach crown_tower_spell_reach"},
    {"AreaFirstTick", "attract_onset"},
    {"Arrival", "warp_hiding"},
    {"AsAttackSelect", "far_shot_select_moment"},
    {"AsDoomed", "kamikaze_death_contact"},
    {"AscendingAngle", "ring_creation_order"},
    {"AtOnce", "dismount_mount_acquire evo_chain_hop_wait"},
    {"AttackerCentreSameTick", "projectile_launch"},
    {"Buffered", "kamikaze_launch_pass"},
    {"Cancel", "doomed_drop_swing"},
    {"Cancelled", "lost_target_swing"},
    {"Centre2500", "barrage_reach"},
    {"CentreMinusTargetRadius", "target_rank_distance"},
    {"Circle", "straight_shot_building_reach"},
    {"Clamped", "launch_past_target"},
    {"Client16402Dropped", "ladder_end_route"},
    {"Collides", "dismount_mount_hold_body"},
    {"CommonCardLadder", "tower_ladder"},
    {"Containers", "death_bomb_timing_scope"},
    {"Counted", "cast_hold_heading"},
    {"CreationTick", "ability_unit_first_update life_state_first_update"},
    {"CurrentRay", "death_slide_aim"},
    {"CurrentX", "fallen_lane_tower_pick first_tower_pick"},
    {"Damage", "hit_beyond_cancel_range"},
    {"Demoted", "flyer_goal_buildings"},
    {"Deployed", "clone_copy_deploy"},
    {"DropTick", "chase_rescan_pass_over"},
    {"Dropped", "shot_at_hiding_building"},
    {"DropsKnocked", "chase_drop_knocked"},
    {"EngineGrid", "formation_layout"},
    {"EngineGridWithinRadius", "death_spawn_layout"},
    {"EngineOwn", "random_delay_stream"},
    {"EngineRisingPhase", "hide_rise_law"},
    {"EveryHolder", "chase_hold_scope"},
    {"EveryPress", "tomb_monster_step_scope"},
    {"EveryShot", "doomed_set_shots"},
    {"EveryTick", "projectile_hold_scope"},
    {"ExtraAndWait", "net_launch"},
    {"FireTick", "evo_chain_shot_launch"},
    {"FittedOffset", "dismount_mount_birth"},
    {"FliesToGoal", "timed_jump_blow_stop"},
    {"Floor", "crown_rounding soul_offset_rounding"},
    {"FollowsTarget", "non_homing_aim"},
    {"FractionCarry", "projectile_step"},
    {"FreeNextTick", "hook_release"},
    {"Global", "tower_cancel_range"},
    {"Ground", "leaping_unit_targetability slap_flight_targetability"},
    {"Held", "slap_flight_sight_hold"},
    {"HeldNone", "knocked_lost_target"},
    {"HeldWhileKnocked", "knocked_target_hold"},
    {"Hidden", "deflect_contact first_step_dying"},
    {"HoldTime", "clone_hold_deploy"},
    {"Inclusive", "evo_chain_hop_reach"},
    {"InsideOnly", "chase_hold_past_limit"},
    {"KeepLastTarget", "dash_chain_end"},
    {"KeepWater", "dismount_hop_water"},
    {"KeepsAny", "corpse_switch_reach"},
    {"Kept",
     "dash_chain_attack_cycle held_press_route hook_drag_route press_route recoil_route samepath_segment "
     "stun_clears_target"},
    {"KillOnly", "retarget_wait_reach_loss"},
    {"KingCentreNoCreationStep", "spawn_pathfind_start"},
    {"LadderEnd", "ladder_path_request"},
    {"LandedBody", "chain_landed_body"},
    {"LandingTick", "first_hit_buff_countdown jump_landing_contact"},
    {"Launched", "launch_beyond_cancel_range"},
    {"LegacyMoveBeforeAttack", "tick_order"},
    {"Listed", "action_group_spawn_order"},
    {"MaxAbs", "chase_drop_measure"},
    {"MemberZeroAtShift", "death_spawn_ring_order"},
    {"MorphTargetsOnly", "spawn_area_object_scope"},
    {"MovePass", "jump_landing_scope"},
    {"NearestAhead", "snipe_repick"},
    {"NextTick",
     "dash_first_sight_trigger death_blow_victim_reap death_damage_tick evo_chain_hop_first_step "
     "scheduled_unit_first_update siege_reset_hold"},
    {"None",
     "attack_pushback card_values container_burst_push dash_chain_immunity death_bomb_avoidance "
     "death_bomb_obstacle death_ring death_spawn_projectile deploy_area_effect emission_water_turn "
     "formation_deploy_stagger formation_ground_deploy_point formation_ground_y_clamp "
     "hero_tomb_emission_nudge load_first_hit morph_birth_drain spawned_unit_acquire_delay "
     "spectral_first_update spectral_parent_blocker"},
    {"NotBlocked", "placement_live_bottle_taps"},
    {"NotModelled", "spawn_pathfind variable_damage"},
    {"NotRead",
     "area_buff_source_binding attack_combo avoidance_obstacle_tag combo_pushback custom_first_projectile "
     "damage_reduction dash_pushback death_spawn_pushback deploy_projectile fly_direct_paths idle_buff "
     "minimum_range multiple_targets projectile_collisions projectile_y_offset spawn_projectile "
     "special_hook troop_death_pushback"},
    {"NotRelocated", "placement_troop_building_taps"},
    {"NotRun", "held_waypoint_test"},
    {"OnReach", "death_slide_stop"},
    {"OnVictim", "hook_landing"},
    {"OnWave", "life_state_aim_repick"},
    {"One", "multiple_projectiles"},
    {"OneDivision", "life_state_wave_point"},
    {"OneStep", "spawn_pathfind_step"},
    {"OneTickShort", "buff_expiry"},
    {"OrdinaryGroundDeployPoint", "spawn_pathfind_destination"},
    {"OrdinaryTroop", "spawn_pathfind_body"},
    {"OutOfThePass", "held_unit_contact"},
    {"OwnFrameLowX", "equal_distance_tie"},
    {"OwnRadius", "walking_keep_reach"},
    {"OwnerAxisSlideOverHold", "clone_offset"},
    {"Paused", "ramp_stun_restart"},
    {"PlacerFrameFirstFound", "relocation_tie_order troop_relocation_tie_order"},
    {"PointChanged", "ramp_grace_move"},
    {"PostMove", "life_state_first_look_aim tomb_press_spawn_first_update"},
    {"PreMove", "soul_point_base"},
    {"PressTick", "spin_begin"},
    {"Pushed", "first_step_dying_contact"},
    {"RangePlusBothRadii", "variable_damage_walk_reach"},
    {"RangePlusTargetRadius", "attack_range_rule"},
    {"RawDirection", "death_ring_axis"},
    {"Reached", "thrown_unit_death_blow"},
    {"RebindFirst", "dismount_leap_step"},
    {"Refrozen", "avoidance_drop_segment death_spawn_segment"},
    {"Refuse", "illegal_troop_tap"},
    {"Rescaled", "guard_charge_step"},
    {"ResetToLoadTime", "push_load_timer"},
    {"ResetWindupKeepTarget", "knock_attack_reset"},
    {"ResolveLanding", "direct_hit_buff_countdown"},
    {"RingCornerWalk", "line_centre_search"},
    {"RingNearest", "placement_tower_tap_push"},
    {"Rotation", "line_frame"},
    {"RunsOn", "load_first_hit_leave load_timer_target_loss"},
    {"RunsThrough", "retarget_wait_while_held"},
    {"Scanned", "held_unit_avoidance"},
    {"SightExtraMaxRadius", "scan_reach"},
    {"SightPlusRadii", "chase_drop_range"},
    {"SineTable", "death_slide_birth"},
    {"SlideEnd", "death_spawn_route"},
    {"SoldierPoint", "spectral_birth_point"},
    {"SpellPoint", "placement_spell_as_deploy_taps"},
    {"Standing", "doomed_lane_tower"},
    {"StartOfPass", "doomed_read_in_pass pass_kill_chase"},
    {"StartOfTick", "dash_range_target_point launch_beyond_position"},
    {"Static", "knocked_doomed_avoidance"},
    {"StatusRebind", "fall_grounding"},
    {"StatusStart", "waited_press_cast"},
    {"Stunned", "cage_release_scan"},
    {"Tap", "line_lane"},
    {"TargetCentre", "dash_chain_aim"},
    {"TargetFirst", "death_ring_direction"},
    {"TargetHold", "net_cast_window"},
    {"Targetable", "ghost_pair_first_frame"},
    {"Tested", "held_shot_test"},
    {"TickMs", "spawn_spawner_spawn_speed"},
    {"ToTarget", "range_projectile"},
    {"TroopsOnly", "hook_buildings"},
    {"Unchanged", "held_facing"},
    {"UnitDeployTime", "deploy_area_effect_deploy_time"},
    {"Unrotated", "combo_step_offset"},
    {"WaitForGroundCharacter", "dash_chain_pending"},
    {"Waits", "load_first_hit_kill_wait"},
    {"WalkRule", "attract_water_edge"},
    {"Walker", "hovering_water_rule"},
    {"Walks", "doomed_own_update"},
    {"WholePass", "struck_contact_order"},
    {"WholeTick", "dying_unit_visibility"},
    {"WindupLoadTime", "attack_cycle"},
};

// Splits at each single space into views over the same characters, so the pieces stay valid only
// while the viewed text lives. Every input here is a string literal from the tables. An empty
// input gives an empty vector. A leading space or two spaces in a row would give an empty piece,
// so names must be separated by exactly one blank.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  // Each pass takes the text up to the next blank, or the whole rest when no blank is left, then
  // drops that piece and its blank. Tracing "A B": the first pass pushes A and leaves B; the
  // second finds no blank, pushes B and empties s, which ends the loop.
  while (!s.empty()) {
    auto blank = s.find(' ');
    out.push_back(s.substr(0, blank));
    // The npos guard is needed because npos + 1 wraps to 0, and substr(0) would hand back the
    // whole view again and loop forever. A trailing blank leaves s empty, so it adds no empty
    // piece.
    s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
  }
  return out;
}

// Maps the test's own Form onto the library's CopyForm, one to one, so the table does not depend
// on the library's enumerator names. For example Int becomes I32 and IntOrNull becomes
// NullableI32.
CopyForm copy_form(Form f) {
  switch (f) {
    case Int: return CopyForm::I32;
    case Bool: return CopyForm::Bool;
    case IntOrNull: return CopyForm::NullableI32;
    case Code: return CopyForm::Code;
    case Option: return CopyForm::Option;
    case Territory: return CopyForm::Territory;
    case CancelRange: return CopyForm::CancelRange;
    case Triple: return CopyForm::Triple;
    case Pair: return CopyForm::Pair;
    case Percents: return CopyForm::Percents;
    case Names: return CopyForm::Names;
    case CardValues: return CopyForm::CardValues;
    case Text: return CopyForm::Text;
    case Offsets: return CopyForm::Offsets;
  }
  // Every listed enumerator returns in the switch above, so this line runs only when f holds some
  // other value. It also keeps the function from ending without a return value.
  return CopyForm::I32;
}

// Builds the JSON string text of a variant name: NotDemoted becomes "NotDemoted", quotes included.
// That matches the raw member text written_members captures for an option field. No escaping is
// added, so it matches only names with no quote or backslash, which holds for every listed name.
std::string quoted(std::string_view name) { return cat("\"", name, "\""); }

// The members of the copy's text in the order written: each key with its value's raw text.
std::vector<std::pair<std::string, std::string>> written_members(std::string_view text) {
  // Walks the top-level object once with json::Cursor and records the members in the order met, so
  // a writer that reorders keys shows up here even though a keyed read would not. Values are kept
  // as raw source text rather than parsed. An option is therefore compared with its quotes, and
  // the form the writer chose, string or object, stays visible.
  std::vector<std::pair<std::string, std::string>> out;
  json::Cursor c(text);
  // The copy must open with an object. EXPECT rather than ASSERT lets the scan carry on after a
  // mismatch, so later checks still report.
  EXPECT_EQ(c.peek_ws(), '{');
  c.bump();
  bool first = true;
  for (;;) {
    // The loop ends when map_next_key yields no key, or a key marked not present. The members
    // gathered up to that point are returned either way.
    auto key = c.map_next_key(first);
    if (!key || !key->present) break;
    std::string name(key->text);
    EXPECT_TRUE(c.map_colon());
    // The value's start is taken just after the colon, and skip_value moves the cursor over one
    // whole value. The slice from start to the new index is therefore that value's text, with any
    // nested objects and arrays included.
    std::size_t start = c.index();
    EXPECT_TRUE(c.skip_value());
    // The key name is moved into the pair, and the value slice is copied into its own string, so
    // each returned pair owns its text.
    out.emplace_back(std::move(name), std::string(text.substr(start, c.index() - start)));
  }
  return out;
}

// Pins all 430 fields. The table's length, the written copy's member count, each key's position,
// its reported form and its lookup index must all agree. Tracing index 0: the first written member
// must be tick_ms, its form must be I32, and calib_field_index("tick_ms") must return 0.
TEST(CalibCopyNames, KeysInDeclarationOrderWithTheirForms) {
  // ASSERT stops the test here because the loop below reads kRows[i] for every written member, and
  // a shorter table would be read past its end.
  ASSERT_EQ(std::size(kRows), 430u);
  // The copy is written from the shipped calibration, so its member order is the writer's real
  // output order.
  auto members = written_members(copy_text(shipped_calib()));
  ASSERT_EQ(members.size(), 430u);
  // fields is indexed with the members' index, so the field list must be in the same order the
  // writer emits. The form check at each position confirms that.
  auto fields = calib_copy_fields();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The message counts from one, so "field 1" means the first written member.
    EXPECT_EQ(members[i].first, kRows[i].key) << "field " << i + 1;
    EXPECT_EQ(fields[i].form, copy_form(kRows[i].form)) << kRows[i].key;
    // calib_field_index must give back the row's own position, which ties the key lookup to the
    // same order as the writer and the field list.
    EXPECT_EQ(calib_field_index(kRows[i].key), i) << kRows[i].key;
  }
}

// Drives every option variant through the writer and the reader by name. Five records are built.
// Record k sets each Option field to index k, capped at its last index, so two-name fields
// alternate, while charge_accumulator, with five names, reaches each of them once across k = 0..4.
// Each copy must write the expected name for every Option and Territory key, and a document naming
// those variants must read back as the same calibration.
TEST(CalibCopyNames, EveryVariantIsWrittenAndReadByItsName) {
  auto fields = calib_copy_fields();
  // Record k holds index k in every option field, or the field's last index; the odd records
  // give every name in the object form.
  for (std::size_t k = 0; k < 5; ++k) {
    // Each record starts from a fresh clone of the shipped calibration. Only the option indices
    // set below differ from it, and earlier records leave nothing behind.
    Calib calib = shipped_calib_clone();
    // Key to the quoted name the writer must emit for that key.
    std::map<std::string, std::string, std::less<>> written;
    // Key to the text placed in the document that is read back. std::less<> allows lookups by
    // string_view without first building a string.
    std::map<std::string, std::optional<std::string>, std::less<>> doc;
    // Walks fields and kRows with one index, relying on the order that
    // KeysInDeclarationOrderWithTheirForms checks.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Only named variants are exercised. Integers, flags, lists and the other shapes keep their
      // shipped values and stay out of the document.
      if (kRows[i].form != Option && kRows[i].form != Territory) continue;
      auto names = split(kRows[i].names);
      // Caps k at the last index. With k = 3, a two-name field takes index 1 and a four-name field
      // takes index 3. The Territory row lists one name, so it always takes index 0.
      std::size_t at = std::min(k, names.size() - 1);
      // Only Option fields are changed. The Territory field keeps its shipped value, so the test
      // expects that value to be written as its single listed name.
      if (kRows[i].form == Option) calib_copy::set_index(calib, fields[i], at);
      std::string name = quoted(names[at]);
      written[std::string(kRows[i].key)] = name;
      // Odd records (k = 1 and 3) write each variant in object form, with the name as the only key
      // and a null value, for example {"Demoted":null}. Even records write the bare quoted name,
      // so the reader is fed both spellings.
      doc[std::string(kRows[i].key)] = k % 2 ? cat("{", name, ":null}") : name;
    }
    // Counts the option keys found in the written copy. Requiring the count to equal
    // written.size() shows that every option key was present, not only that the ones present were
    // right.
    std::size_t checked = 0;
    for (const auto& [key, value] : written_members(copy_text(calib))) {
      if (auto w = written.find(key); w != written.end()) {
        EXPECT_EQ(value, w->second) << key;
        ++checked;
      }
    }
    EXPECT_EQ(checked, written.size());

    // Placed after the write checks, so only failures from the read check below report the record
    // number k.
    SCOPED_TRACE(k);
    // The document holds only the option and territory keys. The support macro checks its text
    // against calib, whose options were set to the same indices above, so each name must map back
    // to the index it was written from.
    EXPECT_BOTH_READ_AS(object_text(doc), calib);
  }
}

// Pins the choices the compiled-in calibration makes. For each row with a non-negative shipped
// index, the written value must be that variant's quoted name. For flyer_goal_water, shipped 1
// picks the second listed name, so the member text must be "NotDemoted" with its quotes.
TEST(CalibCopyNames, TheCompiledInCalibrationsChoices) {
  auto members = written_members(copy_text(shipped_calib()));
  // Stops before the loop if the copy is short, since kRows and the members are read with the same
  // index.
  ASSERT_EQ(members.size(), 430u);
  std::size_t listed = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Rows without a pinned choice are not checked here, so their values may change without
    // failing this test.
    if (kRows[i].shipped < 0) continue;
    ++listed;
    EXPECT_EQ(members[i].second, quoted(split(kRows[i].names)[kRows[i].shipped])) << kRows[i].key;
  }
  // Exactly 186 rows carry a shipped index. This count catches a pin that is lost or added, which
  // the loop alone would pass without notice.
  EXPECT_EQ(listed, 186u);
}

// Checks how a format-3 snapshot is completed. Given a calib object holding only
// speed_to_subtiles_per_tick, complete_format3_calib must fill it out to all 430 keys. Each key
// named in kOlderLaws takes that older law, three more keys take fixed values, and every other key
// takes the shipped text.
TEST(CalibCopyNames, FormatThreeCopiesTakeTheOlderLawsForWhatTheyLack) {
  // Key to the compact JSON text expected after completion. std::less<> lets row.key, a
  // string_view, be looked up directly.
  std::map<std::string_view, std::string, std::less<>> want;
  for (const auto& [value, keys] : kOlderLaws)
    for (std::string_view key : split(keys)) EXPECT_TRUE(want.emplace(key, quoted(value)).second) << key;
  // emplace fails for a key that is already present, so each key may appear under only one older
  // value. The 218 entries count every key named across the table's value lists.
  EXPECT_EQ(want.size(), 218u);
  // This key is expected to follow the 123 given for speed_to_subtiles_per_tick in the input, not
  // a shipped or older value.
  want.emplace("projectile_speed_to_subtiles_per_tick", "123");
  // An empty list is expected for this key, whatever the shipped list holds.
  want.emplace("death_ring_units", "[]");
  // Expected as false, whatever the shipped calibration holds.
  want.emplace("spawn_pathfind_reach_from_speed", "false");

  // The only member given is speed_to_subtiles_per_tick, so every other key of the completed
  // object comes from the completion rules. The value 123 reappears in the expectation for
  // projectile_speed_to_subtiles_per_tick.
  auto snapshot = json::parse("{\"calib\":{\"speed_to_subtiles_per_tick\":123}}");
  // ASSERT is used because the lines below look up "calib" in the snapshot and rely on completion
  // having succeeded.
  ASSERT_TRUE(complete_format3_calib(*snapshot));
  const json::Value& calib = *snapshot->find("calib");
  // The completed object must hold exactly 430 keys. Together with the per-row lookups below, that
  // means every current key is present and no extra key is.
  EXPECT_EQ(calib.as_object()->size(), 430u);
  for (const Row& row : kRows) {
    auto w = want.find(row.key);
    // Precedence for each key: the given value for speed_to_subtiles_per_tick first, then the want
    // table, then the shipped member text. For example, attract_onset takes "AreaFirstTick" from
    // kOlderLaws, while tick_ms, which want does not list, takes the shipped text.
    std::string expected = row.key == "speed_to_subtiles_per_tick" ? "123"
                           : w != want.end()                        ? w->second
                                                                    : shipped_member_texts().find(row.key)->second;
    // Compared as compact text, so the completed value must match the expected text exactly,
    // including the quotes around strings and the brackets of an empty list.
    EXPECT_EQ(json::write_compact(*calib.find(row.key)), expected) << row.key;
  }
}

}  // namespace calib_copy_names_test
}  // namespace kobrant
