// Time to build the shipped calibration from the compiled-in text (target: under 5 ms), and the
// per-battle copy a reset takes.
#include <benchmark/benchmark.h>

#include "calib/calib.hpp"
#include "calib/calib_shipped.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace {

void BM_BuildShippedCalibration(benchmark::State& state) {
  for (auto _ : state) {
    auto built = kobrant::Calib::from_json(kobrant::embedded::calibration_json);
    if (!built) state.SkipWithError(built.error().c_str());
    benchmark::DoNotOptimize(built);
  }
  state.counters["text_bytes"] =
      static_cast<double>(kobrant::embedded::calibration_json.size());
}
BENCHMARK(BM_BuildShippedCalibration)->Unit(benchmark::kMillisecond);

void BM_EffectiveCalibration(benchmark::State& state) {
  kobrant::CalibOptions options;
  options.path_search = kobrant::PathSearch::TraceFittedAstar;
  for (auto _ : state) {
    auto c = kobrant::effective_calib(nullptr, options);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_EffectiveCalibration)->Unit(benchmark::kMicrosecond);

}  // namespace
