// The members a deploy lays: the formation layout's points, each with its unit, level, wait
// and deploy time, as spawn-queue entries in creation order.
#include <algorithm>
#include <memory>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "formation/formation_layout.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

// Hands the free ground_y_range the arena, the calibrated ground clamp, the side, the card's
// deploy territory and the enemy tower rects for column x, and returns its answer unchanged.
std::optional<std::pair<std::int32_t, std::int32_t>> BattleState::ground_y_range(Team team, std::uint16_t card,
                                                                                 std::int32_t x) const {
  const std::vector<Rect> rects = enemy_tower_rects(team);
  return kobrant::ground_y_range(arena, calib.formation_ground_y_clamp, static_cast<int>(side_index(team)),
                                 deploy_rule(card).territory, rects, x);
}

// Builds the spawn-queue entries for one deploy of card at point at. The calibration laws and the
// card's formation shape go to formation_points for one point per member. Each point is then
// paired with its unit, level, stagger wait and deploy time, in member index order.
std::vector<PendingSpawn> BattleState::formation_members(Team team, std::uint16_t card, std::int32_t level,
                                                         Vec2 at) const {
  const CardDef& c = def_of(card);
  const FormationDef& f = c.formation;
  // Copies each formation-related calibration switch into the laws the layout functions read; a
  // switch not copied here keeps its FormationLaws default.
  FormationLaws laws;
  laws.layout = calib.formation_layout;
  laws.ground_deploy_point = calib.formation_ground_deploy_point;
  laws.ground_y_clamp = calib.formation_ground_y_clamp;
  laws.line_centre_search = calib.line_centre_search;
  laws.line_frame = calib.line_frame;
  laws.line_lane = calib.line_lane;
  laws.explicit_offsets_frame = calib.explicit_offsets_frame;
  laws.placement_tap_snap = calib.placement_tap_snap;
  laws.placement_troop_tower_taps = calib.placement_troop_tower_taps;
  laws.lane_id_based_deploy_sequence = calib.lane_id_based_deploy_sequence;

  const auto& second = f.second_summon;
  // A second summon counts only with a resolved unit and a positive count; otherwise shape.seconds
  // is 0 and no member past the primaries may exist.
  const bool usable_second = second && second->unit != kUnresolved && second->count > 0;
  std::vector<SummonOffset> offsets;
  if (c.summon_members)
    for (const SummonMemberDef& m : *c.summon_members) offsets.push_back({m.offset_x, m.offset_y});
  const std::vector<Rect> rects = enemy_tower_rects(team);

  FormationShape shape;
  shape.count = c.count;
  shape.seconds = usable_second ? second->count : 0;
  shape.summon_radius = f.summon_radius;
  shape.summon_width = f.summon_width;
  shape.spawn_radius = f.spawn_radius;
  shape.spawn_angle_shift_deg = f.spawn_angle_shift_deg;
  shape.collision_radius = c.collision_radius;
  shape.building = c.kind == CardKind::Building;
  shape.card_flying = c.flying_height > 0;
  shape.has_summon_members = c.summon_members.has_value();
  shape.summon_members = offsets;
  shape.summon_offsets_x_mirrored = c.summon_offsets_x_mirrored;
  shape.territory = deploy_rule(card).territory;
  shape.enemy_tower_rects = rects;

  // At least 1, so a card whose count is 0 still lays its own unit as member 0.
  const std::int32_t primaries = std::max(c.count, 1);
  const std::int32_t n = formation_n(shape);
  const std::size_t laid = formation_member_count(laws, shape);
  // Member k's unit: the k-th summon_members entry when the card lists them, else the card itself
  // for the first primaries members and the second summon's unit after them. Example: count 3 with
  // a usable second summon and laid 5 gives the card for k 0 to 2 and the second unit for k 3 and
  // 4.
  const auto unit_of = [&](std::size_t k) -> CardRow {
    if (c.summon_members) {
      if (k >= c.summon_members->size()) internal_failure("one member per summon_members entry");
      return (*c.summon_members)[k].unit;
    }
    if (k < static_cast<std::size_t>(primaries)) return card;
    if (!usable_second) internal_failure("k >= n only with a second summon");
    return second->unit;
  };
  std::vector<CardRow> units(laid);
  std::vector<std::uint8_t> flying_bytes(laid);
  for (std::size_t k = 0; k < laid; ++k) {
    units[k] = unit_of(k);
    flying_bytes[k] = def_of(units[k]).flying_height > 0 ? 1 : 0;
  }
  // The array is allocated with at least one element even when laid is 0, while the span handed on
  // still has length laid.
  const std::unique_ptr<bool[]> flying(new bool[laid == 0 ? 1 : laid]);
  for (std::size_t k = 0; k < laid; ++k) flying[k] = flying_bytes[k] != 0;
  const std::vector<Vec2> points = formation_points(arena, laws, shape, std::span<const bool>(flying.get(), laid),
                                                    static_cast<int>(side_index(team)), at);
  // Members and points are matched by index, so any count mismatch is an internal failure rather
  // than a short formation.
  if (points.size() != laid) internal_failure("one formation point per member");

  // Only troops with two or more formation members (n), under a first-tower pick other than
  // CurrentX, record the tap's x as summon_x.
  const bool lane_pick = n >= 2 && calib.first_tower_pick != FirstTowerPick::CurrentX && c.kind == CardKind::Troop;
  std::vector<PendingSpawn> out;
  out.reserve(laid);
  for (std::size_t k = 0; k < laid; ++k) {
    const CardRow unit = units[k];
    const CardDef& u = def_of(unit);
    const std::int32_t wait = member_wait(calib.formation_deploy_stagger, f.summon_deploy_delay_ms,
                                          f.summon_deploy_delay_second_ms, c.count, shape.building,
                                          static_cast<std::int32_t>(k));
    std::int32_t member_level = level;
    // A primary member that is the card itself keeps the play's level. Any other unit takes its
    // level from unit_level relative to the card, which is expected to succeed because member
    // levels were checked earlier.
    if (!(k < static_cast<std::size_t>(primaries) && unit == card)) {
      auto l = unit_level(db(), card, unit, std::nullopt, level);
      if (!l) internal_failure("member levels validated at check_levels");
      member_level = *l;
    }
    PendingSpawn e;
    e.team = team;
    e.card = unit;
    e.source = card;
    e.level = member_level;
    e.pos = points[k];
    e.stagger_ms = wait;
    e.deploy_ms = member_deploy_ms(wait, u.deploy_time_ms);
    if (lane_pick) e.summon_x = at.x;
    out.push_back(e);
  }
  return out;
}

}  // namespace kobrant
