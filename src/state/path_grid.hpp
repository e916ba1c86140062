#pragma once
// What the battle keeps for the 16.402 planner: the building lists every Path phase rebuilds,
// and the half-tile path grid with its search arrays. Only data lives here; the rules that fill
// and read it are the path folder's (src/path).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "calib/calib.hpp"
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

// The A*'s arrays, sized once for the grid and reused by every search: a cell's stamp tells
// whether the current search has seen it, so nothing is cleared between searches.
struct OpenHeap {
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  std::vector<std::uint32_t> stamp;  // below `mark` unseen, `mark` open, `mark` + 1 closed
  std::uint32_t mark = 0;
  std::vector<std::int32_t> parent;
  std::vector<std::int32_t> g;
  std::vector<OpenEntry> heap;
  std::vector<std::int32_t> slot_of;  // each open cell's heap slot: the scan for it, made direct
  std::int32_t open_len = 0;
  std::vector<std::int32_t> cost;  // the search's entered-cell costs, a border of -1 around the grid
  std::vector<std::int32_t> h;     // the search's weighted heuristic of each cell, when its sums fit
  // What a walker's cost grid was last filled from, so a search on the same costs skips the fill.
  std::vector<std::int32_t> filled_cost;
  std::vector<std::int32_t> filled_occ;
  std::vector<std::uint8_t> filled_water;
  std::int32_t filled_mode = -1;  // -1 nothing kept, 0 a walker, 1 a jumper
  std::int32_t filled_water_cost = 0;
  std::int64_t filled_most = 0;
  std::vector<std::int32_t> route;  // goal first
  std::int32_t route_len = 0;
  std::int32_t h_weight = 0;
  std::int32_t goal_col = -1;
  std::int32_t goal_row = -1;

  static OpenHeap make(std::int32_t cols, std::int32_t rows, std::int32_t h_weight);
  void sift_up(std::int32_t slot);
  std::int32_t pop();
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
};

}  // namespace path16402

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
};

}  // namespace kobrant
