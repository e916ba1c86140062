// The A* over the half-tile grid. Its node order is part of the law, so the heap keeps its own
// ties: an equal f never rises, and between two equal children the right one does.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "fixed/checked.hpp"
#include "path/grid16402.hpp"
#include "combat/path_step.hpp"

namespace kobrant::path16402 {

OpenHeap OpenHeap::make(std::int32_t cols, std::int32_t rows, std::int32_t h_weight) {
  if (cols < 0 || rows < 0) internal_failure("path grid with a negative size");
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  const std::size_t bordered = (static_cast<std::size_t>(cols) + 2) * (static_cast<std::size_t>(rows) + 2);
  OpenHeap h;
  h.cols = cols;
  h.rows = rows;
  h.node.assign(bordered, SearchNode{});
  h.opened.assign(n + 1, 0);
  h.link.assign(bordered, SearchLink{});
  h.state.assign(bordered, 0);
  h.heap.assign(n + 2, OpenEntry{});
  h.g.assign(n, 0);
  h.route.assign(n, 0);
  h.h_weight = h_weight;
  return h;
}

void OpenHeap::sift_up(std::int32_t slot) {
  OpenEntry* const hp = heap.data();
  SearchLink* const ln = link.data();
  const OpenEntry moving = hp[slot];
  std::int32_t k = slot;
  while (k > 0) {
    const std::int32_t p = (k - 1) / 2;
    if (moving.f >= hp[p].f) break;
    hp[k] = hp[p];
    ln[hp[k].cell].slot = k;
    k = p;
  }
  hp[k] = moving;
  ln[moving.cell].slot = k;
}

std::int32_t OpenHeap::pop() {
  if (open_len <= 0) internal_failure("pop of an empty open heap");
  OpenEntry* const hp = heap.data();
  SearchLink* const ln = link.data();
  const std::int32_t root = hp[0].cell;
  const std::int32_t len = --open_len;
  if (len == 0) return root;
  const OpenEntry moving = hp[len];
  // The moving entry would follow the lower child (the right one on a tie) while that child's f
  // is strictly below its own: the same walk as weighing the right child, then the left, against
  // it. It mostly ends near a leaf, so the path is taken to a leaf first and then climbed back
  // while the entry it holds is not below the moving one.
  std::int32_t k = 0;
  for (;;) {
    const std::int32_t l = 2 * k + 1;
    if (l >= len) break;
    const std::int32_t r = l + 1;
    const std::int32_t c = l + static_cast<std::int32_t>((r < len) & (hp[r].f <= hp[l].f));
    hp[k] = hp[c];
    ln[hp[k].cell].slot = k;
    k = c;
  }
  while (k > 0) {
    const std::int32_t p = (k - 1) / 2;
    if (hp[p].f < moving.f) break;
    hp[k] = hp[p];
    ln[hp[k].cell].slot = k;
    k = p;
  }
  hp[k] = moving;
  ln[moving.cell].slot = k;
  return root;
}

namespace {

// Fills the costs of `base`, the bordered grid. Returns the largest cost magnitude, which bounds
// the search's sums.
template <class Cost>
std::int64_t fill_costs(OpenHeap& h, const Cost& cost) {
  h.filled_mode = -1;
  h.opened_len = 0;
  const std::size_t w = static_cast<std::size_t>(h.cols) + 2;
  std::int64_t most = 1;
  for (std::int32_t row = 0; row < h.rows; ++row) {
    SearchNode* out = h.node.data() + (static_cast<std::size_t>(row) + 1) * w + 1;
    for (std::int32_t col = 0; col < h.cols; ++col) {
      const std::int32_t c = cost(col, row);
      out[col] = SearchNode{c, c == -1 ? SearchNode::kClosed : SearchNode::kUnseen};
      most = std::max(most, c < 0 ? -std::int64_t{c} : std::int64_t{c});
    }
  }
  return most;
}

// Puts back the g of every cell the last search opened, so the grid is as filled. The start,
// listed first, is the only one that may have no way in: a search opens no other such cell.
void reset_opened(OpenHeap& h) {
  SearchNode* const node = h.node.data();
  const std::int32_t* const opened = h.opened.data();
  const std::int32_t n = h.opened_len;
  if (n > 0) {
    SearchNode& start = node[opened[0]];
    start.g = start.cost == -1 ? SearchNode::kClosed : SearchNode::kUnseen;
  }
  for (std::int32_t k = 1; k < n; ++k) node[opened[k]].g = SearchNode::kUnseen;
  h.opened_len = 0;
}

std::int64_t fill_costs(OpenHeap& h, const WalkerCost& cost) {
  const TerrainField& t = *cost.terrain;
  if (t.cols != h.cols || t.rows != h.rows) return fill_costs<WalkerCost>(h, cost);
  const std::size_t n = static_cast<std::size_t>(h.cols) * static_cast<std::size_t>(h.rows);
  const std::int32_t mode = cost.jumper ? 1 : 0;
  const auto same = [n](const auto& kept, const auto* now) {
    return kept.size() == n && std::equal(kept.begin(), kept.end(), now);
  };
  if (h.filled_mode == mode && ((cost.stamp != 0 && h.filled_stamp == cost.stamp) ||
                                 (h.filled_water_cost == t.water_cost && same(h.filled_cost, t.cost.data()) &&
                                  same(h.filled_occ, cost.occ->data()) && same(h.filled_water, t.water.data())))) {
    h.filled_stamp = cost.stamp;
    reset_opened(h);
    return h.filled_most;
  }
  h.opened_len = 0;
  std::int32_t hi = 1, lo = 0;
  const std::size_t w = static_cast<std::size_t>(h.cols) + 2;
  const std::int32_t* occ = cost.occ->data();
  for (std::int32_t row = 0; row < h.rows; ++row) {
    SearchNode* out = h.node.data() + (static_cast<std::size_t>(row) + 1) * w + 1;
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(h.cols);
    const std::int32_t* tc = t.cost.data() + at;
    const std::uint8_t* water = t.water.data() + at;
    const std::int32_t* oc = occ + at;
    for (std::int32_t col = 0; col < h.cols; ++col) {
      const std::int32_t dry = tc[col] > oc[col] ? tc[col] : oc[col];
      const std::int32_t wet = cost.jumper ? t.water_cost : tc[col];
      const std::int32_t v = water[col] != 0 ? wet : dry;
      out[col] = SearchNode{v, v == -1 ? SearchNode::kClosed : SearchNode::kUnseen};
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
  }
  h.filled_cost.assign(t.cost.begin(), t.cost.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_occ.assign(occ, occ + n);
  h.filled_water.assign(t.water.begin(), t.water.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_mode = mode;
  h.filled_stamp = cost.stamp;
  h.filled_water_cost = t.water_cost;
  h.filled_most = std::max(std::int64_t{hi}, -std::int64_t{lo});
  return h.filled_most;
}

// The under-ground costs read the terrain alone, which a battle never changes: a plan on the
// terrain last filled only puts back the cells the last search opened.
std::int64_t fill_costs(OpenHeap& h, const TunnelCost& cost) {
  const TerrainField& t = *cost.terrain;
  const std::size_t n = static_cast<std::size_t>(h.cols) * static_cast<std::size_t>(h.rows);
  const auto same = [n](const auto& kept, const auto& now) {
    return kept.size() == n && now.size() >= n && std::equal(kept.begin(), kept.end(), now.begin());
  };
  constexpr std::int32_t kTunnel = 2;
  if (h.filled_mode == kTunnel && h.filled_water_cost == cost.default_cost && t.cols == h.cols && t.rows == h.rows &&
      same(h.filled_cost, t.cost) && same(h.filled_water, t.water)) {
    reset_opened(h);
    return h.filled_most;
  }
  const std::int64_t most = fill_costs<TunnelCost>(h, cost);
  if (t.cols != h.cols || t.rows != h.rows) return most;
  h.filled_cost.assign(t.cost.begin(), t.cost.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_water.assign(t.water.begin(), t.water.begin() + static_cast<std::ptrdiff_t>(n));
  h.filled_mode = kTunnel;
  h.filled_water_cost = cost.default_cost;
  h.filled_most = most;
  return most;
}

// The eight neighbours in the order they are relaxed: up, down, left, right, then the corners.
constexpr std::int32_t kDc[8] = {0, 0, -1, 1, -1, -1, 1, 1};
constexpr std::int32_t kDr[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
constexpr std::int32_t kWeight[8] = {10, 10, 10, 10, 14, 14, 14, 14};

// Every checked step in the law's order, with the law's open and closed marks: for a search
// whose sums may leave the 32-bit range.
void expand_exact(OpenHeap& h, std::int32_t p, const std::int32_t (&step)[8]) {
  const std::int32_t w = h.cols + 2;
  const std::int32_t row = p / w - 1, col = p - (row + 1) * w - 1;
  SearchNode* const node = h.node.data();
  SearchLink* const link = h.link.data();
  OpenEntry* const hp = h.heap.data();
  const std::int32_t g_from = node[p].g;
  for (int k = 0; k < 8; ++k) {
    const std::int32_t q = p + step[k];
    const std::int32_t c = node[q].cost;
    if (c == -1) continue;
    const std::int32_t g_new = checked_add(g_from, checked_mul(kWeight[k], c));
    const std::int32_t f_new =
        checked_add(checked_mul(h.h_weight, octile(h.goal_col, h.goal_row, col + kDc[k], row + kDr[k])), g_new);
    std::uint8_t& st = h.state[static_cast<std::size_t>(q)];
    if (st == 2) continue;  // a closed cell is never reopened
    if (st == 0) {
      st = 1;
      h.opened[static_cast<std::size_t>(h.opened_len++)] = q;
      node[q].g = g_new;
      link[q].parent = p;
      hp[h.open_len] = OpenEntry{f_new, q};
      h.sift_up(h.open_len++);
      continue;
    }
    // Open: it moves only for a strictly better f.
    const std::int32_t slot = link[q].slot;
    if (slot < 0 || slot >= h.open_len || hp[slot].cell != q) internal_failure("open cell missing from the heap");
    if (f_new >= hp[slot].f) continue;
    node[q].g = g_new;
    link[q].parent = p;
    hp[slot].f = f_new;
    if (slot != 0) h.sift_up(slot);
  }
}

// Whether every g and f of a search on these costs stays well inside 32 bits: a route enters
// each cell at most once, and the heuristic is at most 14 x (cols + rows) a unit of weight.
bool sums_fit(const OpenHeap& h, std::int64_t most) {
  const std::int64_t cells = std::int64_t{h.cols} * h.rows;
  const std::int64_t w = h.h_weight < 0 ? -std::int64_t{h.h_weight} : h.h_weight;
  const std::int64_t bound = cells * 14 * most + w * 14 * (std::int64_t{h.cols} + h.rows + 4);
  return bound < (std::int64_t{1} << 30);
}

void run_exact(OpenHeap& h, std::int32_t s, std::int32_t t, const std::int32_t (&step)[8]) {
  std::fill(h.state.begin(), h.state.end(), std::uint8_t{0});
  expand_exact(h, s, step);
  h.state[static_cast<std::size_t>(s)] = 2;
  while (h.open_len > 0) {
    const std::int32_t c = h.pop();
    h.state[static_cast<std::size_t>(c)] = 2;
    expand_exact(h, c, step);
    if (h.state[static_cast<std::size_t>(t)] == 2) break;
  }
}

// The search when no sum can leave the 32-bit range: the same pops and relaxations as the
// exact one, in one body with every array, the heap's length and the steps held in locals. Its
// heap counts slots from 1 (children 2k and 2k + 1, a pair never split across cache lines):
// the same tree one place along, so every order stays.
// A closed cell has g kClosed, so one comparison passes over it, the edge and a -1 price alike;
// an open cell's f is its fixed heuristic plus its g, so only a better g is a better f.

// A heap entry moves as one 64-bit word laid out as the struct is: a load of an entry just
// stored is then served whole from the store, which two 32-bit halves would not be.
static_assert(sizeof(OpenEntry) == 8 && offsetof(OpenEntry, f) == 0 && offsetof(OpenEntry, cell) == 4);
constexpr int kFShift = std::endian::native == std::endian::little ? 0 : 32;
[[gnu::always_inline]] inline std::uint64_t entry_at(const OpenEntry* at) {
  std::uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void put_entry(OpenEntry* at, std::uint64_t v) {
  std::memcpy(static_cast<void*>(at), &v, sizeof v);
}
[[gnu::always_inline]] inline std::uint64_t entry(std::int32_t f, std::int32_t cell) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(f)) << kFShift |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell)) << (32 - kFShift);
}
[[gnu::always_inline]] inline std::int32_t f_of(std::uint64_t e) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(e >> kFShift));
}
[[gnu::always_inline]] inline std::int32_t cell_of(std::uint64_t e) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(e >> (32 - kFShift)));
}

