/*
 * Converts the parsed arena.json record into an Arena measured in subtiles, and refuses an
 * inconsistent document with a message instead of throwing. Arena::load parses the text into a
 * RawArena and passes it to arena_from_raw. That function checks the scale, the grid shape and the
 * bridge and king-block counts. It then multiplies every half-cell index by the cell size.
 * Inclusive first/last index pairs become spans that run from the near edge of the first cell to
 * the far edge of the last.
 */
#include "arena/raw_arena.hpp"

#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

// h is half-cells per tile, so a cell is kSubtilesPerTile / h subtiles. h must divide that count
// exactly. An h below 1 is refused before the modulo could divide by zero.
std::expected<Arena, std::string> arena_from_raw(RawArena raw) {
  const std::int32_t h = raw.half_tiles_per_tile;
  if (h < 1 || fixed::kSubtilesPerTile % h != 0)
    return std::unexpected("half_tiles_per_tile " + std::to_string(h) + " does not divide SUBTILE");
  Arena a;
  a.cell = fixed::kSubtilesPerTile / h;
  // Both axes must agree: tiles times h must equal half_grid, using overflow-checked
  // multiplication. For example, h = 2 and tiles {18, 32} need half_grid {36, 64}.
  if (checked_mul(raw.tiles[0], h) != raw.half_grid[0] || checked_mul(raw.tiles[1], h) != raw.half_grid[1])
    return std::unexpected(std::string("tiles and half_grid disagree"));
  // The grid must have half_grid[1] rows of half_grid[0] entries each. A negative dimension fails
  // this test instead of being cast to a huge size.
  bool shape_ok = raw.half_grid[1] >= 0 && raw.grid.size() == static_cast<std::size_t>(raw.half_grid[1]);
  for (const auto& row : raw.grid)
    if (raw.half_grid[0] < 0 || row.size() != static_cast<std::size_t>(raw.half_grid[0])) shape_ok = false;
  if (!shape_ok)
    return std::unexpected("grid is not " + std::to_string(raw.half_grid[0]) + "x" + std::to_string(raw.half_grid[1]));
  // Rows are flattened in order, so the entry for column c of row r lands at r * cols + c.
  std::size_t total = 0;
  for (const auto& row : raw.grid) total += row.size();
  a.cells.reserve(total);
  for (const auto& row : raw.grid) a.cells.insert(a.cells.end(), row.begin(), row.end());

  for (const RawBridge& b : raw.bridges) {
    Bridge out;
    // The span covers the first half-column through the far edge of the last. For example, cell
    // 500 and half_cols {2, 3} give x 1000 to 2000, centre 1500. The sum is taken in 64 bits so it
    // cannot overflow before halving.
    out.x_min = checked_mul(a.cell, b.half_cols[0]);
    out.x_max = checked_mul(a.cell, checked_add(b.half_cols[1], 1));
    out.center_x = checked_cast<std::int32_t>((std::int64_t{out.x_min} + out.x_max) / 2);
    a.bridges.push_back(out);
  }
  // Sorting by left edge makes index 0 the leftmost bridge; the stable sort keeps file order among
  // equal edges.
  std::stable_sort(a.bridges.begin(), a.bridges.end(),
                   [](const Bridge& l, const Bridge& r) { return l.x_min < r.x_min; });
  for (const RawKing& k : raw.king_blocks) {
    a.king_blocks.push_back(Rect{{checked_mul(a.cell, k.half_cols[0]), checked_mul(a.cell, k.half_rows[0])},
                                 {checked_mul(a.cell, checked_add(k.half_cols[1], 1)),
                                  checked_mul(a.cell, checked_add(k.half_rows[1], 1))}});
  }
  // King blocks are sorted by top edge, so index 0 is the block with the smaller y.
  std::stable_sort(a.king_blocks.begin(), a.king_blocks.end(),
                   [](const Rect& l, const Rect& r) { return l.min.y < r.min.y; });
  // Exactly two bridges and two king blocks are accepted; any other count is refused, after the
  // conversions have already run.
  if (a.bridges.size() != 2) return std::unexpected("expected 2 bridges, got " + std::to_string(a.bridges.size()));
  if (a.king_blocks.size() != 2)
    return std::unexpected("expected 2 king blocks, got " + std::to_string(a.king_blocks.size()));

  a.cols = raw.half_grid[0];
  a.rows = raw.half_grid[1];
  a.width = checked_mul(a.cell, a.cols);
  a.height = checked_mul(a.cell, a.rows);
  a.water_y_min = checked_mul(a.cell, raw.water_half_rows[0]);
  // Water rows use the same inclusive-to-far-edge conversion as bridges.
  a.water_y_max = checked_mul(a.cell, checked_add(raw.water_half_rows[1], 1));
  // The flag values are copied unchanged; their meaning in the grid cells is up to the Arena.
  a.bit_lane_left = raw.bits.lane_left;
  a.bit_lane_right = raw.bits.lane_right;
  a.bit_no_deploy = raw.bits.no_deploy;
  a.bit_water = raw.bits.water;
  return a;
}

}  // namespace kobrant

namespace kobrant {

std::expected<Arena, std::string> Arena::load(std::string_view text) {
  auto raw = json::from_text<RawArena>(text);
  // Parse failures are prefixed with the file name; refusals from arena_from_raw pass through as
  // they are.
  if (!raw) return std::unexpected("arena.json: " + raw.error());
  return arena_from_raw(std::move(*raw));
}

// These instantiate the JSON record readers that the header declares extern.
KOBRANT_JSON_RECORD_INSTANCE(RawBridge);
KOBRANT_JSON_RECORD_INSTANCE(RawKing);
KOBRANT_JSON_RECORD_INSTANCE(RawBits);
KOBRANT_JSON_RECORD_INSTANCE(RawArena);

}  // namespace kobrant
