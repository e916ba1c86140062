// The contact index and its scans on a crowd of 45 bodies around one bridge (six of them
// buildings), as a crowded battle files them: a rebuild, every body's separation scan and every
// body's avoidance scan, each over the same fixed board.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "move/contact.hpp"

namespace {

using namespace kobrant;
using namespace kobrant::move16402;

std::vector<Body> crowd() {
  std::uint64_t seed = 2026;
  const auto next = [&](std::int32_t lo, std::int32_t hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
  };
  std::vector<Body> bodies(45);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    Body& b = bodies[i];
    const bool building = i < 6;
    b.index_pos = Vec2{next(2000, 9000), next(12000, 20000)};
    // Most have stepped since they were filed.
    b.pos = building ? b.index_pos : Vec2{b.index_pos.x + next(-60, 60), b.index_pos.y + next(-60, 60)};
    b.radius = building ? next(900, 1400) : next(250, 700);
    b.mass = building ? 20 : next(1, 20);
    b.seq = static_cast<std::uint32_t>(i * 3 + 1);
    b.facing = Vec2{next(-256, 256), next(-256, 256)};
    b.team = static_cast<std::uint8_t>(i % 2);
    b.layer = next(0, 6) == 0 ? 1 : 0;
    b.mobile = b.heading_counts = !building;
    b.alive = b.collidable = true;
  }
  return bodies;
}

void BM_IndexRebuild(benchmark::State& state) {
  const std::vector<Body> bodies = crowd();
  Index index;
  index.rebuild(36, 64, bodies);
  for (auto _ : state) {
    index.rebuild(36, 64, bodies);
    benchmark::DoNotOptimize(index.filed.data());
  }
}
BENCHMARK(BM_IndexRebuild);

// Every body of the crowd scans once an iteration.
template <class Scan>
void scan_all(benchmark::State& state, Scan scan) {
  const std::vector<Body> bodies = crowd();
  const Index index = Index::for_grid(36, 64, bodies);
  std::vector<std::uint32_t> hits;
  for (auto _ : state) {
    for (std::uint32_t me = 0; me < bodies.size(); ++me) {
      Contact contact;
      scan(index, me, contact, hits);
      benchmark::DoNotOptimize(contact);
    }
  }
}

void BM_SeparationScans(benchmark::State& state) {
  scan_all(state, [](const Index& index, std::uint32_t me, Contact& contact, std::vector<std::uint32_t>& hits) {
    separation_scan(index, me, contact, hits, false, false);
  });
}
BENCHMARK(BM_SeparationScans);

void BM_AvoidanceScans(benchmark::State& state) {
  scan_all(state, [](const Index& index, std::uint32_t me, Contact& contact, std::vector<std::uint32_t>& hits) {
    benchmark::DoNotOptimize(avoidance_scan(index, me, contact, std::nullopt, false, hits));
  });
}
BENCHMARK(BM_AvoidanceScans);

}  // namespace