[[gnu::always_inline]] inline void sift_up_fitting(OpenEntry* hp, SearchLink* link, std::uint64_t moving,
                                                   std::size_t k) {
  const std::int32_t f = f_of(moving);
  while (k > 1) {
    const std::size_t p = k / 2;
    const std::uint64_t up = entry_at(hp + p);
    if (f >= f_of(up)) break;
    put_entry(hp + k, up);
    link[cell_of(up)].slot = static_cast<std::int32_t>(k);
    k = p;
  }
  put_entry(hp + k, moving);
  link[cell_of(moving)].slot = static_cast<std::int32_t>(k);
}

// As OpenHeap::pop, with `len` the slots left; the slot past the end holds an f above every
// sum, so the right child needs no bounds test. The child is picked by arithmetic, not a
// branch: which one is lower is as good as random.
[[gnu::always_inline]] inline std::int32_t pop_fitting(OpenEntry* hp, SearchLink* link, std::size_t len) {
  const std::int32_t root = hp[1].cell;
  if (len == 0) return root;
  const std::uint64_t moving = entry_at(hp + len + 1);
  put_entry(hp + len + 1, entry(SearchNode::kUnseen, 0));
  std::size_t k = 1;
  for (std::size_t l = 2; l <= len; l = 2 * k) {
    const std::size_t c = l + static_cast<std::size_t>(hp[l + 1].f <= hp[l].f);
    const std::uint64_t up = entry_at(hp + c);
    put_entry(hp + k, up);
    link[cell_of(up)].slot = static_cast<std::int32_t>(k);
    k = c;
  }
  const std::int32_t f = f_of(moving);
  while (k > 1) {
    const std::size_t p = k / 2;
    const std::uint64_t up = entry_at(hp + p);
    if (f_of(up) < f) break;
    put_entry(hp + k, up);
    link[cell_of(up)].slot = static_cast<std::int32_t>(k);
    k = p;
  }
  put_entry(hp + k, moving);
  link[cell_of(moving)].slot = static_cast<std::int32_t>(k);
  return root;
}

