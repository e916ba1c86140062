// The A* against a plain, slow transcription of its law (per-cell state and f, the decrease-key
// by a scan of the heap, every sum in 64 bits with the 32-bit checks where the law makes them),
// over many random grids searched one after another on the same reused heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "path/grid16402.hpp"

namespace kobrant {
namespace path_search_test {

using namespace path16402;

struct Outcome {
  bool overflow = false;  // some checked sum of the law leaves the 32-bit range
  std::vector<std::int32_t> route;
  std::int64_t goal_g = 0;
};

template <class Cost>
Outcome by_the_law(std::int32_t cols, std::int32_t rows, std::int32_t hw, std::int32_t sc, std::int32_t sr,
                  std::int32_t gc, std::int32_t gr, const Cost& cost) {
  Outcome out;
  if (sc < 0 || sr < 0 || sc >= cols || sr >= rows) return out;
  if (cost(gc, gr) == -1) {
    const std::int64_t dc = std::int64_t{gc} - sc, dr = std::int64_t{gr} - sr;
    std::int64_t d = 0;
    while ((d + 1) * (d + 1) <= dc * dc + dr * dr) ++d;
    const auto clamp = [](std::int64_t v, std::int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    const std::int64_t r0 = clamp(gr - d, rows), r1 = clamp(gr + d, rows);
    const std::int64_t c0 = clamp(gc - d, cols), c1 = clamp(gc + d, cols);
    std::int64_t best = -1, bc = 0, br = 0;
    for (std::int64_t r = r0; r < r1; ++r)
      for (std::int64_t c = c0; c < c1; ++c) {
        if (cost(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)) == -1) continue;
        const std::int64_t e = (r - gr) * (r - gr) + (c - gc) * (c - gc);
        if (best < 0 || e < best) best = e, bc = c, br = r;
      }
    if (best < 0) return out;
    gc = static_cast<std::int32_t>(bc);
    gr = static_cast<std::int32_t>(br);
  }
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  std::vector<std::uint8_t> state(n, 0);
  std::vector<std::int64_t> g(n, 0), f(n, 0);
  std::vector<std::int32_t> parent(n, -7), heap;
  const std::int32_t s = sr * cols + sc, t = gr * cols + gc;
  parent[static_cast<std::size_t>(s)] = -1;
  parent[static_cast<std::size_t>(t)] = -1;
  const auto fits = [](std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
  };
  const auto sift_up = [&](std::size_t k) {
    while (k > 0) {
      const std::size_t p = (k - 1) / 2;
      if (!(f[static_cast<std::size_t>(heap[k])] < f[static_cast<std::size_t>(heap[p])])) break;
      std::swap(heap[k], heap[p]);
      k = p;
    }
  };
  const auto pop = [&] {
    const std::int32_t root = heap[0];
    heap[0] = heap.back();
    heap.pop_back();
    std::size_t k = 0;
    for (;;) {
      const std::size_t l = 2 * k + 1, r = l + 1;
      std::size_t choice = k;
      const std::int64_t mf = f[static_cast<std::size_t>(heap.empty() ? 0 : heap[k])];
      if (r < heap.size() && f[static_cast<std::size_t>(heap[r])] < mf) choice = r;
      if (l < heap.size() && f[static_cast<std::size_t>(heap[l])] < f[static_cast<std::size_t>(heap[choice])]) choice = l;
      if (choice == k) break;
      std::swap(heap[k], heap[choice]);
      k = choice;
    }
    return root;
  };
  const auto relax = [&](std::int32_t from, std::int32_t col, std::int32_t row, std::int64_t weight) {
    if (col < 0 || row < 0 || col >= cols || row >= rows) return;
    const std::int64_t c = cost(col, row);
    if (c == -1) return;
    const std::int32_t m = row * cols + col;
    const auto mi = static_cast<std::size_t>(m);
    const std::int64_t step = weight * c, g_new = g[static_cast<std::size_t>(from)] + step;
    const std::int64_t dx = std::abs(std::int64_t{gc} - col), dy = std::abs(std::int64_t{gr} - row);
    const std::int64_t hh = std::int64_t{hw} * (10 * (dx + dy) - 6 * std::min(dx, dy));
    const std::int64_t f_new = hh + g_new;
    if (!fits(step) || !fits(g_new) || !fits(hh) || !fits(f_new)) out.overflow = true;
    if (out.overflow) return;
    if (state[mi] == 0) {
      state[mi] = 1, parent[mi] = from, g[mi] = g_new, f[mi] = f_new;
      heap.push_back(m);
      sift_up(heap.size() - 1);
    } else if (state[mi] == 1 && f_new < f[mi]) {
      parent[mi] = from, g[mi] = g_new, f[mi] = f_new;
      std::size_t slot = 0;
      while (heap[slot] != m) ++slot;
      sift_up(slot);
    }
  };
  const auto expand = [&](std::int32_t i) {
    const std::int32_t col = i % cols, row = i / cols;
    relax(i, col, row - 1, 10);
    relax(i, col, row + 1, 10);
    relax(i, col - 1, row, 10);
    relax(i, col + 1, row, 10);
    relax(i, col - 1, row - 1, 14);
    relax(i, col - 1, row + 1, 14);
    relax(i, col + 1, row + 1, 14);
    relax(i, col + 1, row - 1, 14);
  };
  expand(s);
  state[static_cast<std::size_t>(s)] = 2;
  while (!heap.empty() && !out.overflow) {
    const std::int32_t c = pop();
    state[static_cast<std::size_t>(c)] = 2;
    expand(c);
    if (state[static_cast<std::size_t>(t)] == 2) break;
  }
  if (out.overflow) return out;
  for (std::int32_t c = t; parent[static_cast<std::size_t>(c)] != -1; c = parent[static_cast<std::size_t>(c)])
    out.route.push_back(c);
  out.goal_g = g[static_cast<std::size_t>(t)];
  return out;
}

// Random terrain: mostly the shipped costs with water and walls, sometimes any small cost
// (zero and negative among them) or costs large enough to take the search past 2^30.
struct World {
  TerrainField terrain;
  std::vector<std::int32_t> occ;
};

World random_world(std::mt19937& rng, std::int32_t cols, std::int32_t rows, int flavour) {
  World w;
  const auto n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  w.terrain.cols = cols;
  w.terrain.rows = rows;
  w.terrain.cost.assign(n, 8);
  w.terrain.water.assign(n, 0);
  w.terrain.water_cost = 7;
  w.occ.assign(n, 0);
  std::uniform_int_distribution<int> pct(0, 99);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = pct(rng);
    if (flavour == 0) {
      if (p < 15) w.terrain.cost[i] = 5;
      else if (p < 25) w.terrain.cost[i] = 50, w.terrain.water[i] = 1;
      else if (p < 35) w.occ[i] = 50;
      else if (p < 40) w.terrain.cost[i] = -1, w.terrain.water[i] = 1;  // a wall to walkers
    } else if (flavour == 1) {
      w.terrain.cost[i] = p % 7 - 1;  // -1 to 5: many ties, zero and negative steps
      if (p < 10) w.terrain.water[i] = 1;
    } else {
      w.terrain.cost[i] = p < 50 ? 8 : 1000000 + p * 40000;
      if (p > 97) w.terrain.cost[i] = 150000000;  // 14 x this leaves 32 bits
    }
  }
  return w;
}

TEST(PathSearch, MatchesTheLawOnRandomGrids) {
  std::mt19937 rng(20261213);
  struct Shape {
    std::int32_t cols, rows, hw;
  };
  // The arena's width has its own search with the heuristics read from a table made per weight and
  // height: shapes of that width alternate with others, so the table is made again between them,
  // and a weight too large for the table's entries takes the plain search.
  const Shape shapes[] = {{36, 64, 5}, {36, 64, 0}, {7, 5, 5},    {1, 9, 3},    {36, 9, -2},  {12, 1, 5},
                          {1, 1, 5},   {36, 1, 5},  {20, 30, -2}, {36, 64, 40}, {36, 64, 3}};
  int routes = 0, failures = 0;
  for (const Shape& sh : shapes) {
    OpenHeap h = OpenHeap::make(sh.cols, sh.rows, sh.hw);
    for (int k = 0; k < 60; ++k) {
      const int flavour = k % 10 == 9 ? 2 : k % 3 == 2 ? 1 : 0;
      World w = random_world(rng, sh.cols, sh.rows, flavour);
      // The same world searched again after its occlusion moved, and each time twice with one kind,
      // so that a search runs on the costs the last one kept, over the cells it left behind.
      for (int again = 0; again < 3; ++again) {
        if (again == 2 && !w.occ.empty()) w.occ[rng() % w.occ.size()] = 50;
        for (int turn = 0; turn < 2; ++turn) {
          std::uniform_int_distribution<std::int32_t> col(-3, sh.cols + 2), row(-3, sh.rows + 2);
          std::int32_t sc = col(rng), sr = row(rng);
          if (k % 4 != 0) sc = std::clamp(sc, 0, sh.cols - 1), sr = std::clamp(sr, 0, sh.rows - 1);
          std::int32_t gc = col(rng), gr = row(rng);
          if (k % 7 == 0) gc = sc, gr = sr;
          const int kind = (k + again) % 3;
          const WalkerCost walker{&w.terrain, &w.occ, kind == 1};
          const TunnelCost tunnel{&w.terrain, 8};
          const Outcome want = kind == 2 ? by_the_law(sh.cols, sh.rows, sh.hw, sc, sr, gc, gr, tunnel)
                                         : by_the_law(sh.cols, sh.rows, sh.hw, sc, sr, gc, gr, walker);
          const auto run = [&] {
            return kind == 2 ? search(h, sc, sr, gc, gr, tunnel) : search(h, sc, sr, gc, gr, walker);
          };
          const std::string where = (::testing::Message() << sh.cols << "x" << sh.rows << " world " << k << "."
                                                         << again << "." << turn << " kind " << kind << " from " << sc
                                                         << "," << sr << " to " << gc << "," << gr).GetString();
          if (want.overflow) {
            EXPECT_THROW((void)run(), InternalError) << where;
            ++failures;
            continue;
          }
          const auto got = run();
          ASSERT_EQ(std::vector<std::int32_t>(got.begin(), got.end()), want.route) << where;
          if (!got.empty()) {
            EXPECT_EQ(h.g[static_cast<std::size_t>(got.front())], want.goal_g) << where;
            ++routes;
          }
        }
      }
    }
  }
  EXPECT_GT(routes, 600);
  EXPECT_GT(failures, 0);
}

}  // namespace path_search_test
}  // namespace kobrant
