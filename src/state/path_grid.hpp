#pragma once
// What the battle keeps for the 16.402 planner: the building lists every Path phase rebuilds,
// and the half-tile path grid with its search arrays. Only data lives here; the rules that fill
// and read it are the path folder's (src/path).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "calib/calib.hpp"
#include "entity/entity_id.hpp"
#include "fixed/footprint.hpp"
#include "fixed/vec2.hpp"
#include "state/records_runs.hpp"

namespace kobrant {

// One building as the planners see it; a death bomb on its fuse has slot -1 - k, k its spell's
// index.
struct Obstacle {
  Footprint footprint = Footprint::circle(Vec2{}, 0);
  std::int32_t slot = 0;
  std::uint32_t generation = 0;
  std::int32_t radius = 0;
  std::int64_t spawn_tick = 0;  // -1 for a death bomb
  std::int32_t level = 0;
  std::int32_t hp = 0;
  std::uint16_t card = 0;
  std::uint32_t team_seq = 0;
  bool friendly = false;
  // What the footprint was made from, so an unmoved building keeps it without making it again.
  Vec2 made_at;
  std::int8_t made_king = -1;

  // The circle's centre, or the box's midpoint (each half truncating).
  Vec2 centre() const;
  // A building or tower of the side given (not a death bomb): what a stalled walker walks through.
  bool owned_by(bool red) const { return slot >= 0 && friendly != red; }
};

namespace path16402 {

struct PathCosts {
  std::int32_t default_cost = 0;
  std::int32_t road = 0;
  std::int32_t blocked = 0;
  std::int32_t water = 0;
  std::int32_t building = 0;
  std::int32_t heuristic = 0;
};

struct TerrainField {
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  std::vector<std::int32_t> cost;
  std::vector<std::uint8_t> water;
  std::int32_t water_cost = 0;
};

// One open cell in the A*'s heap, its f kept beside it.
struct OpenEntry {
  std::int32_t f = 0;
  std::int32_t cell = 0;
};

// A cell of the search's bordered grid, as each relaxation reads it: its entered cost (-1 beyond
// the edge) and its g, kUnseen until opened. In a search whose sums fit, a cell no route may
// enter (beyond the edge, priced -1, or closed) has g kClosed, so that no sum improves on it.
struct SearchNode {
  static constexpr std::int32_t kUnseen = 0x7FFFFFFF;
  static constexpr std::int32_t kClosed = -0x7FFFFFFF - 1;
  std::int32_t cost = -1;
  std::int32_t g = kClosed;
};

// What an opening or a better route writes: an open cell's heap slot and its parent.
struct SearchLink {
  std::int32_t slot = -1;
  std::int32_t parent = -1;
};

// The A*'s arrays, sized once for the grid and reused by every search. Cells are indexed in a
// grid with a border of one cell all round, (row + 1) x (cols + 2) + col + 1, so a neighbour
// needs no bounds test; the heap holds those indices.
struct OpenHeap {
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  // The costs last filled, with the g of the running search. A search leaves g set only in the
  // cells it opened, which are listed so that the next search on the same costs resets just those.
  std::vector<SearchNode> node;
  std::vector<std::int32_t> opened;
  std::int32_t opened_len = 0;
  std::vector<SearchLink> link;
  std::vector<std::uint8_t> state;  // 0 unseen, 1 open, 2 closed: only a search whose sums may not fit
  std::vector<OpenEntry> heap;
  std::int32_t open_len = 0;
  std::vector<std::int32_t> g;  // the cost from the start of each cell of the last route, by cell index
  // What a walker's cost grid was last filled from, so a search on the same costs skips the fill.
  std::vector<std::int32_t> filled_cost;
  std::vector<std::int32_t> filled_occ;
  std::vector<std::uint8_t> filled_water;
  std::int32_t filled_mode = -1;  // -1 nothing kept, 0 a walker, 1 a jumper, 2 a tunneller
  std::int32_t filled_water_cost = 0;
  std::int64_t filled_most = 0;
  std::uint64_t filled_stamp = 0;  // the grid content last filled, when its owner named it
  std::vector<std::int32_t> route;  // goal first
  std::int32_t route_len = 0;
  std::int32_t h_weight = 0;
  std::int32_t goal_col = -1;
  std::int32_t goal_row = -1;

  static OpenHeap make(std::int32_t cols, std::int32_t rows, std::int32_t h_weight);
  void sift_up(std::int32_t slot);
  std::int32_t pop();
};

struct Cell {
  std::int32_t col = 0;
  std::int32_t row = 0;
  friend constexpr bool operator==(Cell, Cell) = default;
};

struct Grid16402 {
  TerrainField terrain;
  std::vector<std::int32_t> occ;
  std::vector<std::int32_t> occ_prev;
  OpenHeap search;
  std::optional<std::vector<Occluder>> cur;
  std::optional<std::vector<Occluder>> prev;
  PathCosts costs;
  std::array<std::uint32_t, 2> epochs{0xFFFFFFFFu, 0xFFFFFFFFu};
  // Names this terrain and occlusion among all grids of the process: a new one with each change,
  // so a search on the content it last filled need not compare the fields again.
  std::uint64_t stamp = 0;
};

// The under-ground traveller's grid: terrain only (lanes and buildings play no part), its search
// arrays reused by every plan. The same whenever it is built, so it is never saved.
struct TunnelGrid {
  TerrainField terrain;
  OpenHeap search;
};

}  // namespace path16402

// What a 2026 plan reads of a request, as far as it decides the plan: the side (whose building
// list it reads), the start cell, the target's point, the reach, the building the mover may
// cross and the mover's body radius (which gaps it passes), all in the mover's own frame. A plan
// that found no way finds none again until one of these or the buildings change.
struct RouteRequestKey {
  bool red = false;
  std::int32_t start = -1;  // the start cell's index; -1 asks nothing
  Vec2 target;
  std::int32_t reach = 0;
  std::optional<EntityId> ignore;
  std::int32_t radius = 0;
  friend bool operator==(const RouteRequestKey&, const RouteRequestKey&) = default;
};

// One building of either list as the 2026 planner reads it.
struct PlannedBuilding {
  Vec2 centre;
  std::int32_t radius = 0;
  std::int32_t slot = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const PlannedBuilding&, const PlannedBuilding&) = default;
};

// The per-battle runtime of the planner: never saved (the grid's saved form is the state's
// `grid16402`), valid between ticks.
struct PathRuntime {
  std::vector<Obstacle> obstacles;
  std::vector<Obstacle> obstacles_red;
  std::array<std::uint32_t, 2> obstacle_digests{0, 0};
  // The footprint model and arena size the lists were made under.
  std::optional<FootprintModel> made_model;
  Vec2 made_far;
  // Built from the saved form on first use; the saved form is written back when it changes.
  std::optional<path16402::Grid16402> grid;
  // Built on the first tunnel step of the battle.
  std::optional<path16402::TunnelGrid> tunnel_grid;
  // The 2026 walk's plans that found no way, by slot, and the buildings of both lists they were
  // planned among. A cache of results that follow from what they keep: emptied when the buildings
  // change, and a battle without it (a loaded one) searches again and finds the same.
  std::vector<RouteRequestKey> no_route_requests;
  std::vector<PlannedBuilding> no_route_buildings;
};

}  // namespace kobrant
