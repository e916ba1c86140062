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
  return checked_add(checked_div(checked_sub(checked_add(extent, cell), 1), cell), 1);
}

// Sorting by insertion is quicker for the handful of slots a typical query finds.
constexpr std::size_t kInsertionSortMax = 20;

}  // namespace

BucketGrid::BucketGrid(std::int32_t width, std::int32_t height, std::int32_t cell)
    : cell_(std::max(cell, 1)), cols_(cells_along(width, cell_)), rows_(cells_along(height, cell_)) {
  if (cols_ <= 0 || rows_ <= 0) internal_failure("bucket grid: no cells");
  const std::int32_t cells = checked_mul(cols_, rows_);
  starts_.assign(checked_add(static_cast<std::size_t>(cells), std::size_t{1}), 0);
  cursor_.reserve(static_cast<std::size_t>(cells));
}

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
  const auto keep = [](std::vector<std::byte>& out, std::span<const std::byte> bytes) {
    out.assign(bytes.begin(), bytes.end());
  };
  keep(seen_alive_, entities.alive.bytes(n));
  keep(seen_pos_, entities.pos.bytes(n));
  keep(seen_radius_, entities.radius.bytes(n));
  for (std::size_t s = 0; s < n; ++s) {
    if (!entities.alive[s]) continue;
    const auto c = static_cast<std::uint32_t>(cell_of(entities.pos[s]));
    cells_of_[s] = c;
    ++starts_[c + 1];
    max = std::max(max, entities.radius[s]);
  }
  const std::size_t cells = starts_.size() - 1;
  for (std::size_t c = 1; c <= cells; ++c) starts_[c] += starts_[c - 1];
  slots_.resize(starts_[cells]);
  cursor_.assign(starts_.begin(), starts_.end() - 1);
  for (std::size_t s = 0; s < n; ++s) {
    if (!entities.alive[s]) continue;
    slots_[cursor_[cells_of_[s]]++] = static_cast<std::uint32_t>(s);
  }
  max_radius_ = max;
  built_ = true;
}

void BucketGrid::refresh(const Entities& entities) {
  const std::size_t n = entities.slot_count();
  const auto same = [](const std::vector<std::byte>& was, std::span<const std::byte> now) {
    return was.size() == now.size() && (now.empty() || std::memcmp(was.data(), now.data(), now.size()) == 0);
  };
  if (built_ && same(seen_alive_, entities.alive.bytes(n)) && same(seen_pos_, entities.pos.bytes(n)) &&
      same(seen_radius_, entities.radius.bytes(n)))
    return;
  rebuild(entities);
}

void BucketGrid::query(const Column<Vec2>& positions, Vec2 p, std::int32_t r, std::vector<std::uint32_t>& out) const {
  out.clear();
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
        if (dist2(positions[s], p) <= r2) out.push_back(s);
      }
    }
  }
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
