#pragma once
// Spatial index of entity positions: a uniform grid of square cells, each live slot filed under
// the cell of its centre. Rebuilt whole after the phases move, create or remove units, never
// updated piecemeal; its buffers keep their storage from rebuild to rebuild.
#include <cstdint>
#include <vector>

#include "entity/column.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

class Entities;

class BucketGrid {
 public:
  // An empty grid over width x height subtiles, one extra column and row holding the far edges.
  // A cell below 1 is taken as 1.
  BucketGrid(std::int32_t width, std::int32_t height, std::int32_t cell);

  std::int32_t cell() const { return cell_; }
  std::int32_t cols() const { return cols_; }
  std::int32_t rows() const { return rows_; }
  const std::vector<std::uint32_t>& starts() const { return starts_; }
  const std::vector<std::uint32_t>& slots() const { return slots_; }
  // Largest collision radius among the live entities at the last rebuild.
  std::int32_t max_radius() const { return max_radius_; }

  // Points outside the grid fall into its border cells.
  std::int32_t cell_of(Vec2 p) const;

  // Counting sort of the live slots by cell, ascending slot order within a cell.
  void rebuild(const Entities& entities);
  // The same grid, rebuilt only when the slots' liveness, positions or radii differ from the
  // last rebuild's: the phases that rebuild mostly moved nothing since. (A dead slot's change
  // rebuilds it too, to the same grid.)
  void refresh(const Entities& entities);

  // Replaces out with the slots filed in the cells around p whose centre (read from positions,
  // not from the rebuild) lies within r of p, ascending. Liveness is the caller's to test.
  void query(const Column<Vec2>& positions, Vec2 p, std::int32_t r, std::vector<std::uint32_t>& out) const;

 private:
  std::int32_t col_of(std::int32_t x) const;
  std::int32_t row_of(std::int32_t y) const;

  std::int32_t cell_;
  std::int32_t cols_;
  std::int32_t rows_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> slots_;
  std::int32_t max_radius_ = 0;
  std::vector<std::uint32_t> cursor_;    // rebuild scratch, kept to avoid reallocating
  std::vector<std::uint32_t> cells_of_;  // each slot's cell during a rebuild, likewise
  // The columns the last rebuild read, byte for byte: compared whole, they are a few wide
  // compares instead of a test per slot.
  std::vector<std::byte> seen_alive_;
  std::vector<std::byte> seen_pos_;
  std::vector<std::byte> seen_radius_;
  bool built_ = false;
};

}  // namespace kobrant