// The arena's grid is 36 columns wide; its search gets a copy with the bordered row length a
// constant (kW), so a neighbour is a fixed offset from the cell, and the heuristics read from a
// table (below). kW = 0 reads the length from the grid and works each heuristic out.
constexpr std::int32_t kArenaRow = 36 + 2;

// The weighted heuristic of every offset between two cells of a grid kW - 2 columns wide, so that
// an opening reads its f's heuristic part rather than working it out; `at` places each bordered
// cell in it, so an expansion needs neither its row nor its column. Made once per thread for a
// weight and a height, in 16 bits: a search over the whole grid touches most of it, and at 32 bits
// it crowded the search's own arrays out of the first-level cache. None when an entry would not fit.
template <std::int32_t kW>
struct Heuristics {
  static constexpr std::int32_t kCols = kW - 2, kSpan = 2 * kCols - 1;
  std::int32_t weight = 0, rows = -1;
  bool fits = false;
  std::vector<std::int16_t> h;   // by (dr + rows - 1) x kSpan + dc + kCols - 1
  std::vector<std::int16_t> at;  // by bordered cell: row x kSpan + col

  static const Heuristics* of(std::int32_t weight, std::int32_t rows) {
    thread_local Heuristics t;
    if (t.rows != rows || t.weight != weight) {
      t.weight = weight;
      t.rows = rows;
      const std::int64_t far = std::int64_t{weight < 0 ? -std::int64_t{weight} : weight} *
                               (10 * (std::int64_t{kCols} + rows) + 4 * std::min<std::int64_t>(kCols, rows));
      t.fits = rows >= 1 && far <= 32767 && std::int64_t{rows + 1} * kSpan + kCols <= 32767;
      if (t.fits) {
        t.h.assign(static_cast<std::size_t>(2 * rows - 1) * kSpan, 0);
        for (std::int32_t dr = 1 - rows; dr < rows; ++dr) {
          for (std::int32_t dc = 1 - kCols; dc < kCols; ++dc) {
            const std::int32_t ax = dc < 0 ? -dc : dc, ay = dr < 0 ? -dr : dr;
            t.h[static_cast<std::size_t>((dr + rows - 1) * kSpan + dc + kCols - 1)] =
                static_cast<std::int16_t>(weight * (10 * (ax + ay) - 6 * (ax < ay ? ax : ay)));
          }
        }
        t.at.resize(static_cast<std::size_t>(rows + 2) * kW);
        for (std::int32_t row = -1; row <= rows; ++row) {
          for (std::int32_t col = -1; col <= kCols; ++col)
            t.at[static_cast<std::size_t>((row + 1) * kW + col + 1)] = static_cast<std::int16_t>(row * kSpan + col);
        }
      }
    }
    return t.fits ? &t : nullptr;
  }
};

