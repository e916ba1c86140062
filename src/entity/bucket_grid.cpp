/*
 * Keeps live entity slots sorted by grid cell: rebuild counting-sorts them into per-cell runs of
 * slots_ bounded by starts_, and refresh compares byte snapshots of the alive, position and radius
 * columns, doing nothing when equal, trying refresh_in_place otherwise and rebuilding when that
 * gives up. refresh_in_place gathers the slots that changed cell, were born or died and applies
 * each through move, which shifts the runs between two cells by one place. query reads the runs of
 * the cells around a point and returns the hits ascending. cells_of_, places_ and the snapshots
 * must stay in step with slots_ between calls.
 */
#include "entity/bucket_grid.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "entity/entities.hpp"
#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

namespace {

std::int32_t cells_along(std::int32_t extent, std::int32_t cell) {
  // ceil(extent / cell) plus one for the far edge: extent 100 and cell 30 give 129 / 30 + 1 = 5,
  // and extent 90 gives 4, so coordinate 90 lands in column 3.
  return checked_add(checked_div(checked_sub(checked_add(extent, cell), 1), cell), 1);
}

void keep_bytes(std::vector<std::byte>& out, std::span<const std::byte> bytes) { out.assign(bytes.begin(), bytes.end()); }

bool same_bytes(const std::vector<std::byte>& was, std::span<const std::byte> now) {
  // memcmp is not called for an empty span, whose data pointer may be null.
  return was.size() == now.size() && (now.empty() || std::memcmp(was.data(), now.data(), now.size()) == 0);
}

// Sorting by insertion is quicker for the handful of slots a typical query finds.
constexpr std::size_t kInsertionSortMax = 20;

}  // namespace

BucketGrid::BucketGrid(std::int32_t width, std::int32_t height, std::int32_t cell)
    : cell_(std::max(cell, 1)), cols_(cells_along(width, cell_)), rows_(cells_along(height, cell_)) {
  if (cols_ <= 0 || rows_ <= 0) internal_failure("bucket grid: no cells");
  const std::int32_t cells = checked_mul(cols_, rows_);
  // One entry more than cells: cell c's run is slots_ from starts_[c] up to starts_[c + 1].
  starts_.assign(checked_add(static_cast<std::size_t>(cells), std::size_t{1}), 0);
  cursor_.reserve(static_cast<std::size_t>(cells));
}

// div_euclid floors, so negative coordinates and those past the far side clamp into the border
// columns.
std::int32_t BucketGrid::col_of(std::int32_t x) const { return std::clamp(div_euclid(x, cell_), 0, cols_ - 1); }

std::int32_t BucketGrid::row_of(std::int32_t y) const { return std::clamp(div_euclid(y, cell_), 0, rows_ - 1); }

std::int32_t BucketGrid::cell_of(Vec2 p) const {
  return checked_add(checked_mul(row_of(p.y), cols_), col_of(p.x));
}

void BucketGrid::rebuild(const Entities& entities) {
  const std::size_t n = entities.slot_count();
  // Every count below is at most n, so the sums cannot overflow once n fits 32 bits.
  if (n > std::numeric_limits<std::uint32_t>::max()) internal_failure("bucket grid: too many slots");
  std::fill(starts_.begin(), starts_.end(), 0u);
  std::int32_t max = 0;
  cells_of_.resize(n);
  keep_bytes(seen_alive_, entities.alive.bytes(n));
  keep_bytes(seen_pos_, entities.pos.bytes(n));
  keep_bytes(seen_radius_, entities.radius.bytes(n));
  places_.resize(n);
  for (std::size_t s = 0; s < n; ++s) {
    if (!entities.alive[s]) continue;
    const Vec2 p = entities.pos[s];
    const Vec2 place{col_of(p.x), row_of(p.y)};
    const auto c = static_cast<std::uint32_t>(checked_add(checked_mul(place.y, cols_), place.x));
    places_[s] = place;
    cells_of_[s] = c;
    // Counting one entry ahead lets the prefix sum below turn counts into run starts: counts 2, 0,
    // 1 over three cells leave starts_ at 0, 2, 2, 3.
    ++starts_[c + 1];
    max = std::max(max, entities.radius[s]);
  }
  const std::size_t cells = starts_.size() - 1;
  for (std::size_t c = 1; c <= cells; ++c) starts_[c] += starts_[c - 1];
  slots_.resize(starts_[cells]);
  cursor_.assign(starts_.begin(), starts_.end() - 1);
  for (std::size_t s = 0; s < n; ++s) {
    if (!entities.alive[s]) continue;
    // Slots are placed in ascending order, which leaves every run ascending.
    slots_[cursor_[cells_of_[s]]++] = static_cast<std::uint32_t>(s);
  }
  max_radius_ = max;
  built_ = true;
}

