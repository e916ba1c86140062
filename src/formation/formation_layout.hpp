#pragma once
// Where the members of a deploy stand and how long each waits. These are the pure parts of
// laying a formation: the battle state supplies the card's formation data, the calibration
// laws, the card's territory and the enemy towers' rects, and builds the spawns from the
// points and waits returned here.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arena/arena.hpp"
#include "arena/laws.hpp"

namespace kobrant {

struct FormationLaws {
  arena_laws::FormationLayout layout = arena_laws::FormationLayout::Client16402;
  arena_laws::FormationGroundDeployPoint ground_deploy_point = arena_laws::FormationGroundDeployPoint::Client16402OneUnit;
  arena_laws::FormationGroundYClamp ground_y_clamp = arena_laws::FormationGroundYClamp::Client16402DeployColumnRange;
  arena_laws::LineCentreSearch line_centre_search = arena_laws::LineCentreSearch::RingCornerWalk;
  arena_laws::LineFrame line_frame = arena_laws::LineFrame::Rotation;
  arena_laws::LineLane line_lane = arena_laws::LineLane::Tap;
  arena_laws::ExplicitOffsetsFrame explicit_offsets_frame = arena_laws::ExplicitOffsetsFrame::OwnerFrameNegated;
  arena_laws::PlacementTapSnap placement_tap_snap = arena_laws::PlacementTapSnap::TileCentre;
  arena_laws::PlacementTroopTowerTaps placement_troop_tower_taps =
      arena_laws::PlacementTroopTowerTaps::HalfOpenRelocate;
  bool lane_id_based_deploy_sequence = false;
};

// One entry of a card's explicit member table, offsets in native units.
struct SummonOffset {
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
};

// What the layout reads of the played card (distances in subtiles).
struct FormationShape {
  std::int32_t count = 1;    // primaries as the card gives them
  std::int32_t seconds = 0;  // the usable second summon's count, else 0
  std::int32_t summon_radius = 0;
  std::int32_t summon_width = 0;
  std::int32_t spawn_radius = 0;
  std::int32_t spawn_angle_shift_deg = 0;
  std::int32_t collision_radius = 0;
  bool building = false;
  bool card_flying = false;  // the card's own unit flies
  bool has_summon_members = false;
  std::span<const SummonOffset> summon_members;
  bool summon_offsets_x_mirrored = false;
  // For the per-column y range: the card's deploy rule and the enemy towers' rects.
  Territory territory = Territory::EnemyTowerRects;
  std::span<const Rect> enemy_tower_rects;
};

// max(count, 1) + seconds: decides the single-member case and the grid.
std::int32_t formation_n(const FormationShape& shape);
// Members laid under the laws: n for the grid and the ring, one per explicit entry.
std::size_t formation_member_count(const FormationLaws& laws, const FormationShape& shape);

// The points of the members in creation order, absolute subtiles. member_flying gives, for
// each member, whether its unit flies (one entry per member laid).
std::vector<Vec2> formation_points(const Arena& arena, const FormationLaws& laws,
                                   const FormationShape& shape, std::span<const bool> member_flying,
                                   int team, Vec2 tap);

// The y range (lo, hi) a ground member may take in the own-frame native column x, if any.
std::optional<std::pair<std::int32_t, std::int32_t>> ground_y_range(const Arena& arena,
                                                                    arena_laws::FormationGroundYClamp law, int team,
                                                                    Territory territory,
                                                                    std::span<const Rect> rects, std::int32_t x);

// Member k's deploy wait in ms (delay d, second delay d2).
std::int32_t member_wait(arena_laws::FormationDeployStagger law, std::int32_t d, std::int32_t d2,
                         std::int32_t count, bool building, std::int32_t k);
// A member's own deploy time: set only when it both waits and has a deploy time of its own.
std::optional<std::int32_t> member_deploy_ms(std::int32_t wait, std::int32_t unit_deploy_time_ms);

}  // namespace kobrant
