// The A* over the half-tile grid. Its node order must match the reference client's, so the heap
// keeps its own ties: an equal f never rises, and between two equal children the right one does.
#include <algorithm>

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
  h.state.assign(n, 0);
  h.parent.assign(n, -1);
  h.g.assign(n, 0);
  h.f.assign(n, 0);
  h.heap.assign(n, 0);
  h.slot_of.assign(n, 0);
  h.route.assign(n, 0);
  h.h_weight = h_weight;
  return h;
}

void OpenHeap::sift_up(std::int32_t slot) {
  std::int32_t k = slot;
  while (k > 0) {
    const std::int32_t p = (k - 1) / 2;
    if (f[heap[k]] >= f[heap[p]]) break;
    std::swap(heap[k], heap[p]);
    slot_of[heap[k]] = k;
    slot_of[heap[p]] = p;
    k = p;
  }
}

std::int32_t OpenHeap::pop() {
  if (open_len <= 0) internal_failure("pop of an empty open heap");
  const std::int32_t root = heap[0];
  heap[0] = heap[open_len - 1];
  slot_of[heap[0]] = 0;
  --open_len;
  std::int32_t k = 0;
  for (;;) {
    const std::int32_t moving = f[heap[k]];
    std::int32_t choice = k;
    const std::int32_t r = 2 * k + 2, l = 2 * k + 1;
    if (r < open_len && f[heap[r]] < moving) choice = r;
    if (l < open_len && f[heap[l]] < f[heap[choice]]) choice = l;
    if (choice == k) break;
    std::swap(heap[k], heap[choice]);
    slot_of[heap[k]] = k;
    slot_of[heap[choice]] = choice;
    k = choice;
  }
  return root;
}

namespace {

template <class Cost>
void relax(OpenHeap& h, std::int32_t from, std::int32_t col, std::int32_t row, std::int32_t n, std::int32_t weight,
           const Cost& cost) {
  if (col < 0 || row < 0 || col >= h.cols || row >= h.rows) return;
  const std::int32_t c = cost(col, row);
  if (c == -1) return;
  const std::int32_t g_new = checked_add(h.g[from], checked_mul(weight, c));
  const std::int32_t f_new = checked_add(checked_mul(h.h_weight, octile(h.goal_col, h.goal_row, col, row)), g_new);
  const auto i = static_cast<std::size_t>(n);
  if (h.state[i] == 0) {
    h.state[i] = 1;
    h.parent[i] = from;
    h.g[i] = g_new;
    h.f[i] = f_new;
    h.heap[static_cast<std::size_t>(h.open_len)] = n;
    h.slot_of[i] = h.open_len;
    ++h.open_len;
    h.sift_up(h.open_len - 1);
    return;
  }
  // A closed cell is never reopened; an open one moves only for a strictly better f.
  if (h.state[i] == 2 || f_new >= h.f[i]) return;
  h.parent[i] = from;
  h.g[i] = g_new;
  h.f[i] = f_new;
  // The slot the scan from slot 0 would find: an open cell sits in the heap once.
  const std::int32_t slot = h.slot_of[i];
  if (slot < 0 || slot >= h.open_len || h.heap[static_cast<std::size_t>(slot)] != n)
    internal_failure("open cell missing from the heap");
  if (slot != 0) h.sift_up(slot);
}

template <class Cost>
void expand(OpenHeap& h, std::int32_t i, const Cost& cost) {
  const std::int32_t cols = h.cols;
  const std::int32_t col = i % cols, row = i / cols;
  relax(h, i, col, row - 1, i - cols, 10, cost);
  relax(h, i, col, row + 1, i + cols, 10, cost);
  relax(h, i, col - 1, row, i - 1, 10, cost);
  relax(h, i, col + 1, row, i + 1, 10, cost);
  relax(h, i, col - 1, row - 1, i - cols - 1, 14, cost);
  relax(h, i, col - 1, row + 1, i + cols - 1, 14, cost);
  relax(h, i, col + 1, row + 1, i + cols + 1, 14, cost);
  relax(h, i, col + 1, row - 1, i - cols + 1, 14, cost);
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
  std::fill(h.state.begin(), h.state.end(), std::uint8_t{0});
  std::fill(h.g.begin(), h.g.end(), 0);
  std::fill(h.f.begin(), h.f.end(), 0);
  h.parent[static_cast<std::size_t>(s)] = -1;
  h.parent[static_cast<std::size_t>(t)] = -1;
  expand(h, s, cost);
  h.state[static_cast<std::size_t>(s)] = 2;
  while (h.open_len > 0) {
    const std::int32_t c = h.pop();
    h.state[static_cast<std::size_t>(c)] = 2;
    expand(h, c, cost);
    if (h.state[static_cast<std::size_t>(t)] == 2) break;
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
