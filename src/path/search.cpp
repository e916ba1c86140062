// The A* over the half-tile grid. Its node order must match the reference client's, so the heap
// keeps its own ties: an equal f never rises, and between two equal children the right one does.
#include <algorithm>
#include <utility>

#include "fixed/checked.hpp"
#include "path/grid16402.hpp"
#include "combat/path_step.hpp"

namespace kobrant::path16402 {

OpenHeap OpenHeap::make(std::int32_t cols, std::int32_t rows, std::int32_t h_weight) {
  if (cols < 0 || rows < 0) internal_failure("path grid with a negative size");
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  OpenHeap h;
  h.cols = cols;
  h.rows = rows;
  h.stamp.assign(n, 0);
  h.mark = 0;
  h.parent.assign(n, -1);
  h.g.assign(n, 0);
  h.heap.assign(n, OpenEntry{});
  h.slot_of.assign(n, 0);
  h.cost.assign((static_cast<std::size_t>(cols) + 2) * (static_cast<std::size_t>(rows) + 2), -1);
  h.h.assign(n, 0);
  h.route.assign(n, 0);
  h.h_weight = h_weight;
  return h;
}

void OpenHeap::sift_up(std::int32_t slot) {
  OpenEntry* const hp = heap.data();
  const OpenEntry moving = hp[slot];
  std::int32_t k = slot;
  while (k > 0) {
    const std::int32_t p = (k - 1) / 2;
    if (moving.f >= hp[p].f) break;
    hp[k] = hp[p];
    slot_of[static_cast<std::size_t>(hp[k].cell)] = k;
    k = p;
  }
  hp[k] = moving;
  slot_of[static_cast<std::size_t>(moving.cell)] = k;
}

std::int32_t OpenHeap::pop() {
  if (open_len <= 0) internal_failure("pop of an empty open heap");
  OpenEntry* const hp = heap.data();
  const std::int32_t root = hp[0].cell;
  const OpenEntry moving = hp[open_len - 1];
  --open_len;
  const std::int32_t len = open_len;
  std::int32_t k = 0;
  // Between two children below the moving f, the left one rises only when strictly lower.
  for (;;) {
    const std::int32_t l = 2 * k + 1, r = l + 1;
    if (l >= len) break;
    std::int32_t choice = k;
    std::int32_t best = moving.f;
    if (r < len && hp[r].f < best) {
      choice = r;
      best = hp[r].f;
    }
    if (hp[l].f < best) choice = l;
    if (choice == k) break;
    hp[k] = hp[choice];
    slot_of[static_cast<std::size_t>(hp[k].cell)] = k;
    k = choice;
  }
  if (len > 0) {
    hp[k] = moving;
    slot_of[static_cast<std::size_t>(moving.cell)] = k;
  }
  return root;
}

namespace {

// Fills the bordered cost grid of a search: cell (col, row) at (row + 1) x (cols + 2) + col + 1.
// Returns the largest cost magnitude, which bounds the search's sums.
template <class Cost>
std::int64_t fill_costs(OpenHeap& h, const Cost& cost) {
  h.filled_mode = -1;
  const std::size_t w = static_cast<std::size_t>(h.cols) + 2;
  std::int64_t most = 1;
  for (std::int32_t row = 0; row < h.rows; ++row) {
    std::int32_t* out = h.cost.data() + (static_cast<std::size_t>(row) + 1) * w + 1;
    for (std::int32_t col = 0; col < h.cols; ++col) {
      out[col] = cost(col, row);
      most = std::max(most, out[col] < 0 ? -std::int64_t{out[col]} : std::int64_t{out[col]});
    }
  }
  return most;
}

std::int64_t fill_costs(OpenHeap& h, const WalkerCost& cost) {
  const TerrainField& t = *cost.terrain;
  if (t.cols != h.cols || t.rows != h.rows) return fill_costs<WalkerCost>(h, cost);
  const std::size_t n = static_cast<std::size_t>(h.cols) * static_cast<std::size_t>(h.rows);
  const std::int32_t mode = cost.jumper ? 1 : 0;
  const auto same = [n](const auto& kept, const auto* now) {
    return kept.size() == n && std::equal(kept.begin(), kept.end(), now);
  };
  if (h.filled_mode == mode && h.filled_water_cost == t.water_cost && same(h.filled_cost, t.cost.data()) &&
      same(h.filled_occ, cost.occ->data()) && same(h.filled_water, t.water.data()))
    return h.filled_most;
  std::int32_t hi = 1, lo = 0;
  const std::size_t w = static_cast<std::size_t>(h.cols) + 2;
  const std::int32_t* occ = cost.occ->data();
  for (std::int32_t row = 0; row < h.rows; ++row) {
    std::int32_t* out = h.cost.data() + (static_cast<std::size_t>(row) + 1) * w + 1;
    const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(h.cols);
    const std::int32_t* tc = t.cost.data() + base;
    const std::uint8_t* water = t.water.data() + base;
    const std::int32_t* oc = occ + base;
    for (std::int32_t col = 0; col < h.cols; ++col) {
      const std::int32_t dry = tc[col] > oc[col] ? tc[col] : oc[col];
      const std::int32_t wet = cost.jumper ? t.water_cost : tc[col];
      const std::int32_t v = water[col] != 0 ? wet : dry;
      out[col] = v;
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
  }
  h.filled_cost.assign(t.cost.begin(), t.cost.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_occ.assign(occ, occ + n);
  h.filled_water.assign(t.water.begin(), t.water.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_mode = mode;
  h.filled_water_cost = t.water_cost;
  h.filled_most = std::max(std::int64_t{hi}, -std::int64_t{lo});
  return h.filled_most;
}

// The eight neighbours in the order they are relaxed: up, down, left, right, then the corners.
constexpr std::int32_t kDc[8] = {0, 0, -1, 1, -1, -1, 1, 1};
constexpr std::int32_t kDr[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
constexpr std::int32_t kWeight[8] = {10, 10, 10, 10, 14, 14, 14, 14};

// kExact keeps every checked step in the law's order; the other form runs only when no sum of
// the search can leave the 32-bit range, and so may pass over a closed cell before its sums.
template <bool kExact>
void expand(OpenHeap& h, std::int32_t i, const std::int32_t (&cell_step)[8], const std::int32_t (&cost_step)[8]) {
  const std::int32_t cols = h.cols;
  const std::int32_t col = i % cols, row = i / cols;
  const std::int32_t pi = i + 2 * row + cols + 3;  // i's place in the bordered cost grid
  const std::int32_t g_from = h.g[static_cast<std::size_t>(i)];
  const std::int32_t* costs = h.cost.data();
  std::uint32_t* stamp = h.stamp.data();
  const std::uint32_t open = h.mark, closed = h.mark + 1;
  std::int32_t* heuristic = h.h.data();
  const std::int32_t dx0 = col - h.goal_col, dy0 = row - h.goal_row;
  // Unrolled: each neighbour's weight and offsets are constants of its own copy.
  const auto relax = [&]<int k>() {
    const std::int32_t c = costs[pi + cost_step[k]];
    if (c == -1) return;
    const std::int32_t n = i + cell_step[k];
    const auto ni = static_cast<std::size_t>(n);
    const std::uint32_t st = stamp[ni];
    std::int32_t g_new, f_new;
    if constexpr (kExact) {
      g_new = checked_add(g_from, checked_mul(kWeight[k], c));
      f_new = checked_add(checked_mul(h.h_weight, octile(h.goal_col, h.goal_row, col + kDc[k], row + kDr[k])), g_new);
    } else {
      if (st == closed) return;
      g_new = g_from + kWeight[k] * c;
      // A cell's heuristic is worked out when the search first meets it.
      if (st < open) {
        const std::int32_t dx = dx0 + kDc[k], dy = dy0 + kDr[k];
        const std::int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        heuristic[ni] = h.h_weight * (10 * (ax + ay) - 6 * (ax < ay ? ax : ay));
      }
      f_new = heuristic[ni] + g_new;
    }
    if (st < open) {
      stamp[ni] = open;
      h.parent[ni] = i;
      h.g[ni] = g_new;
      h.heap[static_cast<std::size_t>(h.open_len)] = OpenEntry{f_new, n};
      ++h.open_len;
      h.sift_up(h.open_len - 1);
      return;
    }
    // A closed cell is never reopened; an open one moves only for a strictly better f.
    if (st == closed) return;
    // An open cell's f is its fixed heuristic plus its g, so a better f is a better g: the
    // heap is looked at only then.
    if constexpr (!kExact) {
      if (g_new >= h.g[ni]) return;
    }
    const std::int32_t slot = h.slot_of[ni];
    if (slot < 0 || slot >= h.open_len || h.heap[static_cast<std::size_t>(slot)].cell != n)
      internal_failure("open cell missing from the heap");
    if (f_new >= h.heap[static_cast<std::size_t>(slot)].f) return;
    h.parent[ni] = i;
    h.g[ni] = g_new;
    h.heap[static_cast<std::size_t>(slot)].f = f_new;
    if (slot != 0) h.sift_up(slot);
  };
  [&]<int... k>(std::integer_sequence<int, k...>) { (relax.template operator()<k>(), ...); }(
      std::make_integer_sequence<int, 8>{});
}

// Whether every g and f of a search on these costs stays well inside 32 bits: a route enters
// each cell at most once, and the heuristic is at most 14 x (cols + rows) a unit of weight.
bool sums_fit(const OpenHeap& h, std::int64_t most) {
  const std::int64_t cells = std::int64_t{h.cols} * h.rows;
  const std::int64_t w = h.h_weight < 0 ? -std::int64_t{h.h_weight} : h.h_weight;
  const std::int64_t bound = cells * 14 * most + w * 14 * (std::int64_t{h.cols} + h.rows + 4);
  return bound < (std::int64_t{1} << 30);
}

template <bool kExact>
void run(OpenHeap& h, std::int32_t s, std::int32_t t, const std::int32_t (&cell_step)[8],
         const std::int32_t (&cost_step)[8]) {
  const std::uint32_t closed = h.mark + 1;
  expand<kExact>(h, s, cell_step, cost_step);
  h.stamp[static_cast<std::size_t>(s)] = closed;
  while (h.open_len > 0) {
    const std::int32_t c = h.pop();
    h.stamp[static_cast<std::size_t>(c)] = closed;
    expand<kExact>(h, c, cell_step, cost_step);
    if (h.stamp[static_cast<std::size_t>(t)] == closed) break;
  }
}

}  // namespace

template <class Cost>
std::span<const std::int32_t> search(OpenHeap& h, std::int32_t sc, std::int32_t sr, std::int32_t gc, std::int32_t gr,
                                     const Cost& cost) {
  h.route_len = 0;
  if (sc < 0 || sr < 0 || sc >= h.cols || sr >= h.rows) return {};
  if (cost(gc, gr) == -1) {
    // A goal off the grid moves to the nearest cell of a window around it.
    const std::int64_t dc = std::int64_t{gc} - sc, dr = std::int64_t{gr} - sr;
    const auto d = static_cast<std::int64_t>(isqrt_exact(dc * dc + dr * dr));
    const auto clamp = [](std::int64_t v, std::int32_t hi) { return std::clamp<std::int64_t>(v, 0, hi); };
    const std::int64_t row0 = clamp(gr - d, h.rows), row1 = clamp(gr + d, h.rows);
    const std::int64_t col0 = clamp(gc - d, h.cols), col1 = clamp(gc + d, h.cols);
    if (row0 >= row1 || col0 >= col1) return {};
    std::int64_t best = -1;
    std::int32_t bc = 0, br = 0;
    for (std::int64_t row = row0; row < row1; ++row) {
      for (std::int64_t col = col0; col < col1; ++col) {
        if (cost(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row)) == -1) continue;
        const std::int64_t e = (row - gr) * (row - gr) + (col - gc) * (col - gc);
        if (best < 0 || e < best) {
          best = e;
          bc = static_cast<std::int32_t>(col);
          br = static_cast<std::int32_t>(row);
        }
      }
    }
    if (best < 0) return {};
    gc = bc;
    gr = br;
  }
  h.goal_col = gc;
  h.goal_row = gr;
  const std::int32_t s = sr * h.cols + sc, t = gr * h.cols + gc;
  h.open_len = 0;
  // A new mark leaves every cell unseen; the stamps are cleared only when the marks run out.
  if (h.mark >= 0xFFFFFFFDu) {
    std::fill(h.stamp.begin(), h.stamp.end(), 0u);
    h.mark = 0;
  }
  h.mark += 2;
  const std::int64_t most = fill_costs(h, cost);
  const std::int32_t w = h.cols + 2;
  std::int32_t cell_step[8], cost_step[8];
  for (int k = 0; k < 8; ++k) {
    cell_step[k] = kDr[k] * h.cols + kDc[k];
    cost_step[k] = kDr[k] * w + kDc[k];
  }
  h.g[static_cast<std::size_t>(s)] = 0;
  h.parent[static_cast<std::size_t>(s)] = -1;
  h.parent[static_cast<std::size_t>(t)] = -1;
  if (sums_fit(h, most)) {
    run<false>(h, s, t, cell_step, cost_step);
  } else {
    run<true>(h, s, t, cell_step, cost_step);
  }
  std::int32_t c = t;
  const auto cells = static_cast<std::int32_t>(h.route.size());
  while (h.parent[static_cast<std::size_t>(c)] != -1) {
    if (h.route_len >= cells) internal_failure("path route longer than the grid");
    h.route[static_cast<std::size_t>(h.route_len++)] = c;
    c = h.parent[static_cast<std::size_t>(c)];
  }
  return std::span<const std::int32_t>(h.route.data(), static_cast<std::size_t>(h.route_len));
}

template std::span<const std::int32_t> search<WalkerCost>(OpenHeap&, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, const WalkerCost&);
template std::span<const std::int32_t> search<TunnelCost>(OpenHeap&, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, const TunnelCost&);

}  // namespace kobrant::path16402
