#pragma once
// Spatial index of entity positions: a uniform grid of square cells, each live slot filed under
// the cell of its centre. Refreshed after the phases move, create or remove units: a slot that
// left its cell is moved between the runs, and a change too large for that rebuilds the whole;
// either way it holds what a rebuild from scratch holds. Its buffers keep their storage.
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
  // The grid rebuild would give, reached from the last one: nothing is done when the slots'
  // liveness, positions and radii are as they were, and only the slots that changed cell, were
  // born or died are moved when few did.
  void refresh(const Entities& entities);

  // Replaces out with the slots filed in the cells around p whose centre (read from positions,
  // not from the rebuild) lies within r of p, ascending. Liveness is the caller's to test.
  void query(const Column<Vec2>& positions, Vec2 p, std::int32_t r, std::vector<std::uint32_t>& out) const;

 private:
  std::int32_t col_of(std::int32_t x) const;
  std::int32_t row_of(std::int32_t y) const;
  // Whether p still falls in the cell at column col and row row, border cells reaching out.
  bool holds(std::int32_t col, std::int32_t row, Vec2 p) const;
  // Moves slot s from cell a's run to cell b's, keeping every run ascending; the cell count
  // stands for the run past the last cell, where a slot is born or dies.
  void move(std::uint32_t s, std::uint32_t a, std::uint32_t b);
  bool refresh_in_place(const Entities& entities);

  std::int32_t cell_;
  std::int32_t cols_;
  std::int32_t rows_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> slots_;
  std::int32_t max_radius_ = 0;
  std::vector<std::uint32_t> cursor_;    // rebuild scratch, kept to avoid reallocating
  std::vector<std::uint32_t> cells_of_;  // each live slot's cell, kept between refreshes
  std::vector<Vec2> places_;             // each live slot's column (x) and row (y), likewise
  struct Move {
    std::uint32_t slot;
    std::uint32_t from;
    std::uint32_t to;
  };
  std::vector<Move> moves_;  // a refresh's moves, kept to avoid reallocating
  // The columns the last rebuild read, byte for byte: compared whole, they are a few wide
  // compares instead of a test per slot.
  std::vector<std::byte> seen_alive_;
  std::vector<std::byte> seen_pos_;
  std::vector<std::byte> seen_radius_;
  bool built_ = false;
};

}  // namespace kobrant