void BucketGrid::refresh(const Entities& entities) {
  const std::size_t n = entities.slot_count();
  if (built_ && same_bytes(seen_alive_, entities.alive.bytes(n)) && same_bytes(seen_pos_, entities.pos.bytes(n)) &&
      same_bytes(seen_radius_, entities.radius.bytes(n)))
    return;
  if (!built_ || !refresh_in_place(entities)) rebuild(entities);
}

bool BucketGrid::holds(std::int32_t col, std::int32_t row, Vec2 p) const {
  const std::int64_t cell = cell_;
  const auto within = [cell](std::int64_t k, std::int32_t last, std::int64_t v) {
    // 64-bit products keep (k + 1) * cell from overflowing; the first and last cells have no outer
    // bound.
    return (k == 0 || v >= k * cell) && (k == last || v < (k + 1) * cell);
  };
  return within(col, cols_ - 1, p.x) && within(row, rows_ - 1, p.y);
}

// False, with nothing changed, when the moves would cost more than a rebuild: each costs about
// the cells between its two runs.
bool BucketGrid::refresh_in_place(const Entities& entities) {
  const std::size_t n = entities.slot_count();
  const std::size_t was = cells_of_.size();
  // A column that shrank, or one too long for 32-bit slots, is left to rebuild.
  if (n < was || n > std::numeric_limits<std::uint32_t>::max()) return false;
  const auto cells = static_cast<std::uint32_t>(starts_.size() - 1);
  // A move costs the distance between its cell numbers: from cell 5 to 45 of 100 costs 40 of the
  // budget of 200.
  const std::uint64_t budget = 2 * std::uint64_t{cells};
  std::uint64_t cost = 0;
  const auto alive = entities.alive.view(n);
  const auto pos = entities.pos.view(n);
  // The last positions, in the column's own bytes.
  static_assert(sizeof(Vec2) == 2 * sizeof(std::int32_t));
  const std::byte* seen_pos = seen_pos_.data();
  moves_.clear();
  bool born_or_died = false;
  cells_of_.resize(n);
  places_.resize(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    // A slot past the old snapshot counts as not alive before.
    const bool before = s < was && seen_alive_[s] != std::byte{0};
    const bool now = alive[s];
    if (!before && !now) continue;
    const Vec2 p = pos[s];
    // A live slot with unchanged position bytes, or still inside its old cell, needs no move.
    if (before && now &&
        (std::memcmp(&p, seen_pos + std::size_t{s} * sizeof(Vec2), sizeof(Vec2)) == 0 ||
         holds(places_[s].x, places_[s].y, p)))
      continue;
    born_or_died = born_or_died || before != now;
    const std::uint32_t from = before ? cells_of_[s] : cells;
    std::uint32_t to = cells;
    if (now) {
      const Vec2 place{col_of(p.x), row_of(p.y)};
      to = static_cast<std::uint32_t>(place.y) * static_cast<std::uint32_t>(cols_) + static_cast<std::uint32_t>(place.x);
      places_[s] = place;
    }
    if (from == to) continue;
    cost += from < to ? to - from : from - to;
    if (cost > budget) return false;
    moves_.push_back({s, from, to});
  }
  for (const Move& m : moves_) {
    // A born slot is appended so that it sits in the run past the last cell, from which move
    // carries it into place; a dying slot ends at the back of slots_ and is popped.
    if (m.from == cells) slots_.push_back(m.slot);
    move(m.slot, m.from, m.to);
    if (m.to == cells) {
      slots_.pop_back();
    } else {
      cells_of_[m.slot] = m.to;
    }
  }
  // The largest radius is recomputed only when a slot was born or died or some radius changed.
  if (born_or_died || !same_bytes(seen_radius_, entities.radius.bytes(n))) {
    const auto radius = entities.radius.view(n);
    std::int32_t max = 0;
    for (std::uint32_t s = 0; s < n; ++s)
      if (alive[s]) max = std::max(max, radius[s]);
    max_radius_ = max;
  }
  keep_bytes(seen_alive_, entities.alive.bytes(n));
  keep_bytes(seen_pos_, entities.pos.bytes(n));
  keep_bytes(seen_radius_, entities.radius.bytes(n));
  return true;
}