// The goal's own expansion is left out: it touches only open cells, and the route runs through
// closed ones. A start on the goal has no route.
// `table` is the arena width's heuristics for the heap's weight and height (the caller looks it up
// once: a thread's own table costs a call into the runtime to reach), unused when kW = 0.
template <std::int32_t kW>
void run_fitting(OpenHeap& h, std::int32_t s, std::int32_t t, const std::int32_t (&step_of)[8],
                 const Heuristics<(kW > 0 ? kW : 3)>* table) {
  if (s == t) return;
  SearchNode* const node = h.node.data();
  SearchLink* const link = h.link.data();
  OpenEntry* const hp = h.heap.data();
  std::int32_t* const opened = h.opened.data();
  // The count of opened cells is kept in a register and written back however the search ends.
  struct Count {
    OpenHeap& h;
    std::size_t n;
    ~Count() { h.opened_len = static_cast<std::int32_t>(n); }
  } count{h, static_cast<std::size_t>(h.opened_len)};
  const std::int32_t w = kW > 0 ? kW : h.cols + 2, weight = h.h_weight, goal_col = h.goal_col, goal_row = h.goal_row;
  const std::int32_t step[8] = {step_of[0], step_of[1], step_of[2], step_of[3],
                                step_of[4], step_of[5], step_of[6], step_of[7]};
  constexpr std::int32_t kStep[8] = {-kW, kW, -1, 1, -kW - 1, kW - 1, kW + 1, -kW + 1};
  // With kW > 0 the heuristic of cell p + d is h_of[h_at[p] + h_step[k]].
  using Table = Heuristics<(kW > 0 ? kW : 3)>;
  const std::int16_t* const h_at = kW > 0 ? table->at.data() : nullptr;
  const std::int16_t* const h_of =
      kW > 0 ? table->h.data() + (h.rows - 1) * Table::kSpan + Table::kCols - 1 - h_at[t] : nullptr;
  constexpr std::int32_t h_step[8] = {-Table::kSpan, Table::kSpan, -1, 1, -Table::kSpan - 1, Table::kSpan - 1,
                                      Table::kSpan + 1, -Table::kSpan + 1};
  std::size_t len = 0;
  std::int32_t p = s;
  for (;;) {
    SearchNode* const np = node + p;
    SearchLink* const lp = link + p;
    const std::int32_t g_from = np->g;
    np->g = SearchNode::kClosed;
    std::int32_t dx0 = 0, dy0 = 0, h0 = 0;
    if constexpr (kW > 0) {
      h0 = h_at[p];
    } else {
      const std::int32_t row = p / w - 1;
      const std::int32_t col = p - (row + 1) * w - 1;
      dx0 = col - goal_col;
      dy0 = row - goal_row;
    }
    // Unrolled: each neighbour's weight and offsets are constants of its own copy.
    const auto relax = [&]<int k>() {
      const std::int32_t d = kW > 0 ? kStep[k] : step[k];
      const std::int32_t q = p + d;
      SearchNode& nd = np[d];
      const std::int32_t g_new = g_from + kWeight[k] * nd.cost;
      const std::int32_t g_old = nd.g;
      if (g_new >= g_old) return;
      nd.g = g_new;
      lp[d].parent = p;
      if (g_old == SearchNode::kUnseen) {
        opened[count.n++] = q;
        std::int32_t f;
        if constexpr (kW > 0) {
          f = h_of[h0 + h_step[k]] + g_new;
        } else {
          const std::int32_t dx = dx0 + kDc[k], dy = dy0 + kDr[k];
          const std::int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
          f = weight * (10 * (ax + ay) - 6 * (ax < ay ? ax : ay)) + g_new;
        }
        sift_up_fitting(hp, link, entry(f, q), ++len);
        return;
      }
      const std::int32_t slot = link[q].slot;
      if (slot < 1 || static_cast<std::size_t>(slot) > len || hp[slot].cell != q)
        internal_failure("open cell missing from the heap");
      sift_up_fitting(hp, link, entry(hp[slot].f - (g_old - g_new), q), static_cast<std::size_t>(slot));
    };
    [&]<int... k>(std::integer_sequence<int, k...>) { (relax.template operator()<k>(), ...); }(
        std::make_integer_sequence<int, 8>{});
    if (len == 0) break;
    p = pop_fitting(hp, link, --len);
    if (p == t) break;
  }
  h.open_len = static_cast<std::int32_t>(len);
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
  const std::int32_t w = h.cols + 2;
  const std::int32_t s = (sr + 1) * w + sc + 1, t = (gr + 1) * w + gc + 1;
  h.open_len = 0;
  const std::int64_t most = fill_costs(h, cost);
  std::int32_t step[8];
  for (int k = 0; k < 8; ++k) step[k] = kDr[k] * w + kDc[k];
  h.opened[static_cast<std::size_t>(h.opened_len++)] = s;
  h.node[static_cast<std::size_t>(s)].g = 0;
  h.link[static_cast<std::size_t>(s)].parent = -1;
  h.link[static_cast<std::size_t>(t)].parent = -1;
  const bool fit = sums_fit(h, most);
  if (fit) {
    if (const auto* table = w == kArenaRow ? Heuristics<kArenaRow>::of(h.h_weight, h.rows) : nullptr) {
      run_fitting<kArenaRow>(h, s, t, step, table);
    } else {
      run_fitting<0>(h, s, t, step, nullptr);
    }
  } else {
    run_exact(h, s, t, step);
  }
  const auto cells = static_cast<std::int32_t>(h.route.size());
  for (std::int32_t c = t; h.link[static_cast<std::size_t>(c)].parent != -1; c = h.link[static_cast<std::size_t>(c)].parent) {
    if (h.route_len >= cells) internal_failure("path route longer than the grid");
    h.route[static_cast<std::size_t>(h.route_len++)] = c;
  }
  // A closed cell keeps no g when the sums fit, so the route's are summed again from the start.
  std::int32_t g = 0, prev = s;
  for (std::int32_t k = h.route_len - 1; k >= 0; --k) {
    const std::int32_t c = h.route[static_cast<std::size_t>(k)];
    if (fit) {
      const std::int32_t d = c - prev;
      g += (d == 1 || d == -1 || d == w || d == -w ? 10 : 14) * h.node[static_cast<std::size_t>(c)].cost;
    } else {
      g = h.node[static_cast<std::size_t>(c)].g;
    }
    prev = c;
    const std::int32_t i = c - (c / w) * 2 - w + 1;  // back to row x cols + col
    h.route[static_cast<std::size_t>(k)] = i;
    h.g[static_cast<std::size_t>(i)] = g;
  }
  return std::span<const std::int32_t>(h.route.data(), static_cast<std::size_t>(h.route_len));
}

template std::span<const std::int32_t> search<WalkerCost>(OpenHeap&, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, const WalkerCost&);
template std::span<const std::int32_t> search<TunnelCost>(OpenHeap&, std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, const TunnelCost&);

}  // namespace kobrant::path16402