void BucketGrid::move(std::uint32_t s, std::uint32_t a, std::uint32_t b) {
  const auto cells = static_cast<std::uint32_t>(starts_.size() - 1);
  const auto end_of = [&](std::uint32_t k) {
    return k < cells ? starts_[k + 1] : static_cast<std::uint32_t>(slots_.size());
  };
  std::uint32_t i = starts_[a];
  const std::uint32_t last = end_of(a);
  while (i < last && slots_[i] != s) ++i;
  // Not finding s in cell a's run means slots_ and cells_of_ are out of step.
  if (i == last) internal_failure("bucket grid: a slot missing from its cell");
  if (a < b) {
    // The runs between shift down one place; the one freed opens b's run.
    const std::uint32_t gap = starts_[b] - 1;
    for (std::uint32_t j = i; j < gap; ++j) slots_[j] = slots_[j + 1];
    for (std::uint32_t k = a + 1; k <= b; ++k) --starts_[k];
    std::uint32_t at = gap;
    const std::uint32_t end = end_of(b);
    // Entries greater than s shift along so b's run stays ascending; the loop at 486 does the same
    // from the other side.
    for (; at + 1 < end && slots_[at + 1] < s; ++at) slots_[at] = slots_[at + 1];
    slots_[at] = s;
  } else {
    // The runs between shift up one place; the one freed closes b's run.
    const std::uint32_t gap = end_of(b);
    for (std::uint32_t j = i; j > gap; --j) slots_[j] = slots_[j - 1];
    for (std::uint32_t k = b + 1; k <= a; ++k) ++starts_[k];
    std::uint32_t at = gap;
    for (; at > starts_[b] && slots_[at - 1] > s; --at) slots_[at] = slots_[at - 1];
    slots_[at] = s;
  }
}

void BucketGrid::query(const Column<Vec2>& positions, Vec2 p, std::int32_t r, std::vector<std::uint32_t>& out) const {
  out.clear();
  // A negative radius is taken as 0.
  r = std::max(r, 0);
  // The square around p may reach past the 32-bit range; it only has to find the border cells.
  const std::int32_t x0 = col_of(saturating_sub(p.x, r));
  const std::int32_t x1 = col_of(saturating_add(p.x, r));
  const std::int32_t y0 = row_of(saturating_sub(p.y, r));
  const std::int32_t y1 = row_of(saturating_add(p.y, r));
  const std::int64_t r2 = square64(r);
  for (std::int32_t row = y0; row <= y1; ++row) {
    for (std::int32_t col = x0; col <= x1; ++col) {
      const auto c = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
      for (std::uint32_t i = starts_[c]; i < starts_[c + 1]; ++i) {
        const std::uint32_t s = slots_[i];
        // Distance is tested against the current positions; the cell a slot is filed under only
        // decides whether it is looked at.
        if (dist2(positions[s], p) <= r2) out.push_back(s);
      }
    }
  }
  // Hits come out in cell order and are sorted into slot order; fewer than two need nothing.
  if (out.size() < 2) return;
  if (out.size() <= kInsertionSortMax) {
    for (std::size_t i = 1; i < out.size(); ++i) {
      const std::uint32_t v = out[i];
      std::size_t j = i;
      for (; j > 0 && out[j - 1] > v; --j) out[j] = out[j - 1];
      out[j] = v;
    }
  } else {
    std::sort(out.begin(), out.end());
  }
}

}  // namespace kobrant
